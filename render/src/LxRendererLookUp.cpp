// The look-up application of LxRenderer: window and colour scheme turn pixels
// into the blue, green, red bytes that pictures are drawn from.
#include "LxRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "LxChannelRaster.h"
#include "LxColorScheme.h"
#include "LxFormat.h"
#include "LxImageCache.h"
#include "LxImageRaster.h"
#include "LxImageTools.h"
#include "LxLUTConverter.h"
#include "LxLUTDefinitionTyped.h"
#include "LxLUTPosition.h"
#include "LxLookUp.h"
#include "LxTypes.h"
#include "LxRenderMath.h"
#include "ViewParams.h"

namespace
{
using RgbDefinition = LxLUTDefinitionTyped<double, LxColor_RGB>;
using Window = LxRegionTemplate<LxTuple2D<double>>;
/// Far below one level, far above the look-up's rounding.
constexpr double kTruncationSlack = 1e-9;

bool IsDrawable(const LxImageCache& cache)
{
    const LxImageFormat& format = cache.GetFormat();
    return format.GetDataType() == Lxuint8Type && format.GetChannelFormat() == LxInterleavedChannels &&
           format.GetChannelCount() == 3;
}

/// Pixels of a single-plane cache.
std::size_t PixelCount(const LxImageCache& cache)
{
    const LxTuple4D<int>& extent = cache.GetDimensionPX();
    return extent.x > 0 && extent.y > 0 ? std::size_t(extent.x) * std::size_t(extent.y) : 0;
}

/// Red and blue change places in every pixel of an interleaved 8-bit RGB cache.
void SwapRedAndBlue(LxImageCache& cache)
{
    auto* pixel = static_cast<unsigned char*>(cache.GetVoxelAddrPX(LxTuple4D<int>(0, 0, 0, 0), 0));
    const std::size_t count = PixelCount(cache);
    if (pixel == nullptr || cache.GetBufferSize() < count * 3)
        return;
    for (std::size_t i = 0; i < count; ++i, pixel += 3)
        std::swap(pixel[0], pixel[2]);
}

/// Turns every output level v into 255 − v: exactly the reversed grey ramp.
void ReverseLevels(LxImageCache& cache)
{
    auto* byte = static_cast<unsigned char*>(cache.GetRawDataPtr());
    const std::size_t count = PixelCount(cache) * 3;
    if (byte == nullptr || cache.GetBufferSize() < count)
        return;
    for (std::size_t i = 0; i < count; ++i)
        byte[i] = static_cast<unsigned char>(255 - byte[i]);
}

/// The grey ramps: "Black White", "White Black", and what an unknown id falls back to.
bool IsGreyScheme(const LxColorScheme& scheme)
{
    const LxColorSchemeType id = scheme.GetType();
    return id < LxColorSchemeBlackBody || id > LxColorSchemeXRain;
}

RgbDefinition SchemeDefinition(const ViewParams& params)
{
    RgbDefinition definition(LxLUTType::LxLUTRGB);
    params.GetColorScheme().FillLUT(definition);
    return definition;
}

/// A rendered look-up over stored values: levels in rising order, one value per level and colour.
struct StoredRamp
{
    std::vector<double> levels;
    std::array<std::vector<double>, 3> values;
};

/// The rendered position's keys and colours, turned round when its window runs
/// from the higher stored value to the lower (a negative rescale slope), so that
/// the look-up always climbs; the two end keys stay where they are.
StoredRamp RisingRamp(const LxLUTPosition<double, double>& position)
{
    const std::size_t keys = position.GetKeysCount();
    const auto* levels = static_cast<const double*>(position.GetKeys());
    StoredRamp ramp;
    ramp.levels.assign(levels, levels + keys);
    for (unsigned c = 0; c < 3; ++c)
    {
        const auto* scheme = static_cast<const double*>(position.GetChannelValues(c));
        ramp.values[c].assign(scheme, scheme + keys);
    }
    if (keys < 4 || !(ramp.levels[1] > ramp.levels[keys - 2]))
        return ramp;
    std::reverse(ramp.levels.begin() + 1, ramp.levels.end() - 1);
    for (std::vector<double>& channel : ramp.values)
    {
        std::reverse(channel.begin() + 1, channel.end() - 1);
        channel.front() = channel[1];
        channel.back() = channel[keys - 2];
    }
    return ramp;
}
} // namespace

