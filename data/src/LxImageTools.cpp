/*
 * Collects operations on image caches: perspective warping and region scaling of 8- and 16-bit
 * planes, per-channel minimum and maximum, raster views over a cache buffer, sign conversion of
 * 16-bit data, conversion from interleaved to planar, and a YCbCr-to-RGB pixel conversion. Both
 * resamplers follow one pattern. They reject caches without one plane per channel, check row steps
 * and output sizes against int limits, size and allocate a target from the source's properties
 * through SetUpTarget, and then run the imaging library over each channel plane.
 */
#include "LxImageTools.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "LxImaging.h"

namespace
{
/// Signed and unsigned 8- and 16-bit: the types that warp and scale handle.
bool IsResampledType(LxTypesEnum type) { return type >= Lxint8Type && type <= Lxuint16Type; }

/// One plane per channel: planar, or a single channel in either layout.
bool HasChannelPlanes(const LxImageCache& cache)
{
    return cache.GetFormat().GetChannelFormat() != LxInterleavedChannels || cache.GetFormat().GetChannelCount() == 1;
}

/// Elements times element size as an int row step; false when it does not fit.
bool RowStep(std::int64_t elements, unsigned elementSize, int& step)
{
    // For example, 512 elements of 2 bytes give 1024; zero, negative or byte counts above INT_MAX
    // fail.
    const std::int64_t bytes = elements * elementSize;
    if (bytes <= 0 || bytes > INT_MAX)
        return false;
    step = static_cast<int>(bytes);
    return true;
}

/// A whole number of pixels in 1 … INT_MAX, else false.
bool WholeSize(double v, int& out)
{
    // Written as a negated range test so that NaN fails too; 0.7 fails and 1.0 gives 1.
    if (!(v >= 1 && v <= INT_MAX))
        return false;
    out = static_cast<int>(v);
    return true;
}

// Returns the address of voxel (0,0,0) in channel c, which the resamplers use as the start of that
// channel's plane.
const unsigned char* ChannelPlane(const LxImageCache& cache, int channel)
{
    return static_cast<const unsigned char*>(cache.GetVoxelAddrPX(LxTuple4D<int>(0, 0, 0, 0), channel));
}
unsigned char* ChannelPlane(LxImageCache& cache, int channel)
{
    return static_cast<unsigned char*>(cache.GetVoxelAddrPX(LxTuple4D<int>(0, 0, 0, 0), channel));
}

LxTuple4D<double> Normalised(double x, double y)
{
    const double length = std::hypot(x, y);
    // A zero-length input gives a zero vector rather than dividing by zero.
    return length > 0 ? LxTuple4D<double>(x / length, y / length, 0, 0) : LxTuple4D<double>();
}

/// The source's properties, channel count and voxel type with extent (W, H, 1, 1),
/// allocated. A null target, or the source itself, is replaced by a new cache.
bool SetUpTarget(const LxImageCache& source, int width, int height, boost::intrusive_ptr<LxImageCache>& target)
{
    // A null target, or the source itself, is replaced by a new cache, so the source buffer is
    // never reallocated while it is being read.
    if (!target || target.get() == &source)
        target = LxImageCache::New();
    target->CopyPropertiesFrom(source);
    target->GetFormat().SetChannelCount(source.GetFormat().GetChannelCount());
    target->GetFormat().SetDataType(source.GetFormat().GetDataType());
    target->SetDimensionPX(LxTuple4D<int>(width, height, 1, 1));
    return target->Allocate();
}

template <class T>
bool MinMaxPlane(const unsigned char* plane, int step, LxSize size, bool (*minMax)(const T*, int, LxSize, T&, T&),
                 double& minimum, double& maximum)
{
    // Minimum and maximum are read in the element type and then widened to double.
    T lo{}, hi{};
    if (!minMax(reinterpret_cast<const T*>(plane), step, size, lo, hi))
        return false;
    minimum = static_cast<double>(lo);
    maximum = static_cast<double>(hi);
    return true;
}

unsigned char ClampByte(double v)
{
    // Values below 0 or above 255 saturate; values in range truncate, so 12.9 gives 12.
    if (v < 0)
        return 0;
    if (v > 255)
        return 255;
    return static_cast<unsigned char>(v);
}
} // namespace

