/*
 * Tests LxReporter, which logs each reported error at error level and then shows it, through the
 * top pushed messenger if there is one and through the message-box callback otherwise. On a thread
 * other than the UI thread the text is only logged, or is also passed to the hand-off callback
 * when one is set. ReporterScope hooks a recording logger and box into each test and restores the
 * reporter afterwards. Every hook appends to one mutex-guarded list that Taken drains, so each
 * expectation lists events in the order they happened.
 */
#include "LxReporter.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LxException.h"
#include "LxFormat.h"
#include "LxLog.h"
#include "LxLogger.h"
#include "LxUiThread.h"

namespace
{
/// One event seen by the test: who saw it and the text.
struct Seen
{
    std::string where; // "log", "box", "messenger", "handoff"
    wxString text;
    LxLogger::Type type = LxLogger::LOG_INFO;

    bool operator==(const Seen&) const = default;
};

// The list is shared by the logger, messengers and callbacks, which can run on worker threads, so
// every access holds the mutex.
std::mutex g_seenMutex;
std::vector<Seen> g_seen;

void Record(Seen seen)
{
    std::lock_guard lock(g_seenMutex);
    g_seen.push_back(std::move(seen));
}

class RecordingLogger : public LxLogger
{
public:
    void LogMessage(Type type, int, int, const wchar_t* format, va_list args) override
    {
        // Formats with the caller's variadic arguments, so the recorded text is the text a real
        // logger would get.
        Record({"log", LxFormatV(format, args), type});
    }
    // The logger is a member of ReporterScope, so it reports itself as not auto-deleted.
    bool IsAutoDelete() const override { return false; }
};

class RecordingMessenger : public LxMessenger
{
public:
    void ShowError(const wchar_t* text) override { Record({"messenger", text}); }
};

/// Hooks a logger, a message box and a clean messenger stack for one test.
struct ReporterScope
{
    RecordingLogger logger;

    ReporterScope()
    {
        // Cleared before hooking, so nothing recorded earlier shows up in this test.
        g_seen.clear();
        LxLog::Instance()->AddLogger(&logger);
        LxReporter::SetMessageBox([](const wxString& text) { Record({"box", text}); });
    }
    ~ReporterScope()
    {
        LxLog::Instance()->RemoveLogger(&logger);
        LxReporter::SetMessageBox(nullptr);
        LxReporter::SetHandOff(nullptr);
        // Pops until the stack is empty, so no messenger from a test, whose object dies with that
        // test, stays on the reporter.
        while (LxReporter::Instance()->GetMessenger() != nullptr)
            LxReporter::Instance()->PopMessenger();
    }
    std::vector<Seen> Taken()
    {
        std::lock_guard lock(g_seenMutex);
        // Returns everything seen so far and leaves the list empty for the next expectation.
        return std::exchange(g_seen, {});
    }
};

Seen Logged(const wchar_t* text)
{
    // Errors are logged at LOG_ERROR; Shown keeps the default LOG_INFO type, which messengers and
    // boxes never set.
    return {"log", text, LxLogger::LOG_ERROR};
}
Seen Shown(const char* where, const wchar_t* text)
{
    return {where, text};
}
} // namespace

TEST(LxReporter, LogsThenShowsTheBoxWithoutMessenger)
{
    ReporterScope scope;
    LxReporter::Instance()->ReportError(L"Cannot open the series");
    EXPECT_EQ(scope.Taken(),
              (std::vector<Seen>{Logged(L"Cannot open the series"), Shown("box", L"Cannot open the series")}));
}

TEST(LxReporter, TopMessengerShowsInsteadOfTheBox)
{
    ReporterScope scope;
    RecordingMessenger first;
    RecordingMessenger second;
    LxReporter* reporter = LxReporter::Instance();
    reporter->PushMessenger(&first);
    reporter->PushMessenger(&second);
    // Messengers form a stack: the last one pushed is used, and popping goes back to the one
    // before.
    EXPECT_EQ(reporter->GetMessenger(), &second);
    reporter->ReportError(L"Nothing is selected!");
    EXPECT_EQ(scope.Taken(),
              (std::vector<Seen>{Logged(L"Nothing is selected!"), Shown("messenger", L"Nothing is selected!")}));

    reporter->PopMessenger();
    EXPECT_EQ(reporter->GetMessenger(), &first);
    reporter->PopMessenger();
    EXPECT_EQ(reporter->GetMessenger(), nullptr);
    reporter->PopMessenger(); // empty: nothing happens
    EXPECT_EQ(reporter->GetMessenger(), nullptr);
}

