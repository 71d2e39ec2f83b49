#pragma once
#include <atomic>
#include <memory>

#include "ILxProgress.h"
#include "LxMessages.h"
#include "LxMetadataView.h"
#include "LxRegionTemplate.h"
#include "LxRenderer.h"
#include "LxTuple.h"
#include "LxView.h"

/// View update hints: the bits of the hint that LxView::OnUpdate carries to
/// the image views.
constexpr LxLPARAM HINT_PROJECT_CHANGED = 1;     ///< the project or the shown image set changed
constexpr LxLPARAM HINT_SLICE_CHANGED = 2;       ///< the slice location changed
constexpr LxLPARAM HINT_PROJECT_CLOSED = 4;      ///< the project was closed
constexpr LxLPARAM HINT_WINDOWING_CHANGED = 8;   ///< window width, centre or colour scheme changed
constexpr LxLPARAM HINT_SYNCHRONOUS = 16;        ///< render at once on the calling (UI) thread
constexpr LxLPARAM HINT_ANNOTATIONS_CHANGED = 32; ///< the annotations to draw changed

/// The renderer update flags a hint asks for: the first of the hint bits 1,
/// 2, 4, 8 that is set gives UPDATE_DATA, UPDATE_SLICE, UPDATE_RESET or
/// UPDATE_WINDOWING; bit 32 replaces that choice by UPDATE_OVERLAY; 0 when
/// none of them is set.
unsigned long LxRenderFlagsFromHint(LxLPARAM hint);

/// "WM_VIEW_UPDATE_FINISHED": a render view's own notice that a render
/// completed (wParam 1, lParam the renderer flags of the update).
extern const unsigned WM_VIEW_UPDATE_FINISHED;

/// Makes the renderer of a render view.
using LxRendererFactory = std::unique_ptr<LxRenderer> (*)();

/// Abstract base of the image views that show a renderer's picture: it owns
/// one off-screen renderer, made by the factory its subclass chooses, turns
/// view update hints into renderer updates and carries the renderer's
/// completion report from the pass thread to the UI thread.
///
/// Threads: OnUpdateFinished runs on the renderer's pass thread (on the UI
/// thread after a synchronous update) and only sends the view
/// "WM_VIEW_UPDATE_FINISHED" (a notification: the pass never waits); the
/// handler runs OnViewUpdated on the UI thread. Everything else is UI thread.
///
/// Destruction: wx destroys a window's derived parts before its destroy
/// event, so the destructor of every class that overrides OnUpdateFinished
/// or OnViewUpdated calls StopRendering first; then no pass and no queued
/// notice reaches a half-destroyed view. A frame is destroyed before the
/// views inside it, while their passes may still run: passes reach the
/// frame only through its handle in the message layer (GetProgress).
class LxRenderView : public LxView, public LxRenderCallBack
{
public:
    /// Stops rendering, then deletes the renderer.
    ~LxRenderView() override;

    // LxView
    void OnInitialUpdate() override;
    void OnUpdate(LxView* sender, LxLPARAM hint, wxObject* object) override;
    void OnActivateView(bool activate, LxView* activated, LxView* deactivated) override;
    /// The renderer's picture.
    void OnDraw(LxMemDC* dc) override;
    void CancelUpdate() override;

    /// The renderer fits its picture to the window.
    virtual void FitToWnd();
    /// Called after each update, on the UI thread: with success it repaints at once.
    virtual void OnViewUpdated(bool success, unsigned long flags);
    /// False: no view of this library gives corner texts this way.
    virtual bool GetMetadataRepresentation(LxMetadataView::AreaLocation location, wxString& text);

    /// Pass thread (UI thread for a synchronous update): on success sends the
    /// view "WM_VIEW_UPDATE_FINISHED"; a failed or cancelled update sends nothing.
    void OnUpdateFinished(bool success, unsigned long flags) override;

    /// Forward to the renderer; without one the output stays as it was.
    void WndToScene(const LxTuple2D<int>& wnd, LxTuple4D<double>& scene) const;
    void SceneToWnd(const LxTuple4D<double>& scene, LxTuple2D<int>& wnd) const;
    /// A renderer exists and holds a finished picture.
    bool IsSceneValid() const;
    /// A renderer exists and has a picture to work on, though a pass may be
    /// redrawing it: what the view's commands need.
    bool HasScene() const;

    void SetFlag(unsigned long flag) { m_flags |= flag; }
    void RemoveFlag(unsigned long flag) { m_flags &= ~flag; }
    bool IsFlagSet(unsigned long flag) const { return (m_flags & flag) == flag; }
    bool IsInitialized() const { return m_initialized; }

    /// The background of the client area while the renderer holds no picture.
    static constexpr LxColor kBackground{64, 64, 64};

protected:
    LxRenderView();

    /// A factory that makes an R.
    template <class R>
    static std::unique_ptr<LxRenderer> MakeRenderer()
    {
        return std::make_unique<R>();
    }
    /// The renderer the view makes (the subclass constructor sets it); none here.
    void SetRendererClass(LxRendererFactory factory) { m_rendererClass = factory; }

    /// Makes the renderer when there is none and a factory is set, then gives
    /// it the view's project and the client size plus one in each direction.
    virtual void CreateRenderer();
    /// Deletes the renderer (its pass is cancelled and joined first).
    virtual void DestroyRenderer();
    /// Leaves the message layer and cancels and joins a running pass; a
    /// destructor's first step (see the class comment). Safe to call again.
    void StopRendering();

    LxRenderer* GetRenderer() const { return m_renderer.get(); }
    /// The progress display of the parent frame, for the renderer's passes;
    /// null without a parent frame. The calls travel to the frame as its
    /// progress messages, by its handle, so they never touch the frame
    /// object: once the frame has begun to close they return at once (0 from
    /// InitProgress). InitProgress's third argument arrives as -1, as from
    /// any worker. UI thread; the result may be used from any thread while
    /// the view lives.
    ILxProgress* GetProgress() const;
    /// Origin (0, 0) and the client size; size (0, 0) when a side is 0.
    void GetClientRegion(LxRegionTemplate<LxTuple2D<int>>& region) const;
    /// The corner texts of the slice shown (filled by the slice view).
    LxMetadataView& MetadataView() { return m_metadataView; }
    const LxMetadataView& MetadataView() const { return m_metadataView; }

    void SetInitialized() { m_initialized = true; }

private:
    /// Progress calls carried to a frame by its handle.
    class FrameProgress final : public ILxProgress
    {
    public:
        void SetFrame(LxHWND frame) { m_frame.store(frame); }

        ILxProgressId InitProgress(long total, const wchar_t* text, int extra) override;
        void SetProgressTotal(ILxProgressId id, long total) override;
        void SetProgressCurrent(ILxProgressId id, long current) override;
        void SetProgressStop(ILxProgressId id) override;

    private:
        std::atomic<LxHWND> m_frame{0};
    };

    void OnViewUpdateFinished(LxMessageEvent& event);
    void OnDestroy(wxWindowDestroyEvent& event);

    std::unique_ptr<LxRenderer> m_renderer;
    LxRendererFactory m_rendererClass = nullptr;
    bool m_initialized = false;
    unsigned long m_flags = 0;
    LxMetadataView m_metadataView;
    mutable FrameProgress m_frameProgress; // follows the parent frame when GetProgress is asked
};
