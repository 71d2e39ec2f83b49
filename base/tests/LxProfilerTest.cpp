/*
 * Tests LxProfiler. Each instance, named when it is built, counts calls and sums their tick
 * intervals, and the static ReportToFile writes one table of every listed profiler. The tests fix
 * the report's layout at 98-character lines and check that it does not depend on the locale. They
 * also check that copies carry counts but are not listed, that AddCall from several threads loses
 * no call, and that Report writes beside the executable. A report name that is not the user's own
 * regular file is passed over: the report goes to the same name with 1 before .prfl, a line on
 * stderr says why, and the entry at the first name stays as it was.
 */
#include "LxProfiler.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <sstream>
#include <thread>
#include <vector>

#include "LxTestFiles.h"
#include "LxTestFolder.h"
#include "LxTestLocale.h"
#include "LxTestOtherUser.h"
#include "LxTestSpecialFiles.h"

namespace fs = std::filesystem;

namespace
{
// Rule and header lines that open every report; each is 98 characters, the width that every report
// line is checked against.
const std::string kRule(98, '-');
const std::string kHeader =
    "|Number|                        Name                        | Calls  |  Total(ms)  | Average(ms) |";
} // namespace

TEST(LxProfiler, ReportTable)
{
    const LxTestFolder scratch;
    const auto& dir = scratch.Path();
    // GetTickRate is ticks per second, so dividing by 1000 gives ticks per millisecond, and 10 *
    // ms is a 10 ms interval.
    const double ms = LxProfiler::GetTickRate() / 1000.0; // ticks per millisecond
    LxProfiler small(L"Small");
    LxProfiler first(L"InitSlice");
    LxProfiler second(L"ProcessSliceRaster");
    LxProfiler idle(L"Idle");
    small.AddCall(std::uint64_t(10 * ms));
    first.AddCall(std::uint64_t(10 * ms));
    first.AddCall(std::uint64_t(20 * ms));
    second.AddCall(std::uint64_t(30 * ms));
    EXPECT_EQ(first.GetCallCount(), 2);
    EXPECT_EQ(first.GetIntervals(), std::uint64_t(10 * ms) + std::uint64_t(20 * ms));
    EXPECT_STREQ(first.GetName(), L"InitSlice");

    LxProfiler::ReportToFile(LxPathText(dir / "report.prfl"));
    // Rows go by total time, highest first. InitSlice and ProcessSliceRaster tie at 30 ms, with
    // InitSlice listed first; Small follows at 10 ms and Idle, with no calls, comes last. The
    // average is total over calls, 30 / 2 = 15 for InitSlice, and 0 when there are no calls.
    const std::vector<std::string> expected = {
        kRule,
        kHeader,
        kRule,
        "|    1 |                                          InitSlice |      2 |     30.0000 |     15.0000 |",
        "|    2 |                                 ProcessSliceRaster |      1 |     30.0000 |     30.0000 |",
        "|    3 |                                              Small |      1 |     10.0000 |     10.0000 |",
        "|    4 |                                               Idle |      0 |      0.0000 |      0.0000 |",
        kRule,
    };
    const auto lines = LxReadLines(dir / "report.prfl");
    EXPECT_EQ(lines, expected);
    for (const auto& line : lines)
        EXPECT_EQ(line.size(), 98u) << line;
}

TEST(LxProfiler, ReportKeepsTheDecimalPointInACommaLocale)
{
    // Switches this scope to a locale whose decimal separator is a comma; the row must still read
    // 1.5000.
    LX_ENTER_COMMA_LOCALE();
    const LxTestFolder scratch;
    LxProfiler section(L"InitSlice");
    section.AddCall(std::uint64_t(1.5 * LxProfiler::GetTickRate() / 1000.0));
    LxProfiler::ReportToFile(LxPathText(scratch.Path() / "report.prfl"));
    const auto lines = LxReadLines(scratch.Path() / "report.prfl");
    // Five lines: rule, header, rule, the one row and the closing rule.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[3], "|    1 |                                          InitSlice |      1 |      1.5000 |      1.5000 |");
}

TEST(LxProfiler, CopiesAreNotListed)
{
    const LxTestFolder scratch;
    const auto& dir = scratch.Path();
    {
        LxProfiler listed(L"Listed");
        listed.AddCall(5);
        // A copy takes the counts with it, and assignment takes the name, so other now reports as
        // Listed.
        LxProfiler copy(listed);
        EXPECT_EQ(copy.GetCallCount(), 1);
        EXPECT_EQ(copy.GetIntervals(), 5u);
        LxProfiler other(L"Other");
        other = listed;
        EXPECT_STREQ(other.GetName(), L"Listed");
        // Three heading lines, two rows and the closing rule make six lines.
        LxProfiler::ReportToFile(LxPathText(dir / "report.prfl"));
        // "Listed" twice: the original and the assigned-to (listed itself); the copy is not.
        EXPECT_EQ(LxReadLines(dir / "report.prfl").size(), 6u);
    }
    // With no profiler left, no file is written.
    LxProfiler::ReportToFile(LxPathText(dir / "none.prfl"));
    EXPECT_FALSE(fs::exists(dir / "none.prfl"));
    // An unwritable path writes nothing and does not fail.
    LxProfiler lonely(L"Lonely");
    LxProfiler::ReportToFile(LxPathText(dir / "no" / "such" / "x.prfl"));
    // The missing folders are not created either.
    EXPECT_FALSE(fs::exists(dir / "no"));
}

