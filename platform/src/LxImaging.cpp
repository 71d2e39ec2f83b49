/*
 * Wraps OpenCV behind a set of flat functions that read and write caller-owned pixel planes, each
 * given as a base pointer, a row step in bytes and a size. The functions cover resizing, zoom
 * about a centre, perspective warps, minimum and maximum, piecewise-linear look-up, depth
 * conversion, channel insertion, YCbCr-to-RGB conversion, small matrix inversion and aligned row
 * allocation. Each public function checks its planes and rectangles first, then wraps the memory
 * in cv::Mat headers. Library exceptions and any reallocation of an output header turn into a
 * false return, so the outcome is a boolean and nothing is thrown.
 */
#include "LxImaging.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// Maps an element type to its OpenCV depth code; only the six listed types have a definition, so
// Plane accepts no other element type.
template <class T> constexpr int Depth();
template <> constexpr int Depth<uint8_t>() { return CV_8U; }
template <> constexpr int Depth<int8_t>() { return CV_8S; }
template <> constexpr int Depth<uint16_t>() { return CV_16U; }
template <> constexpr int Depth<int16_t>() { return CV_16S; }
template <> constexpr int Depth<int32_t>() { return CV_32S; }
template <> constexpr int Depth<float>() { return CV_32F; }

// A plane is usable when it has a pointer, a positive size, and a step that is a whole number of
// elements and holds at least one row. The product is taken in long long so a wide row cannot
// overflow int: 100 pixels of 3-channel uint16_t need a step of at least 600.
template <class T> bool ValidPlane(const T* data, int step, LxSize size, int channels = 1)
{
    return data && size.cx > 0 && size.cy > 0 && step % static_cast<int>(sizeof(T)) == 0 &&
           static_cast<long long>(step) >= static_cast<long long>(size.cx) * channels * static_cast<long long>(sizeof(T));
}

// Right and bottom are exclusive edges, so a rectangle may reach exactly to the plane's width and
// height.
bool Inside(LxRect roi, LxSize size)
{
    return roi.left >= 0 && roi.top >= 0 && !roi.IsRectEmpty() && roi.right <= size.cx && roi.bottom <= size.cy;
}

// Rejects zero, negative, infinite and NaN factors, since each factor is later used as a divisor.
bool ValidFactor(double f) { return std::isfinite(f) && f > 0; }

/// A header over the caller's memory; OpenCV never owns or reallocates it.
template <class T> cv::Mat Plane(const T* data, int step, LxSize size, int channels = 1)
{
    // The step is passed in bytes, so padded rows are kept as they are.
    return cv::Mat(size.cy, size.cx, CV_MAKETYPE(Depth<T>(), channels), const_cast<T*>(data), static_cast<size_t>(step));
}

// Converts the edge-based rectangle to OpenCV's origin-plus-extent form.
cv::Rect ToCv(LxRect r) { return cv::Rect(r.left, r.top, r.Width(), r.Height()); }

template <class T> const T* Row(const T* base, int step, int y)
{
    // The offset is computed in bytes and in ptrdiff_t, because the step is a byte count and step
    // times row can exceed int.
    return reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(base) + static_cast<ptrdiff_t>(step) * y);
}
template <class T> T* Row(T* base, int step, int y)
{
    return reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(base) + static_cast<ptrdiff_t>(step) * y);
}

// Copies each row on its own, so source and destination may have different paddings; only the
// pixel bytes of a row are moved, never the padding.
template <class T> void CopyRows(const T* src, int srcStep, T* dst, int dstStep, LxSize size, int channels)
{
    const size_t bytes = static_cast<size_t>(size.cx) * channels * sizeof(T);
    for (int y = 0; y < size.cy; ++y)
        std::memcpy(Row(dst, dstStep, y), Row(src, srcStep, y), bytes);
}

/// The factor that cv::resize derives from the sizes equals the caller's one.
bool MatchesSizes(double factor, int srcLength, int dstLength)
{
    // The tolerance is relative to the target length. Factor 0.5 from 101 to 50 gives 50.5 against
    // 50 and fails, which sends Resize to the affine path.
    return std::abs(factor * srcLength - dstLength) <= 1e-9 * dstLength;
}

