#pragma once
#include <functional>
#include <memory>
#include <vector>

#include <wx/string.h>
#include <wx/weakref.h>

#include "LxApp.h"

class LxDocTemplate;
class LxDocument;
class LxFrameWnd;
class ImgFrameWnd;
class LxFrameEx;
class wxCommandEvent;
class wxPageSetupDialogData;

/// The output console's refresh message, registered when the program starts.
extern const unsigned WM_OUTPUTWND_REFRESH;

/// The program's application object. Start-up prepares the process (fault
/// handlers, the message box of error reports, SIGTERM, SIGINT and SIGHUP,
/// the per-user folders, the options, stale slice caches, the log, the event
/// sender), registers the main and the secondary document templates and
/// makes the first document with the main window from the command line's
/// arguments. New Window opens the main window's current slice in a
/// secondary image window; Print Setup shows the page set-up dialog. Shutdown saves the patient index and the options,
/// closes the secondary windows still open through their close path,
/// destroys the process-wide services and deletes the slice caches, in that
/// order. The main window alone is the top window: once it has gone, none
/// stands in for it. One instance, wx's application object; UI thread.
class CLynmarApp : public LxApp
{
public:
    /// New document (Ctrl+N).
    static constexpr int ID_FILE_NEW = 57600;
    /// Print set-up.
    static constexpr int ID_FILE_PRINT_SETUP = 57606;

    CLynmarApp();
    ~CLynmarApp() override;

    /// wx's own start; without a display it fails with a message on stderr
    /// (wx would show its reason in a message box, which needs the display).
    bool Initialize(int& argc, wxChar** argv) override;
    /// InitInstance; a start-up that fails is undone by ExitInstance.
    bool OnInit() override;
    /// Deletes the windows that wait for deletion, then ExitInstance.
    int OnExit() override;

    /// Start-up; false when the program cannot go on (no main window).
    /// An exception in the log's block is reported and start-up goes on.
    bool InitInstance();
    /// Shutdown; an exception is reported and ends it early. The exit code, 0.
    int ExitInstance();

    /// Command 57600: with a document in the active frame, that document
    /// starts anew and keeps its project; otherwise a document and the main
    /// window are made from the main template, and the path arguments are
    /// handed to the document (a folder first: that folder alone; else every
    /// argument as a file) and emptied.
    void OnFileNew();
    /// Command 20007: the active pane of the main window, when it is a slice
    /// view with a valid location and the main document holds a project,
    /// opens in a new secondary window at that location, sharing the
    /// project. A window or document that cannot be made (or set up) is
    /// undone and "Failed to create empty document." shown.
    void OnNewWindow();
    /// Command 57606: the platform's page set-up dialog (printer, paper,
    /// orientation) over the main window; a choice confirmed with OK is kept
    /// for the program's run and offered the next time.
    void OnFilePrintSetup();
    /// The page set-up last confirmed; the defaults until then.
    const wxPageSetupDialogData& GetPageSetupData() const;
    /// The secondary windows opened and not yet destroyed, in opening order.
    std::vector<ImgFrameWnd*> GetSecondaryWindows() const;

    /// The main window; null before it exists and once it has gone (never a
    /// secondary window).
    wxWindow* GetTopWindow() const override;

    /// The program's arguments, verbatim, until the first document takes them.
    void SetPathArguments(std::vector<wxString> arguments);
    const std::vector<wxString>& GetPathArguments() const { return m_pathArguments; }
    /// The help book, beside the program.
    const wxString& GetHelpFilePath() const { return m_helpFile; }

    /// The application object when it is the program's; else null.
    static CLynmarApp* Get();

protected:
    /// The log's block of start-up: trace level 4, the file logger in the
    /// options' temporary folder ("Velmora.qorlog") with "Application
    /// started", the fault handlers writing into that file, the event sender
    /// on this thread, the annotations' drawing resources.
    virtual void _InitLogAndEvents();
    /// Runs the block. An exception is reported (a cancellation is not):
    /// LxException as it is, the others as LxException with source "Lynmar"
    /// and line −1. False when one was thrown.
    static bool _Guarded(const std::function<void()>& block);
    /// A created secondary image window for the document; null when it cannot
    /// be made. It takes the document over either way.
    virtual LxFrameWnd* _MakeSecondaryFrame(LxDocument* document);

private:
    void _MakeFolders();
    void _LoadOptions();
    void _SavePatientIndex();
    /// The frame whose document a new-file command renews: the active
    /// window's, else the main window; null when neither is a frame with a document.
    LxFrameEx* _GetActiveFrame() const;
    void _OnFileNewCommand(wxCommandEvent& event);
    void _OnNewWindowCommand(wxCommandEvent& event);
    void _OnFilePrintSetupCommand(wxCommandEvent& event);
    wxPageSetupDialogData& _PageSetup() const;
    /// Closes the secondary windows still open, as their close box does, and
    /// deletes them before the services their views use go.
    void _CloseSecondaryWindows();

    class HeldMessages;
    std::unique_ptr<HeldMessages> m_heldMessages;
    std::unique_ptr<LxDocTemplate> m_mainTemplate;
    std::unique_ptr<LxDocTemplate> m_secondaryTemplate;
    std::vector<wxWeakRef<ImgFrameWnd>> m_secondaryWindows;
    std::vector<wxString> m_pathArguments;
    mutable std::unique_ptr<wxPageSetupDialogData> m_pageSetup;
    wxString m_helpFile;
};
