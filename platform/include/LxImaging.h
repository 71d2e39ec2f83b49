#pragma once
#include <cstdint>

#include "LxGeometry.h"

/// Imaging primitives: resize, perspective warp, minimum and maximum, look-up with
/// linear interpolation, conversions, colour conversion, small matrix inversion and
/// aligned rows. Planes are plain pointers with a row step in bytes and a size in
/// pixels; source and target must not overlap. Every function answers false (or null)
/// for bad arguments and on failure, never throws, and is safe in multi-thread use.
///
/// Pixel (i, j) covers [i, i + 1) × [j, j + 1), its centre at (i + 0.5, j + 0.5); a
/// rectangle (x, y, w, h) spans w × h pixels; positions, centres and corners below are
/// in these coordinates.

/// Interpolation codes as the image tools pass them.
enum class LxInterpolation : int
{
    Nearest = 1,
    Cubic = 4,
};

/// Resizes the rectangle `srcRoi` of the source into the whole target of `dstSize`:
/// target position p comes from source position srcRoi's corner + p / factor. Every
/// target pixel is written; positions past the rectangle take its edge pixels, and no
/// pixel outside it is read. Equal sizes with factors 1 copy exactly. Nearest-neighbour
/// sampling copies elements, so signed data may pass through the 8u and 16u forms and
/// 32-bit integers through the 32f form.
bool LxResize8u(const uint8_t* src, LxSize srcSize, int srcStep, LxRect srcRoi, uint8_t* dst, int dstStep,
                LxSize dstSize, double xFactor, double yFactor, LxInterpolation interpolation);
bool LxResize16u(const uint16_t* src, LxSize srcSize, int srcStep, LxRect srcRoi, uint16_t* dst, int dstStep,
                 LxSize dstSize, double xFactor, double yFactor, LxInterpolation interpolation);
bool LxResize32f(const float* src, LxSize srcSize, int srcStep, LxRect srcRoi, float* dst, int dstStep,
                 LxSize dstSize, double xFactor, double yFactor, LxInterpolation interpolation);

/// Resizes about a centre with cubic interpolation: source position (x, y) goes to
/// target position (fx·x + (1 − fx)·cx, fy·y + (1 − fy)·cy), the target's (0, 0) being
/// `dst`. Only pixels of `srcRoi` are read; of the target's `dstSize`, only the pixels
/// whose centres come from inside `srcRoi` are written, the others keep their values.
/// Factors 1 copy exactly. The C3 form works on interleaved three-channel pixels.
bool LxResizeCenterCubic8u(const uint8_t* src, LxSize srcSize, int srcStep, LxRect srcRoi, uint8_t* dst,
                           int dstStep, LxSize dstSize, double xFactor, double yFactor, double xCenter,
                           double yCenter);
bool LxResizeCenterCubic8uC3(const uint8_t* src, LxSize srcSize, int srcStep, LxRect srcRoi, uint8_t* dst,
                             int dstStep, LxSize dstSize, double xFactor, double yFactor, double xCenter,
                             double yCenter);
bool LxResizeCenterCubic16u(const uint16_t* src, LxSize srcSize, int srcStep, LxRect srcRoi, uint16_t* dst,
                            int dstStep, LxSize dstSize, double xFactor, double yFactor, double xCenter,
                            double yCenter);

/// Copies `size` pixels of 16 bits exactly.
bool LxCopy16u(const uint16_t* src, int srcStep, uint16_t* dst, int dstStep, LxSize size);

/// Coefficients (row-major, acting on (x, y, 1) with division by the third row) that
/// take the corners (x, y), (x + w, y), (x + w, y + h), (x, y + h) of `srcRoi` onto
/// quad[0] … quad[3]; false when the quadrilateral is degenerate.
bool LxGetPerspectiveTransform(LxRect srcRoi, const double quad[4][2], double coeffs[3][3]);
/// Bounding box of `srcRoi` warped by `coeffs`: bound[0] the smallest corner, bound[1]
/// the largest less half a pixel, so that floor(bound[1] − bound[0]) + 1 is the warped
/// extent rounded to whole pixels (X × Y for the identity on X × Y). False when the warp
/// sends part of the rectangle to infinity.
bool LxGetPerspectiveBound(LxRect srcRoi, const double coeffs[3][3], double bound[2][2]);
/// Warps `srcRoi` by `coeffs` (source position to target position, the target's (0, 0)
/// being `dst`) into the target rectangle `dstRoi`. Only target pixels whose centres
/// come from inside `srcRoi` are written; the others keep their values. The identity
/// copies exactly.
bool LxWarpPerspective8u(const uint8_t* src, LxSize srcSize, int srcStep, LxRect srcRoi, uint8_t* dst,
                         int dstStep, LxRect dstRoi, const double coeffs[3][3], LxInterpolation interpolation);
