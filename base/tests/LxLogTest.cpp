/*
 * Tests the LxLog singleton. It covers filtering by trace level and by StopLog, format handling,
 * fan-out to every registered sink, the indent counter, sink ownership on Destroy, copying, and
 * concurrent sink changes. It also covers the text of the line prefix. The fixture destroys the
 * singleton before and after each test, so every test starts with trace level 1, indent 0 and no
 * sinks. Most tests capture output with LxCapturedLog, which registers itself when built.
 */
#include "LxLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "LxFormat.h"
#include "LxLogPrefix.h"
#include "LxTestLog.h"
#include "LxTestWait.h"

namespace
{
// Counts its deletions; when not auto-deleting it leaves the log with the scope.
class CountingLogger : public LxLogger
{
public:
    // The counter is held by reference, so the test can still read it after the logger is deleted.
    CountingLogger(bool autoDelete, int& deletions) : m_autoDelete(autoDelete), m_deletions(deletions) {}
    ~CountingLogger() override
    {
        ++m_deletions;
        // Only a sink the log does not own unregisters itself. An auto-deleting one is deleted by
        // LxLog::Destroy, as DestroyDeletesOwnedSinksOnce shows.
        if (!m_autoDelete)
            LxLog::Instance()->RemoveLogger(this);
    }
    void LogMessage(Type, int, int, const wchar_t*, va_list) override { ++messages; }
    bool IsAutoDelete() const override { return m_autoDelete; }

    int messages = 0;

private:
    bool m_autoDelete;
    int& m_deletions;
};

class LxLogTest : public ::testing::Test
{
protected:
    void SetUp() override { LxLog::Destroy(); }
    void TearDown() override { LxLog::Destroy(); }
};
} // namespace

TEST_F(LxLogTest, FiltersByTraceLevel)
{
    LxLog* log = LxLog::Instance();
    EXPECT_EQ(log->GetTraceLevel(), 1);
    const LxCapturedLog sink;

    log->Trace(1, L"trace %d", 1);
    log->Trace(2, L"trace %d", 2);
    log->ReportError(L"error %s", L"e");
    log->ReportWarning(L"warning");
    log->ReportUserMessage(L"user");
    log->LogMessage(LxLogger::LOG_INFO, 1, L"info %d", 0);
    log->LogMessage(LxLogger::LOG_DEBUG, 3, L"debug");
    const auto lines = sink.Lines();
    // Trace(2) and the level-3 debug message pass the default level 1 and are dropped. Errors,
    // warnings and user messages go out at level 0.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].text, L"trace 1");
    EXPECT_EQ(lines[0].type, LxLogger::LOG_TRACE);
    EXPECT_EQ(lines[1].text, L"error e");
    EXPECT_EQ(lines[1].type, LxLogger::LOG_ERROR);
    EXPECT_EQ(lines[1].level, 0);
    EXPECT_EQ(lines[2].type, LxLogger::LOG_WARNING);
    EXPECT_EQ(lines[3].type, LxLogger::LOG_USER_MESSAGE);
    EXPECT_EQ(lines[4].text, L"info 0");

    // At level 0, trace level 1 is hidden but errors still pass.
    log->SetTraceLevel(0);
    log->Trace(1, L"hidden");
    log->ReportError(L"shown");
    EXPECT_EQ(sink.Lines().back().text, L"shown");

    // A negative level hides even errors, so the last line is still "shown".
    log->SetTraceLevel(-1);
    log->ReportError(L"hidden");
    EXPECT_EQ(sink.Lines().back().text, L"shown");

    log->SetTraceLevel(4);
    // StopLog(true) silences everything even at level 4, and StopLog(false) resumes output.
    log->StopLog(true);
    const size_t count = sink.Lines().size();
    log->ReportError(L"hidden");
    log->Trace(1, L"hidden");
    EXPECT_EQ(sink.Lines().size(), count);
    log->StopLog(false);
    log->Trace(4, L"again");
    EXPECT_EQ(sink.Lines().back().text, L"again");
}