template <class T>
bool Resize(const T* src, LxSize srcSize, int srcStep, LxRect srcRoi, T* dst, int dstStep, LxSize dstSize,
            double xFactor, double yFactor, LxInterpolation interpolation)
{
    // All checks come before any memory is touched, and each failure reports false without writing
    // to dst.
    if (!ValidPlane(src, srcStep, srcSize) || !ValidPlane(dst, dstStep, dstSize) || !Inside(srcRoi, srcSize) ||
        !ValidFactor(xFactor) || !ValidFactor(yFactor))
        return false;
    // Only nearest and cubic sampling are supported; any other mode is refused.
    if (interpolation != LxInterpolation::Nearest && interpolation != LxInterpolation::Cubic)
        return false;
    // First pixel of the source rectangle, found from the byte step and the element offset.
    const T* first = Row(src, srcStep, srcRoi.top) + srcRoi.left;
    // A unit factor with matching sizes is a plain copy, which skips OpenCV and any resampling
    // round-off.
    if (xFactor == 1.0 && yFactor == 1.0 && dstSize == srcRoi.Size())
    {
        CopyRows(first, srcStep, dst, dstStep, dstSize, 1);
        return true;
    }
    try
    {
        // The submatrix limits OpenCV to the caller's rectangle, with no copy of the data.
        const cv::Mat in = Plane(src, srcStep, srcSize)(ToCv(srcRoi));
        cv::Mat out = Plane(dst, dstStep, dstSize);
        const bool nearest = interpolation == LxInterpolation::Nearest;
        if (MatchesSizes(xFactor, srcRoi.Width(), dstSize.cx) && MatchesSizes(yFactor, srcRoi.Height(), dstSize.cy))
        {
            // The exact variant samples at pixel centres; plain INTER_NEAREST does not.
            cv::resize(in, out, out.size(), 0, 0, nearest ? cv::INTER_NEAREST_EXACT : cv::INTER_CUBIC);
        }
        else
        {
            // The factor is not the ratio of the sizes: map with the caller's factor.
            const cv::Matx23d toSource(1 / xFactor, 0, 0.5 / xFactor - 0.5, 0, 1 / yFactor, 0.5 / yFactor - 0.5);
            // The matrix maps a target centre to a source centre: target index 0 with factor 2
            // reads source 0.5/2 − 0.5 = −0.25. Replicated borders fill positions that fall
            // outside the rectangle.
            cv::warpAffine(in, out, toSource, out.size(),
                           (nearest ? cv::INTER_NEAREST : cv::INTER_CUBIC) | cv::WARP_INVERSE_MAP,
                           cv::BORDER_REPLICATE);
        }
        // If OpenCV had to reallocate the output, the pixels did not land in the caller's buffer,
        // so this counts as a failure.
        return out.data == reinterpret_cast<uchar*>(dst);
    }
    catch (const cv::Exception&)
    {
        return false;
    }
}

/// First and one-past-last target pixel whose centre lies in [a, b), clipped to [0, length).
void CoveredSpan(double a, double b, int length, int& first, int& end)
{
    // A pixel x has its centre at x + 0.5, which lies in [a, b) exactly when x ≥ a − 0.5 and x < b
    // − 0.5. For a = 2.3 and b = 5.7 this gives first 2 and end 6, the centres 2.5 to 5.5.
    const double lo = std::clamp(std::ceil(a - 0.5), 0.0, static_cast<double>(length));
    const double hi = std::clamp(std::ceil(b - 0.5), 0.0, static_cast<double>(length));
    first = static_cast<int>(lo);
    end = static_cast<int>(hi);
}

// Scales the source rectangle about a fixed point: a source position p lands at factor·p + (1 −
// factor)·centre, so the centre maps to itself. Only the target pixels that the scaled rectangle
// covers are written; the rest of dst keeps its contents.
template <class T, int Channels>
bool ResizeCenter(const T* src, LxSize srcSize, int srcStep, LxRect srcRoi, T* dst, int dstStep, LxSize dstSize,
                  double xFactor, double yFactor, double xCenter, double yCenter)
{
    if (!ValidPlane(src, srcStep, srcSize, Channels) || !ValidPlane(dst, dstStep, dstSize, Channels) ||
        !Inside(srcRoi, srcSize) || !ValidFactor(xFactor) || !ValidFactor(yFactor) || !std::isfinite(xCenter) ||
        !std::isfinite(yCenter))
        return false;
    // With factor 2 and centre 10 the shift is −10, so source 10 lands at 20 − 10 = 10.
    const double xShift = (1 - xFactor) * xCenter;
    const double yShift = (1 - yFactor) * yCenter;
    int x0, x1, y0, y1;
    CoveredSpan(xFactor * srcRoi.left + xShift, xFactor * srcRoi.right + xShift, dstSize.cx, x0, x1);
    CoveredSpan(yFactor * srcRoi.top + yShift, yFactor * srcRoi.bottom + yShift, dstSize.cy, y0, y1);
    // When the scaled rectangle covers no target pixel centre, there is nothing to write, and this
    // is still a success.
    if (x0 >= x1 || y0 >= y1)
        return true;
    // Source position of target pixel (x0, y0)'s centre, as an index into the rectangle.
    const double sx = (x0 + 0.5 - xShift) / xFactor - 0.5 - srcRoi.left;
    const double sy = (y0 + 0.5 - yShift) / yFactor - 0.5 - srcRoi.top;
    // Target pointer to pixel (x0, y0), counting channels in the element offset.
    T* target = Row(dst, dstStep, y0) + static_cast<ptrdiff_t>(x0) * Channels;
    const LxSize covered(x1 - x0, y1 - y0);
    // Exact float comparison is intended here: only an integral offset at unit factor allows a
    // straight row copy.
    if (xFactor == 1.0 && yFactor == 1.0 && sx == std::floor(sx) && sy == std::floor(sy))
    {
        // Whole-pixel shift: the covered span lies inside the rectangle by construction.
        const T* from = Row(src, srcStep, srcRoi.top + static_cast<int>(sy)) +
                        static_cast<ptrdiff_t>(srcRoi.left + static_cast<int>(sx)) * Channels;
        CopyRows(from, srcStep, target, dstStep, covered, Channels);
        return true;
    }
    try
    {
        const cv::Mat in = Plane(src, srcStep, srcSize, Channels)(ToCv(srcRoi));
        // The output header covers just the covered span, so the warp cannot write outside it.
        cv::Mat out = Plane(target, dstStep, covered, Channels);
        // Maps output index (i, j) to source index sx + i/xFactor and sy + j/yFactor within the
        // rectangle, the inverse of the scaling above.
        const cv::Matx23d toSource(1 / xFactor, 0, sx, 0, 1 / yFactor, sy);
        cv::warpAffine(in, out, toSource, out.size(), cv::INTER_CUBIC | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
        return out.data == reinterpret_cast<uchar*>(target);
    }
    catch (const cv::Exception&)
    {
        return false;
    }
}

// Copies the row-major caller array into OpenCV's fixed matrix type.
cv::Matx33d ToMatx(const double m[3][3])
{
    return cv::Matx33d(m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]);
}

