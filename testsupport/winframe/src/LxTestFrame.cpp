/*
 * A top-level test frame that records what views report instead of acting on it: popup menu
 * labels, mouse positions, activations and a count of state changes, all reset by ClearRecords.
 * MakeView creates a view of a given class in a new frame, and PlaceView wires it to the document
 * and project. DestroyAll destroys every top-level window and pumps idle processing until none
 * remain.
 */
#include "LxTestFrame.h"

#include <utility>

#include <wx/app.h>
#include <wx/menu.h>

#include "LxTestDocument.h"
#include "LxTestEventRelay.h"
#include "LxTestPump.h"
#include "LxView.h"

LxTestFrame::LxTestFrame(const wxSize& size)
{
    Create(nullptr, wxID_ANY, wxS("LxTestFrame"));
    SetClientSize(size);
    Show();
}

int LxTestFrame::LxShowPopupMenu(wxMenu* menu, wxWindow* owner, int x, int y, int, int)
{
    // Stores the owner, the position and the items' labels without showing any menu, then returns
    // 0.
    PopupCall call{owner, x, y, {}};
    if (menu != nullptr)
        for (const wxMenuItem* item : menu->GetMenuItems())
            call.items.push_back(item->GetItemLabelText());
    m_popups.push_back(call);
    return 0;
}

void LxTestFrame::OnViewMouseMove(const LxTuple4D<double>& position)
{
    m_positions.push_back(position);
}

void LxTestFrame::OnActivateView(LxView* view)
{
    m_activations.push_back(view);
    m_activePane = view;
}

void LxTestFrame::OnViewStateChanged(LxView*)
{
    ++m_stateChanges;
}

void LxTestFrame::ClearRecords()
{
    m_popups.clear();
    m_positions.clear();
    m_activations.clear();
    m_stateChanges = 0;
}

void LxTestFrame::SetAsMainWindow()
{
    wxTheApp->SetTopWindow(this);
    LxSetMainWindow(GetSafeHwnd());
    // std::exchange binds the event relay only the first time this frame becomes the main window.
    if (!std::exchange(m_relaying, true))
        LxBindEventRelay(*this);
}

void LxTestFrame::DestroyAll()
{
    for (wxWindow* window : wxTopLevelWindows)
        window->Destroy();
    // Destroy only schedules deletion, so idle processing is pumped until the top-level window
    // list is empty.
    LxPumpUntil([] {
        wxTheApp->ProcessIdle(); // deletes the destroyed frames
        return wxTopLevelWindows.empty();
    });
}

LxView* LxTestFrame::MakeView(const wxClassInfo* viewClass, LxTestDocument& document,
                              const boost::intrusive_ptr<LxProject>& project, const wxSize& size)
{
    auto* view = dynamic_cast<LxView*>(viewClass->CreateObject());
    // Null when CreateObject fails or the object is not an LxView.
    if (view == nullptr)
        return nullptr;
    PlaceView(view, new LxTestFrame(size), document, project);
    return view;
}

void LxTestFrame::PlaceView(LxView* view, LxTestFrame* frame, LxTestDocument& document,
                            const boost::intrusive_ptr<LxProject>& project)
{
    // The view is created in the frame and sized before it joins the document. The project is set
    // on the document before AddView, and after the initial update a second size event lays the
    // frame out again.
    view->Create(frame);
    frame->SendSizeEvent();
    document.SetProject(project);
    document.AddView(view);
    view->SetProject(project);
    frame->InitialUpdateFrame(&document, true);
    frame->SendSizeEvent();
}
