/*
 * Holds the voxel memory of a 4D image (x, y, z, t, with channels either interleaved or in
 * separate planes) and moves data in and out of it. Allocate sizes one buffer from the dimensions
 * and format and keeps a buffer that is already large enough. _ElementOffset turns a voxel and
 * channel into an element index from the strides, and the address, copy, crop and dump methods all
 * reach memory through it. CopyTo maps the target's millimetre region into this cache's pixels,
 * clips it to this cache, carries the result back into target pixels and resamples plane by plane
 * in _CopyPlane.
 */
#include "LxImageCache.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "LxFormat.h"
#include "LxFormatConvertor.h"
#include "LxImaging.h"
#include "LxLog.h"
#include "LxLogBlock.h"
#include "LxRegionTemplate.h"
#include "LxScreenShot.h"

namespace
{
using Point = LxTuple4D<double>;
using Region = LxRegionTemplate<Point>;
// Intersect treats a thinner overlap as none, and IsFlat counts a thinner extent along any axis as
// flat.
constexpr double kTolerance = 1e-7;

/// (x, y, z, 1) through the matrix; t passes unchanged.
Point TransformPoint(const LxMatrix<4>& m, const Point& p)
{
    // The matrix works on homogeneous (x, y, z, 1); time is kept out of it.
    const auto r = m.Multiply({p.x, p.y, p.z, 1.0});
    return Point(r[0], r[1], r[2], p.t);
}

bool IsFlat(const Region& r)
{
    // The negated test also counts NaN extents as flat. Example: corners (0,0,0,0) and (5,5,1,0)
    // are flat because t has no extent.
    for (int i = 0; i < 4; ++i)
        if (!(std::fabs(r.second[i] - r.first[i]) >= kTolerance))
            return true;
    return false;
}

/// The common part of two regions, all zero when they do not meet (disjoint regions
/// included). Coordinates in which `first` runs downward run downward in the result.
Region Intersect(const Region& first, const Region& second)
{
    Region out;
    for (int i = 0; i < 4; ++i)
    {
        // Each axis is put in order first, so corners may come in either order. Example: first x
        // running 10 down to 2 and second x running 0 to 5 give lo 2 and hi 5, written as 5 then 2
        // because first descends.
        const double lo = std::max(std::min(first.first[i], first.second[i]), std::min(second.first[i], second.second[i]));
        const double hi = std::min(std::max(first.first[i], first.second[i]), std::max(second.first[i], second.second[i]));
        // A single axis without overlap, or a NaN, empties all four axes of the result.
        if (!(hi - lo >= kTolerance))
            return Region();
        const bool descending = first.second[i] < first.first[i];
        out.first[i] = descending ? hi : lo;
        out.second[i] = descending ? lo : hi;
    }
    return out;
}

Region Rounded(const Region& r)
{
    Region out;
    for (int i = 0; i < 4; ++i)
    {
        // floor(v + 0.5) rounds halves upward, negatives included: 2.5 gives 3 and -2.5 gives -2.
        out.first[i] = std::floor(r.first[i] + 0.5);
        out.second[i] = std::floor(r.second[i] + 0.5);
    }
    return out;
}

/// Whole-voxel box [lo, hi) of a rounded region, put in order and clamped to [0, extent].
struct Box
{
    LxTuple4D<int> lo;
    LxTuple4D<int> hi;

