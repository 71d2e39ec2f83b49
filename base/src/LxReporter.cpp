/*
 * Keeps one lazily created LxReporter and two process-wide callbacks. One is a message box used
 * when there is no messenger; the other is a hand-off for errors raised away from the UI thread.
 * ReportError logs first. It then shows the error itself on the UI thread, or passes the text to
 * the hand-off on any other thread.
 */
#include "LxReporter.h"

#include <atomic>
#include <cstdarg>
#include <mutex>

#include "LxFormat.h"
#include "LxLog.h"
#include "LxUiThread.h"

namespace
{
std::mutex g_reporterMutex;
LxReporter* g_reporter = nullptr;

std::atomic<LxMessageBoxFunction> g_messageBox{nullptr};
std::atomic<LxErrorHandOffFunction> g_handOff{nullptr};
} // namespace

LxReporter* LxReporter::Instance()
{
    std::lock_guard lock(g_reporterMutex);
    // Created on first use under the mutex, so concurrent first calls still make a single
    // instance.
    if (g_reporter == nullptr)
        g_reporter = new LxReporter;
    return g_reporter;
}

void LxReporter::Destroy()
{
    std::lock_guard lock(g_reporterMutex);
    // After Destroy, the next Instance call creates a fresh reporter.
    delete g_reporter;
    g_reporter = nullptr;
}

void LxReporter::ReportError(const wchar_t* text)
{
    const wchar_t* shown = text != nullptr ? text : L"";
    // Logged first, so an error that cannot be shown still leaves its line.
    LxLog::Instance()->ReportError(L"%s", shown);
    // On any other thread with no hand-off set, the error is only logged.
    if (LxIsUiThread())
    {
        ShowError(shown);
        return;
    }
    // A box belongs to the UI thread only.
    if (const LxErrorHandOffFunction handOff = g_handOff.load())
        handOff(wxString(shown));
}

void LxReporter::ShowError(const wchar_t* text)
{
    const wchar_t* shown = text != nullptr ? text : L"";
    // A messenger takes precedence over the message box; with neither set, nothing is shown.
    if (LxMessenger* messenger = GetMessenger())
        messenger->ShowError(shown);
    else if (const LxMessageBoxFunction box = g_messageBox.load())
        box(wxString(shown));
}

void LxReporter::_ReportFormatted(const wchar_t* format, ...)
{
    wxString text;
    // A null format still reports, as an empty message.
    if (format != nullptr)
    {
        va_list args;
        va_start(args, format);
        text = LxFormatV(format, args);
        va_end(args);
    }
    ReportError(text.wc_str());
}

void LxReporter::SetMessageBox(LxMessageBoxFunction box)
{
    // The thread that installs the box becomes the thread that LxIsUiThread later recognises.
    LxSetUiThread();
    g_messageBox.store(box);
}

void LxReporter::SetHandOff(LxErrorHandOffFunction handOff)
{
    g_handOff.store(handOff);
}