// Homogeneous 3×3 translation by (dx, dy).
cv::Matx33d Translation(double dx, double dy) { return cv::Matx33d(1, 0, dx, 0, 1, dy, 0, 0, 1); }

// Corners in order top-left, top-right, bottom-right, bottom-left, in edge coordinates, so the
// right and bottom values are the exclusive edges.
void RectCorners(LxRect r, double corners[4][2])
{
    const double x0 = r.left, y0 = r.top, x1 = r.right, y1 = r.bottom;
    const double c[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    std::memcpy(corners, c, sizeof c);
}

// The coefficients map source edge coordinates to destination edge coordinates. Only dstRoi is
// written, and pixels whose source lies outside srcRoi keep their old values.
template <class T>
bool WarpPerspective(const T* src, LxSize srcSize, int srcStep, LxRect srcRoi, T* dst, int dstStep, LxRect dstRoi,
                     const double coeffs[3][3], LxInterpolation interpolation)
{
    // The destination is checked only as far as dstRoi reaches, as a plane of dstRoi.right ×
    // dstRoi.bottom; its full extent is not passed in.
    if (!ValidPlane(src, srcStep, srcSize) || !Inside(srcRoi, srcSize) || !coeffs || dstRoi.left < 0 ||
        dstRoi.top < 0 || dstRoi.IsRectEmpty() || !ValidPlane(dst, dstStep, LxSize(dstRoi.right, dstRoi.bottom)))
        return false;
    if (interpolation != LxInterpolation::Nearest && interpolation != LxInterpolation::Cubic)
        return false;
    try
    {
        bool invertible = false;
        // OpenCV indexes pixels by their centres: move half a pixel on both sides.
        const cv::Matx33d forward = Translation(-0.5, -0.5) * ToMatx(coeffs) * Translation(0.5, 0.5);
        // The forward map must be invertible, because OpenCV is driven with the inverse map.
        const cv::Matx33d backward = forward.inv(cv::DECOMP_LU, &invertible);
        if (!invertible)
            return false;
        // Read right to left: a target-rectangle index is moved to full destination coordinates,
        // mapped back to the source, then made relative to the source rectangle.
        const cv::Matx33d toSource =
            Translation(-srcRoi.left, -srcRoi.top) * backward * Translation(dstRoi.left, dstRoi.top);
        // Very large or degenerate coefficients can invert to non-finite entries, which are
        // refused before OpenCV sees them.
        for (double v : toSource.val)
            if (!std::isfinite(v))
                return false;

        const cv::Mat in = Plane(src, srcStep, srcSize)(ToCv(srcRoi));
        // Pointer to the top-left pixel of the destination rectangle.
        T* target = Row(dst, dstStep, dstRoi.top) + dstRoi.left;
        cv::Mat out = Plane(target, dstStep, dstRoi.Size());
        // Nearest sampling with a transparent border writes exactly the pixels whose
        // centres come from inside the source rectangle.
        constexpr int flags = cv::INTER_NEAREST | cv::WARP_INVERSE_MAP;
        if (interpolation == LxInterpolation::Nearest)
        {
            // A transparent border leaves untouched every target pixel whose source falls outside
            // the rectangle.
            cv::warpPerspective(in, out, toSource, out.size(), flags, cv::BORDER_TRANSPARENT);
            return out.data == reinterpret_cast<uchar*>(target);
        }
        // Cubic sampling's own transparent border is off by half a pixel, so the reached
        // pixels are found as above and only they are copied.
        cv::Mat warped;
        // The full cubic result goes to a separate matrix, with replicated edges so that pixels
        // near the border still get values.
        cv::warpPerspective(in, warped, toSource, out.size(), cv::INTER_CUBIC | cv::WARP_INVERSE_MAP,
                            cv::BORDER_REPLICATE);
        cv::Mat reached;
        // Warping an all-ones mask with nearest sampling and a zero border marks the same pixels
        // that the nearest path would write.
        cv::warpPerspective(cv::Mat(in.size(), CV_8U, cv::Scalar(1)), reached, toSource, out.size(), flags,
                            cv::BORDER_CONSTANT, cv::Scalar(0));
        // Only the marked pixels reach the caller's buffer.
        warped.copyTo(out, reached);
        return out.data == reinterpret_cast<uchar*>(target);
    }
    catch (const cv::Exception&)
    {
        return false;
    }
}

// minMaxIdx reports doubles; casting back is exact for every element type that Depth accepts.
template <class T> bool MinMax(const T* src, int srcStep, LxSize size, T& minimum, T& maximum)
{
    if (!ValidPlane(src, srcStep, size))
        return false;
    try
    {
        double lo = 0, hi = 0;
        cv::minMaxIdx(Plane(src, srcStep, size), &lo, &hi);
        minimum = static_cast<T>(lo);
        maximum = static_cast<T>(hi);
        return true;
    }
    catch (const cv::Exception&)
    {
        return false;
    }
}

// At least two breakpoints are needed, with levels in non-decreasing order; equal neighbours are
// allowed.
bool ValidLevels(const int32_t* values, const int32_t* levels, int count)
{
    if (!values || !levels || count < 2)
        return false;
    for (int k = 0; k + 1 < count; ++k)
        if (levels[k + 1] < levels[k])
            return false;
    return true;
}

// Division that rounds toward minus infinity, where C++ division truncates: FloorDiv(−3, 2) gives
// q = −1 and remainder −1, so the result is −2.
long long FloorDiv(long long n, long long m) // m > 0
{
    const long long q = n / m;
    return (n % m != 0 && n < 0) ? q - 1 : q;
}

/// The values first … last mapped through the levels (unchanged outside them) into
/// table[0 …]. Within a piece, value = values[k] + floor((2·t·rise + run) / (2·run)) with
/// t = s − levels[k]: the exact rounding half up, stepped with whole numbers only.
template <class T>
void BuildTable(const int32_t* values, const int32_t* levels, int count, long long first, long long last,
                std::vector<T>& table)
{
    // Results are clamped to T's range, so breakpoint values beyond it saturate and never wrap.
    constexpr long long lowest = std::numeric_limits<T>::min();
    constexpr long long highest = std::numeric_limits<T>::max();
    table.resize(static_cast<size_t>(last - first + 1));
    // Every entry starts as identity, which covers values outside all pieces.
    for (long long s = first; s <= last; ++s)
        table[static_cast<size_t>(s - first)] = static_cast<T>(s);
    for (int k = 0; k + 1 < count; ++k)
    {
        const long long from = std::max<long long>(levels[k], first);
        // Each piece covers [levels[k], levels[k+1]). With equal levels it is empty and is
        // skipped, so run is never zero below.
        const long long to = std::min<long long>(levels[k + 1] - 1LL, last);
        if (from > to)
            continue;
        const long long run = static_cast<long long>(levels[k + 1]) - levels[k];
        const long long rise = static_cast<long long>(values[k + 1]) - values[k];
        // q and r hold the quotient and remainder of numerator / divisor, and each step adds
        // 2·rise to the numerator as a quotient step plus a remainder step. With levels {0, 10}
        // and values {0, 5}: s = 0 gives 0, s = 1 gives 1 (0.5 rounded up), s = 3 gives 2 (1.5
        // rounded up).
        const long long divisor = 2 * run;
        const long long numerator = 2 * (from - levels[k]) * rise + run;
        long long q = FloorDiv(numerator, divisor);
        long long r = numerator - q * divisor;
        const long long stepQ = FloorDiv(2 * rise, divisor);
        const long long stepR = 2 * rise - stepQ * divisor;
        for (long long s = from; s <= to; ++s)
        {
            table[static_cast<size_t>(s - first)] = static_cast<T>(std::clamp(values[k] + q, lowest, highest));
            q += stepQ;
            r += stepR;
            // The remainder stays within [0, divisor) after each step, because stepR is below
            // divisor and at most one carry is needed.
            if (r >= divisor)
            {
                r -= divisor;
                ++q;
            }
        }
    }
}

// Builds the table only over [min, max] of the source, so every index in[x] − first falls within
// it. For int16_t the offset also makes negative values valid indices.
template <class T>
bool LookUp16(const T* src, int srcStep, T* dst, int dstStep, LxSize size, const int32_t* values,
              const int32_t* levels, int count)
{
    if (!ValidPlane(src, srcStep, size) || !ValidPlane(dst, dstStep, size) || !ValidLevels(values, levels, count))
        return false;
    // Stored data rarely uses the whole 16-bit range: a table over the values present
    // costs less than one over all 65536.
    double lo = 0, hi = 0;
    try
    {
        cv::minMaxIdx(Plane(src, srcStep, size), &lo, &hi);
    }
    catch (const cv::Exception&)
    {
        return false;
    }
    const long long first = static_cast<long long>(lo);
    std::vector<T> table;
    // Both ends are whole numbers, because they come from integer pixels, so the conversions are
    // exact.
    BuildTable(values, levels, count, first, static_cast<long long>(hi), table);
    const T* map = table.data();
    for (int y = 0; y < size.cy; ++y)
    {
        const T* in = Row(src, srcStep, y);
        T* out = Row(dst, dstStep, y);
        for (int x = 0; x < size.cx; ++x)
            out[x] = map[in[x] - first];
    }
    return true;
}

// convertTo saturates, so 16-bit values above 255 become 255 and negative values become 0; there
// is no scaling.
template <class T> bool ConvertTo8u(const T* src, int srcStep, uint8_t* dst, int dstStep, LxSize size)
{
    if (!ValidPlane(src, srcStep, size) || !ValidPlane(dst, dstStep, size))
        return false;
    try
    {
        cv::Mat out = Plane(dst, dstStep, size);
        Plane(src, srcStep, size).convertTo(out, CV_8U);
        return out.data == dst;
    }
    catch (const cv::Exception&)
    {
        return false;
    }
}

/// BT.601 studio range, from Kr = 0.299 and Kb = 0.114. OpenCV's YCrCb conversion is
/// the full-range JPEG form, so these loops are Velmora's own.
struct YCbCrTables
{
    // One entry per 8-bit code, so each output channel costs one to three table reads and a
    // rounding.
    double y[256], rFromCr[256], gFromCb[256], gFromCr[256], bFromCb[256];
    YCbCrTables()
    {
        constexpr double kr = 0.299, kb = 0.114, kg = 1 - kr - kb;
        // Luma is stretched from 16…235 to 0…255, and chroma from a ±112 swing around 128 to
        // ±127.5.
        constexpr double yScale = 255.0 / 219, cScale = 255.0 / 112;
        for (int i = 0; i < 256; ++i)
        {
            const double c = i - 128;
            // Luma 235 with neutral chroma gives 255.5, which Saturate floors to 255; luma 16
            // gives 0.5, which floors to 0.
            y[i] = yScale * (i - 16) + 0.5; // the rounding half
            rFromCr[i] = cScale * (1 - kr) * c;
            gFromCb[i] = -cScale * (1 - kb) * kb / kg * c;
            gFromCr[i] = -cScale * (1 - kr) * kr / kg * c;
            bFromCb[i] = cScale * (1 - kb) * c;
        }
    }
};

const YCbCrTables& Tables()
{
    // Built once on first use; C++ makes this static's initialisation safe under concurrent first
    // calls.
    static const YCbCrTables tables;
    return tables;
}

// Flooring after the half added in the luma table rounds half up; values out of range clamp to 0
// or 255.
inline uint8_t Saturate(double v) { return static_cast<uint8_t>(std::clamp(std::floor(v), 0.0, 255.0)); }

inline void YCbCrPixel(const YCbCrTables& t, uint8_t y, uint8_t cb, uint8_t cr, uint8_t& r, uint8_t& g, uint8_t& b)
{
    r = Saturate(t.y[y] + t.rFromCr[cr]);
    g = Saturate(t.y[y] + t.gFromCb[cb] + t.gFromCr[cr]);
    b = Saturate(t.y[y] + t.bFromCb[cb]);
}

// Solves for the inverse of an n×n row-major matrix. A singular matrix, or one whose inverse has
// non-finite entries, leaves out unwritten and returns false.
bool Invert(const double* in, double* out, int n)
{
    if (!in || !out)
        return false;
    try
    {
        cv::Mat a(n, n, CV_64F);
        // A freshly allocated Mat is continuous, so the row-major input fits in with one copy.
        std::memcpy(a.ptr<double>(), in, sizeof(double) * n * n);
        cv::Mat inverse;
        // With LU decomposition, cv::invert returns 0 for a singular matrix.
        if (cv::invert(a, inverse, cv::DECOMP_LU) == 0)
            return false;
        for (int i = 0; i < n * n; ++i)
            if (!std::isfinite(inverse.ptr<double>()[i]))
                return false;
        std::memcpy(out, inverse.ptr<double>(), sizeof(double) * n * n);
        return true;
    }
    catch (const cv::Exception&)
    {
        return false;
    }
}
} // namespace

