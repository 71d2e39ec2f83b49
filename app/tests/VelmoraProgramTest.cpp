// The program started as a process under the display, in a scratch user of
// its own, and ended by signals as the system ends it.
#include "LxTestProgram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include <tinyxml.h>

#include "LxTestFileFailure.h"
#include "LxTestFiles.h"
#include "LxTestFolder.h"
#include "LxTestOtherUser.h"
#include "LxTestProgramWindow.h"
#include "LxTestSeries.h"
#include "LxTestSpecialFiles.h"
#include "LxTestTools.h"
#include "LxTestVolumes.h"
#include "LxTestWait.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace
{
/// A bound against a broken build only: sanitizer builds start slowly.
constexpr auto kLimit = 120s;

const std::regex kStarted(R"(^\[[^\]]*\]Application started$)");
const std::regex kExited(R"(^\[[^\]]*\] DEBUG:Application exited$)");
const std::regex kMainWindow(R"(^\[[^\]]*\]Main window created$)");
const std::regex kScanStarted(R"(DEBUG:Scanning thread started \()");
const std::regex kCloseStarted(R"(^\[[^\]]*\]Close project START$)");

bool AnyLine(const std::vector<std::string>& lines, const std::regex& pattern)
{
    for (const std::string& line : lines)
        if (std::regex_search(line, pattern))
            return true;
    return false;
}

std::ptrdiff_t CountLines(const std::vector<std::string>& lines, const std::regex& pattern)
{
    return std::count_if(lines.begin(), lines.end(),
                         [&pattern](const std::string& line) { return std::regex_search(line, pattern); });
}

class VelmoraProgram : public ::testing::Test
{
protected:
    /// Starts the program and waits until its main window exists.
    std::unique_ptr<LxTestProgram> Start(const std::vector<std::string>& arguments = {})
    {
        auto program = std::make_unique<LxTestProgram>(LxProgramBesideTest("Velmora"), user);
        const std::size_t logged = fs::exists(user.LogFile()) ? fs::file_size(user.LogFile()) : 0;
        EXPECT_TRUE(program->Start(arguments));
        EXPECT_TRUE(program->WaitForLine(user.LogFile(), kMainWindow, kLimit, logged)) << program->Output();
        return program;
    }

    /// Starts the program on a series and waits until its first slice is shown: the
    /// window is placed by then, and a move of the user's is the last one.
    std::unique_ptr<LxTestProgram> StartSettled();
    /// Starts the program settled, moves and sizes its window where the user
    /// leaves it in these tests, and ends it.
    void LeaveTheWindow();

    /// Starts the window manager openbox on the display, as this user, and waits
    /// until it manages the windows; null, with the failure, when it does not.
    std::unique_ptr<LxTestProgram> StartWindowManager()
    {
        const fs::path openbox = LxProgramOnPath("openbox");
        EXPECT_FALSE(openbox.empty()) << "openbox is not installed (scripts/install-deps.sh installs it): "
                                         "this test runs the program under a real window manager";
        if (openbox.empty())
            return nullptr;
        auto manager = std::make_unique<LxTestProgram>(openbox, user);
        const bool managing = manager->Start() && LxTestWaitForWindowManager(kLimit);
        EXPECT_TRUE(managing) << manager->Output();
        return managing ? std::move(manager) : nullptr;
    }

    /// Sends the signal and waits for the end.
    static LxTestExit Stop(LxTestProgram& program, int signal)
    {
        EXPECT_TRUE(program.Signal(signal));
        const std::optional<LxTestExit> exit = program.WaitExit(kLimit);
        EXPECT_TRUE(exit.has_value()) << program.Output();
        return exit.value_or(LxTestExit{});
    }

    /// The log's lines from byte `from` on.
    std::vector<std::string> LogLines(std::size_t from = 0) const
    {
        const std::string text = LxReadFile(user.LogFile());
        std::vector<std::string> lines;
        std::size_t start = std::min(from, text.size());
        while (start < text.size())
        {
            const std::size_t end = text.find('\n', start);
            lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
            start = end == std::string::npos ? text.size() : end + 1;
        }
        return lines;
    }

    LxTestFolder scratch;
    LxTestScratchUser user{scratch.Path()};
};

/// The elements named `name` anywhere in an XML file; -1 when it does not parse.
int CountElements(const fs::path& file, const std::string& name)
{
    TiXmlDocument document;
    if (!document.LoadFile(file.c_str()))
        return -1;
    int count = 0;
    const std::function<void(const TiXmlElement*)> walk = [&](const TiXmlElement* element) {
        for (; element != nullptr; element = element->NextSiblingElement())
        {
            count += element->ValueStr() == name ? 1 : 0;
            walk(element->FirstChildElement());
        }
    };
    walk(document.RootElement());
    return count;
}

/// The root element's name of an XML file; empty when it does not parse.
std::string RootName(const fs::path& file)
{
    TiXmlDocument document;
    if (!document.LoadFile(file.c_str()) || document.RootElement() == nullptr)
        return {};
    return document.RootElement()->Value();
}

TEST_F(VelmoraProgram, StartsWithItsFilesAndEndsInOrderOnSigterm)
{
    LxWriteFile(user.TempDir() / "stale.qorbin", "left by a program that ended early");

    const std::unique_ptr<LxTestProgram> first = Start();
    // Start-up has cleaned the slice caches and, without an index, started its rebuild.
    EXPECT_FALSE(fs::exists(user.TempDir() / "stale.qorbin"));
    EXPECT_TRUE(first->WaitForLine(user.LogFile(), kScanStarted, kLimit));
    EXPECT_EQ(Stop(*first, SIGTERM), LxTestExit::Code(0)) << first->Output();

    const std::vector<std::string> lines = LogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(std::regex_match(lines.front(), kStarted)) << lines.front();
    EXPECT_TRUE(std::regex_match(lines.back(), kExited)) << lines.back();
    // Each said once: the start, and the close of the (empty) document at the end.
    EXPECT_EQ(CountLines(lines, kStarted), 1);
    EXPECT_EQ(CountLines(lines, kCloseStarted), 1);

    // The options: the five gestures in order, then the temporary folder.
    TiXmlDocument options;
    ASSERT_TRUE(options.LoadFile((user.CommonData() / "VelmoraOptions.xml").c_str()));
    ASSERT_NE(options.RootElement(), nullptr);
    EXPECT_STREQ(options.RootElement()->Value(), "Options");
    std::vector<std::vector<std::string>> written;
    for (const TiXmlElement* child = options.RootElement()->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
    {
        if (std::string(child->Value()) == "MouseOperations")
            for (const TiXmlElement* op = child->FirstChildElement(); op != nullptr; op = op->NextSiblingElement())
                written.push_back({op->Value(), op->Attribute("operation"), op->Attribute("button"),
                                   op->Attribute("key")});
        else
            written.push_back({child->Value(), child->Attribute("path") != nullptr ? child->Attribute("path") : ""});
    }
    const std::vector<std::vector<std::string>> expected{
        {"Operation", "1001", "0", "17"}, {"Operation", "1002", "1", "16"}, {"Operation", "1003", "0", "18"},
        {"Operation", "1004", "0", "16"}, {"Operation", "1005", "1", "17"}, {"TempDir", user.TempDir().string() + "/"},
    };
    EXPECT_EQ(written, expected);

    EXPECT_EQ(RootName(user.CommonData() / "Patients.xml"), "Patients");
    EXPECT_TRUE(fs::is_directory(user.RecentSeries()));
    // Left in the temporary folder: the log and the lock file of the slice caches' clean-up.
    std::set<std::string> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(user.TempDir()))
        left.insert(entry.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"Velmora.qorlog", "qorcache.qorlock"}));

    // The second start reads the index it saved: no rebuild.
    const std::size_t firstRun = fs::file_size(user.LogFile());
    const std::unique_ptr<LxTestProgram> second = Start();
    EXPECT_EQ(Stop(*second, SIGTERM), LxTestExit::Code(0)) << second->Output();
    const std::vector<std::string> secondLines = LogLines(firstRun);
    ASSERT_FALSE(secondLines.empty());
    EXPECT_TRUE(std::regex_match(secondLines.front(), kStarted)) << secondLines.front();
    EXPECT_TRUE(std::regex_match(secondLines.back(), kExited)) << secondLines.back();
    EXPECT_EQ(CountLines(secondLines, kStarted), 1);
    EXPECT_EQ(CountLines(secondLines, kCloseStarted), 1);
    EXPECT_FALSE(AnyLine(secondLines, kScanStarted));
}