    Box(const Region& rounded, const LxTuple4D<int>& extent)
    {
        for (int i = 0; i < 4; ++i)
        {
            // Clamping is done in double before the int cast, so huge or infinite coordinates
            // cannot overflow it; a negative extent makes the box empty on that axis.
            const double limit = std::max(extent[i], 0);
            const double a = std::clamp(std::min(rounded.first[i], rounded.second[i]), 0.0, limit);
            const double b = std::clamp(std::max(rounded.first[i], rounded.second[i]), 0.0, limit);
            // NaN passes through std::clamp unchanged, so it is mapped to 0 here. Example: extent
            // x of 100 and rounded x from 120 down to -5 give lo 0 and hi 100.
            lo[i] = std::isnan(a) ? 0 : static_cast<int>(a);
            hi[i] = std::isnan(b) ? 0 : static_cast<int>(b);
        }
    }
    int Width() const { return hi.x - lo.x; }
    int Height() const { return hi.y - lo.y; }
};

/// Elements times element size as an int row step; false when it does not fit.
bool CacheRowStep(std::int64_t elements, unsigned elementSize, int& step)
{
    // Multiplied in 64 bits so a large stride cannot wrap; zero, negative or oversized results
    // make the caller skip the plane.
    const std::int64_t bytes = elements * elementSize;
    if (bytes <= 0 || bytes > INT_MAX)
        return false;
    step = static_cast<int>(bytes);
    return true;
}

template <class U> U* RowAt(U* base, int step, int y)
{
    // `step` counts bytes, not elements of U; the ptrdiff_t cast keeps step × y from overflowing
    // int.
    return reinterpret_cast<U*>(reinterpret_cast<unsigned char*>(base) + static_cast<std::ptrdiff_t>(step) * y);
}
template <class U> const U* RowAt(const U* base, int step, int y)
{
    return reinterpret_cast<const U*>(reinterpret_cast<const unsigned char*>(base) + static_cast<std::ptrdiff_t>(step) * y);
}

/// Flips the sign bit of every element: signed values become offset-binary unsigned
/// ones with the same order, so they interpolate correctly as unsigned elements.
template <class U> void FlipSignBits(U* rows, int step, LxSize size)
{
    // For 16-bit elements the bit is 0x8000: the signed value -1, stored as 0xFFFF, becomes
    // 0x7FFF, and 0 becomes 0x8000.
    constexpr U bit = static_cast<U>(U(1) << (8 * sizeof(U) - 1));
    for (int y = 0; y < size.cy; ++y)
    {
        U* row = RowAt(rows, step, y);
        for (int x = 0; x < size.cx; ++x)
            row[x] ^= bit;
    }
}

/// Resamples `srcSize` pixels at `src` into `dstSize` pixels at `dst` about the shared
/// corner (0, 0) of both rectangles. `width` counts elements of a row (pixels × channels).
template <class U, class Resampler>
void ResampleRect(Resampler resample, const U* src, int srcStep, LxSize srcSize, U* dst, int dstStep, LxSize dstSize,
                  double fx, double fy, bool isSigned, int channels)
{
    if (!isSigned)
    {
        // Unsigned data goes straight to the resampler with the whole source rectangle and zero
        // shifts.
        resample(src, srcSize, srcStep, LxRect(0, 0, srcSize.cx, srcSize.cy), dst, dstStep, dstSize, fx, fy, 0.0, 0.0);
        return;
    }
    // The resampler counts pixels while FlipSignBits counts elements, so widths are multiplied by
    // the channel count.
    const LxSize srcElements(srcSize.cx * channels, srcSize.cy);
    const LxSize dstElements(dstSize.cx * channels, dstSize.cy);
    // The source is copied into a packed scratch buffer so flipping it leaves this cache
    // unchanged; the scratch row step is the packed row width in bytes.
    std::vector<U> scratch(static_cast<size_t>(srcElements.cx) * srcElements.cy);
    const int scratchStep = srcElements.cx * static_cast<int>(sizeof(U));
    for (int y = 0; y < srcSize.cy; ++y)
        std::memcpy(RowAt(scratch.data(), scratchStep, y), RowAt(src, srcStep, y), static_cast<size_t>(scratchStep));
    FlipSignBits(scratch.data(), scratchStep, srcElements);
    // Flipped twice, target pixels that the resampling leaves alone keep their values.
    FlipSignBits(dst, dstStep, dstElements);
    resample(scratch.data(), srcSize, scratchStep, LxRect(0, 0, srcSize.cx, srcSize.cy), dst, dstStep, dstSize, fx,
             fy, 0.0, 0.0);
    // Flipping back turns the resampled offset-binary values into signed ones again.
    FlipSignBits(dst, dstStep, dstElements);
}
} // namespace

