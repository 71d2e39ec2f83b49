/*
 * Tests LxFileLogger as added to LxLog: the exact line format, numbers that ignore the locale, how
 * the file's name and folder are chosen, size limits, pruning of old log files, failure handling
 * and whole lines from many writers. Several tests plant links, pipes or other users' files at the
 * log's name. They check that the logger passes over such names to the next numbered one, says so
 * on stderr and leaves what was planted untouched. Each test gets a fresh LxLog and a scratch
 * folder.
 */
#include "LxFileLogger.h"

#include <time.h>

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "LxFileTools.h"
#include "LxLog.h"
#include "LxTestFiles.h"
#include "LxTestFolder.h"
#include "LxTestLocale.h"
#include "LxTestOtherUser.h"
#include "LxTestSpecialFiles.h"

namespace fs = std::filesystem;

// Static pass-throughs the tests use to read Inited and the file path the logger chose.
class LxFileLoggerTestAccess
{
public:
    static bool Inited(const LxFileLogger& logger) { return logger.Inited(); }
    static const LxPath& FilePath(const LxFileLogger& logger) { return logger.GetFilePath(); }
};

namespace
{
using Access = LxFileLoggerTestAccess;

class LxFileLoggerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The log owns its loggers, so destroying it before and after each test drops loggers left
        // over from another test.
        LxLog::Destroy();
        dir = scratch.Path();
    }
    void TearDown() override { LxLog::Destroy(); }

    // Adds a logger writing to dir/name (owned by the log).
    LxFileLogger* AddLogger(const wxString& folder, const wxString& name)
    {
        auto* logger = new LxFileLogger;
        logger->SetLog(folder, name);
        LxLog::Instance()->AddLogger(logger);
        return logger;
    }

    LxTestFolder scratch;
    fs::path dir;
};

/// What the logger tells the console when it passes a name over.
std::string MovedOn(const fs::path& from, const std::string& why, const fs::path& to)
{
    return "The log file " + from.string() + " is not used (" + why + "): the log goes to " + to.string() + "\n";
}

// Formats today's local date as the timestamp writes it, day.month.two-digit year.
std::string Today()
{
    const time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char text[16];
    strftime(text, sizeof text, "%d.%m.%y", &local);
    return text;
}
} // namespace

TEST_F(LxFileLoggerTest, WritesExactLines)
{
    AddLogger(LxPathText(dir), L"Velmora");
    LxLog* log = LxLog::Instance();
    // Trace level 4 lets Trace(3) and the level-4 debug line through but not Trace(5), which gives
    // six lines.
    log->SetTraceLevel(4);
    const std::string before = Today();
    log->LogMessage(LxLogger::LOG_INFO, 0, L"info %d", 1);
    // Each indent level adds '. ' after the kind prefix: two levels give ERROR:. . text, and a
    // trace line has no prefix at all.
    log->IncIndent();
    log->IncIndent();
    log->ReportError(L"%s", L"text");
    log->Trace(3, L"%s", L"text");
    log->DecIndent();
    log->ReportWarning(L"w");
    log->LogMessage(LxLogger::LOG_DEBUG, 4, L"d");
    // The %d inside the argument is printed as it stands, not formatted again.
    log->ReportUserMessage(L"Grüße %s", L"/tmp/ü%d");
    log->DecIndent();
    log->Trace(5, L"too deep");
    const std::string after = Today();

    const auto lines = LxReadLines(dir / "Velmora.qorlog");
    ASSERT_EQ(lines.size(), 6u);
    // Captures the date so it can be compared with the dates taken before and after writing, which
    // still matches if the run crosses midnight.
    const std::string stamp = R"(\[(\d\d\.\d\d\.\d\d) \d\d:\d\d:\d\d\.\d\d\d\])";
    const char* rest[] = {" info 1", " ERROR:. . text", ". . text", " WARNING:. w", " DEBUG:. d", ". Grüße /tmp/ü%d"};
    for (size_t i = 0; i < lines.size(); ++i)
    {
        SCOPED_TRACE(lines[i]);
        std::smatch m;
        std::string escaped;
        // Escapes each dot so the regex matches the indent dots literally.
        for (char c : std::string(rest[i]))
            escaped += c == '.' ? std::string("\\.") : std::string(1, c);
        ASSERT_TRUE(std::regex_match(lines[i], m, std::regex(stamp + escaped)));
        EXPECT_TRUE(m[1] == before || m[1] == after);
    }
    const std::string bytes = LxReadFile(dir / "Velmora.qorlog");
    // Lines end in \n alone, and the file ends with one.
    EXPECT_EQ(bytes.find('\r'), std::string::npos);
    EXPECT_EQ(bytes.back(), '\n');
}