class VelmoraProgramSignals : public VelmoraProgram, public ::testing::WithParamInterface<int>
{
};

TEST_P(VelmoraProgramSignals, EveryTerminationSignalEndsTheProgramInOrder)
{
    const std::unique_ptr<LxTestProgram> program = Start();
    EXPECT_EQ(Stop(*program, GetParam()), LxTestExit::Code(0)) << program->Output();
    const std::vector<std::string> lines = LogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(std::regex_match(lines.back(), kExited)) << lines.back();
    EXPECT_EQ(RootName(user.CommonData() / "Patients.xml"), "Patients");
}

INSTANTIATE_TEST_SUITE_P(VelmoraProgram, VelmoraProgramSignals, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == SIGTERM ? "Sigterm" : info.param == SIGINT ? "Sigint" : "Sighup";
                         });

struct UnreadableIndex
{
    const char* name;
    /// Puts something that does not load at the path.
    void (*make)(const fs::path& path);
    /// Whether what was there is kept as it was (bytes, or the folder's file).
    bool (*kept)(const fs::path& aside);
};

void PrintTo(const UnreadableIndex& index, std::ostream* out)
{
    *out << index.name;
}

class VelmoraProgramIndex : public VelmoraProgram, public ::testing::WithParamInterface<UnreadableIndex>
{
};

TEST_P(VelmoraProgramIndex, APatientIndexThatCannotBeReadIsKeptAsideAndRebuilt)
{
    fs::create_directories(user.CommonData());
    const fs::path index = user.CommonData() / "Patients.xml";
    GetParam().make(index);

    const std::unique_ptr<LxTestProgram> program = Start();
    EXPECT_TRUE(program->WaitForLine(user.LogFile(), kScanStarted, kLimit));
    EXPECT_EQ(Stop(*program, SIGTERM), LxTestExit::Code(0)) << program->Output();

    const fs::path aside = user.CommonData() / "Patients.xml.damaged";
    EXPECT_TRUE(GetParam().kept(aside));
    EXPECT_TRUE(fs::is_regular_file(index));
    EXPECT_EQ(RootName(index), "Patients");
    const std::regex logged(" WARNING:.*Patients\\.xml");
    EXPECT_TRUE(AnyLine(LogLines(), logged)) << LxReadFile(user.LogFile());
}

INSTANTIATE_TEST_SUITE_P(
    VelmoraProgram, VelmoraProgramIndex,
    ::testing::Values(
        UnreadableIndex{"NotXml", [](const fs::path& path) { LxWriteFile(path, "<Patients><Patient name="); },
                        [](const fs::path& aside) { return LxReadFile(aside) == "<Patients><Patient name="; }},
        UnreadableIndex{"AFolder",
                        [](const fs::path& path) {
                            fs::create_directories(path);
                            LxWriteFile(path / "note.txt", "mine");
                        },
                        [](const fs::path& aside) { return LxReadFile(aside / "note.txt") == "mine"; }}),
    [](const ::testing::TestParamInfo<UnreadableIndex>& info) { return std::string(info.param.name); });

class VelmoraProgramOptions : public VelmoraProgram, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(VelmoraProgramOptions, AnOptionsFileThatCannotBeReadIsKeptAsideAndTheLogSaysSo)
{
    fs::create_directories(user.CommonData());
    const fs::path options = user.CommonData() / "VelmoraOptions.xml";
    LxWriteFile(options, GetParam());

    const std::unique_ptr<LxTestProgram> program = Start();
    EXPECT_EQ(Stop(*program, SIGTERM), LxTestExit::Code(0)) << program->Output();

    const fs::path aside = user.CommonData() / "VelmoraOptions.xml.damaged";
    ASSERT_TRUE(fs::is_regular_file(aside));
    EXPECT_EQ(LxReadFile(aside), GetParam());
    EXPECT_EQ(RootName(options), "Options");
    // Read before the log had its file, and written into it once it had.
    const std::vector<std::string> lines = LogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(std::regex_match(lines.front(), kStarted)) << lines.front();
    EXPECT_TRUE(AnyLine(lines, std::regex(" WARNING:.*VelmoraOptions\\.xml.*VelmoraOptions\\.xml\\.damaged")))
        << LxReadFile(user.LogFile());
}

INSTANTIATE_TEST_SUITE_P(VelmoraProgram, VelmoraProgramOptions,
                         ::testing::Values("", "\x01\x02 garbage", "<Options><MouseOperations><Operation operation="),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             const std::string text = info.param;
                             return text.empty() ? "Empty" : text[0] == '<' ? "Truncated" : "Garbage";
                         });