TEST_F(LxLogTest, OutsideTextIsNeverAFormat)
{
    LxLog* log = LxLog::Instance();
    const LxCapturedLog sink;
    // The path holds conversion specifiers. Passed through "%s", it must be printed verbatim and
    // never read as a format.
    const wxString path = L"/data/100%s%n%d/x.dcm";
    log->ReportError(L"%s", path.wc_str());
    log->Trace(1, L"%s: %d", path.wc_str(), 7);
    const auto lines = sink.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, path);
    EXPECT_EQ(lines[1].text, path + L": 7");
}

TEST_F(LxLogTest, EverySinkGetsTheArguments)
{
    LxLog* log = LxLog::Instance();
    LxCapturedLog first, second; // each adds itself
    // A null sink is accepted and changes nothing the other sinks receive.
    log->AddLogger(nullptr);
    // "first" is now registered twice, so it gets each message twice while "second" gets it once.
    log->AddLogger(&first);
    // "%12.5e" pads the 11-character "1.50000e+00" to width 12, hence two spaces after "42".
    log->ReportError(L"%s %d %12.5e", L"x", 42, 1.5);
    const auto firstLines = first.Lines();
    const auto secondLines = second.Lines();
    ASSERT_EQ(firstLines.size(), 2u);
    ASSERT_EQ(secondLines.size(), 1u);
    EXPECT_EQ(firstLines[0].text, L"x 42  1.50000e+00");
    EXPECT_EQ(firstLines[1].text, L"x 42  1.50000e+00");
    EXPECT_EQ(secondLines[0].text, L"x 42  1.50000e+00");

    // One RemoveLogger drops both registrations of "first", because it gets nothing further.
    log->RemoveLogger(&first);
    log->RemoveLogger(nullptr);
    log->ReportError(L"after");
    EXPECT_EQ(first.Lines().size(), 2u);
    EXPECT_EQ(second.Lines().size(), 2u);
}

TEST_F(LxLogTest, NestingLevel)
{
    LxLog* log = LxLog::Instance();
    const LxCapturedLog sink;
    // The indent never goes below 0.
    EXPECT_EQ(log->DecIndent(), 0);
    EXPECT_EQ(log->DecIndent(), 0);
    EXPECT_EQ(log->IncIndent(), 1);
    EXPECT_EQ(log->IncIndent(), 2);
    log->ReportError(L"deep");
    EXPECT_EQ(log->DecIndent(), 1);
    log->ReportError(L"less");
    EXPECT_EQ(log->DecIndent(), 0);
    log->ReportError(L"none");
    const auto lines = sink.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].indent, 2);
    EXPECT_EQ(lines[1].indent, 1);
    EXPECT_EQ(lines[2].indent, 0);
}

// autoSink is added twice but must be deleted once, and the sink that is not auto-deleting must
// not be deleted at all.
TEST_F(LxLogTest, DestroyDeletesOwnedSinksOnce)
{
    int owned = 0, kept = 0;
    LxLog* log = LxLog::Instance();
    auto* autoSink = new CountingLogger(true, owned);
    CountingLogger keptSink(false, kept);
    log->AddLogger(autoSink);
    log->AddLogger(autoSink);
    log->AddLogger(&keptSink);
    log->SetTraceLevel(4);
    log->IncIndent();

    LxLog::Destroy();
    EXPECT_EQ(owned, 1);
    EXPECT_EQ(kept, 0);
    // A second Destroy with no instance must do nothing.
    LxLog::Destroy(); // nothing left to destroy

    LxLog* fresh = LxLog::Instance();
    // The new instance starts over with level 1 and indent 0.
    EXPECT_EQ(fresh->GetTraceLevel(), 1);
    EXPECT_EQ(fresh->IncIndent(), 1);
    fresh->ReportError(L"to nobody");
    // Sinks from the destroyed log are not carried into the new one.
    EXPECT_EQ(keptSink.messages, 0);
}

