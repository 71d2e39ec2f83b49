/*
 * Checks that an LxLogBlock writes an "entering" line when built and a "leaving (took N ms)" line
 * when destroyed, both at its own level. While the block is alive, lines logged inside it sit one
 * indent deeper. SetUp destroys the log singleton before adding the capture sink, so no trace
 * level, indent or sink from earlier tests carries over. TearDown destroys it again. A block above
 * the trace level writes nothing and leaves the indent alone.
 */
#include "LxLogBlock.h"

#include <gtest/gtest.h>

#include <vector>

#include "LxLog.h"

namespace
{
struct Line
{
    int level;
    int indent;
    wxString text;
};

class CaptureLogger : public LxLogger
{
public:
    void LogMessage(Type, int level, int indent, const wchar_t* format, va_list args) override
    {
        // Records every message type with its level, its indent and the formatted text.
        lines.push_back({level, indent, LxFormatV(format, args)});
    }
    bool IsAutoDelete() const override { return false; }
    std::vector<Line> lines;
};

class LxLogBlockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LxLog::Destroy();
        LxLog::Instance()->AddLogger(&sink);
    }
    void TearDown() override { LxLog::Destroy(); }
    CaptureLogger sink;
};
} // namespace

TEST_F(LxLogBlockTest, NestsAndIndents)
{
    LxLog* log = LxLog::Instance();
    log->SetTraceLevel(4);
    {
        // The "%" inside the argument must come out literally, since only the first string is a
        // format.
        LxLogBlock outer(2, L"Open %s #%d", L"/data/100% CT", 3);
        log->Trace(3, L"inside");
        {
            LxLogBlock inner(4, L"Decode");
            log->ReportError(L"deeper");
        }
        log->Trace(1, L"back");
    }
    log->Trace(1, L"after");

    // The eight lines are outer entering, inside, inner entering, deeper, inner leaving, back,
    // outer leaving and after. Trace(3) shows because the level was raised to 4.
    ASSERT_EQ(sink.lines.size(), 8u);
    EXPECT_EQ(sink.lines[0].text, L"{ // Open /data/100% CT #3 - entering");
    EXPECT_EQ(sink.lines[0].indent, 0);
    EXPECT_EQ(sink.lines[0].level, 2);
    EXPECT_EQ(sink.lines[1].text, L"inside");
    EXPECT_EQ(sink.lines[1].indent, 1);
    EXPECT_EQ(sink.lines[2].text, L"{ // Decode - entering");
    EXPECT_EQ(sink.lines[2].indent, 1);
    EXPECT_EQ(sink.lines[2].level, 4);
    EXPECT_EQ(sink.lines[3].text, L"deeper");
    EXPECT_EQ(sink.lines[3].indent, 2);
    EXPECT_TRUE(sink.lines[4].text.Matches(L"} // Decode - leaving (took * ms)")) << sink.lines[4].text;
    EXPECT_EQ(sink.lines[4].indent, 1);
    // This is "back", still at indent 1 because the outer block is open.
    EXPECT_EQ(sink.lines[5].indent, 1);
    EXPECT_TRUE(sink.lines[6].text.Matches(L"} // Open /data/100% CT #3 - leaving (took * ms)")) << sink.lines[6].text;
    EXPECT_EQ(sink.lines[6].indent, 0);
    EXPECT_EQ(sink.lines[6].level, 2);
    EXPECT_EQ(sink.lines[7].indent, 0);

    // The elapsed time is a plain number of milliseconds.
    long ms = -1;
    // The pattern doubles "%" to match the literal percent sign; a return of 1 means the
    // milliseconds parsed as an integer.
    EXPECT_EQ(swscanf(sink.lines[6].text.wc_str(), L"} // Open /data/100%% CT #3 - leaving (took %ld ms)", &ms), 1);
    EXPECT_GE(ms, 0);
}

TEST_F(LxLogBlockTest, AboveTraceLevelDoesNothing)
{
    LxLog* log = LxLog::Instance();
    log->SetTraceLevel(1);
    {
        LxLogBlock hidden(2, L"hidden");
        log->ReportError(L"inside");
    }
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0].text, L"inside");
    // The hidden block must not have raised the indent while alive.
    EXPECT_EQ(sink.lines[0].indent, 0);
    // A return of 1 shows the indent was 0 again after the hidden block ended.
    EXPECT_EQ(log->IncIndent(), 1);
}