bool LxImageCache::Allocate()
{
    const LxTuple4D<int>& d = GetDimensionPX();
    // A dimension of zero or less, or an element count outside [1, kMaxElements], leaves the
    // previous state as it was and returns it.
    if (d.x <= 0 || d.y <= 0 || d.z <= 0 || d.t <= 0)
        return m_allocated;
    const std::int64_t n = std::int64_t(d.x) * d.y * d.z * d.t * GetFormat().GetChannelCount();
    if (n < 1 || n > kMaxElements)
        return m_allocated;
    // The strides follow the layout being sized, whatever changed the format before.
    ComputeStrides();
    const std::uint64_t bytes = static_cast<std::uint64_t>(n) * GetFormat().GetVoxelSize();
    // The buffer is replaced only when it is missing or too small; a larger one is kept, with
    // m_size shrinking while m_capacity stays. State is cleared before `new`, so a throwing
    // allocation leaves the cache marked unallocated with no data.
    if (m_capacity < bytes || !m_data)
    {
        m_allocated = false;
        m_addressable = false;
        m_data.reset();
        m_capacity = 0;
        m_size = 0;
        m_data.reset(new unsigned char[bytes]);
        m_capacity = bytes;
    }
    m_size = bytes;
    if (m_data)
    {
        m_allocated = true;
        m_addressable = true;
    }
    return m_allocated;
}

// The offset is in elements, not bytes, and callers multiply by the voxel size. With planar
// channels, channel c lies c whole volumes further on: in a 4×3×1×1 image, channel 2 adds 24.
// Interleaved channels are not added here.
std::int64_t LxImageCache::_ElementOffset(const LxTuple4D<int>& voxel, int channel) const
{
    const LxTuple4D<int>& s = GetStridePX();
    std::int64_t offset = std::int64_t(voxel.x) * s.x + std::int64_t(voxel.y) * s.y + std::int64_t(voxel.z) * s.z +
                          std::int64_t(voxel.t) * s.t;
    if (GetFormat().GetChannelFormat() != LxInterleavedChannels && channel > 0)
    {
        const LxTuple4D<int>& d = GetDimensionPX();
        offset += std::int64_t(d.x) * d.y * d.z * d.t * channel;
    }
    return offset;
}

void* LxImageCache::GetVoxelAddrPX(LxTuple4D<int> voxel, int channel) const
{
    // Null until Allocate has succeeded; the voxel must lie inside the dimensions, since the
    // address is computed without checking them.
    if (!m_addressable || !m_data)
        return nullptr;
    return m_data.get() + _ElementOffset(voxel, channel) * GetFormat().GetVoxelSize();
}

void* LxImageCache::GetVoxelAddrPX(LxTuple4D<double> voxel, int channel) const
{
    LxTuple4D<int> whole;
    for (int i = 0; i < 4; ++i)
    {
        // Fractions are dropped toward zero (2.9 gives 2, -0.5 gives 0); a NaN or a value outside
        // the int range gives null instead of reaching the cast.
        const double v = std::trunc(voxel[i]);
        if (!(v >= INT_MIN && v <= INT_MAX))
            return nullptr;
        whole[i] = static_cast<int>(v);
    }
    return GetVoxelAddrPX(whole, channel);
}

// Clears m_size bytes, the current layout, not the whole capacity.
void LxImageCache::FillWithZero()
{
    if (m_data)
        std::memset(m_data.get(), 0, m_size);
}

bool LxImageCache::ConvertData(const LxFormatConvertor* convertor)
{
    // Fails without calling the convertor when there is no data or it does not accept this cache's
    // format; otherwise the convertor's own result is returned.
    if (!m_data || !convertor || !convertor->IsSrcFormatSupported(&GetFormat()))
        return false;
    return convertor->Apply(*this);
}

