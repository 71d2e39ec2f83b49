#pragma once
#include "LxGeometry.h"
#include "LxMatrix.h"
#include "LxROIT.h"
#include "LxTuple.h"

/// Where a source plane of one full update lies in its picture: the fitted
/// region of interest, the region scaled around it, the zoom, the picture's
/// size and the four matrices between scene, picture (DC) and window.
struct LxSliceGeometry
{
    /// The region of interest in the window's proportions (scene units).
    LxROIT<double> roi;
    /// The region scaled: whole numbers, possibly outside the plane.
    LxROIT<double> region;
    /// The part of the region inside the plane: what is actually scaled.
    LxROIT<double> clamped;
    double zoom = 0.0;
    /// Exact scales of the region (whole picture pixels over region pixels).
    double scaleX = 0.0;
    double scaleY = 0.0;
    /// The scales that give the clamped region its placed size: the region's,
    /// except that a plane thinner than a picture pixel still gets one.
    double clampedScaleX = 0.0;
    double clampedScaleY = 0.0;
    /// The picture of the whole region.
    LxTuple2D<int> imageSize;
    /// Where the scaled clamped region lies in the picture.
    LxRect placement;
    LxMatrix<3> sceneToDC = LxMatrix<3>::Identity();
    LxMatrix<3> dcToScene = LxMatrix<3>::Identity();
    LxMatrix<3> sceneToWnd = LxMatrix<3>::Identity();
    LxMatrix<3> wndToScene = LxMatrix<3>::Identity();
};

/// The smallest side of a fitted region of interest, in scene pixels: the
/// deepest zoom shows two scene pixels across the window's shorter side, so
/// that the whole scene pixels a picture is made of keep it within four windows.
constexpr double kLxMinRoiSide = 2.0;
/// The largest picture: the drawing surface's side limit and a pixel count
/// (a 512 MiB surface) past which a picture is refused instead of allocated.
constexpr double kLxMaxPictureSide = 32767.0;
constexpr double kLxMaxPicturePixels = double(1 << 27);
/// The margins around the region of interest, each side a share of it, from
/// the widest down: the first whose picture keeps within the budget is taken,
/// none at all when none does.
constexpr double kLxMarginShares[] = {1.0, 0.5, 0.25, 0.125};
/// The budget of a picture with margins: this many windows, or
/// kLxMarginBudgetPixels (a 64 MiB surface) when that is more, so that small
/// views keep their whole margins.
constexpr double kLxPictureWindows = 3.0;
constexpr double kLxMarginBudgetPixels = double(1 << 24);

/// The region of interest that shows the whole plane, centred; with margins
/// 5 % larger (2.5 % of the plane on each side).
LxROIT<double> LxWholePlaneRoi(const LxTuple2D<int>& plane, bool margins);
/// Gives the region of interest the window's proportions about its centre,
/// keeping all of it visible. False for an empty window or region.
bool AdjustRoiToWindowSize(LxROIT<double>& roi, const LxTuple2D<int>& window);
/// The region rendered around the region of interest, `share` of it more on
/// each side, its origin rounded down and its size to ceil(size + 1).
LxROIT<double> LxRenderRegion(const LxROIT<double>& roi, double share);
/// The part of the region inside the plane; false when nothing of it is.
bool AdjustRoiScene(LxROIT<double>& region, const LxTuple2D<int>& plane);

/// What fitting a plane to a window came to.
enum class LxSliceFit
{
    Fitted,
    Empty,   ///< an empty plane or window, or a region of interest that is none
    Outside, ///< the region rendered lies beside the plane
    TooLarge ///< the picture passes the limits above even without margins
};

/// Fits `requested` (empty: the whole plane) to the window and computes the
/// geometry of the picture, with margins as wide as the budget allows.
LxSliceFit LxFitSliceGeometry(const LxROIT<double>& requested, const LxTuple2D<int>& plane,
                              const LxTuple2D<int>& window, bool margins, LxSliceGeometry& geometry);