TEST_F(LxLogTest, CopyKeepsSinksAndLevels)
{
    LxLog* log = LxLog::Instance();
    const LxCapturedLog sink;
    log->SetTraceLevel(3);
    log->IncIndent();
    // The copy takes the trace level, the indent (1, which its IncIndent raises to 2) and the
    // sinks, so its trace reaches the singleton's capture.
    LxLog copy(*log);
    EXPECT_EQ(copy.GetTraceLevel(), 3);
    EXPECT_EQ(copy.IncIndent(), 2);
    copy.Trace(3, L"from the copy");
    const auto lines = sink.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].indent, 2);
}

// Workers log while sinks come and go (a view opening with its captured log
// while a caching thread traces): the list of sinks is never read while it
// changes, and a removed sink is never called again.
TEST_F(LxLogTest, SinksComeAndGoWhileWorkersLog)
{
    LxLog* log = LxLog::Instance();
    const LxCapturedLog steady;
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i)
        workers.emplace_back([&, i] {
            while (!stop.load())
                log->ReportWarning(L"worker %d", i);
        });
    // Every worker is logging before the sinks come and go.
    EXPECT_TRUE(LxWaitUntil([&] {
        for (int i = 0; i < 4; ++i)
            if (steady.Count(LxLogger::LOG_WARNING, LxFormat(L"worker %d", i)) == 0)
                return false;
        return true;
    }));
    int lateCalls = 0;
    for (int round = 0; round < 200; ++round)
    {
        // A captured log is added and removed each round while the workers keep logging.
        auto passing = std::make_unique<LxCapturedLog>();
        std::this_thread::yield();
        passing.reset();
        // Sinks on the stack, removed in their destructors, as tests use them.
        struct Gone : LxLogger
        {
            // Atomic because worker threads read it inside LogMessage while this thread sets it.
            std::atomic<bool> removed{false};
            int* late = nullptr;
            void LogMessage(Type, int, int, const wchar_t*, va_list) override
            {
                // Any call after removal is counted as late.
                if (removed.load())
                    ++*late;
            }
            bool IsAutoDelete() const override { return false; }
        } gone;
        gone.late = &lateCalls;
        log->AddLogger(&gone);
        log->RemoveLogger(&gone);
        // Set only after RemoveLogger returns, so any later call means removal did not wait for
        // calls already in progress.
        gone.removed = true;
    }
    // The workers loop until this flag is set, so it must come before the joins.
    stop = true;
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(lateCalls, 0);
    EXPECT_GT(steady.Count(LxLogger::LOG_WARNING, L"worker"), 0);
}

TEST_F(LxLogTest, LinePrefix)
{
    struct Case
    {
        LxLogger::Type type;
        const wchar_t* expected;
    };
    // The prefix is a bracketed timestamp with milliseconds padded to three digits. INFO adds a
    // trailing space, WARNING, ERROR and DEBUG add a label with a colon, and every other type,
    // unknown ones included, adds nothing.
    static const Case cases[] = {
        {LxLogger::LOG_INFO, L"[12.12.26 09:05:03.007] "},
        {LxLogger::LOG_WARNING, L"[12.12.26 09:05:03.007] WARNING:"},
        {LxLogger::LOG_ERROR, L"[12.12.26 09:05:03.007] ERROR:"},
        {LxLogger::LOG_DEBUG, L"[12.12.26 09:05:03.007] DEBUG:"},
        {LxLogger::LOG_USER_MESSAGE, L"[12.12.26 09:05:03.007]"},
        {LxLogger::LOG_TRACE, L"[12.12.26 09:05:03.007]"},
        {LxLogger::Type(42), L"[12.12.26 09:05:03.007]"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.type));
        EXPECT_EQ(LxFormatLogPrefix(c.type, 12, 12, 2026, 9, 5, 3, 7), c.expected);
    }
    // Single-digit fields are zero-padded to two digits and the year keeps its last two digits.
    EXPECT_EQ(LxFormatLogPrefix(LxLogger::LOG_TRACE, 1, 2, 2003, 23, 59, 58, 999), L"[01.02.03 23:59:58.999]");

    wxString now;
    LxLog::GetMessagePrefix(LxLogger::LOG_ERROR, now, 12345);
    // The prefix for the current time is checked only for its shape.
    EXPECT_TRUE(now.Matches(L"[??.??.?? ??:??:??.???] ERROR:")) << now;
}