TEST(LxReporter, TextIsNeverUsedAsAFormat)
{
    ReporterScope scope;
    // Percent signs in plain text must reach the log and the box as they are, so ReportError must
    // not treat its text as a format. ReportErrorEx does format, and the % inside its argument is
    // not read as one.
    LxReporter::Instance()->ReportError(L"100% done %s %d %n");
    EXPECT_EQ(scope.Taken(),
              (std::vector<Seen>{Logged(L"100% done %s %d %n"), Shown("box", L"100% done %s %d %n")}));

    LxReporter::Instance()->ReportErrorEx(L"Cannot open %s (%d)", L"50%.dcm", 2);
    EXPECT_EQ(scope.Taken(),
              (std::vector<Seen>{Logged(L"Cannot open 50%.dcm (2)"), Shown("box", L"Cannot open 50%.dcm (2)")}));
}

TEST(LxReporter, OtherThreadsLogAndHandTheTextToTheUiThread)
{
    ReporterScope scope;
    RecordingMessenger messenger;
    LxReporter::Instance()->PushMessenger(&messenger);
    EXPECT_TRUE(LxIsUiThread());

    // Starts true, so the check below fails if the worker never sets it.
    bool workerIsUi = true;
    std::thread([&] {
        workerIsUi = LxIsUiThread();
        LxReporter::Instance()->ReportError(L"Scan failed");
    }).join();
    EXPECT_FALSE(workerIsUi);
    EXPECT_EQ(scope.Taken(), (std::vector<Seen>{Logged(L"Scan failed")})); // no box on a worker

    // With a hand-off set, a worker's error is logged and its text passed on. ShowError, called on
    // the UI thread, then shows it through the messenger without logging it again.
    LxReporter::SetHandOff([](const wxString& text) { Record({"handoff", text}); });
    std::thread([] { LxReporter::Instance()->ReportError(L"Scan failed"); }).join();
    EXPECT_EQ(scope.Taken(), (std::vector<Seen>{Logged(L"Scan failed"), Shown("handoff", L"Scan failed")}));

    LxReporter::Instance()->ShowError(L"Scan failed"); // what the UI thread does with it
    EXPECT_EQ(scope.Taken(), (std::vector<Seen>{Shown("messenger", L"Scan failed")}));
}

TEST(LxReporter, ExceptionsReportTheirMessage)
{
    ReporterScope scope;
    try
    {
        LxException::RaiseError(L"Cannot read slice", L"Access denied", "LxSlide", 120);
    }
    catch (const LxException& e)
    {
        e.ReportError();
    }
    // The exception's text joins message, details, and source with its line, in that order.
    const wchar_t* text = L"Cannot read slice\nDetails:\nAccess denied\nSource:LxSlide(120).";
    EXPECT_EQ(scope.Taken(), (std::vector<Seen>{Logged(text), Shown("box", text)}));
}

TEST(LxReporter, DestroyedReporterComesBackOnUse)
{
    ReporterScope scope;
    RecordingMessenger messenger;
    LxReporter::Instance()->PushMessenger(&messenger);
    // After Destroy, Instance gives a reporter with no messenger, so the error goes to the message
    // box set earlier.
    LxReporter::Destroy();
    LxReporter::Instance()->ReportError(L"After exit");
    EXPECT_EQ(scope.Taken(), (std::vector<Seen>{Logged(L"After exit"), Shown("box", L"After exit")}));
}

TEST(LxReporter, WithoutABoxTheErrorIsOnlyLogged)
{
    ReporterScope scope;
    // With no box and no messenger, an error on the UI thread is only logged.
    LxReporter::SetMessageBox(nullptr);
    LxReporter::Instance()->ReportError(L"No display");
    EXPECT_EQ(scope.Taken(), (std::vector<Seen>{Logged(L"No display")}));
}
