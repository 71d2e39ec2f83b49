#pragma once
#include <boost/intrusive_ptr.hpp>
#include <wx/window.h>

#include "LxEventSender.h"
#include "LxMemDC.h"
#include "LxMessages.h"
#include "LxProject.h"
#include "LxWindowCapture.h"
#include "LxWindowHandle.h"

class LxDocument;
class LxFrameWnd;
class wxPaintEvent;

/// Base of the image views: a child window that shows the project of its
/// document, tells its frame when it becomes the active view (a click in it
/// activates it) and receives begin/end events for its lifetime.
///
/// Views are made in two steps, as wx windows are: the default constructor
/// (dynamic creation from the class info), then Create. A document adds the
/// view to its list (LxDocument::AddView); the frame calls OnInitialUpdate
/// once the view and its document are set up (LxFrameWnd::InitialUpdateFrame).
///
/// Painting: every paint draws the whole client area on a surface (OnDraw)
/// and paints that surface in one call; PrintClient (LxPrintWindow) draws
/// the same picture into a surface of the client's size. The background is
/// never erased: OnDraw paints every pixel.
///
/// UI thread only, apart from GetSafeHwnd.
class LxView : public wxWindow, public LxEventReceiver, public LxPrintClient
{
    wxDECLARE_DYNAMIC_CLASS(LxView);

public:
    /// Leaves its document's view list; the project is released.
    ~LxView() override;

    /// Creates the window as a child of `parent`. Virtual: a view made from
    /// its class is created through this base, and a subclass adds the
    /// styles its window needs.
    virtual bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                        const wxSize& size = wxDefaultSize, long style = 0, const wxString& name = wxS("LxView"));

    /// Called once by the frame after the view and its document are set up:
    /// OnUpdate(null, 0, null) here.
    virtual void OnInitialUpdate();
    /// A view update hint from the document or another view; nothing here.
    virtual void OnUpdate(LxView* sender, LxLPARAM hint, wxObject* object);
    /// The frame's notice of a change of the active view: an activation of
    /// this view is passed on to the frame (LxFrameWnd::OnActivateView).
    virtual void OnActivateView(bool activate, LxView* activated, LxView* deactivated);
    /// Draws the whole client area into `dc`, which has at least the client's
    /// size; nothing here.
    virtual void OnDraw(LxMemDC* dc);
    /// Repaints the whole client area.
    virtual void Redraw();
    /// Stops a running render and waits until it has ended; nothing here.
    virtual void CancelUpdate();

    /// OnUpdate(null, hint, null).
    void UpdateView(LxLPARAM hint) { OnUpdate(nullptr, hint, nullptr); }
    /// The document whose view list holds this view; null when none does.
    LxDocument* GetDocument() const { return m_document; }
    /// The project shown (shared).
    void SetProject(boost::intrusive_ptr<LxProject> project) { m_project = std::move(project); }
    boost::intrusive_ptr<LxProject> GetProject() const { return m_project; }
    /// The nearest enclosing LxFrameWnd; null when the top window holding the
    /// view is none.
    LxFrameWnd* LxGetParentFrame() const;
    /// The parent frame exists and names this view as its active pane.
    bool IsActiveView() const;
    /// The view's handle in the message layer. Any thread.
    LxHWND GetSafeHwnd() const { return m_handle.GetHandle(); }

    /// Draws the client area as a paint shows it (OnDraw).
    bool PrintClient(LxMemDC& dc) override;

protected:
    LxView();

    /// Paints the client area on a paint of the window: OnDraw on a surface
    /// of the client's size, then that surface.
    virtual void PaintClient(wxDC& dc);
    /// Paints the client area on a paint of the window without a paint DC,
    /// or returns false to have PaintClient paint it. Making the DC costs a
    /// view that shows one finished picture more than painting it.
    virtual bool PaintClientWithoutDC() { return false; }
    /// Leaves the message layer now: messages still queued for the view are
    /// dropped and later ones return at once. Destructors of views whose
    /// workers send to them call it first.
    void ReleaseHandle() { m_handle.Release(); }
    /// A button press in the view makes it the frame's active view before
    /// any handler of the press runs.
    bool TryBefore(wxEvent& event) override;

private:
    friend class LxDocument;

    void OnPaint(wxPaintEvent& event);

    LxDocument* m_document = nullptr; // set by the document's AddView and RemoveView
    boost::intrusive_ptr<LxProject> m_project;
    LxWindowHandle m_handle;
    LxMemDC m_paintDC; // the composition of the last paint
};