bool LxImageCache::CopyTo(boost::intrusive_ptr<LxImageCache> target)
{
    if (!target || !target->m_data || !target->m_addressable || !m_data || !m_addressable)
        return false;
    const LxImageFormat& format = GetFormat();
    const LxImageFormat& targetFormat = target->GetFormat();
    // Channels are written where this cache's layout has them: a different count or
    // layout would put them past the target's memory.
    if (targetFormat.GetDataType() != format.GetDataType() ||
        targetFormat.GetChannelCount() != format.GetChannelCount() ||
        (format.GetChannelCount() > 1 && targetFormat.GetChannelFormat() != format.GetChannelFormat()))
        return false;
    // Copying onto itself counts as done; nothing moves.
    if (target.get() == this)
        return true;

    const LxTuple4D<int>& extent = GetDimensionPX();
    const LxTuple4D<int>& targetExtent = target->GetDimensionPX();
    const LxMatrix<4>& toPixels = GetInversedTransformationMatrix();
    const LxMatrix<4>& toMM = GetTransformationMatrix();
    const LxMatrix<4>& toTargetPixels = target->GetInversedTransformationMatrix();

    // The target's millimetre region is taken into this cache's pixel space, so its overlap with
    // `s` is the part of this cache the target covers. That part then goes through millimetres
    // into target pixels as `b`.
    Region d = target->GetLocationRegionMM();
    d.first = TransformPoint(toPixels, d.first);
    d.second = TransformPoint(toPixels, d.second);
    const Region s(Point(0, 0, 0, 0), Point(extent.x, extent.y, extent.z, extent.t));
    const Region a = Intersect(d, s);
    const Region b(TransformPoint(toTargetPixels, TransformPoint(toMM, a.first)),
                   TransformPoint(toTargetPixels, TransformPoint(toMM, a.second)));
    const Region aRounded = Rounded(a);
    const Region bRounded = Rounded(b);
    // Flat regions are only logged: the copy goes on, and the boxes come out empty along the flat
    // axis, so nothing is copied.
    if (IsFlat(aRounded) || IsFlat(bRounded))
        LxLog::Instance()->ReportError(L"Empty cache regions");

    // Both boxes stay inside their own cache, whatever the geometry of the two.
    const Box from(aRounded, extent);
    const Box to(bRounded, targetExtent);
    // z and t of source and target step together, one to one, until the shorter box ends; there is
    // no resampling across z or t, only within each plane.
    for (int t = from.lo.t, tt = to.lo.t; t < from.hi.t && tt < to.hi.t; ++t, ++tt)
        for (int z = from.lo.z, zt = to.lo.z; z < from.hi.z && zt < to.hi.z; ++z, ++zt)
            _CopyPlane(*target, from.lo, from.hi, to.lo, to.hi, z, t, zt, tt);
    return true;
}

