#pragma once
#include <atomic>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include <boost/intrusive_ptr.hpp>
#include <wx/string.h>

#include "ILxOperationCanceller.h"
#include "LxAnnotations.h"
#include "LxCoordinateConverter.h"
#include "LxGeometry.h"
#include "LxImageDimension.h"
#include "LxMatrix.h"
#include "LxROIT.h"
#include "LxRenderer.h"
#include "LxSliceLoc.h"
#include "LxTuple.h"
#include "ViewParams.h"

class LxHistogram;
class LxImageCache;
class LxImageHandler;
class LxRasterStats;
class LxStatistics;
struct LxSliceGeometry;

/// Renders one slice of a project for a slice view: reads the plane of the
/// requested location, applies the location's display transformation, scales
/// the region around the region of interest (ROI) to window resolution, applies
/// window and colour scheme, and draws the picture with the annotations. It
/// converts points between window, scene (the plane shown), slice (the plane
/// as read) and world coordinates.
///
/// Threads: the UI thread sets the inputs (location, ROI, window size,
/// project, annotations, view parameters) and converts points; a pass runs on
/// the pass thread, or synchronously on the caller's. The inputs are set under
/// the input lock and each pass takes a copy of them when it starts; the
/// geometry of the last full update (matrices, fitted ROI, scene size, where
/// the picture lies, the read plane's geometry) is published under a short
/// lock of its own, so conversions never see half of it. Conversions to and
/// from world points refuse while a plane is read and scaled.
class LxSliceRenderer : public LxRenderer, public LxCoordinateConverter, public ILxOperationCanceller
{
public:
    /// Why the last pass that ran to its end (was not cancelled) left no picture.
    enum class Failure
    {
        None,    ///< it drew one
        Nothing, ///< there was nothing to show: no image, or a region beside the plane
        Decode,  ///< the plane could not be read
        LookUp,  ///< the plane's values could not be turned into colours
        Size,    ///< the picture would pass the drawing surface's limits
        Error    ///< anything else; the log says what
    };

    LxSliceRenderer();
    /// Cancels and joins a running pass first.
    ~LxSliceRenderer() override;

    /// Copies the location and sets UPDATE_SLICE when it differs from the requested one.
    void SetSlice(const LxSliceLoc& location);
    /// A copy of the requested location.
    LxSliceLoc GetSlice() const;
    /// The requested location's image.
    boost::intrusive_ptr<const LxImageHandler> GetImage() const;
    /// Window and colour scheme of the picture (each access under the record's lock).
    const ViewParams& GetViewParams() const { return m_viewParams; }
    ViewParams& GetViewParams() { return m_viewParams; }
    /// The renderer draws its own copy of the list; the annotations are shared.
    void SetAnnotations(const LxAnnotations& annotations);
    void ClearAnnotations();

    /// A pass that fails clears the picture, so that no other slice's shows, and
    /// says why here; a cancelled pass changes neither. Any thread.
    Failure GetFailure() const { return m_failure.load(); }
    /// With Failure::Decode, why the image cannot be read when its data says
    /// so; empty otherwise. Any thread.
    wxString GetFailureReason() const;
    /// The window is still the shown slice's range, which gives way to the
    /// image's once its statistics are complete. Any thread.
    bool WaitsForImageWindow() const { return m_waitsForImageWindow.load(); }

    /// Statistics and histogram (2048 bins) of the read plane's channel, in
    /// rescaled units. Never wait: false at once while a pass runs.
    bool GetStatistics(int channel, LxRasterStats& stats);
    bool GetHistogram(int channel, LxHistogram& histogram);

    /// The next pass reads the plane again; no picture. ROI and matrices stay.
    void Reset() override;
    bool ApplyTransforms() { return true; }

    /// The requested region of interest in scene units (empty: fit the plane).
    /// Setting it sets no update flag.
    LxROIT<double> GetROI() const;
    void SetROI(const LxROIT<double>& roi);
    void FitToWnd() override;
    /// The requested ROI is empty or still the one the last fit gave (window
    /// size changes included): nobody zoomed or panned since.
    bool IsFitted() const;
    /// With margins (the default) the fitted plane is 5 % larger and one ROI
    /// more is kept ready on each side, so the view pans without a pass.
    void SetMargins(bool margins);
    using LxRenderer::SetMargins;
    /// The source plane's size at the last full update.
    LxTuple2D<int> GetSceneSize() const;
    /// The read plane's size; (0, 0) without one.
    LxTuple2D<int> GetSliceSize() const;
    void SceneToDC(const LxTuple2D<double>& scene, LxTuple2D<double>& dc) const;
    void DCToScene(const LxTuple2D<double>& dc, LxTuple2D<double>& scene) const;