// Single-channel 8-bit entry point to Resize; the 16-bit and float variants below differ only in
// element type.
bool LxResize8u(const uint8_t* src, LxSize srcSize, int srcStep, LxRect srcRoi, uint8_t* dst, int dstStep,
                LxSize dstSize, double xFactor, double yFactor, LxInterpolation interpolation)
{
    return Resize(src, srcSize, srcStep, srcRoi, dst, dstStep, dstSize, xFactor, yFactor, interpolation);
}

bool LxResize16u(const uint16_t* src, LxSize srcSize, int srcStep, LxRect srcRoi, uint16_t* dst, int dstStep,
                 LxSize dstSize, double xFactor, double yFactor, LxInterpolation interpolation)
{
    return Resize(src, srcSize, srcStep, srcRoi, dst, dstStep, dstSize, xFactor, yFactor, interpolation);
}

bool LxResize32f(const float* src, LxSize srcSize, int srcStep, LxRect srcRoi, float* dst, int dstStep,
                 LxSize dstSize, double xFactor, double yFactor, LxInterpolation interpolation)
{
    return Resize(src, srcSize, srcStep, srcRoi, dst, dstStep, dstSize, xFactor, yFactor, interpolation);
}

// Zoom about (xCenter, yCenter) in source coordinates, with cubic sampling, into one-channel 8-bit
// planes.
bool LxResizeCenterCubic8u(const uint8_t* src, LxSize srcSize, int srcStep, LxRect srcRoi, uint8_t* dst,
                           int dstStep, LxSize dstSize, double xFactor, double yFactor, double xCenter,
                           double yCenter)
{
    return ResizeCenter<uint8_t, 1>(src, srcSize, srcStep, srcRoi, dst, dstStep, dstSize, xFactor, yFactor, xCenter,
                                    yCenter);
}

