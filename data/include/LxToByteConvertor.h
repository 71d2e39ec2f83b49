#pragma once
#include <boost/intrusive_ptr.hpp>

#include "LxFormatConvertor.h"
#include "LxImageFormat.h"

/// A convertor that converts nothing: it accepts no source format.
class LxToByteConvertor : public LxFormatConvertor
{
    LX_DECLARE_OBJECT(LxToByteConvertor)

public:
    /// Always false.
    bool IsSrcFormatSupported(const LxImageFormat* format) const override;
    /// 8-bit, planar, 1 channel.
    LxImageFormat GetTrgFormat(const LxImageFormat* source) const override;
    /// Always false; the cache is unchanged.
    bool Apply(LxImageCache& cache) const override;

protected:
    LxToByteConvertor();
    ~LxToByteConvertor() override = default;

private:
    LxImageFormat m_targetFormat;
};
