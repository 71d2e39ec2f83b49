#pragma once
#include <vector>

#include <wx/string.h>

#include "LxFormat.h"

/// Shows an error text in place of the reporter's message box.
class LxMessenger
{
public:
    virtual void ShowError(const wchar_t* text) = 0;
    virtual ~LxMessenger() = default;
};

/// A modal box with the text and an OK button that returns when the user
/// closes it. UI thread only; the GUI layer supplies it (LxBase has no GUI).
using LxMessageBoxFunction = void (*)(const wxString& text);

/// Carries an error reported on another thread over to the UI thread, where
/// LxReporter::ShowError shows it. Supplied by the message layer.
using LxErrorHandOffFunction = void (*)(const wxString& text);

/// The process-wide error reporter: logs an error, then shows it to the user.
/// ReportError may be called on any thread; the messenger stack is changed on
/// the UI thread only (it is not locked).
class LxReporter
{
public:
    /// The reporter, created on first use (also after Destroy).
    static LxReporter* Instance();
    static void Destroy();

    LxReporter(const LxReporter&) = default;
    LxReporter& operator=(const LxReporter&) = default;
    virtual ~LxReporter() = default;

    /// The reporter does not own messengers.
    void PushMessenger(LxMessenger* messenger) { m_messengers.push_back(messenger); }
    /// Removes the top messenger; nothing on an empty stack.
    void PopMessenger()
    {
        if (!m_messengers.empty())
            m_messengers.pop_back();
    }
    /// The top messenger, or null.
    LxMessenger* GetMessenger() const { return m_messengers.empty() ? nullptr : m_messengers.back(); }

    /// Logs the text unchanged as an error, then shows it: on the UI thread
    /// at once (ShowError); from any other thread it is handed to the UI
    /// thread, and only logged while no hand-off is installed.
    void ReportError(const wchar_t* text);
    /// Formats (LxFormat conventions; wxString as .wc_str()), then ReportError.
    template <class... Args>
    void ReportErrorEx(const wchar_t* format, Args... args)
    {
        LxCheckFormatArgs<Args...>();
        _ReportFormatted(format, args...);
    }
    /// Shows an error that has been logged: the top messenger, else the
    /// message box; nothing when neither exists. UI thread only.
    void ShowError(const wchar_t* text);

    /// Installs the message box and makes the calling thread the UI thread
    /// (LxIsUiThread). Null leaves errors logged only.
    static void SetMessageBox(LxMessageBoxFunction box);
    /// Installs the route of errors from other threads to the UI thread.
    static void SetHandOff(LxErrorHandOffFunction handOff);

protected:
    LxReporter() = default;

private:
    void _ReportFormatted(const wchar_t* format, ...);

    std::vector<LxMessenger*> m_messengers;
};