// Run as root with the options file a link to a device node, the save at
// exit put a file in the device's place; a pipe went the same way.
TEST_F(VelmoraProgram, ItsFilesThatLeadToAPipeOrADeviceAreLeftAsTheyAreAndTheLogSaysSo)
{
    const fs::path other = scratch / "other";
    fs::create_directories(other);
    fs::create_directories(user.CommonData());
    fs::create_directories(user.ConfigHome() / "Velmora");
    for (const char* pipe : {"options-pipe", "index-pipe", "state-pipe"})
        ASSERT_EQ(mkfifo((other / pipe).c_str(), 0600), 0);
    const std::string index = LxMakeNullDevice(other / "index-device") ? "index-device" : "index-pipe";
    const fs::path options = user.CommonData() / "VelmoraOptions.xml";
    const fs::path patients = user.CommonData() / "Patients.xml";
    const fs::path state = user.ConfigHome() / "Velmora" / "Velmora.2.3.conf";
    fs::create_symlink(other / "options-pipe", options);
    fs::create_symlink(other / index, patients);
    fs::create_symlink(other / "state-pipe", state);
    std::vector<std::pair<fs::path, fs::file_type>> kept;
    for (const std::string& name : LxFileNames(other))
        kept.emplace_back(other / name, fs::status(other / name).type());

    const std::unique_ptr<LxTestProgram> program = Start();
    EXPECT_EQ(Stop(*program, SIGTERM), LxTestExit::Code(0)) << program->Output();

    for (const auto& [path, type] : kept)
        EXPECT_EQ(fs::status(path).type(), type) << path;
    for (const fs::path& link : {options, patients, state})
        EXPECT_TRUE(fs::is_symlink(link)) << link;
    EXPECT_EQ(LxFileNames(user.CommonData()), (std::set<std::string>{"Patients.xml", "VelmoraOptions.xml"}));
    const std::vector<std::string> lines = LogLines();
    const auto logged = [&lines](const std::string& text) {
        return std::any_of(lines.begin(), lines.end(),
                           [&text](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(logged("Cannot read the options file " + options.string() +
                       " (not a regular file): the options stay as they were"));
    EXPECT_TRUE(logged("Cannot save the options to the file " + options.string() +
                       " (not a regular file): the file is left as it is"));
    EXPECT_TRUE(logged("The patient index " + patients.string() +
                       " is left as it is: it is not a regular file, and the index is not saved there"));
    EXPECT_TRUE(logged("Cannot save patient index to file " + patients.string() + ":"));
    EXPECT_TRUE(logged("Error: not a regular file; it is left as it is"));
    EXPECT_TRUE(logged("The window state could not be saved in \"" + state.string() + "\": it is not a regular file"));
    // Every window's values fail together at the exit: told once, not at each value.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.find("The window state could not be saved") != std::string::npos;
                            }),
              1);
}

// After one run as root (sudo keeping HOME) the options, the patient index
// and the window state were root's, and the user could read and save them
// no more; the window state behind a link became mode 0600.
TEST_F(VelmoraProgram, RunAsRootItLeavesTheUsersFilesTheirsWithTheirModes)
{
    fs::create_directories(user.CommonData());
    fs::create_directories(user.ConfigHome() / "Velmora");
    fs::create_directories(scratch / "dotfiles");
    const fs::path options = user.CommonData() / "VelmoraOptions.xml";
    const fs::path patients = user.CommonData() / "Patients.xml";
    const fs::path state = scratch / "dotfiles" / "velmora.conf";
    LxWriteFile(options, "<?xml version=\"1.0\" ?>\n<Options />\n");
    LxWriteFile(patients, "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<Patients />\n");
    LxWriteFile(state, "[Kept]\nValue=1\n");
    fs::create_symlink(state, user.ConfigHome() / "Velmora" / "Velmora.2.3.conf");
    const std::vector<std::pair<fs::path, LxTestOwnership>> files = {
        {options, {kLxTestOtherUid, kLxTestOtherGid, 0640}},
        {patients, {kLxTestOtherUid, kLxTestOtherGid, 0604}},
        {state, {kLxTestOtherUid, kLxTestOtherGid, 0640}},
    };
    for (const auto& [file, theirs] : files)
        if (!LxTestGiveOwnership(file, theirs))
            GTEST_SKIP() << "only root may give a file to another user";

    const std::unique_ptr<LxTestProgram> program = Start();
    EXPECT_EQ(Stop(*program, SIGTERM), LxTestExit::Code(0)) << program->Output();

    for (const auto& [file, theirs] : files)
        EXPECT_EQ(LxTestOwnershipOf(file), theirs) << file;
    // Written all the same.
    EXPECT_EQ(CountElements(options, "Operation"), 5);
    EXPECT_EQ(RootName(patients), "Patients");
    const std::string written = LxReadFile(state);
    EXPECT_NE(written.find("[Kept]"), std::string::npos) << written;
    EXPECT_NE(written.find("[Workspace]"), std::string::npos) << written;
}

// With the log's name in the shared temporary folder a link to a pipe, the
// program waited in the log's open before any window showed, and SIGTERM
// could not end it.
TEST_F(VelmoraProgram, ALogNameLinkedToAPipeIsPassedOverAndTheProgramRunsAndEndsOnSigterm)
{
    fs::create_directories(user.TempDir());
    const fs::path pipe = scratch / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    fs::create_symlink(pipe, user.LogFile());
    const fs::path next = user.TempDir() / "Velmora1.qorlog";

    LxTestProgram program(LxProgramBesideTest("Velmora"), user);
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.WaitForLine(next, kMainWindow, kLimit)) << program.Output();
    LxTestProgramWindow window(program.Pid());
    ASSERT_TRUE(window.IsOpen());
    EXPECT_TRUE(LxWaitUntil([&] { return window.Find(); }, int(std::chrono::milliseconds(kLimit).count())));
    EXPECT_EQ(Stop(program, SIGTERM), LxTestExit::Code(0)) << program.Output();

    const std::vector<std::string> lines = LxReadLines(next);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(std::regex_match(lines.front(), kStarted)) << lines.front();
    EXPECT_TRUE(std::regex_match(lines.back(), kExited)) << lines.back();
    EXPECT_TRUE(fs::is_symlink(user.LogFile()));
    EXPECT_TRUE(fs::is_fifo(pipe));
    // The console is told once where the log went.
    const std::string told = "The log file " + user.LogFile().string() +
                             " is not used (it is a link): the log goes to " + next.string() + "\n";
    const std::string output = program.Output();
    EXPECT_NE(output.find(told), std::string::npos) << output;
    EXPECT_EQ(output.find("The log file "), output.rfind("The log file ")) << output;
}

TEST_F(VelmoraProgram, AFaultSignalIsWrittenIntoTheLog)
{
    const std::unique_ptr<LxTestProgram> program = Start();
    EXPECT_EQ(Stop(*program, SIGSEGV), LxTestExit::Signal(SIGSEGV)) << program->Output();
    const std::vector<std::string> lines = LogLines();
    EXPECT_TRUE(AnyLine(lines, std::regex(R"(^\[[^\]]*\] ERROR:Structured exception$)"))) << LxReadFile(user.LogFile());
    EXPECT_TRUE(AnyLine(lines, std::regex("^Error\\. Memory access violation$")));
}
// ---------------------------------------------------------------------------------------------
// Opening from the command line

/// A series of `slices` slices of size × size pixels stored in 12 bits, read
/// with window centre 2048 and width 4096: every slice is black but for a
/// square over its middle half, white on slice 0 and mid-grey on the others.
/// The files in slice order.
std::vector<fs::path> WriteSquares(const fs::path& folder, int slices, int size)
{
    LxTestSeries series;
    series.slices = slices;
    series.format.columns = size;
    series.format.rows = size;
    series.format.bitsStored = 12;
    series.pixels = [size](int frame, int x, int y, int) -> long {
        const bool inside = x >= size / 4 && x < size * 3 / 4 && y >= size / 4 && y < size * 3 / 4;
        return inside ? (frame == 0 ? 4095 : 2048) : 0;
    };
    series.edit = [](LxTestDicom& file, int) { file.Set(DCM_WindowCenter, "2048").Set(DCM_WindowWidth, "4096"); };
    return LxWriteTestSeries(folder, series);
}

