/*
 * Fits a source plane to a window and derives everything needed to scale and place its picture.
 * The requested region of interest, or the whole plane when it is empty or unusable, is given the
 * window's proportions and a floor on its size. The widest margin share whose scaled picture stays
 * within the pixel budget is then chosen. That region is clipped to the plane, and the placement
 * and the four scene, DC and window matrices follow from it. Each step refuses empty, non-finite
 * or oversized results rather than wrapping them.
 */
#include "LxSliceGeometry.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "LxRenderMath.h"

namespace
{
bool IsUsable(const LxROIT<double>& roi)
{
    // NaN fails every comparison, so the positive-size tests also reject NaN sizes, while isfinite
    // catches infinite ones that would pass them.
    return std::isfinite(roi.x) && std::isfinite(roi.y) && roi.width > 0.0 && roi.height > 0.0 &&
           std::isfinite(roi.width) && std::isfinite(roi.height);
}

/// Grows the region of interest about its centre until its shorter side is kLxMinRoiSide.
void BoundZoom(LxROIT<double>& roi)
{
    const double shorter = std::min(roi.width, roi.height);
    if (shorter >= kLxMinRoiSide)
        return;
    // The shorter side is above zero here, since callers only pass regions that IsUsable accepted.
    // A 1 × 0.5 region grows by 4 to 4 × 2 about the same centre, keeping its proportions.
    const double grow = kLxMinRoiSide / shorter;
    const double cx = roi.x + roi.width / 2;
    const double cy = roi.y + roi.height / 2;
    roi.width *= grow;
    roi.height *= grow;
    roi.x = cx - roi.width / 2;
    roi.y = cy - roi.height / 2;
}
} // namespace

LxROIT<double> LxWholePlaneRoi(const LxTuple2D<int>& plane, bool margins)
{
    // The 5 % growth is truncated to whole pixels: a 100 × 60 plane gives 105 × 63 at (−2.5,
    // −1.5), centred on the plane.
    const double w = margins ? double(static_cast<int>(1.05 * plane.x)) : double(plane.x);
    const double h = margins ? double(static_cast<int>(1.05 * plane.y)) : double(plane.y);
    return LxROIT<double>((plane.x - w) / 2, (plane.y - h) / 2, w, h);
}

bool AdjustRoiToWindowSize(LxROIT<double>& roi, const LxTuple2D<int>& window)
{
    if (!IsUsable(roi) || window.x < 1 || window.y < 1)
        return false;
    // The smaller ratio keeps all of the region in view; the other side is then widened. A 100 ×
    // 100 region in a 200 × 100 window gets zoom 1, becomes 200 × 100 and moves 50 to the left.
    const double zoom = std::min(window.y / roi.height, window.x / roi.width);
    const double width = window.x / zoom;
    const double height = window.y / zoom;
    roi.x = roi.x + roi.width / 2 - width / 2;
    roi.y = roi.y + roi.height / 2 - height / 2;
    roi.width = width;
    roi.height = height;
    return IsUsable(roi);
}

LxROIT<double> LxRenderRegion(const LxROIT<double>& roi, double share)
{
    LxROIT<double> region(roi.x - share * roi.width, roi.y - share * roi.height, (1 + 2 * share) * roi.width,
                          (1 + 2 * share) * roi.height);
    region.x = std::floor(region.x);
    region.y = std::floor(region.y);
    // The origin moves left by less than 1 when floored, and the size grows by at least 1, so the
    // rounded region still covers the unrounded one. Example: (10, 20, 40, 30) with share 0.5
    // gives (−10, 5, 80, 60), then 81 × 61.
    region.width = std::ceil(region.width + 1);
    region.height = std::ceil(region.height + 1);
    return region;
}

bool AdjustRoiScene(LxROIT<double>& region, const LxTuple2D<int>& plane)
{
    const double left = std::max(region.x, 0.0);
    const double top = std::max(region.y, 0.0);
    const double right = std::min(region.x + region.width, double(plane.x));
    const double bottom = std::min(region.y + region.height, double(plane.y));
    // Written negated so that NaN edges also count as no overlap.
    if (!(right - left >= 1.0) || !(bottom - top >= 1.0))
        return false;
    region = LxROIT<double>(left, top, right - left, bottom - top);
    return true;
}

