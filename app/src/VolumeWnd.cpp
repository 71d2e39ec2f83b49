/*
 * A dock bar holding a volume list that follows the main document. The list is told when the main
 * document's project is loaded or begins closing, and which image the active slice view shows
 * after open, pane and view events. Selecting a volume asks the document of the top window's
 * active view to navigate to it.
 */
#include "VolumeWnd.h"

#include <wx/app.h>

#include "LxClientUtils.h"
#include "LxDocument.h"
#include "LxEvent.h"
#include "LxEventContext.h"
#include "LxFrameWnd.h"
#include "LxSliceView.h"

namespace
{
/// The project an event of the main document carries in its context; false for another document's event.
bool MainDocumentProject(const LxEvent* event, LxProject*& project)
{
    if (LxEventContext::OfMainDocument(event) == nullptr)
        return false;
    // The project travels as the event's parameter and is read only for main-document events.
    project = reinterpret_cast<LxProject*>(event->GetParam());
    return true;
}
} // namespace

bool VolumeWnd::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
{
    if (!LxDockBar::Create(parent, id, pos, size))
        return false;
    const wxSize client = GetClientSize();
    m_list = new LxVolumeListCtrl();
    if (!m_list->Create(0, LxRect(0, 0, client.x, client.y), this, ID_LIST))
        return false;
    m_list->SetReceiver(this);
    Bind(wxEVT_SIZE, &VolumeWnd::OnSize, this);
    return true;
}

void VolumeWnd::OnBegin(LxEvent* event)
{
    LxProject* project = nullptr;
    // Closing is handled when the event begins and loading when it ends; events of other documents
    // are ignored.
    if (m_list != nullptr && event->GetType() == LxEvent::EV_CLOSE_PROJECT && MainDocumentProject(event, project))
        m_list->OnProjectClosed(project);
}

void VolumeWnd::OnEnd(LxEvent* event)
{
    if (m_list == nullptr)
        return;
    switch (event->GetType())
    {
    case LxEvent::EV_LOAD_PROJECT:
    {
        LxProject* project = nullptr;
        if (MainDocumentProject(event, project))
            m_list->OnProjectLoaded(project);
        break;
    }
    case LxEvent::EV_OPEN_SERIES:
    case LxEvent::EV_OPEN_FILES:
    case LxEvent::EV_OPEN_DIRECTORY:
    case LxEvent::EV_ACTIVE_PANE_CHANGED:
    case LxEvent::EV_VIEW_CHANGED:
        // Only a slice view has an image index to report; any other active pane leaves the list
        // unchanged.
        if (auto* view = dynamic_cast<LxSliceView*>(LxClientUtils::GetActivePane()))
            m_list->OnImageActivated(view->GetSlice().GetImageIndex());
        break;
    default:
        break;
    }
}

void VolumeWnd::OnVolumeSelected(int volume)
{
    // Nothing happens without a list, a project in it, or an application object.
    if (m_list == nullptr || !m_list->GetProject() || wxTheApp == nullptr)
        return;
    auto* main = dynamic_cast<LxFrameWnd*>(wxTheApp->GetTopWindow());
    LxView* view = main != nullptr ? main->GetActiveView() : nullptr;
    LxDocument* document = view != nullptr ? view->GetDocument() : nullptr;
    if (document != nullptr)
        document->NavigateToVolumeSlice(volume, 0, 0, true);
}

void VolumeWnd::OnSize(wxSizeEvent& event)
{
    if (m_list != nullptr)
        m_list->SetSize(GetClientSize());
    event.Skip();
}