bool IsWhite(const LxTestRgb& rgb)
{
    return std::all_of(rgb.begin(), rgb.end(), [](unsigned char c) { return c >= 240; });
}

bool IsBlack(const LxTestRgb& rgb)
{
    return std::all_of(rgb.begin(), rgb.end(), [](unsigned char c) { return c <= 15; });
}

/// Waits until the program's window shows slice 0 of WriteSquares: the white
/// square in the middle of the picture, and the image's black beside it.
void ExpectFirstSliceShown(const LxTestProgram& program)
{
    LxTestProgramWindow window(program.Pid());
    ASSERT_TRUE(window.IsOpen());
    LxTestRgb centre{};
    std::vector<LxTestRgb> row;
    // Both at once: a window that a window manager has just framed may be white all over before it is painted.
    const auto blackBeside = [&] {
        return window.Row(window.Height() / 2, row) &&
               std::any_of(row.begin(), row.begin() + std::ptrdiff_t(row.size() / 2), IsBlack);
    };
    EXPECT_TRUE(LxWaitUntil(
        [&] {
            return window.Find() && window.Pixel(window.Width() / 2, window.Height() / 2, centre) && IsWhite(centre) &&
                   blackBeside();
        },
        int(std::chrono::milliseconds(kLimit).count())))
        << "centre " << int(centre[0]) << " " << int(centre[1]) << " " << int(centre[2]) << ", black left of it "
        << blackBeside();
}

// A termination signal that comes while the command line's folder is read beside the
// UI thread ends the program once the open has returned, never inside it.
TEST_F(VelmoraProgram, ASigtermDuringTheCommandLinesOpenEndsTheProgramAfterIt)
{
    const fs::path folder = scratch / "ct";
    LxTestSeries series;
    series.slices = 1000;
    series.pixels = [](int, int x, int y, int) { return long(10 * y + x); };
    LxWriteTestSeries(folder, series);
    fs::create_directories(user.CommonData());
    LxWriteFile(user.CommonData() / "Patients.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<Patients />\n");

    LxTestProgram program(LxProgramBesideTest("Velmora"), user);
    ASSERT_TRUE(program.Start({folder.string()}));
    ASSERT_TRUE(program.WaitForLine(user.LogFile(), std::regex("Open directory .* START$"), kLimit))
        << program.Output();
    EXPECT_EQ(Stop(program, SIGTERM), LxTestExit::Code(0)) << program.Output();

    const std::vector<std::string> lines = LogLines();
    const auto at = [&lines](const char* pattern) {
        const std::regex line(pattern);
        return std::find_if(lines.begin(), lines.end(), [&line](const std::string& l) {
                   return std::regex_search(l, line);
               }) - lines.begin();
    };
    const std::ptrdiff_t opened = at("Open directory .* DONE$");
    ASSERT_LT(opened, std::ptrdiff_t(lines.size()));
    // Nothing of the close ran inside the open, and the open installed nothing.
    EXPECT_GT(at("Close project START$"), opened);
    EXPECT_EQ(at("Load project .* START$"), std::ptrdiff_t(lines.size()));
    // The signal came while the folder was read (else this test shows nothing).
    EXPECT_LT(at("Close waits for the open under way$"), opened);
    EXPECT_TRUE(std::regex_match(lines.back(), kExited)) << lines.back();
}

TEST_F(VelmoraProgram, AFolderOnTheCommandLineIsShownAndRecordedInThePatientIndex)
{
    const fs::path folder = scratch / "ct";
    WriteSquares(folder, 300, 512);

    const std::unique_ptr<LxTestProgram> program = Start({folder.string()});
    ExpectFirstSliceShown(*program);
    EXPECT_EQ(Stop(*program, SIGTERM), LxTestExit::Code(0)) << program->Output();

    // One image set, one series.
    EXPECT_EQ(CountElements(user.CommonData() / "Patients.xml", "Series"), 1);
    // The folder's project is closed once, at the end.
    std::vector<std::string> lines = LogLines();
    const auto opened = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return std::regex_search(line, std::regex("Open directory .* DONE$"));
    });
    ASSERT_NE(opened, lines.end());
    lines.erase(lines.begin(), opened);
    EXPECT_EQ(CountLines(lines, kCloseStarted), 1);
    EXPECT_EQ(CountLines(lines, std::regex("Save project START$")), 1);
}

