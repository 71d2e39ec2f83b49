/*
 * Main frame base that takes progress reports from any thread and keeps track of its views. On the
 * UI thread each progress call goes straight to its OnXxx handler; from another thread it is sent
 * as a registered window message, which the constructor binds to a handler that unpacks the
 * parameters and calls the same OnXxx. Views are found among the frame's descendant windows, to
 * run their first update and to cancel their updates before the frame goes. Default attributes are
 * cached once the window exists, until the system colours change.
 */
#include "LxFrameWnd.h"

#include <vector>

#include "LxUiThread.h"
#include "LxView.h"

// Ids registered by name as the program starts; the constructor binds each to its handler.
const unsigned WM_LX_INIT_PROGRESS = LxRegisterWindowMessage(L"WM_LX_INIT_PROGRESS");
const unsigned WM_LX_SET_PROGRESS_TOTAL = LxRegisterWindowMessage(L"WM_LX_SET_PROGRESS_TOTAL");
const unsigned WM_LX_SET_PROGRESS_CURRENT = LxRegisterWindowMessage(L"WM_LX_SET_PROGRESS_CURRENT");
const unsigned WM_LX_STOP_PROGRESS = LxRegisterWindowMessage(L"WM_LX_STOP_PROGRESS");

wxIMPLEMENT_DYNAMIC_CLASS(LxFrameWnd, wxFrame);

namespace
{
// Negative totals survive the trip through the unsigned parameters.
LxWPARAM ToParam(long value)
{
    // -1 goes out as the largest LxWPARAM and comes back as -1.
    return static_cast<LxWPARAM>(value);
}
long FromParam(std::uintptr_t value)
{
    return static_cast<long>(value);
}

/// The views below `window`, depth first in window order.
void CollectViews(wxWindow* window, std::vector<LxView*>& views)
{
    for (wxWindow* child : window->GetChildren())
    {
        if (auto* view = dynamic_cast<LxView*>(child))
            views.push_back(view);
        // Top-level windows of their own, such as dialogs, are not searched, but views inside
        // views are.
        if (!child->IsTopLevel())
            CollectViews(child, views);
    }
}
} // namespace

LxFrameWnd::LxFrameWnd() : m_handle(this)
{
    Bind(LX_EVT_MESSAGE, &LxFrameWnd::OnInitProgressMessage, this, static_cast<int>(WM_LX_INIT_PROGRESS));
    Bind(LX_EVT_MESSAGE, &LxFrameWnd::OnSetProgressTotalMessage, this, static_cast<int>(WM_LX_SET_PROGRESS_TOTAL));
    Bind(LX_EVT_MESSAGE, &LxFrameWnd::OnSetProgressCurrentMessage, this,
         static_cast<int>(WM_LX_SET_PROGRESS_CURRENT));
    Bind(LX_EVT_MESSAGE, &LxFrameWnd::OnStopProgressMessage, this, static_cast<int>(WM_LX_STOP_PROGRESS));
    Bind(wxEVT_SYS_COLOUR_CHANGED, [this](wxSysColourChangedEvent& event) {
        m_defaultAttributes.reset();
        event.Skip();
    });
}

wxVisualAttributes LxFrameWnd::GetDefaultAttributes() const
{
    // Every paint inside the frame asks for them, and each answer is a look-up in the theme.
    if (GetHandle() == nullptr)
        return wxFrame::GetDefaultAttributes();
    // Nothing is cached before the native window exists, so a value from that time is not kept.
    if (!m_defaultAttributes)
        m_defaultAttributes = wxFrame::GetDefaultAttributes();
    return *m_defaultAttributes;
}

LxFrameWnd::~LxFrameWnd()
{
    // A frame deleted without Destroy (at exit): the views are still whole here.
    m_handle.Release();
    _StopViews();
}

void LxFrameWnd::_StopViews()
{
    std::vector<LxView*> views;
    CollectViews(this, views);
    for (LxView* view : views)
        view->CancelUpdate();
}

ILxProgressId LxFrameWnd::InitProgress(long total, const wchar_t* text, int extra)
{
    if (LxIsUiThread())
        return OnInitProgress(total, text, extra);
    // Sent, not posted: the caption belongs to the caller and the id must come back.
    return static_cast<ILxProgressId>(
        LxSendMessage(GetSafeHwnd(), WM_LX_INIT_PROGRESS, ToParam(total), reinterpret_cast<LxLPARAM>(text)));
}

