/*
 * Builds the main window around a document it takes ownership of. Create wires the begin and end
 * event messages, the About command, Ctrl+N and closing. The first frame created becomes the
 * window that workers' events reach the UI thread through. Closing cancels all workers, closes the
 * document's project and, for the top window, ends the application's main loop.
 */
#include "LxShellFrame.h"

#include <iterator>

#include <wx/accel.h>
#include <wx/app.h>

#include "AboutDlg.h"
#include "CLynmarApp.h"
#include "CLynmarDoc.h"
#include "LxEventSender.h"
#include "LxLog.h"
#include "LxMainWindowTasks.h"
#include "LxWindowHandle.h"

namespace
{
const wxSize kInitialSize(1024, 768);
} // namespace

// The views that are still there lose their document with it.
LxShellFrame::~LxShellFrame() = default;

bool LxShellFrame::Create(LxDocument* document)
{
    // Taken into ownership before the base class sees it, so the document lives as long as the
    // frame.
    m_ownedDocument.reset(document);
    LxLog::Instance()->Trace(3, L"Creating main window");
    if (!LxFrameEx::Create(nullptr, wxID_ANY, L"Velmora DICOM Viewer", document, wxDefaultPosition, kInitialSize))
        return false;
    // Both message ids go to one handler, which tells them apart by id.
    Bind(LX_EVT_MESSAGE, &LxShellFrame::_OnEventMessage, this, static_cast<int>(WM_LX_SEND_BEGIN_EVENT));
    Bind(LX_EVT_MESSAGE, &LxShellFrame::_OnEventMessage, this, static_cast<int>(WM_LX_SEND_END_EVENT));
    Bind(wxEVT_MENU, &LxShellFrame::_OnAbout, this, ID_APP_ABOUT);
    Bind(wxEVT_CLOSE_WINDOW, &LxShellFrame::_OnClose, this);
    wxAcceleratorEntry keys[] = {wxAcceleratorEntry(wxACCEL_CTRL, 'N', CLynmarApp::ID_FILE_NEW)};
    SetAcceleratorTable(wxAcceleratorTable(std::size(keys), keys));

    // Before any worker starts: their events reach the UI thread through the main window.
    if (LxGetMainWindow() == 0)
    {
        LxSetMainWindow(GetSafeHwnd());
        wxTheApp->SetTopWindow(this);
    }
    if (const LxApp* app = LxApp::Get())
        LxLoadPatientIndex(*app);
    LxLog::Instance()->Trace(3, L"Main window created");
    return true;
}

bool LxShellFrame::OnCreateClient(LxDocument* document)
{
    if (document != nullptr)
        document->SetMain(true);
    return LxFrameEx::OnCreateClient(document);
}

void LxShellFrame::_OnEventMessage(LxMessageEvent& message)
{
    // The message's lParam carries the event pointer. A begin message is forwarded even when the
    // pointer is null, while an end message with a null event is dropped.
    auto* event = reinterpret_cast<LxEvent*>(message.GetLParam());
    if (message.GetMessageId() == WM_LX_SEND_BEGIN_EVENT)
        LxEventSender::Instance()->SendBegin(event);
    else if (event != nullptr)
        LxEventSender::Instance()->SendEnd(event);
    message.SetResult(0);
}

void LxShellFrame::_OnAbout(wxCommandEvent&)
{
    AboutDlg dialog;
    dialog.ShowModal();
}

void LxShellFrame::_OnClose(wxCloseEvent&)
{
    LxCancelAllWorkers();
    if (auto* document = dynamic_cast<CLynmarDoc*>(GetDocument()))
        document->CloseProject();
    // Read before Destroy. Only closing the top window ends the main loop; other frames just go.
    const bool mainWindow = wxTheApp->GetTopWindow() == this;
    Destroy();
    if (mainWindow)
        wxTheApp->ExitMainLoop();
}