bool LxRenderer::ApplyLUT(boost::intrusive_ptr<LxImageCache>& cache, const ViewParams* params,
                          LxPhotometric photometric, wxString* why)
{
    if (params == nullptr || !cache)
        return false;
    const LxTypesEnum type = cache->GetFormat().GetDataType();
    const int channels = cache->GetFormat().GetChannelCount();
    const bool grey = channels == 1;
    bool result = true;
    bool converted = false;
    switch (type)
    {
    case Lxint16Type:
    case Lxuint16Type:
    // Signed bytes have no fixed place on a 0 to 255 ramp: they are windowed as 16-bit values are.
    case Lxint8Type:
        result = converted = ApplyLUT16(cache, params);
        if (!result && why != nullptr)
        {
            if (!(params->GetWW() > 0.0))
                *why = LxFormat(L"the window width %g is not above 0", params->GetWW());
            else if (m_channelMin.GetSize() == 0 || m_channelMax.GetSize() == 0)
                *why = L"the range of its pixel values is not known";
            else
                *why = LxFormat(L"%d channels of %s values cannot be looked up", channels,
                                LxGetTypeUserFriendlyName(type));
        }
        break;
    case Lxuint8Type:
        result = converted = _ApplyLUT8(cache, params);
        if (!result && why != nullptr)
            *why = LxFormat(L"%d channels of %s values cannot be looked up", channels,
                            LxGetTypeUserFriendlyName(type));
        break;
    default:
        // Not pixel data of a DICOM image: left as it is.
        break;
    }
    if (cache->GetFormat().GetChannelFormat() == LxInterleavedChannels && cache->GetFormat().GetChannelCount() == 3 &&
        cache->GetFormat().GetDataType() == Lxuint8Type)
        SwapRedAndBlue(*cache);
    // The lowest stored value of a MONOCHROME1 image is white: only its grey ramp is
    // reversed; the colour schemes code stored values as they do for other images.
    if (converted && grey && photometric == LxMonochrome1 && IsGreyScheme(params->GetColorScheme()) &&
        IsDrawable(*cache))
        ReverseLevels(*cache);
    return result;
}

bool LxRenderer::IsPicture(const LxImageCache& cache, int width, int height)
{
    const LxTuple4D<int>& extent = cache.GetDimensionPX();
    return IsDrawable(cache) && width > 0 && height > 0 && extent.x == width && extent.y == height &&
           cache.GetBufferSize() >= std::uint64_t(width) * std::uint64_t(height) * 3;
}

bool LxRenderer::_ApplyLUT8(boost::intrusive_ptr<LxImageCache>& cache, const ViewParams* params)
{
    RgbDefinition definition = SchemeDefinition(*params);
    LxLUTPosition<unsigned char, unsigned char> position(&definition, Window({0, 0}, {255, 255}));
    if (!position.Render())
        return false;
    const boost::intrusive_ptr<LxLUTConverter> converter = LxLUTConverter::New();
    converter->SetLUT(&position);
    // A format the converter refuses (two channels, say) stays unconverted:
    // that is a failure, not a picture.
    return cache->ConvertData(converter.get()) && IsDrawable(*cache);
}

bool LxRenderer::ApplyLUT16(boost::intrusive_ptr<LxImageCache>& cache, const ViewParams* params)
{
    if (params == nullptr || !cache)
        return false;
    const double level = params->GetWL();
    const double width = params->GetWW();
    const double slope = LxUsableSlope(cache->GetFormat().GetSlope());
    const double intercept = cache->GetFormat().GetIntercept();
    if (!(width > 0.0) || m_channelMin.GetSize() == 0 || m_channelMax.GetSize() == 0)
        return false;
    // The window's bottom and top in stored values: with a negative slope the top is the lower one.
    const double bottom = (level - width / 2 - intercept) / slope;
    const double top = (level + width / 2 - intercept) / slope;

    RgbDefinition definition = SchemeDefinition(*params);
    LxLUTPosition<double, double> position(&definition, Window({bottom, 0}, {top, 255}));
    if (!position.Render() || position.GetKeysCount() < 2)
        return false;
    const StoredRamp ramp = RisingRamp(position);
    const int keys = static_cast<int>(ramp.levels.size());

    boost::intrusive_ptr<LxImageCache> output = LxImageCache::New();
    output->CopyPropertiesFrom(*cache);
    output->GetFormat().SetChannelCount(3);
    output->GetFormat().SetChannelFormat(LxInterleavedChannels);
    output->GetFormat().SetDataType(Lxuint8Type);
    output->ComputeStrides();
    if (!output->Allocate())
        return false;

    const LxImageRaster input = LxImageTools::CreateRasterObj(cache);
    const LxImageRaster target = LxImageTools::CreateRasterObj(output);
    // A colour image keeps its colours: each channel through its own look-up.
    const bool colour = cache->GetFormat().GetChannelCount() == 3;
    std::vector<double> values(static_cast<std::size_t>(keys));
    for (int c = 0; c < 3; ++c)
    {
        const LxChannelRaster source = input.GetChannel(colour ? c : 0);
        // The look-up lands a hair below a whole value at the end of a segment and
        // the conversion truncates: the window's top would lose its last level.
        for (int k = 0; k < keys; ++k)
            values[std::size_t(k)] = ramp.values[std::size_t(c)][std::size_t(k)] + kTruncationSlack;
        const LxLookUp lookUp(keys, ramp.levels.data(), values.data());
        LxChannelRaster channel = target.GetChannel(c);
        if (!LxChannelRaster::ConvertRaster(source, channel, lookUp))
            return false;
    }
    cache = output;
    return true;
}
