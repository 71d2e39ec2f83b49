/*
 * Splits a multi-channel image into per-channel rasters that point into the image's own memory,
 * and copies images channel by channel through them.
 */
#include "LxImageRaster.h"

LxImageRaster::~LxImageRaster() = default;

LxChannelRaster LxImageRaster::GetChannel(int c) const
{
    const LxTuple4D<int> dims(m_dims.x, m_dims.y, m_dims.z, m_dims.t);
    const LxTuple4D<int> strides(m_strides.x, m_strides.y, m_strides.z, m_strides.t);
    // An interleaved channel starts c × GetDataSize() bytes after the data pointer, a planar one
    // at pixel (0, 0, 0, 0, c). c is not checked.
    std::uint8_t* first = Interleaved() ? m_data + static_cast<std::ptrdiff_t>(c) * GetDataSize()
                                        : GetPixel(LxTuple5D<int>(0, 0, 0, 0, c));
    return LxChannelRaster(first, dims, strides, m_type);
}

// Stops at the first channel that fails, leaving the earlier channels copied. An image with no
// channels gives false.
bool LxImageRaster::CopyRaster(const LxImageRaster& source, LxImageRaster& destination)
{
    if (!(source.Dims() == destination.Dims()))
        return false;
    bool result = false;
    for (int c = 0; c < source.GetChannelCount(); ++c)
    {
        LxChannelRaster target = destination.GetChannel(c);
        result = LxChannelRaster::CopyRaster(source.GetChannel(c), target);
        if (!result)
            break;
    }
    return result;
}