TEST_F(LxFileLoggerTest, NumbersKeepTheDecimalPointInACommaLocale)
{
    // Under a locale whose decimal separator is a comma, formatted numbers still use a point.
    LX_ENTER_COMMA_LOCALE();
    AddLogger(LxPathText(dir), L"Velmora");
    LxLog::Instance()->ReportWarning(L"spacing %.4f, slope %g", 1.5, 0.25);
    const auto lines = LxReadLines(dir / "Velmora.qorlog");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].ends_with(" WARNING:spacing 1.5000, slope 0.25")) << lines[0];
}

TEST_F(LxFileLoggerTest, DefaultsToTheExecutableName)
{
    // An empty name makes the logger use the executable's name, and the file is opened only at the
    // first line, so Inited turns true after the first report.
    LxFileLogger* logger = AddLogger(LxPathText(dir), L"");
    EXPECT_FALSE(Access::Inited(*logger));
    LxLog::Instance()->ReportError(L"x");
    EXPECT_TRUE(Access::Inited(*logger));
    EXPECT_EQ(Access::FilePath(*logger).GetPath(), LxPathText(dir / "LxBaseTests.qorlog"));
    EXPECT_EQ(LxReadLines(dir / "LxBaseTests.qorlog").size(), 1u);
}

TEST_F(LxFileLoggerTest, NameWithExtensionKeepsIt)
{
    // A name that already has an extension is used unchanged instead of getting the default one.
    AddLogger(LxPathText(dir), L"Viewer.old");
    LxLog::Instance()->ReportError(L"x");
    EXPECT_TRUE(fs::exists(dir / "Viewer.old"));
    EXPECT_FALSE(fs::exists(dir / "Viewer.old.qorlog"));
}

TEST_F(LxFileLoggerTest, CreatesMissingFolders)
{
    AddLogger(LxPathText(dir / "a" / "b"), L"Velmora");
    LxLog::Instance()->ReportError(L"x");
    EXPECT_EQ(LxReadLines(dir / "a" / "b" / "Velmora.qorlog").size(), 1u);
}

TEST_F(LxFileLoggerTest, FullFileMovesOnToNextName)
{
    // The 150-byte file is already over the limit of 100 set below, so with false the logger keeps
    // it as it is and writes to Velmora1.
    LxWriteFile(dir / "Velmora.qorlog", std::string(150, 'x'));
    LxFileLogger* logger = AddLogger(LxPathText(dir), L"Velmora");
    logger->SetMaxSize(100, false);
    EXPECT_EQ(logger->GetMaxSize(), 100);
    LxLog::Instance()->ReportError(L"one");
    LxLog::Instance()->ReportError(L"two");
    EXPECT_EQ(LxReadFile(dir / "Velmora.qorlog"), std::string(150, 'x'));
    EXPECT_EQ(LxReadLines(dir / "Velmora1.qorlog").size(), 2u);
    EXPECT_EQ(Access::FilePath(*logger).GetPath(), LxPathText(dir / "Velmora1.qorlog"));
    EXPECT_EQ(logger->GetLogPath(), LxPathText(dir / "Velmora1.qorlog"));
}

TEST_F(LxFileLoggerTest, LogPathIsSettledBeforeTheFirstLine)
{
    // GetLogPath settles the path and creates the folder before anything is logged, so the path
    // can be handed out early.
    LxFileLogger* logger = AddLogger(LxPathText(dir / "logs"), L"Velmora");
    EXPECT_EQ(logger->GetLogPath(), LxPathText(dir / "logs" / "Velmora.qorlog"));
    EXPECT_TRUE(fs::is_directory(dir / "logs"));
    LxLog::Instance()->ReportError(L"first");
    EXPECT_EQ(LxReadLines(dir / "logs" / "Velmora.qorlog").size(), 1u);
}

TEST_F(LxFileLoggerTest, FullFileIsDeletedWhenAsked)
{
    LxWriteFile(dir / "Velmora.qorlog", std::string(150, 'x') + "\n");
    LxFileLogger* logger = AddLogger(LxPathText(dir), L"Velmora");
    EXPECT_EQ(logger->GetMaxSize(), 0xA00000);
    // With true, a file over the limit is deleted and started afresh under the same name instead
    // of moving on to Velmora1.
    logger->SetMaxSize(100, true);
    LxLog::Instance()->ReportError(L"fresh");
    const auto lines = LxReadLines(dir / "Velmora.qorlog");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("ERROR:fresh"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "Velmora1.qorlog"));
}

