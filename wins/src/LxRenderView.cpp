/*
 * Hosts a renderer in a window and relays its work. Document hints become renderer update flags,
 * the renderer redraws, and its completion returns to the window as a registered message that
 * triggers a repaint. The renderer is made from m_rendererClass by the first CreateRenderer call.
 * Coordinate conversions and scene queries forward to it, and they do nothing or report false
 * while there is none. FrameProgress turns the renderer's progress reports into messages to the
 * parent frame's window.
 */
#include "LxRenderView.h"

#include "LxFrameWnd.h"
#include "LxTools.h"

// Registered during static initialisation. The constructor's Bind and OnUpdateFinished both use
// this same id.
const unsigned WM_VIEW_UPDATE_FINISHED = LxRegisterWindowMessage(L"WM_VIEW_UPDATE_FINISHED");

namespace
{
// Negative totals survive the trip through the unsigned parameters.
LxWPARAM ToParam(long value)
{
    // A total of −1 becomes the all-ones parameter value, which reads back as −1 when taken as
    // signed.
    return static_cast<LxWPARAM>(value);
}
} // namespace

unsigned long LxRenderFlagsFromHint(LxLPARAM hint)
{
    unsigned long flags = 0;
    // Only the first set bit in this order counts: project change, then slice change, then close,
    // then windowing. For example, slice plus windowing bits give UPDATE_SLICE alone, and adding
    // the annotation bit gives UPDATE_OVERLAY instead.
    if ((hint & HINT_PROJECT_CHANGED) != 0)
        flags = UPDATE_DATA;
    else if ((hint & HINT_SLICE_CHANGED) != 0)
        flags = UPDATE_SLICE;
    else if ((hint & HINT_PROJECT_CLOSED) != 0)
        flags = UPDATE_RESET;
    else if ((hint & HINT_WINDOWING_CHANGED) != 0)
        flags = UPDATE_WINDOWING;
    // Changed annotations only redraw the overlay, whatever else the hint says.
    if ((hint & HINT_ANNOTATIONS_CHANGED) != 0)
        flags = UPDATE_OVERLAY;
    return flags;
}

LxRenderView::LxRenderView()
{
    // The completion message arrives as LX_EVT_MESSAGE carrying the registered id, which routes it
    // to OnViewUpdateFinished.
    Bind(LX_EVT_MESSAGE, &LxRenderView::OnViewUpdateFinished, this, static_cast<int>(WM_VIEW_UPDATE_FINISHED));
    Bind(wxEVT_DESTROY, &LxRenderView::OnDestroy, this);
}

LxRenderView::~LxRenderView()
{
    // Any running pass is cancelled before the renderer itself is released.
    StopRendering();
    m_renderer.reset();
}

void LxRenderView::StopRendering()
{
    ReleaseHandle();
    if (m_renderer)
        m_renderer->CancelUpdating();
}

void LxRenderView::CreateRenderer()
{
    // An existing renderer is kept, so a repeated call only hands over the project and the size
    // again.
    if (m_rendererClass != nullptr && !m_renderer)
        m_renderer = m_rendererClass();
    if (!m_renderer)
        return;
    m_renderer->SetProject(GetProject());
    const wxSize client = GetClientSize();
    m_renderer->SetWndSize(LxSize(client.x + 1, client.y + 1));
}

void LxRenderView::DestroyRenderer()
{
    if (m_renderer)
        m_renderer->CancelUpdating();
    m_renderer.reset();
}

void LxRenderView::OnInitialUpdate()
{
    CreateRenderer();
    LxView::OnInitialUpdate();
    // The flag is set after the base class has run, so anything that class triggers still sees the
    // view as uninitialised.
    m_initialized = true;
}

void LxRenderView::OnUpdate(LxView*, LxLPARAM hint, wxObject*)
{
    const bool async = (hint & HINT_SYNCHRONOUS) == 0;
    if (!m_renderer)
        return;
    const unsigned long flags = LxRenderFlagsFromHint(hint);
    const boost::intrusive_ptr<LxProject> project = GetProject();
    // The project is handed over only when it differs from the renderer's current one.
    if (m_renderer->GetProject() != project)
        m_renderer->SetProject(project);
    m_renderer->Update(async, this, flags);
    // A synchronous update reports no completion by itself.
    if (!async)
        OnUpdateFinished(true, flags);
}

void LxRenderView::OnActivateView(bool activate, LxView* activated, LxView* deactivated)
{
    LxView::OnActivateView(activate, activated, deactivated);
}

