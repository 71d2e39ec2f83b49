#include "CLynmarApp.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>

#include <glib-unix.h>
#include <wx/cmndata.h>
#include <wx/dialog.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/printdlg.h>
#include <wx/toplevel.h>

#include "CLynmarDoc.h"
#include "CMainFrame.h"
#include "ImgFrameWnd.h"
#include "LxAnnotation.h"
#include "LxCode.h"
#include "LxComError.h"
#include "LxCommandLine.h"
#include "LxDocTemplate.h"
#include "LxEventSender.h"
#include "LxException.h"
#include "LxFaultSignals.h"
#include "LxFileLogger.h"
#include "LxFileTools.h"
#include "LxFormat.h"
#include "LxLog.h"
#include "LxMessages.h"
#include "LxOptions.h"
#include "LxPlatformException.h"
#include "LxProfiler.h"
#include "LxProgramIcon.h"
#include "LxRep.h"
#include "LxReporter.h"
#include "LxSlide.h"
#include "LxSliceView.h"
#include "LxThreadPool.h"

const unsigned WM_OUTPUTWND_REFRESH = LxRegisterWindowMessage(L"WM_OUTPUTWND_REFRESH");

namespace
{
constexpr int kFailed = 2;
/// What the platform's exceptions may give of their text.
constexpr std::size_t kMaxErrorMessage = 255;
constexpr const char* kSource = "Lynmar";

/// A created frame of class Frame for the document; null (the frame destroyed) when it cannot be created.
template <class Frame>
LxFrameWnd* MakeFrame(LxDocument* document)
{
    auto* frame = new Frame;
    if (frame->Create(document))
    {
        frame->SetIcons(LxProgramIcons());
        return frame;
    }
    frame->Destroy();
    return nullptr;
}

void ShowErrorBox(const wxString& text)
{
    wxMessageBox(text, L"Velmora", wxOK | wxICON_EXCLAMATION);
}

/// A termination signal ends the program as closing the main window does,
/// without questions: modal dialogs end first, so the main loop runs again.
gboolean OnTerminationSignal(gpointer)
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog != nullptr && dialog->IsModal())
            dialog->EndModal(wxID_CANCEL);
    wxWindow* main = wxTheApp->GetTopWindow();
    if (main != nullptr && !main->IsBeingDeleted())
        main->Close(true);
    else
        wxTheApp->ExitMainLoop();
    return G_SOURCE_CONTINUE;
}

/// glib turns the signals into calls on the UI thread's loop; a signal that
/// comes before the loop runs waits for it. The window system's events that came
/// before the signal are handled first (they have the loop's default priority), so
/// that what the window manager did last, a maximise say, is what the closing
/// window saves.
void InstallTerminationSignals()
{
    static bool installed = false;
    if (installed)
        return;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
    {
        GSource* source = g_unix_signal_source_new(signal);
        g_source_set_priority(source, G_PRIORITY_DEFAULT + 1);
        g_source_set_callback(source, &OnTerminationSignal, nullptr, nullptr);
        g_source_attach(source, nullptr);
        g_source_unref(source);
    }
    installed = true;
}

wxString CommonDataFile(const LxApp& app, const wchar_t* name)
{
    return LxFileTools::CombinePath(app.GetAppDataSubDir(L"Common Data"), name);
}
} // namespace

/// Keeps what is logged before the log has its file (the options are read
/// first, as they name the log's folder), to log it once the file is there.
class CLynmarApp::HeldMessages : public LxLogger
{
public:
    void LogMessage(Type type, int level, int, const wchar_t* format, va_list args) override
    {
        const wxString text = LxFormatV(format, args);
        std::lock_guard lock(m_mutex);
        m_held.push_back({type, level, text});
    }
    bool IsAutoDelete() const override { return false; }