/// Waits until the image-set list, at the window's left, shows a thumbnail of
/// WriteSquares: on a row below the ribbon, a square's white or grey beside black.
void ExpectThumbnailShown(LxTestProgramWindow& window)
{
    const auto shows = [](const std::vector<LxTestRgb>& part) {
        int run = 0;
        int longest = 0;
        for (const LxTestRgb& rgb : part)
        {
            const auto [low, high] = std::minmax({rgb[0], rgb[1], rgb[2]});
            run = high - low <= 4 && low >= 100 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        return longest >= 10 && std::any_of(part.begin(), part.end(), IsBlack);
    };
    EXPECT_TRUE(LxWaitUntil(
        [&] {
            std::vector<LxTestRgb> row;
            for (int y = window.Height() / 5; y < window.Height(); ++y)
                if (window.Row(y, row) && shows({row.begin(), row.begin() + std::ptrdiff_t(row.size() / 8)}))
                    return true;
            return false;
        },
        int(std::chrono::milliseconds(kLimit).count())));
}

TEST_F(VelmoraProgram, UnderAWindowManagerTheSliceIsShownAfterItsResizesAndTheWindowComesBackMaximised)
{
    const std::unique_ptr<LxTestProgram> manager = StartWindowManager();
    ASSERT_NE(manager, nullptr);
    WriteSquares(scratch / "ct", 3, 64);

    // The window manager sizes the frame after the first pass has ended, and maximises it later.
    const std::unique_ptr<LxTestProgram> first = Start({(scratch / "ct").string()});
    {
        SCOPED_TRACE("first start");
        ExpectFirstSliceShown(*first);
    }
    LxTestProgramWindow window(first->Pid());
    ASSERT_TRUE(window.Find());
    ExpectThumbnailShown(window);
    const int normal = window.Width() * window.Height();
    ASSERT_TRUE(window.Maximise());
    EXPECT_TRUE(LxWaitUntil([&] { return window.Find() && window.Width() * window.Height() > normal; },
                            int(std::chrono::milliseconds(kLimit).count())))
        << window.Width() << "x" << window.Height();
    const std::pair maximised{window.Width(), window.Height()};
    {
        SCOPED_TRACE("maximised");
        ExpectFirstSliceShown(*first);
    }
    EXPECT_EQ(Stop(*first, SIGTERM), LxTestExit::Code(0)) << first->Output();
    // The console says nothing about windows placed before they were shown.
    EXPECT_EQ(first->Output().find("Debug:"), std::string::npos) << first->Output();

    const std::unique_ptr<LxTestProgram> second = Start({(scratch / "ct").string()});
    LxTestProgramWindow again(second->Pid());
    EXPECT_TRUE(LxWaitUntil([&] { return again.Find() && std::pair{again.Width(), again.Height()} == maximised; },
                            int(std::chrono::milliseconds(kLimit).count())))
        << again.Width() << "x" << again.Height();
    SCOPED_TRACE("second start");
    ExpectFirstSliceShown(*second);
    ExpectThumbnailShown(again);
    EXPECT_EQ(Stop(*second, SIGTERM), LxTestExit::Code(0)) << second->Output();
}

/// Where the user leaves the window in these tests: its frame's corner at 150, 100, the window 900 × 700.
constexpr int kLeftX = 150;
constexpr int kLeftY = 100;
constexpr int kLeftWidth = 900;
constexpr int kLeftHeight = 700;

/// Waits until the program's window lies where the user left it, neither maximised nor minimised.
bool ComesBackWhereLeft(LxTestProgramWindow& window)
{
    return LxWaitUntil(
        [&] {
            return window.Find() && window.X() == kLeftX && window.Y() == kLeftY && window.Width() == kLeftWidth &&
                   window.Height() == kLeftHeight;
        },
        int(std::chrono::milliseconds(kLimit).count()));
}

/// The window's size and place at its last Find, for a failure's message.
std::string Placed(const LxTestProgramWindow& window)
{
    return std::to_string(window.Width()) + "x" + std::to_string(window.Height()) + " at " +
           std::to_string(window.X()) + "," + std::to_string(window.Y());
}

std::unique_ptr<LxTestProgram> VelmoraProgram::StartSettled()
{
    const fs::path folder = scratch / "settled";
    if (!fs::exists(folder))
        WriteSquares(folder, 3, 64);
    std::unique_ptr<LxTestProgram> program = Start({folder.string()});
    ExpectFirstSliceShown(*program);
    return program;
}

void VelmoraProgram::LeaveTheWindow()
{
    const std::unique_ptr<LxTestProgram> program = StartSettled();
    LxTestProgramWindow window(program->Pid());
    ASSERT_TRUE(window.Find());
    ASSERT_TRUE(window.MoveResize(kLeftX, kLeftY, kLeftWidth, kLeftHeight));
    ASSERT_TRUE(ComesBackWhereLeft(window)) << Placed(window);
    EXPECT_EQ(Stop(*program, SIGTERM), LxTestExit::Code(0)) << program->Output();
}

TEST_F(VelmoraProgram, TheWindowComesBackWhereTheUserLeftItWithAndWithoutAWindowManager)
{
    for (const bool managed : {false, true})
    {
        SCOPED_TRACE(managed ? "under a window manager" : "without a window manager");
        fs::remove_all(user.ConfigHome());
        std::unique_ptr<LxTestProgram> manager;
        if (managed)
        {
            manager = StartWindowManager();
            ASSERT_NE(manager, nullptr);
        }
        ASSERT_NO_FATAL_FAILURE(LeaveTheWindow());

        // The window manager places a new window at its own choice: the start after
        // must not keep that either.
        for (const char* start : {"second start", "third start"})
        {
            SCOPED_TRACE(start);
            const std::unique_ptr<LxTestProgram> again = Start();
            LxTestProgramWindow shown(again->Pid());
            EXPECT_TRUE(ComesBackWhereLeft(shown)) << Placed(shown);
            EXPECT_EQ(Stop(*again, SIGTERM), LxTestExit::Code(0)) << again->Output();
        }
    }
}

// A window maximised at exit comes back maximised, and the title bar's restore
// then gives the rectangle the user left, not a sliver at the corner.
TEST_F(VelmoraProgram, UnderAWindowManagerAWindowThatEndedMaximisedIsRestoredWhereTheUserLeftIt)
{
    const std::unique_ptr<LxTestProgram> manager = StartWindowManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_NO_FATAL_FAILURE(LeaveTheWindow());
    std::pair<int, int> maximised;
    {
        SCOPED_TRACE("maximised");
        const std::unique_ptr<LxTestProgram> second = Start();
        LxTestProgramWindow window(second->Pid());
        ASSERT_TRUE(ComesBackWhereLeft(window)) << Placed(window);
        ASSERT_TRUE(window.Maximise());
        const auto grown = [&] {
            return window.Find() && window.Width() > kLeftWidth && window.Height() > kLeftHeight;
        };
        ASSERT_TRUE(LxWaitUntil(grown, int(std::chrono::milliseconds(kLimit).count()))) << Placed(window);
        maximised = {window.Width(), window.Height()};
        EXPECT_EQ(Stop(*second, SIGTERM), LxTestExit::Code(0)) << second->Output();
    }
    SCOPED_TRACE("restored");
    const std::unique_ptr<LxTestProgram> third = Start();
    LxTestProgramWindow window(third->Pid());
    ASSERT_TRUE(LxWaitUntil([&] { return window.Find() && std::pair{window.Width(), window.Height()} == maximised; },
                            int(std::chrono::milliseconds(kLimit).count())))
        << Placed(window);
    ASSERT_TRUE(window.Restore());
    EXPECT_TRUE(ComesBackWhereLeft(window)) << Placed(window);
    EXPECT_EQ(Stop(*third, SIGTERM), LxTestExit::Code(0)) << third->Output();
}

/// Tries the action until it succeeds, once: LxWaitUntil asks its predicate again at the end.
template <class Action>
bool DoneOnce(Action action)
{
    bool done = false;
    return LxWaitUntil([&] { return done || (done = action()); }, int(std::chrono::milliseconds(kLimit).count()));
}

// In a window 1000 pixels wide Home's "Layout" panel is folded. Under a
// window manager its drop-down stayed open after a click in the Patient Index
// pane or on the title bar, hidden behind the main window, so that the next
// click on "Layout" only closed it; it stayed where it was when the window
// moved, lost the keyboard to another window or was minimised; and a click on
// the picture while one of its galleries showed closed the gallery and left
// the drop-down on the screen.
TEST_F(VelmoraProgram, UnderAWindowManagerTheFoldedLayoutPanelsPopUpsCloseOnAClickOutsideThem)
{
    const std::unique_ptr<LxTestProgram> manager = StartWindowManager();
    ASSERT_NE(manager, nullptr);
    // A patient index to read: no rebuild, whose end an alert would tell, taking the keyboard meanwhile.
    fs::create_directories(user.CommonData());
    LxWriteFile(user.CommonData() / "Patients.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<Patients />\n");
    const std::unique_ptr<LxTestProgram> program = StartSettled();
    LxTestProgramWindow window(program->Pid());
    ASSERT_TRUE(window.Find());
    ASSERT_TRUE(window.MoveResize(0, 0, 1000, 740));
    ASSERT_TRUE(LxWaitUntil([&] { return window.Find() && window.Width() == 1000 && window.Height() == 740; },
                            int(std::chrono::milliseconds(kLimit).count())))
        << Placed(window);
    const auto within = [](const auto& until) {
        return LxWaitUntil(until, int(std::chrono::milliseconds(kLimit).count()));
    };
    // The ribbon's drop-downs and galleries, which stand below it: not the key tips' small labels, nor
    // an alert in the screen's lower corner.
    const auto popUps = [&window] {
        std::vector<LxTestRect> shown;
        for (const LxTestRect& rect : window.OtherWindows())
            if (rect.width > 60 && rect.height > 60 && rect.y < window.Height() / 2)
                shown.push_back(rect);
        return shown;
    };
    // The keyboard to the main window, as a click on the picture gives it; then Alt, Home's "H" and the
    // Layout panel's tip drop the panel down, and Alt hides the tips. The tips are typed again (after
    // Escapes that take back what the last keys opened) while the ribbon still lays itself out at its
    // new width, where the panel may not be folded yet.
    ASSERT_TRUE(DoneOnce([&] { return window.Click(window.Width() / 3, window.Height() * 3 / 4, 1); }));
    ASSERT_TRUE(within([&] { return window.HasKeyboard(); }));
    // `last` is typed after the panel's tip; then `shown` pop-ups show.
    const auto dropDownByKeys = [&](const std::string& last, std::size_t shown) {
        return DoneOnce([&] {
            return window.Type({"Escape", "Escape", "Escape", "Escape", "Alt_L", "h", "y", "o", last}) &&
                   LxWaitUntil([&] { return popUps().size() == shown; }, 5000);
        });
    };
    ASSERT_TRUE(dropDownByKeys("Alt_L", 1)) << popUps().size();
    const LxTestRect dropDown = popUps().front();
    const int layoutX = dropDown.x + dropDown.width / 2;
    const int layoutY = dropDown.y - 12;
    const auto opensWithOneClick = [&] {
        return DoneOnce([&] { return window.Click(layoutX, layoutY, 1); }) &&
               within([&] { return popUps().size() == 1; });
    };
    {
        SCOPED_TRACE("a click in the Patient Index pane");
        ASSERT_TRUE(DoneOnce([&] { return window.Click(window.Width() - 80, window.Height() - 80, 1); }));
        EXPECT_TRUE(within([&] { return popUps().empty(); })) << popUps().size();
        EXPECT_TRUE(opensWithOneClick());
    }
    {
        SCOPED_TRACE("a click on the title bar");
        ASSERT_TRUE(DoneOnce([&] { return window.ClickTitleBar(1); }));
        EXPECT_TRUE(within([&] { return popUps().empty(); })) << popUps().size();
        EXPECT_TRUE(opensWithOneClick());
    }
    {
        SCOPED_TRACE("another window took the keyboard");
        ASSERT_TRUE(window.ShowAnotherWindow());
        EXPECT_TRUE(within([&] { return popUps().empty(); })) << popUps().size();
        // It keeps the keyboard: the program took it back as the drop-down closed.
        EXPECT_FALSE(LxWaitUntil([&] { return window.HasKeyboard(); }, 1000));
        EXPECT_TRUE(opensWithOneClick());
    }
    {
        SCOPED_TRACE("a click on the picture while the gallery 3D Layouts shows");
        // Alt, "H", the panel's tip and the gallery's drop both down.
        ASSERT_TRUE(dropDownByKeys("3", 2)) << popUps().size();
        ASSERT_TRUE(DoneOnce([&] { return window.Click(window.Width() / 3, window.Height() * 3 / 4, 1); }));
        EXPECT_TRUE(within([&] { return popUps().empty(); })) << popUps().size();
    }
    {
        SCOPED_TRACE("the window moved");
        EXPECT_TRUE(opensWithOneClick());
        ASSERT_TRUE(window.MoveResize(20, 10, 1000, 740));
        EXPECT_TRUE(within([&] { return popUps().empty(); })) << popUps().size();
    }
    {
        SCOPED_TRACE("the window minimised");
        ASSERT_TRUE(dropDownByKeys("Alt_L", 1)) << popUps().size();
        ASSERT_TRUE(window.Minimise());
        EXPECT_TRUE(within([&] { return popUps().empty(); })) << popUps().size();
    }
    EXPECT_EQ(Stop(*program, SIGTERM), LxTestExit::Code(0)) << program->Output();
}

TEST_F(VelmoraProgram, FilesOnTheCommandLineAreOpenedButNotRecorded)
{
    const std::vector<fs::path> files = WriteSquares(scratch / "ct", 2, 64);

    const std::unique_ptr<LxTestProgram> program = Start({files[0].string(), files[1].string()});
    ExpectFirstSliceShown(*program);
    EXPECT_EQ(Stop(*program, SIGTERM), LxTestExit::Code(0)) << program->Output();

    EXPECT_EQ(CountElements(user.CommonData() / "Patients.xml", "Series"), 0);
}
// A file marked DICOM is read whatever follows the mark, element by element:
// a few gigabytes of zeros took minutes, and the signal waited for the read.
TEST_F(VelmoraProgram, ASigtermStopsTheReadOfAHugeFileAndEndsTheProgramInOrder)
{
    const fs::path huge = scratch / "huge.dcm";
    LxWriteFile(huge, std::string(128, '\0') + "DICM");
    fs::resize_file(huge, std::uintmax_t(16) << 30); // sparse: nothing on the disk

    const std::size_t logged = fs::exists(user.LogFile()) ? fs::file_size(user.LogFile()) : 0;
    const std::unique_ptr<LxTestProgram> program = Start({huge.string()});
    EXPECT_TRUE(program->WaitForLine(user.LogFile(), std::regex(R"(Open files \(1 files\) START$)"), kLimit, logged));
    EXPECT_TRUE(program->Signal(SIGTERM));
    // The read stops at the signal, and the open ends without a project.
    EXPECT_TRUE(program->WaitForLine(user.LogFile(), std::regex(R"(Open files DONE$)"), kLimit, logged))
        << program->Output();
    // The close that the signal asked for follows the open's end by itself.
    const std::optional<LxTestExit> exit = program->WaitExit(kLimit);
    ASSERT_TRUE(exit.has_value()) << program->Output();
    EXPECT_EQ(*exit, LxTestExit::Code(0)) << program->Output();
    const std::vector<std::string> lines = LogLines(logged);
    EXPECT_TRUE(AnyLine(lines, kExited));
    // The open was cancelled, not refused: no message says otherwise.
    EXPECT_FALSE(AnyLine(lines, std::regex("huge\\.dcm.*(Rows|not a DICOM|Cannot read)")));
}

TEST_F(VelmoraProgram, AFileWhoseNameIsNotUtf8IsOpenedLikeAnyOther)
{
    const std::vector<fs::path> files = WriteSquares(scratch / "ct", 2, 64);
    const fs::path strange = scratch / "ct" / "slice\xFF\xFE.dcm";
    fs::rename(files[0], strange);

    const std::unique_ptr<LxTestProgram> program = Start({strange.string(), files[1].string()});
    ExpectFirstSliceShown(*program);
    EXPECT_EQ(Stop(*program, SIGTERM), LxTestExit::Code(0)) << program->Output();
}

TEST_F(VelmoraProgram, WithoutADisplayItEndsWithAMessage)
{
    // Not set, and naming a display that nobody serves.
    for (const char* display : {"", ":4711"})
    {
        SCOPED_TRACE(display);
        LxTestProgram program(LxProgramBesideTest("Velmora"), user);
        program.SetVariable("DISPLAY", display);
        program.SetVariable("WAYLAND_DISPLAY", "");
        ASSERT_TRUE(program.Start({"a.dcm"}));
        const std::optional<LxTestExit> exit = program.WaitExit(kLimit);
        ASSERT_TRUE(exit.has_value()) << program.Output();
        EXPECT_TRUE(exit->exited) << *exit << "\n" << program.Output();
        EXPECT_NE(exit->code, 0);
        EXPECT_NE(program.Output().find("Velmora cannot start: no display can be opened"), std::string::npos)
            << program.Output();
    }
}

/// The names of the files in the folder whose names end in `extension`.
std::set<std::string> FilesEndingIn(const fs::path& folder, const std::string& extension)
{
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    {
        const std::string name = entry.path().filename().string();
        if (name.size() >= extension.size() && name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
            names.insert(name);
    }
    return names;
}

/// The display's window tree as xwininfo lists it: names and classes. A
/// window that goes while the tree is walked fails the walk: it is walked again.
std::string WindowTree()
{
    std::string tree;
    for (int attempt = 0; attempt < 10; ++attempt)
        if (LxRunTool({"xwininfo", "-root", "-tree"}, tree) == 0)
            return tree;
    ADD_FAILURE() << "xwininfo fails: " << tree;
    return tree;
}

TEST_F(VelmoraProgram, ItsWindowBearsItsClassAndIconAndASigtermSavesTheProjectAndTheCaches)
{
    const std::vector<fs::path> files = WriteSquares(scratch / "ct", 3, 64);

    const std::unique_ptr<LxTestProgram> program = Start({(scratch / "ct").string()});
    ExpectFirstSliceShown(*program);
    const std::string tree = WindowTree();
    std::smatch main;
    ASSERT_TRUE(std::regex_search(tree, main, std::regex(R"((0x[0-9a-f]+) [^\n]*"VelmoraMainFrameClass"\))"))) << tree;
    // Its icon, which the desktop shows for it.
    std::string icon;
    EXPECT_EQ(LxRunTool({"xprop", "-id", main[1].str(), "_NET_WM_ICON"}, icon), 0) << icon;
    EXPECT_NE(icon.find("_NET_WM_ICON(CARDINAL) = "), std::string::npos) << icon;
    EXPECT_FALSE(FilesEndingIn(user.TempDir(), ".qorbin").empty());
    EXPECT_EQ(Stop(*program, SIGTERM), LxTestExit::Code(0)) << program->Output();

    // The project file is named after the series; the slice caches are gone.
    EXPECT_EQ(FilesEndingIn(user.AppDataDir(), ".qors").size(), 1u);
    EXPECT_EQ(FilesEndingIn(user.TempDir(), ".qorbin"), std::set<std::string>{});
}

TEST_F(VelmoraProgram, OpeningTwoImageSetsPopsUpAMessage)
{
    LxTestSeries series;
    series.slices = 2;
    LxWriteTestSeriesInOrder(scratch / "two", {series, series});

    const std::unique_ptr<LxTestProgram> program = Start({(scratch / "two").string()});
    // The alert stays for a while only: once seen, it counts.
    std::string tree;
    bool seen = false;
    EXPECT_TRUE(LxWaitUntil(
        [&] {
            if (!seen)
            {
                tree = WindowTree();
                seen = tree.find("\"Message\": (") != std::string::npos;
            }
            return seen;
        },
        int(std::chrono::milliseconds(kLimit).count())))
        << tree;
    EXPECT_EQ(Stop(*program, SIGTERM), LxTestExit::Code(0)) << program->Output();
}

// A named pipe given by name held the open until something wrote into it, and a
// SIGTERM waited for that open: a pipe and a link to one are refused at once
// with their reason, and the program ends on SIGTERM.
TEST_F(VelmoraProgram, ANamedPipeOrALinkToOneIsRefusedAtOnceAndASigtermEndsTheProgram)
{
    const LxTestSpecialFiles special(scratch.Path());
    ASSERT_TRUE(special.Ok());
    for (const char* name : {"pipe", "link to pipe"})
    {
        SCOPED_TRACE(name);
        const fs::path path = scratch / name;
        const std::size_t from = fs::exists(user.LogFile()) ? fs::file_size(user.LogFile()) : 0;
        const std::unique_ptr<LxTestProgram> program = Start({path.string()});
        const std::string quoted = std::regex_replace(path.string(), std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
        const std::regex said("ERROR:Cannot open \"" + quoted + "\": not a regular file$");
        EXPECT_TRUE(program->WaitForLine(user.LogFile(), said, kLimit, from)) << LxReadFile(user.LogFile());
        // An open still held by the pipe is let go, so that the program can end.
        const LxTestPipeRescue rescue(special, 0s);
        EXPECT_EQ(Stop(*program, SIGTERM), LxTestExit::Code(0)) << program->Output();
    }
}

// ---------------------------------------------------------------------------------------------
// What opens nothing

struct OpensNothing
{
    const char* name;
    /// Makes what is opened in the scratch folder; returns its path.
    std::function<fs::path(const fs::path& scratch)> make;
    /// The alert's title and the log's text naming the path ("<path>") and why.
    const char* title;
    const char* said;
};

void PrintTo(const OpensNothing& c, std::ostream* out)
{
    *out << c.name;
}

class VelmoraProgramNothing : public VelmoraProgram, public ::testing::WithParamInterface<OpensNothing>
{
};

/// An alert's record in the log: its title, what happened ("shows", "not
/// replaced by" or "closed"), the message, and the record's line.
struct AlertRecord
{
    std::string title;
    std::string what;
    std::string message;
    std::size_t line = 0;
};

std::vector<AlertRecord> AlertRecords(const std::vector<std::string>& lines)
{
    static const std::regex kRecord(
        R"re(^\[[^\]]*\](?:\. )*Alert "([^"]*)" (shows|not replaced by|closed)(?:: (.*))?$)re");
    std::vector<AlertRecord> records;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (std::smatch found; std::regex_match(lines[i], found, kRecord))
            records.push_back({found[1].str(), found[2].str(), found[3].str(), i});
    return records;
}

// A new user's first start (the patient index is built, which ends with the routine
// "Directory scanning ended") with something that opens nothing: the alert says
// which path and why, and the routine message does not take its place. The
// alerts' records in the log tell what each one showed: an alert closes after its
// time, which on a slow machine may be before the scan ends.
TEST_P(VelmoraProgramNothing, TheAlertNamesThePathAndWhyAndARoutineMessageLeavesIt)
{
    const fs::path path = GetParam().make(scratch.Path());
    std::string said = GetParam().said;
    said.replace(said.find("<path>"), 6, path.string());
    const std::unique_ptr<LxTestProgram> program = Start({path.string()});
    static const std::regex kRoutine(R"(^\[[^\]]*\](?:\. )*Directory scanning ended$)");
    std::vector<AlertRecord> records;
    std::optional<std::size_t> reason; // the record of the alert showing the reason
    bool routineHandled = false;
    const auto reasonShownAndRoutineHandled = [&] {
        const std::vector<std::string> lines = LogLines();
        records = AlertRecords(lines);
        const auto shown = std::find_if(records.begin(), records.end(), [&](const AlertRecord& record) {
            return record.what == "shows" && record.title == GetParam().title &&
                   record.message.find(said) != std::string::npos;
        });
        reason = shown != records.end() ? std::optional(std::size_t(shown - records.begin())) : std::nullopt;
        // The routine message is logged on the UI thread, so the first record
        // after it comes from the console's refresh that handled it.
        const auto routine = std::find_if(lines.begin(), lines.end(),
                                          [](const std::string& line) { return std::regex_match(line, kRoutine); });
        routineHandled = routine != lines.end() &&
                         std::any_of(records.begin(), records.end(), [&](const AlertRecord& record) {
                             return record.what != "closed" && record.line > std::size_t(routine - lines.begin());
                         });
        return reason.has_value() && routineHandled;
    };
    EXPECT_TRUE(LxWaitUntil(reasonShownAndRoutineHandled, int(std::chrono::milliseconds(kLimit).count())))
        << "reason shown " << reason.has_value() << ", routine message handled " << routineHandled << "\n"
        << LxReadFile(user.LogFile());
    ASSERT_TRUE(reason.has_value());
    // Until that alert closed, the routine message did not take the reason's place.
    for (std::size_t i = *reason + 1; i < records.size() && records[i].what != "closed"; ++i)
        EXPECT_FALSE(records[i].what == "shows" && records[i].message == "Directory scanning ended")
            << LxReadFile(user.LogFile());
    EXPECT_EQ(Stop(*program, SIGTERM), LxTestExit::Code(0)) << program->Output();
}

INSTANTIATE_TEST_SUITE_P(
    VelmoraProgram, VelmoraProgramNothing,
    ::testing::Values(
        OpensNothing{"EmptyFolder",
                     [](const fs::path& scratch) {
                         fs::create_directory(scratch / "empty");
                         return scratch / "empty";
                     },
                     "Error", "Cannot open \"<path>\": the folder is empty"},
        OpensNothing{"FolderOfATextFile",
                     [](const fs::path& scratch) {
                         fs::create_directory(scratch / "notes");
                         LxWriteFile(scratch / "notes" / "readme.txt", "no DICOM here");
                         return scratch / "notes";
                     },
                     "Error", "Cannot open \"<path>\": no valid DICOM files found"},
        OpensNothing{"TextFile",
                     [](const fs::path& scratch) {
                         LxWriteFile(scratch / "readme.txt", "no DICOM here");
                         return scratch / "readme.txt";
                     },
                     "Error", "Cannot open \"<path>\": not a DICOM file"},
        OpensNothing{"PathThatIsNotThere", [](const fs::path& scratch) { return scratch / "gone.dcm"; }, "Error",
                     "Cannot open \"<path>\": no such file or folder"},
        OpensNothing{"JpegLsFile",
                     [](const fs::path& scratch) {
                         LxTestDicom file;
                         file.SetPixels({});
                         LxTestSetEncapsulatedPixels(file, EXS_JPEGLSLossless, {0xFF, 0xD8, 0xFF, 0xF7});
                         LxTestSaveOptions options;
                         options.syntax = EXS_JPEGLSLossless;
                         file.Save(scratch / "jpegls.dcm", options);
                         return scratch / "jpegls.dcm";
                     },
                     "Warning", "Skipped \"<path>\": no decoder for its pixel data"}),
    [](const ::testing::TestParamInfo<OpensNothing>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Secondary image windows

/// The saved window state's file of the user, and the values of the
/// document's two switches in it ("" for one that is missing).
fs::path WindowStateFile(const LxTestScratchUser& user)
{
    return user.ConfigHome() / "Velmora" / "Velmora.2.3.conf";
}

void WriteSyncValues(const LxTestScratchUser& user, int panes, int time)
{
    fs::create_directories(WindowStateFile(user).parent_path());
    LxWriteFile(WindowStateFile(user), "[CLynmarDoc]\nm_bSyncPanes=" + std::to_string(panes) +
                                           "\nm_bTimeSync=" + std::to_string(time) + "\n");
    fs::permissions(WindowStateFile(user), fs::perms::owner_read | fs::perms::owner_write);
}

std::string SyncValues(const LxTestScratchUser& user)
{
    const std::string text = LxReadFile(WindowStateFile(user));
    std::string values;
    for (const char* key : {"m_bSyncPanes", "m_bTimeSync"})
    {
        std::smatch found;
        values += std::regex_search(text, found, std::regex(std::string("\n") + key + "=([^\n]*)")) ? found[1].str()
                                                                                                  : std::string();
        values += ' ';
    }
    return values;
}

TEST_F(VelmoraProgram, ASigtermWithASecondaryWindowOpenEndsWithTheMainWindowsSyncValues)
{
    WriteSquares(scratch / "ct", 3, 64);
    WriteSyncValues(user, 0, 0);
    const std::unique_ptr<LxTestProgram> program = Start({(scratch / "ct").string()});
    ExpectFirstSliceShown(*program);
    // The secondary window reads other values than the main window did.
    WriteSyncValues(user, 1, 1);

    // "Show image in a separated window", the third item of the slice view's menu.
    LxTestProgramWindow window(program->Pid());
    ASSERT_TRUE(window.Find());
    const int shown = window.CountShown();
    const std::size_t logged = fs::file_size(user.LogFile());
    ASSERT_TRUE(DoneOnce([&] { return window.Click(window.Width() / 2, window.Height() / 2, 3); }));
    // The third of its three rows.
    ASSERT_TRUE(DoneOnce([&] { return window.ClickInPopup(0.5, 5.0 / 6, 1); }));
    EXPECT_TRUE(program->WaitForLine(user.LogFile(), std::regex("Load project .* DONE$"), kLimit, logged))
        << LxReadFile(user.LogFile());
    EXPECT_TRUE(LxWaitUntil([&] { return window.CountShown() > shown; }, int(std::chrono::milliseconds(kLimit).count())));

    EXPECT_EQ(Stop(*program, SIGTERM), LxTestExit::Code(0)) << program->Output();
    EXPECT_EQ(SyncValues(user), "0 0 ");
    const std::vector<std::string> lines = LogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(std::regex_match(lines.back(), kExited)) << lines.back();
}
} // namespace
