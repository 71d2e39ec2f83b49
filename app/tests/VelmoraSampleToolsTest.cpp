// The sample tools started as processes: their options are options, and a
// run that is refused writes nothing.
#include "LxTestProgram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "LxTestFolder.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace
{
/// The folder's entries' names, sorted.
std::vector<std::string> Entries(const fs::path& folder)
{
    // Collects only the entries' names, so a case's expected list holds bare names such as
    // "-dashed".
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // The directory iterator gives no fixed order, so sorting lets the result compare equal to a
    // case's list.
    std::sort(names.begin(), names.end());
    return names;
}

/// Makes the folder the current one while it lives: the tools take relative folders.
class CurrentFolder
{
public:
    // The former folder is saved before the switch and restored by the destructor; copying is
    // deleted so that restore runs only once.
    explicit CurrentFolder(const fs::path& folder) : m_former(fs::current_path()) { fs::current_path(folder); }
    ~CurrentFolder() { fs::current_path(m_former); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    fs::path m_former;
};
} // namespace

TEST(VelmoraSampleTools, OptionsAreOptionsAndARefusedRunWritesNothing)
{
    // One run: the tool's file name, its arguments, the exit code it must end with, a text its
    // output must contain, and the sorted entries it must leave.
    struct Case
    {
        const char* tool;
        std::vector<std::string> arguments;
        int code;
        const char* says;
        std::vector<std::string> written; // in the current folder
    };
    // The last VelmoraMakeSample case passes "--", so "-dashed" is taken as the folder and "2" as
    // the slice count, and exactly that folder must appear.
    const std::vector<Case> cases{
        {"VelmoraMakeSample", {"--help"}, 0, "usage:", {}},
        {"VelmoraMakeSample", {"-h", "out"}, 0, "usage:", {}},
        {"VelmoraMakeSample", {"--slices=3", "out"}, 2, "unknown option --slices=3", {}},
        {"VelmoraMakeSample", {"out", "12abc"}, 2, "slices must be a whole number", {}},
        {"VelmoraMakeSample", {"out", "0"}, 2, "slices must be a whole number", {}},
        {"VelmoraMakeSample", {}, 2, "usage:", {}},
        {"VelmoraMakeSample", {"--", "-dashed", "2"}, 0, "Wrote 2 files to -dashed", {"-dashed"}},
        {"VelmoraCheckSample", {"--help"}, 0, "usage:", {}},
        {"VelmoraCheckSample", {"--pid", "12"}, 2, "unknown option --pid", {}},
        {"VelmoraCheckSample", {"twelve"}, 2, "usage:", {}},
    };
    for (const Case& c : cases)
    {
        // The command line is built for SCOPED_TRACE, so a failing assertion names the case it
        // came from.
        std::string line = c.tool;
        for (const std::string& argument : c.arguments)
            line += " " + argument;
        SCOPED_TRACE(line);
        // Each case gets a fresh scratch folder, so a run sees no entries left by an earlier case.
        LxTestFolder scratch;
        const fs::path work = scratch / "work";
        fs::create_directories(work);
        // Declared after scratch, so the current folder is restored before scratch is destroyed.
        const CurrentFolder current(work);
        // The user folder lies beside "work", not in it, so anything the tool writes there stays
        // out of Entries(work).
        LxTestProgram program(LxProgramBesideTest(c.tool), LxTestScratchUser(scratch / "user"));
        ASSERT_TRUE(program.Start(c.arguments));
        const std::optional<LxTestExit> exit = program.WaitExit(60s);
        ASSERT_TRUE(exit.has_value()) << program.Output();
        EXPECT_EQ(*exit, LxTestExit::Code(c.code)) << program.Output();
        EXPECT_NE(program.Output().find(c.says), std::string::npos) << program.Output();
        // The refused cases expect an empty list, so a refused run must create nothing in the
        // current folder.
        EXPECT_EQ(Entries(work), c.written);
    }
}