    /// Logs the messages held, in order, and forgets them.
    void Release(LxLog& log)
    {
        std::vector<Message> held;
        {
            std::lock_guard lock(m_mutex);
            held.swap(m_held);
        }
        for (const Message& message : held)
            log.LogMessage(message.type, message.level, L"%s", message.text.wc_str());
    }

private:
    struct Message
    {
        Type type;
        int level;
        wxString text;
    };
    std::mutex m_mutex;
    std::vector<Message> m_held;
};

CLynmarApp::CLynmarApp() : m_heldMessages(std::make_unique<HeldMessages>())
{
    Bind(wxEVT_MENU, &CLynmarApp::_OnFileNewCommand, this, ID_FILE_NEW);
    Bind(wxEVT_MENU, &CLynmarApp::_OnFilePrintSetupCommand, this, ID_FILE_PRINT_SETUP);
    Bind(wxEVT_MENU, &CLynmarApp::_OnNewWindowCommand, this, LX_ID_NEW_IMAGE_WINDOW);
}

CLynmarApp::~CLynmarApp() = default;

wxWindow* CLynmarApp::GetTopWindow() const
{
    // wx would take the first top-level window left, a secondary window
    // once the main one has gone; the views take the top window for the main one.
    return m_topWindow;
}

CLynmarApp* CLynmarApp::Get()
{
    return dynamic_cast<CLynmarApp*>(wxApp::GetInstance());
}

void CLynmarApp::SetPathArguments(std::vector<wxString> arguments)
{
    m_pathArguments = std::move(arguments);
}

bool CLynmarApp::Initialize(int& argc, wxChar** argv)
{
    wxLog* const previous = wxLog::SetActiveTarget(new wxLogStderr);
    if (LxApp::Initialize(argc, argv))
    {
        delete wxLog::SetActiveTarget(previous);
        return true;
    }
    wxLog::FlushActive();
    const char* display = std::getenv("DISPLAY");
    std::fprintf(stderr, "Velmora cannot start: no display can be opened (DISPLAY is %s).\n",
                 display != nullptr && *display != 0 ? display : "not set");
    return false;
}

bool CLynmarApp::OnInit()
{
    if (InitInstance())
        return true;
    ExitInstance();
    return false;
}

int CLynmarApp::OnExit()
{
    // The closed main window still waits for deletion: its views go before the services they use.
    DeletePendingObjects();
    ExitInstance();
    return LxApp::OnExit();
}

bool CLynmarApp::InitInstance()
{
    // Until the log file exists, a fault is written to stderr.
    LxInstallFaultHandlers(nullptr);
    LxReporter::SetMessageBox(&ShowErrorBox);
    InstallTerminationSignals();
    LxLog::Instance()->AddLogger(m_heldMessages.get());
    _MakeFolders();
    _LoadOptions();
    // After the options: a configured temporary folder is the one cleaned.
    LxSlide::CleanCache();
    m_helpFile = LxFileTools::CombinePath(GetProgramDir(), L"Velmora.chm");

    _Guarded([this] { _InitLogAndEvents(); });
    LxLog::Instance()->RemoveLogger(m_heldMessages.get());
    m_heldMessages->Release(*LxLog::Instance());

    if (!LxFileTools::FileExists(m_helpFile))
        LxLog::Instance()->LogMessage(LxLogger::LOG_INFO, 1, L"No help: the help file %s is missing",
                                      m_helpFile.wc_str());
    m_mainTemplate = std::make_unique<LxDocTemplate>([] { return new CLynmarDoc; }, &MakeFrame<CMainFrame>);
    m_secondaryTemplate = std::make_unique<LxDocTemplate>(
        [] { return new CLynmarDoc; }, [this](LxDocument* document) { return _MakeSecondaryFrame(document); });
    OnFileNew();
    auto* main = dynamic_cast<LxFrameEx*>(GetTopWindow());
    if (main == nullptr)
        return false;
    main->Show();
    main->Update();
    return true;
}

void CLynmarApp::_MakeFolders()
{
    // MakeDir also makes the per-user data folder; a failure shows later, where a file is needed.
    LxFileTools::MakeDir(GetAppDataSubDir(L"Recent Series"));
    LxFileTools::MakeDir(GetAppDataSubDir(L"Common Data"));
}