// The same zoom for interleaved 3-channel 8-bit pixels; the step must hold three bytes per pixel.
bool LxResizeCenterCubic8uC3(const uint8_t* src, LxSize srcSize, int srcStep, LxRect srcRoi, uint8_t* dst,
                             int dstStep, LxSize dstSize, double xFactor, double yFactor, double xCenter,
                             double yCenter)
{
    return ResizeCenter<uint8_t, 3>(src, srcSize, srcStep, srcRoi, dst, dstStep, dstSize, xFactor, yFactor, xCenter,
                                    yCenter);
}

bool LxResizeCenterCubic16u(const uint16_t* src, LxSize srcSize, int srcStep, LxRect srcRoi, uint16_t* dst,
                            int dstStep, LxSize dstSize, double xFactor, double yFactor, double xCenter,
                            double yCenter)
{
    return ResizeCenter<uint16_t, 1>(src, srcSize, srcStep, srcRoi, dst, dstStep, dstSize, xFactor, yFactor, xCenter,
                                     yCenter);
}

// Row-by-row copy of a 16-bit plane, so the two steps may differ.
bool LxCopy16u(const uint16_t* src, int srcStep, uint16_t* dst, int dstStep, LxSize size)
{
    if (!ValidPlane(src, srcStep, size) || !ValidPlane(dst, dstStep, size))
        return false;
    CopyRows(src, srcStep, dst, dstStep, size, 1);
    return true;
}

