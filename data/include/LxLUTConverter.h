#pragma once
#include <boost/intrusive_ptr.hpp>

#include "LxFormatConvertor.h"
#include "LxImageFormat.h"

class LxImageCache;
class LxImageProperties;
class LxLUTPositionBase;

/// Applies a rendered look-up position to grey 8- and 16-bit planes, giving interleaved
/// 8-bit RGB (or 8-bit grey for a one-channel position), and turns planar 8-bit colour
/// planes into interleaved RGB. Only single-plane caches are converted.
/// The position is not owned: the caller renders it first and keeps it alive and
/// unchanged while Apply runs. Apply may run on any thread; one cache at a time per call.
class LxLUTConverter : public LxFormatConvertor
{
    LX_DECLARE_OBJECT(LxLUTConverter)

public:
    void SetLUT(LxLUTPositionBase* position) { m_position = position; }

    /// One, three or four channels of signed or unsigned 8- or 16-bit elements.
    bool IsSrcFormatSupported(const LxImageFormat* format) const override;
    /// 8-bit, interleaved, 3 channels, whatever the source.
    LxImageFormat GetTrgFormat(const LxImageFormat* source) const override;
    bool Apply(LxImageCache& cache) const override;

protected:
    // Each converts one plane of X × Y pixels (rows without padding) into the target
    // buffer; false leaves the target unspecified.
    bool Convert_16G_8G(const LxImageProperties& properties, const void* source, void* target) const;
    bool Convert_8G_8RGB(const LxImageProperties& properties, const void* source, void* target) const;
    bool Convert_16G_8RGB(const LxImageProperties& properties, const void* source, void* target) const;
    /// Copies three planes into interleaved RGB without a look-up; a fourth plane is dropped.
    bool Convert_8RGB_8RGB(const LxImageProperties& properties, const void* source, void* target) const;
    bool Convert_8RGBX_8RGB(const LxImageProperties& properties, const void* source, void* target) const
    {
        return Convert_8RGB_8RGB(properties, source, target);
    }

private:
    LxLUTConverter();
    ~LxLUTConverter() override = default;

    LxImageFormat m_targetFormat;
    LxLUTPositionBase* m_position = nullptr;
};