TEST_F(LxFileLoggerTest, KeepsFewLogFiles)
{
    // Four old files plus the new log would make five; the logger deletes the oldest, old1, which
    // leaves four entries.
    for (const char* name : {"old1.qorlog", "old2.qorlog", "old3.qorlog", "old4.qorlog"})
    {
        LxWriteFile(dir / name, "x");
        fs::last_write_time(dir / name, fs::file_time_type::clock::now() - std::chrono::hours(24));
    }
    fs::last_write_time(dir / "old1.qorlog", fs::file_time_type::clock::now() - std::chrono::hours(48));
    AddLogger(LxPathText(dir), L"Velmora");
    LxLog::Instance()->ReportError(L"x");
    EXPECT_FALSE(fs::exists(dir / "old1.qorlog"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 4);
    EXPECT_TRUE(fs::exists(dir / "Velmora.qorlog"));
}

TEST_F(LxFileLoggerTest, FailedLoggerDropsMessages)
{
    LxFileLogger* logger = AddLogger(LxPathText(dir), L"Velmora");
    // While failed, the logger drops messages without creating the file; clearing the flag resumes
    // logging.
    logger->SetFailed(true);
    EXPECT_TRUE(logger->IsFailed());
    LxLog::Instance()->ReportError(L"lost");
    EXPECT_FALSE(fs::exists(dir / "Velmora.qorlog"));
    logger->SetFailed(false);
    LxLog::Instance()->ReportError(L"kept");
    EXPECT_EQ(LxReadLines(dir / "Velmora.qorlog").size(), 1u);
}

TEST_F(LxFileLoggerTest, LinesFromManyThreadsStayWhole)
{
    AddLogger(LxPathText(dir), L"Velmora");
    constexpr int kThreads = 4, kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                LxLog::Instance()->ReportError(L"thread %d line %d %s", t, i, L"0123456789abcdefghijklmnopqrstuvwxyz");
        });
    for (auto& thread : threads)
        thread.join();
    const auto lines = LxReadLines(dir / "Velmora.qorlog");
    ASSERT_EQ(lines.size(), size_t(kThreads * kLines));
    // Each line must be a full timestamp plus one message, so no two writers mixed within a line;
    // the 21 characters are the date and time inside the brackets.
    const std::regex form(R"(\[[0-9. :]{21}\] ERROR:thread \d line \d+ 0123456789abcdefghijklmnopqrstuvwxyz)");
    for (const auto& line : lines)
        ASSERT_TRUE(std::regex_match(line, form)) << line;
}

TEST_F(LxFileLoggerTest, UnwritableFileLosesTheLineOnly)
{
    fs::create_directory(dir / "Velmora.qorlog"); // a folder where the file should be
    LxFileLogger* logger = AddLogger(LxPathText(dir), L"Velmora");
    LxLog::Instance()->ReportError(L"lost");
    // A failed write loses only its line and does not mark the logger failed, so once the folder
    // is removed the next report is written.
    EXPECT_FALSE(logger->IsFailed());
    fs::remove(dir / "Velmora.qorlog");
    LxLog::Instance()->ReportError(L"kept");
    EXPECT_EQ(LxReadLines(dir / "Velmora.qorlog").size(), 1u);
}

// A log in the shared temporary folder waited for good on a pipe planted at
// its name (SIGTERM could not end the program), or wrote through a link.
TEST_F(LxFileLoggerTest, ANameThatIsNotTheUsersFileIsPassedOverWithoutWaiting)
{
    const fs::path other = dir / "other";
    const fs::path pipe = other / "pipe";
    const fs::path name = dir / "Velmora.qorlog";
    const fs::path next = dir / "Velmora1.qorlog";
    // Each plant makes something at the log's name, using the folder other, and gives the reason
    // the logger must print for passing it over.
    for (const LxTestPlant& plant : LxTestPlants(other))
    {
        SCOPED_TRACE(plant.name);
        LxLog::Destroy();
        fs::remove(name);
        fs::remove(next);
        plant.make(name);
        // Read without following links, so the check below can show that the logger left the
        // planted entry as it was.
        const fs::file_type type = fs::symlink_status(name).type();
        LxFileLogger* logger = AddLogger(LxPathText(dir), L"Velmora");

        testing::internal::CaptureStderr();
        // Watches the name itself when the plant is a pipe, and otherwise the pipe under other.
        EXPECT_TRUE(LxReturnsWithoutWaitingOn(fs::is_fifo(name) ? name : pipe, [] {
            LxLog::Instance()->ReportError(L"one");
            LxLog::Instance()->ReportError(L"two");
        })) << "the log waited";
        EXPECT_EQ(testing::internal::GetCapturedStderr(), MovedOn(name, plant.why, next));
        EXPECT_EQ(LxReadLines(next).size(), 2u);
        EXPECT_EQ(logger->GetLogPath(), LxPathText(next));
        EXPECT_FALSE(logger->IsFailed());
        EXPECT_EQ(fs::symlink_status(name).type(), type);
    }
    // The files under other are as the plants left them: nothing was appended to mine, nothing was
    // created at none, and the pipe is still a pipe.
    EXPECT_EQ(LxReadFile(other / "mine"), "mine\n");
    EXPECT_FALSE(fs::exists(other / "none"));
    EXPECT_TRUE(fs::is_fifo(pipe));
}

