#pragma once
#include "LxImageFormat.h"
#include "LxObject.h"

class LxImageCache;

/// Turns an image cache into another pixel format in place. Callers go through
/// LxImageCache::ConvertData, which asks IsSrcFormatSupported before Apply.
class LxFormatConvertor : public LxObject
{
public:
    /// False for null and for formats the convertor cannot take.
    virtual bool IsSrcFormatSupported(const LxImageFormat* format) const = 0;
    /// The format that Apply produces from `source`.
    virtual LxImageFormat GetTrgFormat(const LxImageFormat* source) const = 0;
    /// Converts the cache in place; on false the cache is unchanged.
    virtual bool Apply(LxImageCache& cache) const = 0;

protected:
    LxFormatConvertor() = default;
    ~LxFormatConvertor() override = default;
};