void CLynmarApp::_LoadOptions()
{
    LxOptions* options = LxOptions::Instance();
    options->SetFilePath(CommonDataFile(*this, L"VelmoraOptions.xml"));
    options->Load();
}

void CLynmarApp::_InitLogAndEvents()
{
    LxLog* log = LxLog::Instance();
    log->SetTraceLevel(4);
    auto* logger = new LxFileLogger;
    logger->SetLog(LxOptions::Instance()->GetTempDir(), L"Velmora");
    log->AddLogger(logger);
    // The file takes every line from here on; what was held comes after the first.
    log->RemoveLogger(m_heldMessages.get());
    log->Trace(1, L"Application started");
    LxInstallFaultHandlers(logger->GetLogPath().utf8_string().c_str());
    LxEventSender::Instance();
    LxAnnotation::Initialize();
}

bool CLynmarApp::_Guarded(const std::function<void()>& block)
{
    try
    {
        try
        {
            block();
        }
        catch (const LxComError& error)
        {
            LxException::RaiseError(error, nullptr, kSource, -1);
        }
        catch (const std::exception& error)
        {
            LxException::RaiseError(error, nullptr, kSource, -1);
        }
        catch (const LxPlatformException& error)
        {
            LxException::RaiseError(error.GetErrorMessage().Left(kMaxErrorMessage).wc_str(), nullptr, kSource, -1);
        }
    }
    catch (const LxException& error)
    {
        if (error.GetType() != LXEX_CANCELED)
            error.ReportError();
        return false;
    }
    return true;
}

LxFrameEx* CLynmarApp::_GetActiveFrame() const
{
    for (wxWindow* window : {wxGetActiveWindow(), GetTopWindow()})
    {
        auto* frame = dynamic_cast<LxFrameEx*>(window != nullptr ? wxGetTopLevelParent(window) : nullptr);
        if (frame != nullptr && !frame->IsBeingDeleted() && frame->GetDocument() != nullptr)
            return frame;
    }
    return nullptr;
}

void CLynmarApp::_OnFileNewCommand(wxCommandEvent&)
{
    OnFileNew();
}

void CLynmarApp::OnFileNew()
{
    if (LxFrameEx* frame = _GetActiveFrame())
    {
        // Documents are never stored, so nothing asks to save first.
        frame->GetDocument()->OnNewDocument();
        return;
    }
    if (!m_mainTemplate)
        return;
    LxDocument* document = m_mainTemplate->CreateNewDocument();
    if (document == nullptr)
        return;
    // The frame takes the document over, also when it cannot be made.
    LxFrameWnd* frame = m_mainTemplate->CreateNewFrame(document);
    if (frame == nullptr)
        return;
    if (!document->OnNewDocument())
    {
        frame->Destroy();
        return;
    }
    m_mainTemplate->InitialUpdateFrame(frame, document, true);

    if (m_pathArguments.empty())
        return;
    LxFrameEx* active = _GetActiveFrame();
    auto* opener = active != nullptr ? dynamic_cast<CLynmarDoc*>(active->GetDocument()) : nullptr;
    if (opener != nullptr)
    {
        const LxCommandLine opening = LxCommandLine::Classify(
            m_pathArguments, [](const wxString& path) { return LxFileTools::IsDirectory(path); });
        if (opening.kind == LxCommandLine::OPEN_DIRECTORY)
            opener->OpenDirectory(opening.paths.front());
        else
            opener->OpenFiles(opening.paths);
    }
    m_pathArguments.clear();
}

void CLynmarApp::_OnFilePrintSetupCommand(wxCommandEvent&)
{
    OnFilePrintSetup();
}

void CLynmarApp::OnFilePrintSetup()
{
    wxPageSetupDialog dialog(GetTopWindow(), &_PageSetup());
    if (dialog.ShowModal() == wxID_OK)
        _PageSetup() = dialog.GetPageSetupDialogData();
}