// Finds the 3×3 map that sends the rectangle's corners, in the order of RectCorners, onto
// quad[0…3]. The bottom-right coefficient is fixed at 1.
bool LxGetPerspectiveTransform(LxRect srcRoi, const double quad[4][2], double coeffs[3][3])
{
    if (srcRoi.IsRectEmpty() || !quad || !coeffs)
        return false;
    double corners[4][2];
    RectCorners(srcRoi, corners);
    try
    {
        // x' = (a·x + b·y + c) / (g·x + h·y + 1), y' likewise with d, e, f: eight unknowns.
        cv::Matx<double, 8, 8> a;
        cv::Matx<double, 8, 1> rhs;
        for (int i = 0; i < 4; ++i)
        {
            const double x = corners[i][0], y = corners[i][1], u = quad[i][0], v = quad[i][1];
            if (!std::isfinite(u) || !std::isfinite(v))
                return false;
            // Multiplying out the denominator makes each corner give two linear equations, one for
            // u and one for v.
            const double rowU[8] = {x, y, 1, 0, 0, 0, -x * u, -y * u};
            const double rowV[8] = {0, 0, 0, x, y, 1, -x * v, -y * v};
            for (int j = 0; j < 8; ++j)
            {
                a(i, j) = rowU[j];
                a(i + 4, j) = rowV[j];
            }
            rhs(i) = u;
            rhs(i + 4) = v;
        }
        cv::Matx<double, 8, 1> solution;
        // cv::solve returns false when the 8×8 system is singular, for example when two quad
        // corners coincide.
        if (!cv::solve(a, rhs, solution, cv::DECOMP_LU))
            return false;
        // The solved a to h fill the matrix in row-major order, with the bottom-right entry set to
        // 1.
        const cv::Matx33d m(solution(0), solution(1), solution(2), solution(3), solution(4), solution(5),
                            solution(6), solution(7), 1.0);
        // A quadrilateral with three corners on a line gives a map without inverse.
        bool invertible = false;
        m.inv(cv::DECOMP_LU, &invertible);
        if (!invertible)
            return false;
        for (int i = 0; i < 9; ++i)
        {
            if (!std::isfinite(m.val[i]))
                return false;
            // Copies back in row-major order: i / 3 is the row and i % 3 the column.
            coeffs[i / 3][i % 3] = m.val[i];
        }
        return true;
    }
    catch (const cv::Exception&)
    {
        return false;
    }
}