void LxRenderView::OnDraw(LxMemDC* dc)
{
    // Without a renderer, the whole surface is filled with the background colour.
    if (m_renderer)
        m_renderer->Draw(dc);
    else
        dc->FillSolidRect(LxRect(0, 0, dc->GetWidth(), dc->GetHeight()), kBackground);
}

void LxRenderView::CancelUpdate()
{
    if (m_renderer)
        m_renderer->CancelUpdating();
}

void LxRenderView::FitToWnd()
{
    if (m_renderer)
        m_renderer->FitToWnd();
}

void LxRenderView::OnUpdateFinished(bool success, unsigned long flags)
{
    // A failure posts nothing. A success packs 1 into wParam and the update flags into lParam,
    // which OnViewUpdateFinished unpacks.
    if (success)
        LxSendNotifyMessage(GetSafeHwnd(), WM_VIEW_UPDATE_FINISHED, 1, flags);
}

void LxRenderView::OnViewUpdateFinished(LxMessageEvent& event)
{
    // wParam holds success as 0 or 1, and lParam holds the flags, as OnUpdateFinished packed them.
    OnViewUpdated(event.GetWParam() != 0, static_cast<unsigned long>(event.GetLParam()));
    event.SetResult(0);
}

void LxRenderView::OnViewUpdated(bool success, unsigned long)
{
    if (!success)
        return;
    // Refresh erases and invalidates the whole window, and Update then paints it at once rather
    // than at the next idle paint.
    Refresh(true);
    Update();
}

bool LxRenderView::GetMetadataRepresentation(LxMetadataView::AreaLocation, wxString&)
{
    return false;
}

void LxRenderView::OnDestroy(wxWindowDestroyEvent& event)
{
    event.Skip();
    // Skip lets the destroy event reach other handlers. Only the view's own destruction, not a
    // child's, cancels a running pass.
    if (event.GetEventObject() == this && m_renderer && m_renderer->IsUpdating())
        m_renderer->CancelUpdating();
}

ILxProgress* LxRenderView::GetProgress() const
{
    const LxFrameWnd* frame = LxGetParentFrame();
    if (frame == nullptr)
        return nullptr;
    // The frame's handle is stored on each call, so reports follow the current parent frame. The
    // returned object lives as long as the view.
    m_frameProgress.SetFrame(frame->GetSafeHwnd());
    return &m_frameProgress;
}

ILxProgressId LxRenderView::FrameProgress::InitProgress(long total, const wchar_t* text, int)
{
    // Sent: the caption belongs to the caller and the id must come back.
    return static_cast<ILxProgressId>(
        LxSendMessage(m_frame.load(), WM_LX_INIT_PROGRESS, ToParam(total), reinterpret_cast<LxLPARAM>(text)));
}

void LxRenderView::FrameProgress::SetProgressTotal(ILxProgressId id, long total)
{
    // This report and the ones below use the id that InitProgress returned, and they ignore any
    // result.
    LxSendNotifyMessage(m_frame.load(), WM_LX_SET_PROGRESS_TOTAL, id, ToParam(total));
}

void LxRenderView::FrameProgress::SetProgressCurrent(ILxProgressId id, long current)
{
    LxSendNotifyMessage(m_frame.load(), WM_LX_SET_PROGRESS_CURRENT, id, ToParam(current));
}

void LxRenderView::FrameProgress::SetProgressStop(ILxProgressId id)
{
    LxSendNotifyMessage(m_frame.load(), WM_LX_STOP_PROGRESS, id, 0);
}

void LxRenderView::GetClientRegion(LxRegionTemplate<LxTuple2D<int>>& region) const
{
    const wxSize client = GetClientSize();
    region.first = LxTuple2D<int>(0, 0);
    // A zero width or height gives the empty region (0,0)–(0,0).
    const bool empty = LxTools::AreDoublesSimilar(client.x, 0, 1e-7) || LxTools::AreDoublesSimilar(client.y, 0, 1e-7);
    region.second = empty ? LxTuple2D<int>(0, 0) : LxTuple2D<int>(client.x, client.y);
}

void LxRenderView::WndToScene(const LxTuple2D<int>& wnd, LxTuple4D<double>& scene) const
{
    if (m_renderer)
        m_renderer->WndToScene(wnd, scene);
}

void LxRenderView::SceneToWnd(const LxTuple4D<double>& scene, LxTuple2D<int>& wnd) const
{
    if (m_renderer)
        m_renderer->SceneToWnd(scene, wnd);
}

bool LxRenderView::IsSceneValid() const
{
    // Both scene checks return false without a renderer.
    return m_renderer && m_renderer->IsValid();
}

bool LxRenderView::HasScene() const
{
    return m_renderer && m_renderer->HasPicture();
}