bool LxImageTools::ApplyTransformations(boost::intrusive_ptr<const LxImageCache> source, const LxMatrix<3>& transform,
                                        boost::intrusive_ptr<LxImageCache>& target)
{
    if (!source || !source->IsValid() || !HasChannelPlanes(*source) ||
        !IsResampledType(source->GetFormat().GetDataType()))
        return false;
    const LxTuple4D<int>& extent = source->GetDimensionPX();
    const int channels = source->GetFormat().GetChannelCount();
    const unsigned size = source->GetFormat().GetVoxelSize();
    int srcStep = 0;
    if (channels < 1 || !RowStep(extent.x, size, srcStep) || extent.y < 1)
        return false;

    const LxMatrix<3>& m = transform;
    // Applies only the top two rows of the 3×3 transform, as an affine map.
    auto map = [&m](double x, double y, double out[2]) {
        out[0] = m(0, 0) * x + m(0, 1) * y + m(0, 2);
        out[1] = m(1, 0) * x + m(1, 1) * y + m(1, 2);
    };
    const LxRect rect(0, 0, extent.x, extent.y);
    double quad[4][2];
    // The four mapped source corners define the perspective coefficients and the bounding box of
    // the output.
    map(0, 0, quad[0]);
    map(extent.x, 0, quad[1]);
    map(extent.x, extent.y, quad[2]);
    map(0, extent.y, quad[3]);
    double coeffs[3][3];
    double bound[2][2];
    if (!LxGetPerspectiveTransform(rect, quad, coeffs) || !LxGetPerspectiveBound(rect, coeffs, bound))
        return false;
    int width = 0, height = 0;
    // The output size is the bound extent floored, plus one; bounds from 0 to 99.6 give 100
    // pixels. The element total is capped at kMaxElements.
    if (!WholeSize(std::floor(bound[1][0] - bound[0][0]) + 1, width) ||
        !WholeSize(std::floor(bound[1][1] - bound[0][1]) + 1, height) ||
        std::int64_t(width) * height * channels > LxImageCache::kMaxElements)
        return false;

    LxImageOrientation orientation = source->GetOrientation();
    // The target's x and y axes become the normalised first and second columns of the transform.
    orientation.SetOrientationVectors(Normalised(m(0, 0), m(1, 0)), Normalised(m(0, 1), m(1, 1)));
    if (!SetUpTarget(*source, width, height, target))
        return false;
    target->SetOrientation(orientation);

    const LxTypesEnum type = source->GetFormat().GetDataType();
    const LxInterpolation interpolation =
        type == Lxuint8Type || type == Lxuint16Type ? LxInterpolation::Cubic : LxInterpolation::Nearest;
    const int dstStep = width * static_cast<int>(size);
    bool result = false;
    for (int c = 0; c < channels; ++c)
    {
        const unsigned char* from = ChannelPlane(*source, c);
        unsigned char* to = ChannelPlane(*target, c);
        if (!from || !to)
            return false;
        // The plane is cleared first so that target pixels the warp does not cover stay 0.
        std::memset(to, 0, size_t(dstStep) * height);
        const LxRect dstRect(0, 0, width, height);
        if (size == 1)
            result = LxWarpPerspective8u(from, LxSize(extent.x, extent.y), srcStep, rect, to, dstStep, dstRect, coeffs,
                                         interpolation);
        else
            result = LxWarpPerspective16u(reinterpret_cast<const uint16_t*>(from), LxSize(extent.x, extent.y), srcStep,
                                          rect, reinterpret_cast<uint16_t*>(to), dstStep, dstRect, coeffs,
                                          interpolation);
    }
    return result;
}