LxSliceFit LxFitSliceGeometry(const LxROIT<double>& requested, const LxTuple2D<int>& plane,
                              const LxTuple2D<int>& window, bool margins, LxSliceGeometry& geometry)
{
    using namespace LxDisplayMatrix;
    if (plane.x < 1 || plane.y < 1 || window.x < 1 || window.y < 1)
        return LxSliceFit::Empty;
    LxROIT<double> roi = requested.IsEmpty() || !IsUsable(requested) ? LxWholePlaneRoi(plane, margins) : requested;
    if (!AdjustRoiToWindowSize(roi, window))
        return LxSliceFit::Empty;
    BoundZoom(roi);

    // Sizes stay doubles until they are known to fit: a picture is refused, never wrapped.
    const double zoom = std::min(window.x / roi.width, window.y / roi.height);
    // Example: a 1000 × 800 window gives 2.4 million pixels, below 2^24, so the budget is 2^24,
    // and it is capped at kLxMaxPicturePixels where it is used.
    const double budget = std::max(kLxMarginBudgetPixels, kLxPictureWindows * window.x * window.y);
    LxROIT<double> region;
    double width = 0.0;
    double height = 0.0;
    // Each call overwrites region, width and height, so the last call decides what is kept. any_of
    // stops at the first share that fits, which leaves the widest one in place.
    auto fits = [&](double share, double limit) {
        region = LxRenderRegion(roi, share);
        width = std::floor(zoom * region.width + 0.5);
        height = std::floor(zoom * region.height + 0.5);
        return width >= 1.0 && height >= 1.0 && width <= kLxMaxPictureSide && height <= kLxMaxPictureSide &&
               width * height <= limit;
    };
    // The widest margins within the budget; without any, the limits alone decide.
    const auto withinBudget = [&](double share) { return fits(share, std::min(budget, kLxMaxPicturePixels)); };
    const bool withMargins =
        margins && std::any_of(std::begin(kLxMarginShares), std::end(kLxMarginShares), withinBudget);
    // Without margins, or when no share fits the budget, the bare region is tried against the hard
    // limit alone.
    if (!withMargins && !fits(0.0, kLxMaxPicturePixels))
        return LxSliceFit::TooLarge;
    LxROIT<double> clamped = region;
    if (!AdjustRoiScene(clamped, plane))
        return LxSliceFit::Outside;

    geometry.roi = roi;
    geometry.region = region;
    geometry.clamped = clamped;
    geometry.zoom = zoom;
    // The scales differ slightly from zoom because the picture's sides were rounded to whole
    // pixels.
    geometry.scaleX = width / region.width;
    geometry.scaleY = height / region.height;
    geometry.imageSize = LxTuple2D<int>(static_cast<int>(width), static_cast<int>(height));
    // The scaled clamped region has the size the image tools give it, round(scale · size),
    // and at least one pixel: a plane thinner than a pixel at this zoom still shows.
    const LxSize scaled(std::max(1, static_cast<int>(std::floor(geometry.scaleX * clamped.width + 0.5))),
                        std::max(1, static_cast<int>(std::floor(geometry.scaleY * clamped.height + 0.5))));
    // The offset of the clamped part inside the region is capped so that the placed rectangle
    // never passes the picture's right or bottom edge. Example: region.x −10, clamped.x 0, scale 2
    // gives x 20.
    const LxPoint at(std::min(static_cast<int>(std::floor((clamped.x - region.x) * geometry.scaleX + 0.5)),
                              geometry.imageSize.x - scaled.cx),
                     std::min(static_cast<int>(std::floor((clamped.y - region.y) * geometry.scaleY + 0.5)),
                              geometry.imageSize.y - scaled.cy));
    geometry.placement = LxRect(at, scaled);
    geometry.clampedScaleX = scaled.cx / clamped.width;
    geometry.clampedScaleY = scaled.cy / clamped.height;
    const LxMatrix<3> scale = Scale(geometry.scaleX, geometry.scaleY);
    // Region origin maps to picture pixel 0 and ROI origin to window pixel 0, both at the same
    // scale.
    geometry.sceneToDC = scale * Translation(-region.x, -region.y);
    geometry.dcToScene = Inverse(geometry.sceneToDC);
    geometry.sceneToWnd = scale * Translation(-roi.x, -roi.y);
    geometry.wndToScene = Inverse(geometry.sceneToWnd);
    return LxSliceFit::Fitted;
}