void LxFrameWnd::SetProgressTotal(ILxProgressId id, long total)
{
    if (LxIsUiThread())
        OnSetProgressTotal(id, total);
    else
        LxSendNotifyMessage(GetSafeHwnd(), WM_LX_SET_PROGRESS_TOTAL, id, ToParam(total));
}

void LxFrameWnd::SetProgressCurrent(ILxProgressId id, long current)
{
    if (LxIsUiThread())
        OnSetProgressCurrent(id, current);
    else
        LxSendNotifyMessage(GetSafeHwnd(), WM_LX_SET_PROGRESS_CURRENT, id, ToParam(current));
}

void LxFrameWnd::SetProgressStop(ILxProgressId id)
{
    if (LxIsUiThread())
        OnStopProgress(id);
    else
        LxSendNotifyMessage(GetSafeHwnd(), WM_LX_STOP_PROGRESS, id, 0);
}

void LxFrameWnd::OnInitProgressMessage(LxMessageEvent& event)
{
    // The message carries no `extra`, so the handler gets -1 for it on this path.
    event.SetResult(static_cast<LxLRESULT>(
        OnInitProgress(FromParam(event.GetWParam()), reinterpret_cast<const wchar_t*>(event.GetLParam()), -1)));
}

void LxFrameWnd::OnSetProgressTotalMessage(LxMessageEvent& event)
{
    // wParam carries the id and lParam the value, the reverse of the init message.
    OnSetProgressTotal(static_cast<ILxProgressId>(event.GetWParam()), FromParam(event.GetLParam()));
}

void LxFrameWnd::OnSetProgressCurrentMessage(LxMessageEvent& event)
{
    OnSetProgressCurrent(static_cast<ILxProgressId>(event.GetWParam()), FromParam(event.GetLParam()));
}

void LxFrameWnd::OnStopProgressMessage(LxMessageEvent& event)
{
    OnStopProgress(static_cast<ILxProgressId>(event.GetWParam()));
}

bool LxFrameWnd::Destroy()
{
    m_handle.Release();
    // The views go after the frame: their passes end while the frame is whole.
    _StopViews();
    return wxFrame::Destroy();
}

LxView* LxFrameWnd::GetActiveView() const
{
    return static_cast<LxView*>(m_activeView.get());
}

void LxFrameWnd::SetActiveView(LxView* view, bool notify)
{
    LxView* former = GetActiveView();
    // Setting the same view again notifies nobody.
    if (view == former)
        return;
    // Clearing first makes GetActiveView return null while the former view is told it lost
    // activation.
    m_activeView = nullptr;
    if (former != nullptr)
        former->OnActivateView(false, view, former);
    m_activeView = view;
    // With notify false the new view is not told, though the former one still is.
    if (view != nullptr && notify)
        view->OnActivateView(true, view, former);
}

void LxFrameWnd::InitialUpdateFrame(LxDocument*, bool visible)
{
    std::vector<LxView*> views;
    CollectViews(this, views);
    for (LxView* view : views)
        view->OnInitialUpdate();
    // With no active view the first view in window order becomes active, without notification.
    if (GetActiveView() == nullptr && !views.empty())
        SetActiveView(views.front(), false);
    if (visible)
        Show();
}

// The base shows no menu and returns 0.
int LxFrameWnd::LxShowPopupMenu(wxMenu*, wxWindow*, int, int, int, int)
{
    return 0;
}

// The base shows no progress and hands out id 0.
ILxProgressId LxFrameWnd::OnInitProgress(long, const wchar_t*, int)
{
    return 0;
}

void LxFrameWnd::OnSetProgressTotal(ILxProgressId, long)
{
}

void LxFrameWnd::OnSetProgressCurrent(ILxProgressId, long)
{
}

void LxFrameWnd::OnStopProgress(ILxProgressId)
{
}

void LxFrameWnd::OnViewMouseMove(const LxTuple4D<double>&)
{
}

LxView* LxFrameWnd::GetActivePane() const
{
    return nullptr;
}

void LxFrameWnd::SetActivePane(LxView*)
{
}

void LxFrameWnd::OnActivePaneStateChanged()
{
}

void LxFrameWnd::OnActivateView(LxView*)
{
}

void LxFrameWnd::OnViewStateChanged(LxView*)
{
}