void LxImageCache::_CopyPlane(LxImageCache& target, LxTuple4D<int> a0, LxTuple4D<int> a1, LxTuple4D<int> b0,
                              LxTuple4D<int> b1, int z, int t, int zTarget, int tTarget) const
{
    // The x and y spans of the two boxes may differ; fx and fy below give the scale between them.
    const LxSize srcSize(a1.x - a0.x, a1.y - a0.y);
    const LxSize dstSize(b1.x - b0.x, b1.y - b0.y);
    if (srcSize.cx <= 0 || srcSize.cy <= 0 || dstSize.cx <= 0 || dstSize.cy <= 0)
        return;
    const LxImageFormat& format = GetFormat();
    const LxTypesEnum type = format.GetDataType();
    const unsigned size = format.GetVoxelSize();
    const int channels = format.GetChannelCount();
    const bool interleaved = format.GetChannelFormat() == LxInterleavedChannels && channels > 1;
    int srcStep = 0, dstStep = 0;
    // A row step is the y stride in elements times the voxel size; a step that does not fit in an
    // int skips the plane.
    if (!CacheRowStep(GetStridePX().y, size, srcStep) || !CacheRowStep(target.GetStridePX().y, size, dstStep))
        return;
    // Source spacing over target spacing: a 0.5 mm source into a 1 mm target gives 0.5.
    const double fx = GetResolutionMM().x / target.GetResolutionMM().x;
    const double fy = GetResolutionMM().y / target.GetResolutionMM().y;
    // Types other than 8- and 16-bit fall through both branches below and copy nothing.
    const bool isSigned = type == Lxint8Type || type == Lxint16Type;

    // Address the box corner in plane z, t of channel c; interleaved data uses only channel 0.
    auto source = [&](int c) {
        return m_data.get() + _ElementOffset(LxTuple4D<int>(a0.x, a0.y, z, t), c) * size;
    };
    auto destination = [&](int c) {
        return target.m_data.get() + target._ElementOffset(LxTuple4D<int>(b0.x, b0.y, zTarget, tTarget), c) * size;
    };

    if (type == Lxint8Type || type == Lxuint8Type)
    {
        if (interleaved)
        {
            // Interleaved 8-bit data is resampled only with three channels; any other interleaved
            // count copies nothing.
            if (channels == 3)
                ResampleRect(LxResizeCenterCubic8uC3, source(0), srcStep, srcSize, destination(0), dstStep, dstSize,
                             fx, fy, isSigned, 3);
            return;
        }
        // Planar data is resampled one channel plane at a time as single-channel images.
        for (int c = 0; c < channels; ++c)
            ResampleRect(LxResizeCenterCubic8u, source(c), srcStep, srcSize, destination(c), dstStep, dstSize, fx, fy,
                         isSigned, 1);
    }
    else if (type == Lxint16Type || type == Lxuint16Type)
    {
        // When the spans match, 16-bit data is copied as it is instead of resampled, whatever fx
        // and fy are.
        const bool sameSize = srcSize == dstSize;
        if (interleaved)
        {
            // Interleaved 16-bit pixels are copied when the sizes agree, not resampled.
            if (sameSize)
                LxCopy16u(reinterpret_cast<const uint16_t*>(source(0)), srcStep,
                          reinterpret_cast<uint16_t*>(destination(0)), dstStep, LxSize(srcSize.cx * channels, srcSize.cy));
            return;
        }
        for (int c = 0; c < channels; ++c)
        {
            const auto* from = reinterpret_cast<const uint16_t*>(source(c));
            auto* to = reinterpret_cast<uint16_t*>(destination(c));
            if (sameSize)
                LxCopy16u(from, srcStep, to, dstStep, srcSize);
            else
                ResampleRect(LxResizeCenterCubic16u, from, srcStep, srcSize, to, dstStep, dstSize, fx, fy, isSigned, 1);
        }
    }
}

bool LxImageCache::Crop(int x, int y, int width, int height)
{
    // The full rectangle succeeds at once without touching the data.
    const LxTuple4D<int> d = GetDimensionPX();
    if (x == 0 && y == 0 && width == d.x && height == d.y)
        return true;
    if (x < 0 || y < 0 || width <= 0 || height <= 0)
        return false;
    // Only a single 2D image (z and t of 1) can be cropped, in place, and only with the rectangle
    // wholly inside it; sums are taken in 64 bits so they cannot wrap.
    if (std::int64_t(x) + width > d.x || std::int64_t(y) + height > d.y || d.z != 1 || d.t != 1)
        return false;
    if (!m_data || !m_addressable)
        return false;

    const LxImageFormat& format = GetFormat();
    const size_t size = format.GetVoxelSize();
    const bool interleaved = format.GetChannelFormat() == LxInterleavedChannels;
    // An interleaved cache moves whole pixels: one pass over rows of width × C elements.
    const int group = interleaved ? std::max(format.GetChannelCount(), 1) : 1;
    const int planes = interleaved ? 1 : format.GetChannelCount();
    const size_t rowBytes = size_t(width) * group * size;
    for (int c = 0; c < planes; ++c)
    {
        // Planes are packed to the new size, plane c starting at c × width × height elements.
        // Example: cropping 100×80 to 10×10 moves plane 1 from element 8000 to element 100.
        const unsigned char* plane = m_data.get() + size_t(c) * d.x * d.y * size;
        unsigned char* newPlane = m_data.get() + size_t(c) * width * height * size;
        for (int row = 0; row < height; ++row)
        {
            // The source row is row y + row of the old plane, starting at column x, in whole pixel
            // groups.
            const unsigned char* from = plane + ((size_t(y) + row) * d.x + x) * group * size;
            // Destinations never lie after their sources, so rows move front to back.
            std::memmove(newPlane + size_t(row) * rowBytes, from, rowBytes);
        }
    }
    // Only the dimensions change; the buffer keeps its capacity.
    SetDimensionPX(LxTuple4D<int>(width, height, 1, 1));
    return true;
}