    /// Multiplies the location's display transformation by `m` on the right,
    /// keeping the transformed plane at (0, 0) and the ROI's centre on the same
    /// point; a transformation within 1e-6 of the identity is removed. Sets no
    /// update flag: ask for UPDATE_SLICE. True (nothing changes) without a plane.
    bool Transform(const LxMatrix<3>& m);
    /// Quarter turns and others, in radians.
    bool RotateView(double angle);
    /// Mirrors x (true) or y (false).
    bool Flip(bool x);
    bool IsTransformNeeded() const;

    /// Copies the visible part of the picture: the window-sized block at the
    /// ROI's place in the picture. UI thread.
    void Draw(LxMemDC* dc) override;
    void DrawROI(LxMemDC* dc, double x, double y) override;

    // LxCoordinateConverter
    bool WndToWorld(const LxTuple2D<double>& wnd, LxTuple4D<double>& world) const override;
    bool WorldToWnd(const LxTuple4D<double>& world, LxTuple2D<double>& wnd) const override;
    void WndToScene(const LxTuple2D<double>& wnd, LxTuple2D<double>& scene) const override;
    void SceneToWnd(const LxTuple2D<double>& scene, LxTuple2D<double>& wnd) const override;
    void WndToSlice(const LxTuple2D<double>& wnd, LxTuple2D<double>& slice) const override;
    void SliceToWnd(const LxTuple2D<double>& slice, LxTuple2D<double>& wnd) const override;
    bool WorldToSlice(const LxTuple4D<double>& world, LxTuple2D<double>& slice) const override;
    bool SliceToWorld(const LxTuple2D<double>& slice, LxTuple4D<double>& world) const override;
    using LxRenderer::SceneToWnd;
    using LxRenderer::WndToScene;

    // ILxOperationCanceller: the renderer's cancel flag.
    bool WasOperationCancelled() override { return IsCanceled(); }

protected:
    /// What one pass works from: a copy of the inputs taken when it starts.
    struct Inputs
    {
        boost::intrusive_ptr<LxProject> project;
        LxSize window;
        LxSliceLoc location;
        LxROIT<double> roi;
        bool margins = true;
    };

    const char* GetThreadName() const override { return "SliceRender"; }
    bool UpdateRenderer() override;
    /// The picture, then the annotations when the view settings show them.
    bool DrawToMemDc(LxMemDC* dc, int x, int y, const unsigned char* rgb, int width, int height,
                     const LxBuffer<unsigned char>& header) const override;
    using LxRenderer::DrawToMemDc;

    /// The look-up stage alone for windowing and overlay changes when a scaled
    /// slice exists, else the full update.
    bool UpdateSlice(unsigned long flags, const Inputs& inputs);
    /// Plane, transformation, fitting and scaling, then the look-up stage.
    bool UpdateSliceFull(unsigned long flags, const Inputs& inputs);
    /// Window, colour scheme and drawing from the scaled slice.
    bool UpdateSliceLUT(unsigned long flags, const Inputs& inputs);
    /// Reads the requested plane unless it is the one held; with its statistics.
    bool GetSliceRaster(const LxSliceLoc& requested);
    bool ComputeSliceStatistics();
    bool ComputeSliceHistogram();

private:
    /// The geometry of the last full update, as the UI thread reads it.
    struct Output
    {
        LxMatrix<3> slice = LxMatrix<3>::Identity();        // slice → scene
        LxMatrix<3> sliceInverse = LxMatrix<3>::Identity(); // scene → slice
        LxMatrix<3> sceneToDC = LxMatrix<3>::Identity();
        LxMatrix<3> dcToScene = LxMatrix<3>::Identity();
        LxMatrix<3> wndToScene = LxMatrix<3>::Identity();
        LxMatrix<3> sceneToWnd = LxMatrix<3>::Identity();
        LxROIT<double> roi;                                  // the fitted ROI the matrices were built from
        LxTuple2D<int> sceneSize;
        LxRect placement;                                    // the scaled slice in the picture
        bool hasPlane = false;
        LxImageDimension plane;                              // the read plane's geometry
    };