bool LxWarpPerspective16u(const uint16_t* src, LxSize srcSize, int srcStep, LxRect srcRoi, uint16_t* dst,
                          int dstStep, LxRect dstRoi, const double coeffs[3][3], LxInterpolation interpolation);

/// Smallest and largest value of a plane; false (outputs unchanged) for an empty plane.
bool LxMinMax8u(const uint8_t* src, int srcStep, LxSize size, uint8_t& minimum, uint8_t& maximum);
bool LxMinMax8s(const int8_t* src, int srcStep, LxSize size, int8_t& minimum, int8_t& maximum);
bool LxMinMax16u(const uint16_t* src, int srcStep, LxSize size, uint16_t& minimum, uint16_t& maximum);
bool LxMinMax16s(const int16_t* src, int srcStep, LxSize size, int16_t& minimum, int16_t& maximum);
bool LxMinMax32s(const int32_t* src, int srcStep, LxSize size, int32_t& minimum, int32_t& maximum);
bool LxMinMax32u(const uint32_t* src, int srcStep, LxSize size, uint32_t& minimum, uint32_t& maximum);
bool LxMinMax32f(const float* src, int srcStep, LxSize size, float& minimum, float& maximum);

/// Look-up with linear interpolation: a source value s with levels[k] ≤ s < levels[k + 1]
/// becomes values[k] + (s − levels[k]) × (values[k + 1] − values[k]) / (levels[k + 1] −
/// levels[k]), rounded half up and saturated to the target type; values below levels[0]
/// or at or above levels[count − 1] are copied unchanged. False for fewer than two
/// levels or descending levels.
bool LxLookUpLinear8u(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, LxSize size,
                      const int32_t* values, const int32_t* levels, int count);
bool LxLookUpLinear16u(const uint16_t* src, int srcStep, uint16_t* dst, int dstStep, LxSize size,
                       const int32_t* values, const int32_t* levels, int count);
bool LxLookUpLinear16s(const int16_t* src, int srcStep, int16_t* dst, int dstStep, LxSize size,
                       const int32_t* values, const int32_t* levels, int count);

/// 16-bit to 8-bit with saturation: below 0 gives 0, above 255 gives 255.
bool LxConvert16uTo8u(const uint16_t* src, int srcStep, uint8_t* dst, int dstStep, LxSize size);
bool LxConvert16sTo8u(const int16_t* src, int srcStep, uint8_t* dst, int dstStep, LxSize size);

/// Copies an 8-bit plane into channel `channel` (0 to 2) of an interleaved three-channel
/// image; the other channels keep their values.
bool LxCopyToChannel8uC3(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, LxSize size, int channel);

/// YCbCr (ITU-R BT.601, Y 16 to 235, Cb and Cr 16 to 240 about 128) to RGB, rounded and
/// saturated. Planar: three planes Y, Cb, Cr to three planes R, G, B, all with the same
/// step. Interleaved: Y Cb Cr triplets to R G B triplets.
bool LxYCbCrToRgb8uPlanar(const uint8_t* const src[3], int srcStep, uint8_t* const dst[3], int dstStep, LxSize size);
bool LxYCbCrToRgb8uInterleaved(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, LxSize size);

/// Inverse of a row-major 3 × 3 or 4 × 4 matrix; false, `out` unchanged, when the
/// matrix is singular. `out` may be `in`.
bool LxInvertMatrix3(const double in[9], double out[9]);
bool LxInvertMatrix4(const double in[16], double out[16]);

/// `height` rows of `widthBytes` bytes, each row starting on a 32-byte boundary; `step`
/// receives the row step (a multiple of 32). Null for sizes below 1 or out of memory.
/// The caller owns the memory and releases it with `LxFreeRows`.
uint8_t* LxAllocRows(int widthBytes, int height, int& step);
/// Releases memory from `LxAllocRows`; null is ignored.
void LxFreeRows(void* rows);