bool LxImageTools::ScaleRoi(boost::intrusive_ptr<const LxImageCache> source, LxROIT<double>& roi, double factorX,
                            double factorY, boost::intrusive_ptr<LxImageCache>& target, int interpolation)
{
    if (!source || !source->IsValid() || !HasChannelPlanes(*source) ||
        !IsResampledType(source->GetFormat().GetDataType()))
        return false;
    const LxTuple4D<int>& extent = source->GetDimensionPX();
    const int channels = source->GetFormat().GetChannelCount();
    const unsigned size = source->GetFormat().GetVoxelSize();
    int srcStep = 0;
    if (channels < 1 || !RowStep(extent.x, size, srcStep) || extent.y < 1)
        return false;

    int width = 0, height = 0;
    // The target size is the ROI size times the factor, rounded; a width of 100 at factor 2 gives
    // 200.
    if (!WholeSize(std::floor(factorX * roi.width + 0.5), width) ||
        !WholeSize(std::floor(factorY * roi.height + 0.5), height) ||
        std::int64_t(width) * height * channels > LxImageCache::kMaxElements)
        return false;
    // The ROI is rounded to whole pixels; a non-finite position or a size below 1 fails.
    const double x = std::floor(roi.x + 0.5);
    const double y = std::floor(roi.y + 0.5);
    const double w = std::floor(roi.width + 0.5);
    const double h = std::floor(roi.height + 0.5);
    if (!std::isfinite(x) || !std::isfinite(y) || !(w >= 1 && w <= INT_MAX) || !(h >= 1 && h <= INT_MAX))
        return false;
    // The region clamped to the image; whatever of it lies outside stays 0 in the target.
    const double left = std::max(x, 0.0);
    const double top = std::max(y, 0.0);
    const double right = std::min(x + w, static_cast<double>(extent.x));
    const double bottom = std::min(y + h, static_cast<double>(extent.y));
    if (!(right - left >= 1) || !(bottom - top >= 1))
        return false;
    // For example, ROI x −10, width 100 and factor 2 on a 512-wide image give left 0, right 90 and
    // fx 2. The copied part then lands in target columns 20 to 200, and columns 0 to 19 stay zero.
    const double fx = width / w;
    const double fy = height / h;
    auto place = [](double v, int limit) {
        return static_cast<int>(std::clamp(std::floor(v + 0.5), 0.0, static_cast<double>(limit)));
    };
    const int x0 = place((left - x) * fx, width), x1 = place((right - x) * fx, width);
    const int y0 = place((top - y) * fy, height), y1 = place((bottom - y) * fy, height);
    // Clamping on any side leaves part of the target uncovered, so the target is zero-filled
    // before resizing.
    const bool clipped = left != x || top != y || right != x + w || bottom != y + h;

    if (!SetUpTarget(*source, width, height, target))
        return false;
    if (clipped)
        target->FillWithZero();
    // A region that maps to no whole target pixel still succeeds and leaves the target zeroed.
    if (x1 <= x0 || y1 <= y0)
        return true;

    const LxTypesEnum type = source->GetFormat().GetDataType();
    // Signed elements are never interpolated as unsigned ones: nearest sampling copies them.
    const LxInterpolation mode = type == Lxuint8Type || type == Lxuint16Type ? static_cast<LxInterpolation>(interpolation)
                                                                             : LxInterpolation::Nearest;
    const int dstStep = width * static_cast<int>(size);
    const LxRect srcRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right),
                         static_cast<int>(bottom));
    const LxSize dstSize(x1 - x0, y1 - y0);
    // This is the byte offset of (x0, y0) in each target channel plane, where the resized clamped
    // region is written.
    const size_t dstOffset = (size_t(y0) * width + x0) * size;
    bool result = false;
    for (int c = 0; c < channels; ++c)
    {
        const unsigned char* from = ChannelPlane(*source, c);
        unsigned char* to = ChannelPlane(*target, c);
        if (!from || !to)
            return false;
        to += dstOffset;
        if (size == 1)
            result = LxResize8u(from, LxSize(extent.x, extent.y), srcStep, srcRect, to, dstStep, dstSize, fx, fy, mode);
        else
            result = LxResize16u(reinterpret_cast<const uint16_t*>(from), LxSize(extent.x, extent.y), srcStep, srcRect,
                                 reinterpret_cast<uint16_t*>(to), dstStep, dstSize, fx, fy, mode);
    }
    return result;
}

bool LxImageTools::ComputeStatistics(boost::intrusive_ptr<const LxImageCache> source, LxBuffer<double>& minimums,
                                     LxBuffer<double>& maximums)
{
    if (!source || !source->IsValid())
        return false;
    const int channels = source->GetFormat().GetChannelCount();
    if (channels < 1 || !minimums.Resize(unsigned(channels)) || !maximums.Resize(unsigned(channels)))
        return false;
    if (source->GetFormat().GetChannelFormat() == LxInterleavedChannels)
        return false;
    const LxTuple4D<int>& extent = source->GetDimensionPX();
    const LxTypesEnum type = source->GetFormat().GetDataType();
    int step = 0;
    if (!RowStep(extent.x, source->GetFormat().GetVoxelSize(), step) || extent.y < 1)
        return false;
    const LxSize size(extent.x, extent.y);
    // Only the seven listed element types are measured; other types leave their entries unwritten.
    // The call succeeds when at least one channel was measured.
    bool measured = false;
    for (int c = 0; c < channels; ++c)
    {
        const unsigned char* plane = ChannelPlane(*source, c);
        if (!plane)
            return false;
        double& lo = minimums.GetData()[c];
        double& hi = maximums.GetData()[c];
        bool ok = false;
        switch (type)
        {
        case Lxint8Type: ok = MinMaxPlane<int8_t>(plane, step, size, LxMinMax8s, lo, hi); break;
        case Lxuint8Type: ok = MinMaxPlane<uint8_t>(plane, step, size, LxMinMax8u, lo, hi); break;
        case Lxint16Type: ok = MinMaxPlane<int16_t>(plane, step, size, LxMinMax16s, lo, hi); break;
        case Lxuint16Type: ok = MinMaxPlane<uint16_t>(plane, step, size, LxMinMax16u, lo, hi); break;
        case Lxint32Type: ok = MinMaxPlane<int32_t>(plane, step, size, LxMinMax32s, lo, hi); break;
        case Lxuint32Type: ok = MinMaxPlane<uint32_t>(plane, step, size, LxMinMax32u, lo, hi); break;
        case LxfloatType: ok = MinMaxPlane<float>(plane, step, size, LxMinMax32f, lo, hi); break;
        default: break;
        }
        measured = measured || ok;
    }
    return measured;
}