// Projects the rectangle's four corners through the map and returns the smallest and largest
// projected x and y. The map is refused when its divisor changes sign or comes near zero at any
// corner.
bool LxGetPerspectiveBound(LxRect srcRoi, const double coeffs[3][3], double bound[2][2])
{
    if (srcRoi.IsRectEmpty() || !coeffs || !bound)
        return false;
    double corners[4][2];
    RectCorners(srcRoi, corners);
    // Start at the extreme opposite ends, so the first corner sets both bounds.
    double lo[2] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
    double hi[2] = {std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest()};
    int positive = 0;
    for (const auto& c : corners)
    {
        const double w = coeffs[2][0] * c[0] + coeffs[2][1] * c[1] + coeffs[2][2];
        // The divisor is linear over the rectangle: one sign at all corners keeps it off zero.
        if (!std::isfinite(w) || std::abs(w) < 1e-12)
            return false;
        // Counts corners with a positive divisor; any count other than 0 or 4 means the divisor
        // crosses zero within the rectangle.
        positive += w > 0;
        for (int i = 0; i < 2; ++i)
        {
            const double v = (coeffs[i][0] * c[0] + coeffs[i][1] * c[1] + coeffs[i][2]) / w;
            if (!std::isfinite(v))
                return false;
            lo[i] = std::min(lo[i], v);
            hi[i] = std::max(hi[i], v);
        }
    }
    if (positive != 0 && positive != 4)
        return false;
    bound[0][0] = lo[0];
    bound[0][1] = lo[1];
    bound[1][0] = hi[0] - 0.5;
    bound[1][1] = hi[1] - 0.5;
    return true;
}

// Perspective warp of a one-channel 8-bit rectangle; the coefficients are typically those from
// LxGetPerspectiveTransform.
bool LxWarpPerspective8u(const uint8_t* src, LxSize srcSize, int srcStep, LxRect srcRoi, uint8_t* dst, int dstStep,
                         LxRect dstRoi, const double coeffs[3][3], LxInterpolation interpolation)
{
    return WarpPerspective(src, srcSize, srcStep, srcRoi, dst, dstStep, dstRoi, coeffs, interpolation);
}

bool LxWarpPerspective16u(const uint16_t* src, LxSize srcSize, int srcStep, LxRect srcRoi, uint16_t* dst,
                          int dstStep, LxRect dstRoi, const double coeffs[3][3], LxInterpolation interpolation)
{
    return WarpPerspective(src, srcSize, srcStep, srcRoi, dst, dstStep, dstRoi, coeffs, interpolation);
}

// One-channel minimum and maximum for each OpenCV depth; the 32-bit unsigned case is handled by
// hand further down.
bool LxMinMax8u(const uint8_t* src, int srcStep, LxSize size, uint8_t& minimum, uint8_t& maximum)
{
    return MinMax(src, srcStep, size, minimum, maximum);
}

bool LxMinMax8s(const int8_t* src, int srcStep, LxSize size, int8_t& minimum, int8_t& maximum)
{
    return MinMax(src, srcStep, size, minimum, maximum);
}

bool LxMinMax16u(const uint16_t* src, int srcStep, LxSize size, uint16_t& minimum, uint16_t& maximum)
{
    return MinMax(src, srcStep, size, minimum, maximum);
}

bool LxMinMax16s(const int16_t* src, int srcStep, LxSize size, int16_t& minimum, int16_t& maximum)
{
    return MinMax(src, srcStep, size, minimum, maximum);
}

bool LxMinMax32s(const int32_t* src, int srcStep, LxSize size, int32_t& minimum, int32_t& maximum)
{
    return MinMax(src, srcStep, size, minimum, maximum);
}

bool LxMinMax32f(const float* src, int srcStep, LxSize size, float& minimum, float& maximum)
{
    return MinMax(src, srcStep, size, minimum, maximum);
}

bool LxMinMax32u(const uint32_t* src, int srcStep, LxSize size, uint32_t& minimum, uint32_t& maximum)
{
    // OpenCV has no unsigned 32-bit type.
    if (!ValidPlane(src, srcStep, size))
        return false;
    // Starting at the extremes of the type ensures the first pixel replaces both values.
    uint32_t lo = UINT32_MAX, hi = 0;
    for (int y = 0; y < size.cy; ++y)
    {
        const uint32_t* row = Row(src, srcStep, y);
        for (int x = 0; x < size.cx; ++x)
        {
            lo = std::min(lo, row[x]);
            hi = std::max(hi, row[x]);
        }
    }
    minimum = lo;
    maximum = hi;
    return true;
}

// A 256-entry table covers every 8-bit input, so cv::LUT can map the plane in one pass.
bool LxLookUpLinear8u(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, LxSize size,
                      const int32_t* values, const int32_t* levels, int count)
{
    if (!ValidPlane(src, srcStep, size) || !ValidPlane(dst, dstStep, size) || !ValidLevels(values, levels, count))
        return false;
    std::vector<uint8_t> table;
    BuildTable(values, levels, count, 0, 255, table);
    try
    {
        cv::Mat out = Plane(dst, dstStep, size);
        // The table header wraps the vector's memory, which outlives the call.
        cv::LUT(Plane(src, srcStep, size), cv::Mat(1, 256, CV_8U, table.data()), out);
        return out.data == dst;
    }
    catch (const cv::Exception&)
    {
        return false;
    }
}

// Sends 16-bit data through the range-limited table in LookUp16.
bool LxLookUpLinear16u(const uint16_t* src, int srcStep, uint16_t* dst, int dstStep, LxSize size,
                       const int32_t* values, const int32_t* levels, int count)
{
    // OpenCV's look-up takes 8-bit sources only.
    return LookUp16(src, srcStep, dst, dstStep, size, values, levels, count);
}