    Inputs _TakeInputs() const;
    Output _GetOutput() const;
    /// The point through one of the published matrices.
    LxTuple2D<double> _Through(LxMatrix<3> Output::*matrix, const LxTuple2D<double>& point) const;
    /// Step 3 of the full update: the source plane for the pass.
    bool _PrepareSourcePlane(unsigned long flags, const Inputs& inputs);
    /// Steps 4 and 5: fit, scale and publish the geometry.
    bool _ScaleVisibleRegion(const Inputs& inputs);
    void _Publish(const LxSliceGeometry& geometry, const Inputs& inputs);
    /// The window from the image set, or from the image's statistics once they
    /// are complete, when unset; until then the shown slice's range.
    void _DefaultWindow(const Inputs& inputs, const LxImageHandler& image);
    /// The window is still the one the slice's own range gave.
    bool _HasSliceWindow() const;
    /// One of several single images merged into one set: its own window (the
    /// file's, else its range) when the window is unset or was made up for
    /// another image of the set; the set's when the user chose one.
    void _ImageOwnWindow(const Inputs& inputs, const LxImageHandler& image);
    /// Creates the picture from the looked-up slice and draws it, under the DC mutex.
    bool _DrawPicture(const LxImageCache& picture);
    /// The pass draws annotations over the picture.
    bool _DrawsAnnotations() const;
    /// The requested location can tell world points (project, orientation, indexes).
    bool _CanConvertWorld() const;
    /// Records why the pass fails; the last reason recorded counts.
    void _Fail(Failure failure) { m_passFailure.store(failure); }
    /// Failure::Decode with the reason the image gives.
    void _FailToDecode(const LxImageHandler* image);
    /// After a read that failed: no plane, no statistics, no scaled slice, no plane geometry.
    void _ForgetPlane();

    // Inputs, under the input lock.
    LxSliceLoc m_slice;
    LxROIT<double> m_roi;
    LxROIT<double> m_fittedRoi; // what the last fit made of an empty ROI, kept through size changes
    bool m_margins = true;

    // The pass's own, under the update lock.
    boost::intrusive_ptr<LxImageCache> m_scaled;
    boost::intrusive_ptr<LxImageCache> m_source;
    boost::intrusive_ptr<LxImageCache> m_transformed;
    boost::intrusive_ptr<LxImageCache> m_read;
    LxMatrix<3> m_sliceTransform = LxMatrix<3>::Identity();
    LxMatrix<3> m_sliceInverse = LxMatrix<3>::Identity();
    LxSliceLoc m_loaded;
    boost::intrusive_ptr<const LxStatistics> m_planeStatistics;
    boost::intrusive_ptr<LxStatistics> m_sliceStatistics;
    LxBuffer<unsigned char> m_header;
    /// Level and width taken from one slice while the image's statistics were incomplete.
    std::optional<std::pair<double, double>> m_sliceWindow;
    std::atomic<bool> m_waitsForImageWindow{false};
    /// The image index, level and width of a window made up for one image of a merged set.
    struct ImageWindow
    {
        int image = -1;
        double level = 0.0;
        double width = 0.0;
    };
    std::optional<ImageWindow> m_imageWindow;
    std::atomic<Failure> m_passFailure{Failure::Error}; // the running pass's reason
    std::atomic<Failure> m_failure{Failure::None};
    mutable std::mutex m_reasonLock; // guards the two reasons; nothing else is taken while it is held
    wxString m_passReason;
    /// The look-up failures logged (file and why), so that each is logged once,
    /// not again at every window change nor when the image is shown again.
    /// Only passes use it, under the update lock.
    std::set<wxString> m_lookUpsLogged;
    wxString m_failureReason;

    mutable std::mutex m_outputLock; // guards m_output; nothing else is taken while it is held
    Output m_output;

    mutable std::mutex m_annotationLock; // guards m_annotations
    LxAnnotations m_annotations;

    ViewParams m_viewParams;
};