LxImageRaster LxImageTools::CreateRasterObj(const LxImageProperties& properties, void* data)
{
    const LxTuple4D<int>& d = properties.GetDimensionPX();
    const LxTuple4D<int>& s = properties.GetStridePX();
    const LxImageFormat& format = properties.GetFormat();
    // Planar channels sit one voxel count apart, so 10×20×5×1 gives 1000; interleaved channels sit
    // next to each other.
    const int channelStride = format.GetChannelFormat() == LxInterleavedChannels
                                  ? 1
                                  : static_cast<int>(std::int64_t(d.x) * d.y * d.z * d.t);
    return LxImageRaster(data, LxTuple5D<int>(d.x, d.y, d.z, d.t, format.GetChannelCount()),
                         LxTuple5D<int>(s.x, s.y, s.z, s.t, channelStride), format.GetDataType());
}

LxImageRaster LxImageTools::CreateRasterObj(boost::intrusive_ptr<const LxImageCache> cache)
{
    // A null cache yields a default raster.
    if (!cache)
        return LxImageRaster();
    return CreateRasterObj(*cache, cache->GetRawDataPtr());
}

namespace
{
// Shifts every channel of a 16-bit cache between signed and unsigned storage;
// with keepValues the intercept takes up the shift so modality values stay.
template <class Shift>
void ShiftSign(boost::intrusive_ptr<LxImageCache>& cache, bool keepValues, LxTypesEnum from, LxTypesEnum to,
               Shift shift)
{
    // Nothing happens unless the cache is valid and holds the from type; a zero offset also leaves
    // the type and intercept unchanged.
    if (!cache || !cache->IsValid() || cache->GetFormat().GetDataType() != from)
        return;
    const LxImageRaster raster = LxImageTools::CreateRasterObj(cache);
    double offset = 0;
    for (int c = 0; c < raster.GetChannelCount(); ++c)
        offset = shift(raster.GetChannel(c));
    if (offset == 0)
        return;
    LxImageFormat& format = cache->GetFormat();
    format.SetDataType(to);
    // The intercept absorbs the shift: slope 2, intercept 5 and offset 100 give an intercept of
    // −195.
    if (keepValues)
        format.SetIntercept(format.GetIntercept() - offset * format.GetSlope());
}
} // namespace

void LxImageTools::ConvertToUnsigned(boost::intrusive_ptr<LxImageCache>& cache, bool keepValues)
{
    ShiftSign(cache, keepValues, Lxint16Type, Lxuint16Type,
              [](LxChannelRaster channel) { return channel.ConvertToUnsigned(); });
}

void LxImageTools::ConvertToSigned(boost::intrusive_ptr<LxImageCache>& cache, bool keepValues)
{
    ShiftSign(cache, keepValues, Lxuint16Type, Lxint16Type,
              [](LxChannelRaster channel) { return channel.ConvertToSigned(); });
}

bool LxImageTools::ConvertCacheToPlanar(boost::intrusive_ptr<LxImageCache>& cache)
{
    if (!cache || !cache->IsValid())
        return false;
    boost::intrusive_ptr<LxImageCache> planar = LxImageCache::New();
    planar->CopyPropertiesFrom(*cache);
    planar->GetFormat().SetChannelFormat(LxPlanarChannels);
    // Strides are recomputed after the switch to planar so that they match the new layout before
    // Allocate sizes the buffer.
    planar->ComputeStrides();
    if (!planar->Allocate())
        return false;
    const LxImageRaster from = CreateRasterObj(cache);
    LxImageRaster to = CreateRasterObj(planar);
    if (!LxImageRaster::CopyRaster(from, to))
        return false;
    // The cache is replaced only after a full copy; on any failure the caller's cache is left
    // unchanged.
    cache = planar;
    return true;
}

void LxImageTools::YCbCrToRGB(unsigned char y, unsigned char cb, unsigned char cr, unsigned char& r, unsigned char& g,
                              unsigned char& b)
{
    // Luma is offset by 16 and chroma is centred on 128; each weighted sum is divided by 256 and
    // clamped. For example, y 16 with cb and cr at 128 gives (0, 0, 0).
    const double a = (y - 16) * 298.081952524118;
    const double u = cb - 128;
    const double v = cr - 128;
    r = ClampByte((a + 0.001711624973 * u + 408.582641764512 * v) / 256);
    g = ClampByte((a - 100.29089112808 * u - 208.120396471735 * v) / 256);
    b = ClampByte((a + 516.412147108167 * u - 0.000466679809 * v) / 256);
}
