#pragma once
#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

/// A user of its own for a program that a test or a benchmark starts: HOME,
/// the XDG folders and TMPDIR all lie in one scratch folder (created here), so
/// the program never meets the real user's files nor another run's.
class LxTestScratchUser
{
public:
    explicit LxTestScratchUser(std::filesystem::path root);

    const std::filesystem::path& Root() const { return m_root; }
    std::filesystem::path Home() const { return m_root / "home"; }
    std::filesystem::path DataHome() const { return m_root / "xdg-data"; }
    std::filesystem::path ConfigHome() const { return m_root / "xdg-config"; }
    std::filesystem::path CacheHome() const { return m_root / "xdg-cache"; }
    /// Readable by the user alone, as the XDG rules ask.
    std::filesystem::path RuntimeDir() const { return m_root / "xdg-runtime"; }
    std::filesystem::path TempDir() const { return m_root / "tmp"; }

    /// Velmora's folders and files of this user (not created here).
    std::filesystem::path AppDataDir() const { return DataHome() / "Velmora DICOM Viewer"; }
    std::filesystem::path CommonData() const { return AppDataDir() / "Common Data"; }
    std::filesystem::path RecentSeries() const { return AppDataDir() / "Recent Series"; }
    /// The log goes to the temporary folder of the options, TMPDIR by default.
    std::filesystem::path LogFile() const { return TempDir() / "Velmora.qorlog"; }

    /// The variables that make a process this user, and keep the desktop's
    /// accessibility bus and settings daemon out of it: name, value.
    std::vector<std::pair<std::string, std::string>> Variables() const;

private:
    std::filesystem::path m_root;
};

/// How a process ended: its exit code, or the signal that ended it.
struct LxTestExit
{
    bool exited = false;
    int code = -1;
    int signal = 0;

    static LxTestExit Code(int code) { return {true, code, 0}; }
    static LxTestExit Signal(int signal) { return {false, -1, signal}; }
    bool operator==(const LxTestExit&) const = default;
};

std::ostream& operator<<(std::ostream& out, const LxTestExit& exit);

/// A program started as its own process by a test or a benchmark, in a
/// scratch user's environment laid over the caller's (so DISPLAY and the
/// sanitizers' options carry over). What it writes to stdout and stderr goes
/// to a file in the user's root folder. Killed (SIGKILL) and reaped when this
/// goes, if it still runs. One start per object; one thread uses it.
class LxTestProgram
{
public:
    LxTestProgram(std::filesystem::path program, const LxTestScratchUser& user);
    ~LxTestProgram();
    LxTestProgram(const LxTestProgram&) = delete;
    LxTestProgram& operator=(const LxTestProgram&) = delete;

    /// Sets a variable of the process to start, over the user's and the caller's.
    void SetVariable(const std::string& name, const std::string& value);
    /// Starts the program with the arguments, verbatim; false when it cannot be started.
    bool Start(const std::vector<std::string>& arguments = {});
    pid_t Pid() const { return m_pid; }
    /// Sends the signal; false when the process has ended or was never started.
    bool Signal(int signal);
    bool IsRunning();
    /// Waits at most `timeout` for the process to end; how it ended, or
    /// nothing when it still runs.
    std::optional<LxTestExit> WaitExit(std::chrono::milliseconds timeout);
    /// Waits at most `timeout` for a line matching `pattern` in the text file
    /// (the log, as the program writes it), looking only after its first
    /// `from` bytes; gives up early once the process has ended and the file
    /// holds no such line.
    bool WaitForLine(const std::filesystem::path& file, const std::regex& pattern,
                     std::chrono::milliseconds timeout, std::size_t from = 0);
    /// What the process wrote to stdout and stderr so far.
    std::string Output() const;

private:
    /// Notes the end when the process has ended; no wait.
    void Poll();

    std::filesystem::path m_program;
    std::filesystem::path m_output;
    std::vector<std::pair<std::string, std::string>> m_variables;
    pid_t m_pid = -1;
    std::optional<LxTestExit> m_exit;
};

/// The program of that name in the running program's folder: the programs
/// of one build lie side by side, so a sanitizer build's test starts that
/// build's program.
std::filesystem::path LxProgramBesideTest(const std::string& name);

/// The program of that name in a folder of PATH; empty when none holds it.
std::filesystem::path LxProgramOnPath(const std::string& name);