const wxPageSetupDialogData& CLynmarApp::GetPageSetupData() const
{
    return _PageSetup();
}

wxPageSetupDialogData& CLynmarApp::_PageSetup() const
{
    // Made on first use: wx's paper sizes exist only once wx has started.
    if (!m_pageSetup)
        m_pageSetup = std::make_unique<wxPageSetupDialogData>();
    return *m_pageSetup;
}

void CLynmarApp::_OnNewWindowCommand(wxCommandEvent&)
{
    OnNewWindow();
}

void CLynmarApp::OnNewWindow()
{
    auto* main = dynamic_cast<LxFrameEx*>(GetTopWindow());
    auto* mainDocument = main != nullptr ? dynamic_cast<CLynmarDoc*>(main->GetDocument()) : nullptr;
    auto* pane = main != nullptr ? dynamic_cast<LxSliceView*>(main->GetActivePane()) : nullptr;
    if (mainDocument == nullptr || pane == nullptr || !m_secondaryTemplate)
        return;
    const LxSliceLoc location = pane->GetSlice();
    const boost::intrusive_ptr<LxProject> project = mainDocument->GetProject();
    if (!location.IsValid() || !project)
        return;

    LxDocument* document = m_secondaryTemplate->CreateNewDocument();
    // The frame takes the document over, also when it cannot be made.
    LxFrameWnd* frame = document != nullptr ? m_secondaryTemplate->CreateNewFrame(document) : nullptr;
    if (frame == nullptr || !document->OnNewDocument())
    {
        if (frame != nullptr)
            frame->Destroy();
        ShowErrorBox(L"Failed to create empty document.");
        return;
    }
    auto* secondary = dynamic_cast<ImgFrameWnd*>(frame);
    m_secondaryWindows.emplace_back(secondary);
    m_secondaryTemplate->InitialUpdateFrame(frame, document, true);
    static_cast<CLynmarDoc*>(document)->AttachProject(project, location);
    // Shown once its pane holds the picture, never with empty panes.
    if (secondary != nullptr)
        secondary->ShowWithPicture();
}

LxFrameWnd* CLynmarApp::_MakeSecondaryFrame(LxDocument* document)
{
    return MakeFrame<ImgFrameWnd>(document);
}

std::vector<ImgFrameWnd*> CLynmarApp::GetSecondaryWindows() const
{
    std::vector<ImgFrameWnd*> open;
    for (const wxWeakRef<ImgFrameWnd>& window : m_secondaryWindows)
        if (window)
            open.push_back(window.get());
    return open;
}

void CLynmarApp::_CloseSecondaryWindows()
{
    for (ImgFrameWnd* window : GetSecondaryWindows())
        if (!window->IsBeingDeleted())
            window->Close(true);
    m_secondaryWindows.clear();
    DeletePendingObjects();
}

int CLynmarApp::ExitInstance()
{
    _Guarded([this] {
        _SavePatientIndex();
        LxOptions::Instance()->Save();
        _CloseSecondaryWindows();
        LxEventSender::Destroy();
        LxLog::Instance()->LogMessage(LxLogger::LOG_DEBUG, 1, L"Application exited");
        // While the options still name the configured temporary folder.
        LxSlide::CleanCache();
        m_pageSetup.reset();
        LxLog::Destroy();
        LxRep::Destroy();
        LxOptions::Destroy();
        LxReporter::Destroy();
        LxThreadPool::Destroy();
        m_mainTemplate.reset();
        m_secondaryTemplate.reset();
        LxProfiler::Report();
    });
    return 0;
}

void CLynmarApp::_SavePatientIndex()
{
    const wxString path = CommonDataFile(*this, L"Patients.xml");
    const LxCode saved = LxRep::Instance()->Save(path.wc_str());
    if (saved.GetCode() < kFailed)
        return;
    if (saved.GetMessageText() != nullptr)
        LxLog::Instance()->ReportError(L"%s", saved.GetMessageText());
    else
        LxLog::Instance()->ReportError(L"Cannot save patient index to file %s", path.wc_str());
}