void LxImageCache::WriteToFile(wxString prefix)
{
    // Writes each z slice of t 0 as a 24-bit bitmap for inspection: a grey image per channel, plus
    // a colour mix when there are several channels.
    LxLogBlock block(2, L"cache WriteToFile(\"%s\")", prefix.wc_str());
    if (!m_data || !m_addressable)
        return;
    const LxImageFormat& format = GetFormat();
    const unsigned size = format.GetVoxelSize();
    // Only 1- and 2-byte elements are written.
    if (size != 1 && size != 2)
        return;
    const LxTuple4D<int>& d = GetDimensionPX();
    const int channels = format.GetChannelCount();
    const bool interleaved = format.GetChannelFormat() == LxInterleavedChannels;
    const bool isSigned16 = format.GetDataType() == Lxint16Type;
    LxBitmapInfo info;
    if (!LxScreenShot::Init24BitInfo(d.x, d.y, info))
        return;
    const std::uint32_t imageSize = info.bmiHeader.biSizeImage;
    // The row size is taken from the bitmap's image size, so any row padding set by Init24BitInfo
    // is included.
    const std::uint32_t rowBytes = imageSize / std::uint32_t(d.y);
    LxBuffer<unsigned char> pixels;
    unsigned char* const bits = pixels.Resize(imageSize);
    if (bits == nullptr)
        return;

    auto value = [&](int x, int y, int z, int c) -> unsigned char {
        // Interleaved channels are added here, because _ElementOffset adds only planar ones.
        const std::int64_t element = _ElementOffset(LxTuple4D<int>(x, y, z, 0), c) + (interleaved ? c : 0);
        const unsigned char* p = m_data.get() + element * size;
        if (size == 1)
            return *p;
        int v;
        if (isSigned16)
        {
            int16_t s;
            std::memcpy(&s, p, 2);
            v = s;
        }
        else
        {
            uint16_t u;
            std::memcpy(&u, p, 2);
            v = u;
        }
        // 16-bit values are windowed to 500..2500 and scaled to 0..255: 1500 gives 1000 × 255 /
        // 2000 = 127, anything below 500 gives 0 and above 2500 gives 255.
        v = std::clamp(v, 500, 2500);
        return static_cast<unsigned char>((v - 500) * 255 / 2000);
    };

    // i = -1 is the mixed colour image, written only when there are several channels.
    for (int i = channels > 1 ? -1 : 0; i < channels; ++i)
    {
        // Green and blue fall back to the last channel: two channels give green 1 and blue 1;
        // three or more give 1 and 2.
        const int green = channels < 3 ? channels - 1 : 1;
        const int blue = std::min(channels - 1, 2);
        const wxString selector = i < 0 ? wxString(L"_mixed") : LxFormat(L"_chnl%d", i);
        for (int z = 0; z < d.z; ++z)
        {
            std::memset(bits, 0, imageSize);
            for (int y = 0; y < d.y; ++y)
            {
                // The file's first row is the picture's bottom row.
                unsigned char* q = bits + std::size_t(d.y - 1 - y) * rowBytes;
                for (int x = 0; x < d.x; ++x, q += 3)
                {
                    const unsigned char r = value(x, y, z, i < 0 ? 0 : i);
                    // Bitmap pixels are stored blue, green, red; a single-channel image gets the
                    // same value in all three.
                    q[0] = i < 0 ? value(x, y, z, blue) : r;
                    q[1] = i < 0 ? value(x, y, z, green) : r;
                    q[2] = r;
                }
            }
            // Example: prefix "p", z 7, planar layout, channel 1 gives "p_z007_planar_chnl1.bmp".
            const wxString name = LxFormat(L"%s_z%03d%s%s.bmp", prefix.wc_str(), z,
                                           interleaved ? L"_interl" : L"_planar", selector.wc_str());
            LxScreenShot::SaveBitmap(info, pixels, name);
        }
    }
}
