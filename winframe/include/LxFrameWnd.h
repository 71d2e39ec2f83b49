#pragma once
#include <optional>

#include <wx/frame.h>
#include <wx/weakref.h>

#include "ILxProgress.h"
#include "LxTuple.h"
#include "LxWindowHandle.h"

class LxDocument;
class LxView;
class wxMenu;

/// Message ids of progress calls made off the UI thread, registered when
/// LxWinFrame is loaded: "WM_LX_INIT_PROGRESS" (wParam the total, lParam the
/// caption), "WM_LX_SET_PROGRESS_TOTAL" (id, total), "WM_LX_SET_PROGRESS_CURRENT"
/// (id, current), "WM_LX_STOP_PROGRESS" (id, 0).
extern const unsigned WM_LX_INIT_PROGRESS;
extern const unsigned WM_LX_SET_PROGRESS_TOTAL;
extern const unsigned WM_LX_SET_PROGRESS_CURRENT;
extern const unsigned WM_LX_STOP_PROGRESS;

/// Base of the program's frame windows: the operations through which views
/// and panes talk to their frame, and the progress interface. The frame lives
/// on the UI thread; the ILxProgress calls may come from any thread: on the
/// UI thread they run the virtual handler at once, from another thread
/// InitProgress is sent (the caller waits for the id) and the other three are
/// notifications that do not wait, handled after it in the order made. Once
/// the window is destroyed, calls from other threads return at once (0 from
/// InitProgress) and reach no handler.
///
/// Closing (Destroy), and deletion without it, first stop the renders of the
/// views inside the frame (LxView::CancelUpdate, which joins them): the views
/// are destroyed after the frame's own part, and no render may run into it.
class LxFrameWnd : public wxFrame, public ILxProgress
{
    wxDECLARE_DYNAMIC_CLASS(LxFrameWnd);

public:
    ~LxFrameWnd() override;

    ILxProgressId InitProgress(long total, const wchar_t* text, int extra) override;
    void SetProgressTotal(ILxProgressId id, long total) override;
    void SetProgressCurrent(ILxProgressId id, long current) override;
    void SetProgressStop(ILxProgressId id) override;

    /// Shows a popup menu for a view or pane; 0 here (the main frame shows it).
    virtual int LxShowPopupMenu(wxMenu* menu, wxWindow* owner, int x, int y, int, int);
    /// Progress handlers, UI thread. A call from another thread brings -1 as `extra`.
    virtual ILxProgressId OnInitProgress(long total, const wchar_t* text, int extra);
    virtual void OnSetProgressTotal(ILxProgressId id, long total);
    virtual void OnSetProgressCurrent(ILxProgressId id, long current);
    virtual void OnStopProgress(ILxProgressId id);
    /// The image position under the mouse of a view.
    virtual void OnViewMouseMove(const LxTuple4D<double>& position);
    virtual LxView* GetActivePane() const;
    virtual void SetActivePane(LxView* view);
    virtual void OnActivePaneStateChanged();
    /// A view of this frame became active.
    virtual void OnActivateView(LxView* view);
    /// A view changed its own state.
    virtual void OnViewStateChanged(LxView* view);

    /// The view of this frame that has the user's attention (the last one
    /// clicked or set); null when none or when it has gone. UI thread.
    LxView* GetActiveView() const;
    /// Makes `view` (a view inside this frame, or null) the active view: the
    /// former one gets OnActivateView(false, view, former), then, with
    /// `notify`, the new one OnActivateView(true, view, former). Nothing when
    /// it already is the active view. UI thread.
    void SetActiveView(LxView* view, bool notify = true);
    /// Lets every view inside the frame initialise itself (OnInitialUpdate,
    /// in window order), makes the first of them the active view without
    /// notice when there is none, and shows the frame when `visible`. The
    /// document is not used here. UI thread.
    virtual void InitialUpdateFrame(LxDocument* document, bool visible);

    /// The frame's handle in the message layer (the main window is set by it). Any thread.
    LxHWND GetSafeHwnd() const { return m_handle.GetHandle(); }
    /// Leaves the message layer at once, stops the views' renders, then
    /// closes the window as wxFrame does.
    bool Destroy() override;
    /// wxFrame's, asked of the theme once until the theme changes.
    wxVisualAttributes GetDefaultAttributes() const override;

protected:
    LxFrameWnd();

private:
    void OnInitProgressMessage(LxMessageEvent& event);
    void OnSetProgressTotalMessage(LxMessageEvent& event);
    void OnSetProgressCurrentMessage(LxMessageEvent& event);
    void OnStopProgressMessage(LxMessageEvent& event);
    /// Cancels and joins the render of every view inside the frame.
    void _StopViews();

    LxWindowHandle m_handle;
    wxWeakRef<wxWindow> m_activeView; // an LxView; cleared when the view is destroyed
    mutable std::optional<wxVisualAttributes> m_defaultAttributes;
};