TEST(LxProfiler, CallsFromManyThreadsAllCount)
{
    LxProfiler shared(L"Shared");
    std::vector<std::thread> threads;
    // Four threads each add 10,000 calls of 3 ticks to one profiler, so the totals are 40,000
    // calls and 120,000 ticks only if no update is lost.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&shared] {
            for (int i = 0; i < 10000; ++i)
                shared.AddCall(3);
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(shared.GetCallCount(), 40000);
    EXPECT_EQ(shared.GetIntervals(), 120000u);
}

TEST(LxProfiler, ReportBesideTheExecutable)
{
    std::vector<char> exe(4096);
    // readlink adds no terminating null, so the string is built from n bytes; one byte of the
    // buffer is kept spare.
    const ssize_t n = readlink("/proc/self/exe", exe.data(), exe.size() - 1);
    ASSERT_GT(n, 0);
    const fs::path report = std::string(exe.data(), size_t(n)) + ".prfl";
    // Removes any report left by an earlier run, so the lines read below come from this run.
    fs::remove(report);
    {
        LxProfiler section(L"Section");
        const std::uint64_t t0 = LxProfiler::ReadTicks();
        // Two ReadTicks calls close together give a short real interval; its value is not checked,
        // only that the Section row appears.
        section.AddCall(LxProfiler::ReadTicks() - t0);
        LxProfiler::Report();
    }
    const auto lines = LxReadLines(report);
    fs::remove(report);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], kHeader);
    EXPECT_NE(lines[3].find(" Section | "), std::string::npos);
}

// The report at exit followed a link planted at its name and emptied what it
// led to, or waited on a pipe there for good.
TEST(LxProfiler, AReportNameThatIsNotTheUsersFileIsPassedOverWithoutWaiting)
{
    const LxTestFolder scratch;
    const fs::path dir = scratch.Path();
    const fs::path other = dir / "other";
    const fs::path pipe = other / "pipe";
    LxProfiler section(L"Section");
    const fs::path name = dir / "Velmora.prfl";
    const fs::path next = dir / "Velmora1.prfl";
    // Each entry from LxTestPlants is put at the report's name, with a reason text that stderr
    // must quote. Whatever is planted, the call must return without blocking and write a full
    // five-line report to the numbered name.
    for (const LxTestPlant& plant : LxTestPlants(other))
    {
        SCOPED_TRACE(plant.name);
        fs::remove(name);
        fs::remove(next);
        plant.make(name);
        // The entry's type, read without following links, is kept so the check below can show the
        // report neither replaced nor removed it.
        const fs::file_type type = fs::symlink_status(name).type();

        testing::internal::CaptureStderr();
        // When the planted entry is itself a pipe, that pipe is the one the call must not block
        // on; otherwise the pipe inside other is watched, in case the entry leads there.
        EXPECT_TRUE(LxReturnsWithoutWaitingOn(fs::is_fifo(name) ? name : pipe,
                                              [&] { LxProfiler::ReportToFile(LxPathText(name)); }))
            << "the report waited";
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "The profiler report " + name.string() +
                                                              " is not written there (" + plant.why +
                                                              "): it goes to " + next.string() + "\n");
        EXPECT_EQ(LxReadLines(next).size(), 5u);
        EXPECT_EQ(fs::symlink_status(name).type(), type);
    }
    // After every plant the entries in other are as before: mine keeps its text, none was never
    // created, and pipe is still a pipe.
    EXPECT_EQ(LxReadFile(other / "mine"), "mine\n");
    EXPECT_FALSE(fs::exists(other / "none"));
    EXPECT_TRUE(fs::is_fifo(pipe));
}

// Root emptied another user's file at the report's name.
TEST(LxProfiler, AReportIsNeverWrittenOverAnotherUsersFile)
{
    const LxTestFolder scratch;
    LxWriteFile(scratch / "Velmora.prfl", "theirs\n");
    // Only root can give a file to another user, so the test is skipped otherwise.
    if (!LxTestGiveOwnership(scratch / "Velmora.prfl", {kLxTestOtherUid, kLxTestOtherGid, 0666}))
        GTEST_SKIP() << "only root may give a file to another user";
    LxProfiler section(L"Section");
    testing::internal::CaptureStderr();
    LxProfiler::ReportToFile(LxPathText(scratch / "Velmora.prfl"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "The profiler report " + (scratch / "Velmora.prfl").string() +
                  " is not written there (it belongs to another user): it goes to " +
                  (scratch / "Velmora1.prfl").string() + "\n");
    // The other user's file keeps its text, and the report goes to the numbered name.
    EXPECT_EQ(LxReadFile(scratch / "Velmora.prfl"), "theirs\n");
    EXPECT_EQ(LxReadLines(scratch / "Velmora1.prfl").size(), 5u);
}

// A report of the user's own is written anew, never appended to.
TEST(LxProfiler, TheUsersOwnReportIsReplaced)
{
    const LxTestFolder scratch;
    // Starts from 5000 bytes of the user's own. A report that appended, or wrote without cutting
    // the old text, would give more than five lines or a first line other than the rule.
    LxWriteFile(scratch / "Velmora.prfl", std::string(5000, 'x'));
    LxProfiler section(L"Section");
    LxProfiler::ReportToFile(LxPathText(scratch / "Velmora.prfl"));
    const auto lines = LxReadLines(scratch / "Velmora.prfl");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], kRule);
}