// Signed 16-bit data shares the same path; LookUp16 offsets indices by the minimum.
bool LxLookUpLinear16s(const int16_t* src, int srcStep, int16_t* dst, int dstStep, LxSize size,
                       const int32_t* values, const int32_t* levels, int count)
{
    return LookUp16(src, srcStep, dst, dstStep, size, values, levels, count);
}

// Saturating conversion from unsigned 16-bit to 8-bit.
bool LxConvert16uTo8u(const uint16_t* src, int srcStep, uint8_t* dst, int dstStep, LxSize size)
{
    return ConvertTo8u(src, srcStep, dst, dstStep, size);
}

// Saturating conversion from signed 16-bit to 8-bit.
bool LxConvert16sTo8u(const int16_t* src, int srcStep, uint8_t* dst, int dstStep, LxSize size)
{
    return ConvertTo8u(src, srcStep, dst, dstStep, size);
}

// Writes the single-channel plane into one channel of a 3-channel plane and leaves the other two
// channels as they were.
bool LxCopyToChannel8uC3(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, LxSize size, int channel)
{
    if (!ValidPlane(src, srcStep, size) || !ValidPlane(dst, dstStep, size, 3) || channel < 0 || channel > 2)
        return false;
    try
    {
        const cv::Mat in = Plane(src, srcStep, size);
        cv::Mat out = Plane(dst, dstStep, size, 3);
        // Pairs input channel 0 with output channel `channel`, counting channels across both
        // matrices.
        const int fromTo[2] = {0, channel};
        cv::mixChannels(&in, 1, &out, 1, fromTo, 1);
        return true;
    }
    catch (const cv::Exception&)
    {
        return false;
    }
}

// Converts three separate planes, ordered Y, Cb, Cr into R, G, B. All six planes share one step
// and one size.
bool LxYCbCrToRgb8uPlanar(const uint8_t* const src[3], int srcStep, uint8_t* const dst[3], int dstStep, LxSize size)
{
    if (!src || !dst)
        return false;
    // Every plane is checked before any pixel is written.
    for (int c = 0; c < 3; ++c)
        if (!ValidPlane(src[c], srcStep, size) || !ValidPlane(dst[c], dstStep, size))
            return false;
    const YCbCrTables& t = Tables();
    for (int y = 0; y < size.cy; ++y)
    {
        const uint8_t* in[3] = {Row(src[0], srcStep, y), Row(src[1], srcStep, y), Row(src[2], srcStep, y)};
        uint8_t* out[3] = {Row(dst[0], dstStep, y), Row(dst[1], dstStep, y), Row(dst[2], dstStep, y)};
        for (int x = 0; x < size.cx; ++x)
            YCbCrPixel(t, in[0][x], in[1][x], in[2][x], out[0][x], out[1][x], out[2][x]);
    }
    return true;
}

// Converts interleaved Y, Cb, Cr triples into R, G, B triples.
bool LxYCbCrToRgb8uInterleaved(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, LxSize size)
{
    if (!ValidPlane(src, srcStep, size, 3) || !ValidPlane(dst, dstStep, size, 3))
        return false;
    const YCbCrTables& t = Tables();
    for (int y = 0; y < size.cy; ++y)
    {
        const uint8_t* in = Row(src, srcStep, y);
        uint8_t* out = Row(dst, dstStep, y);
        // x counts bytes, three per pixel, so each step reads and writes one pixel.
        for (int x = 0; x < 3 * size.cx; x += 3)
            YCbCrPixel(t, in[x], in[x + 1], in[x + 2], out[x], out[x + 1], out[x + 2]);
    }
    return true;
}

// Inverts a 3×3 row-major matrix; out is written only on success.
bool LxInvertMatrix3(const double in[9], double out[9]) { return Invert(in, out, 3); }

// Inverts a 4×4 row-major matrix; out is written only on success.
bool LxInvertMatrix4(const double in[16], double out[16]) { return Invert(in, out, 4); }

// Allocates height rows, each padded to a multiple of 32 bytes. On success it writes the padded
// step and returns memory that must be released with LxFreeRows; on failure it returns null and
// leaves step unchanged.
uint8_t* LxAllocRows(int widthBytes, int height, int& step)
{
    constexpr int alignment = 32;
    // Keeps the padding arithmetic below from overflowing int.
    if (widthBytes < 1 || height < 1 || widthBytes > INT_MAX - (alignment - 1))
        return nullptr;
    // Rounds up to the alignment: 100 bytes becomes 128, so 3 rows take 384 bytes.
    const int rowStep = (widthBytes + alignment - 1) / alignment * alignment;
    // std::aligned_alloc requires a total size that is a multiple of the alignment; a step that is
    // already a multiple ensures this for any height.
    void* rows = std::aligned_alloc(alignment, static_cast<size_t>(rowStep) * static_cast<size_t>(height));
    if (rows)
        step = rowStep;
    return static_cast<uint8_t*>(rows);
}

// Releases memory from LxAllocRows; free is the matching release for aligned_alloc.
void LxFreeRows(void* rows) { std::free(rows); }