// The program gives the log's path to the fault handlers: it is the name the lines go to.
TEST_F(LxFileLoggerTest, TheLogPathGivenBeforeTheFirstLinePassesOverTheNameToo)
{
    // The link points at a path that does not exist, so following it would create elsewhere.
    fs::create_symlink(dir / "elsewhere", dir / "Velmora.qorlog");
    LxFileLogger* logger = AddLogger(LxPathText(dir), L"Velmora");
    testing::internal::CaptureStderr();
    // Asking for the path already passes over the link, so the path handed out is the one the
    // lines go to.
    EXPECT_EQ(logger->GetLogPath(), LxPathText(dir / "Velmora1.qorlog"));
    LxLog::Instance()->ReportError(L"one");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              MovedOn(dir / "Velmora.qorlog", "it is a link", dir / "Velmora1.qorlog"));
    EXPECT_EQ(LxReadLines(dir / "Velmora1.qorlog").size(), 1u);
    EXPECT_FALSE(fs::exists(dir / "elsewhere"));
}

// Root appended its log to the files of other users found at its names.
TEST_F(LxFileLoggerTest, FilesOfOtherUsersAreNeverAppendedTo)
{
    // Both names belong to another user, so the logger goes on to Velmora2; only root can give a
    // file away, so without it the test is skipped.
    for (const char* name : {"Velmora.qorlog", "Velmora1.qorlog"})
    {
        LxWriteFile(dir / name, "theirs\n");
        if (!LxTestGiveOwnership(dir / name, {kLxTestOtherUid, kLxTestOtherGid, 0666}))
            GTEST_SKIP() << "only root may give a file to another user";
    }
    LxFileLogger* logger = AddLogger(LxPathText(dir), L"Velmora");
    testing::internal::CaptureStderr();
    LxLog::Instance()->ReportError(L"mine");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              MovedOn(dir / "Velmora.qorlog", "it belongs to another user", dir / "Velmora2.qorlog"));
    EXPECT_EQ(logger->GetLogPath(), LxPathText(dir / "Velmora2.qorlog"));
    EXPECT_EQ(LxReadLines(dir / "Velmora2.qorlog").size(), 1u);
    for (const char* name : {"Velmora.qorlog", "Velmora1.qorlog"})
        EXPECT_EQ(LxReadFile(dir / name), "theirs\n") << name;
}

// With no name left that can be the user's file, the program runs without a
// log file and says so once.
TEST_F(LxFileLoggerTest, WithNoUsableNameTheLogRunsWithoutAFile)
{
    wxString name = LxPathText(dir / "Velmora.qorlog");
    // Links at the name and at the next 99 numbered names leave the logger no usable name.
    for (int i = 0; i < 100; ++i, LxFileTools::IncrementFileName(name))
        fs::create_symlink(dir / "elsewhere", fs::path(name.utf8_string()));
    const std::set<std::string> before = LxFileNames(dir);
    LxFileLogger* logger = AddLogger(LxPathText(dir), L"Velmora");
    testing::internal::CaptureStderr();
    LxLog::Instance()->ReportError(L"one");
    LxLog::Instance()->ReportError(L"two");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "The log file " + (dir / "Velmora.qorlog").string() +
                  " is not used (it is a link), nor any name after it: the program runs without a log file\n");
    // With no name left the logger marks itself failed, reports an empty path and creates no file,
    // and it prints its message once although two lines were reported.
    EXPECT_TRUE(logger->IsFailed());
    EXPECT_EQ(logger->GetLogPath(), L"");
    EXPECT_EQ(LxFileNames(dir), before);
}
