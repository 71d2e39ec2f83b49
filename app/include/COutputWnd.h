#pragma once
#include <mutex>
#include <unordered_map>
#include <vector>

#include <wx/listctrl.h>
#include <wx/string.h>
#include <wx/weakref.h>

#include "LxDockBar.h"
#include "LxLogger.h"
#include "LxWindowHandle.h"

class wxAuiNotebook;
class wxContextMenuEvent;
class wxFrame;

/// One list of the output console: its lines in a virtual report list of
/// one column (it may grow without limit), with a context menu of "&Copy"
/// (does nothing), "&Clear" (empties the list) and "&Hide" (hides the pane
/// holding the list in its docking manager). UI thread only.
class COutputList : public wxListCtrl
{
public:
    /// The context menu's commands: the platform's own copy and clear, and "&Hide".
    static constexpr int ID_EDIT_COPY = wxID_COPY;
    static constexpr int ID_EDIT_CLEAR = wxID_CLEAR;
    static constexpr int ID_VIEW_OUTPUTWND = 119;

    COutputList() = default;
    bool Create(wxWindow* parent, wxWindowID id);

    /// Appends lines; the last line becomes the selected one and is scrolled to.
    void AddLines(const std::vector<wxString>& lines);
    /// Empties the list.
    void Clear();
    int GetLineCount() const { return int(m_lines.size()); }
    const wxString& GetLine(int line) const { return m_lines[size_t(line)]; }
    bool SetFont(const wxFont& font) override;

protected:
    wxString OnGetItemText(long item, long column) const override;

private:
    void OnContextMenu(wxContextMenuEvent& event);
    void OnCopy(wxCommandEvent& event);
    void OnClear(wxCommandEvent& event);
    void OnHide(wxCommandEvent& event);

    /// The line's width as the sum of its characters' advances, each measured
    /// once: laying out every line of a busy log took the UI thread hundreds
    /// of milliseconds.
    int _LineWidth(const wxString& line);

    std::vector<wxString> m_lines;
    int m_columnWidth = 0;
    std::unordered_map<wxUint32, int> m_advances; // character to its width in the list's font
};

/// The output console: a pane of the main window that is a sink of the log.
/// Lines of any thread are queued under a mutex and shown on the UI thread in
/// "Messages" (information, warnings, errors, user messages) and "Debug"
/// (debug and trace lines); a warning, an error or a user message also pops
/// up a desktop alert at the bottom right of the main window's display,
/// closed after 10 s. One alert serves a burst: while it is open, a later
/// message replaces its text and its time starts again. The log records
/// (traces of level 2) each message an alert shows, each one it does not take
/// in, and its close.
///
/// LogMessage: any thread, touches only the queue under its mutex, then
/// posts "WM_OUTPUTWND_REFRESH" to the pane; the lists and the alert belong
/// to the UI thread. Registered with the log from Create to the destructor;
/// the log does not delete it (IsAutoDelete). Made by the main frame, which
/// docks it and calls SaveState() before destroying it.
class COutputWnd : public LxDockBar, public LxLogger
{
public:
    static constexpr int ID_TABS = 1;
    static constexpr int ID_MESSAGES = 2;
    static constexpr int ID_DEBUG = 3;
    /// How long an alert stays, in milliseconds.
    static constexpr int kAlertMilliseconds = 10000;

    COutputWnd();
    /// Leaves the log first, so that no later line reaches a destroyed pane.
    ~COutputWnd() override;

    /// Creates the tabs and both lists, joins the log and traces "Output
    /// window is created" (level 1).
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);

    // LxLogger
    /// Queues the line (prefix and text, without nesting dots) and posts the refresh. Any thread.
    void LogMessage(Type type, int level, int indent, const wchar_t* format, va_list args) override;
    bool IsAutoDelete() const override { return false; }

    COutputList* GetMessagesList() const { return m_messages; }
    COutputList* GetDebugList() const { return m_debug; }
    wxAuiNotebook* GetTabs() const { return m_tabs; }
    /// The alert shown last while it is open; null otherwise.
    wxFrame* GetAlert() const { return m_alert.get(); }

private:
    /// Moves the queued lines into the lists and shows the pending alert. UI thread.
    void OnRefresh(LxMessageEvent& event);
    void ShowAlert(Type type, const wxString& text);

    LxWindowHandle m_handle;
    wxAuiNotebook* m_tabs = nullptr;
    COutputList* m_messages = nullptr;
    COutputList* m_debug = nullptr;
    wxWeakRef<wxFrame> m_alert;

    std::mutex m_mutex; // guards the pending lines and the alert fields
    std::vector<wxString> m_pendingDebug;
    std::vector<wxString> m_pendingMessages;
    Type m_alertType = Type(0);
    wxString m_alertText;
    bool m_refreshPosted = false; // a refresh is on its way: further lines wait for it
};
