/*
 * Starts a program as a child process with posix_spawn and follows it until it ends. Its
 * environment is this process's own variables, overridden by the scratch user's folders and then
 * by any variables set later, and its standard output and error both go to one file in the scratch
 * root. Poll reaps the child with waitpid and notes how it ended; Signal, IsRunning, WaitExit and
 * WaitForLine all call it first, so a child already reaped is not signalled again. The destructor
 * kills and reaps a child still running, and two free helpers find programs beside the test binary
 * or on PATH.
 */
#include "LxTestProgram.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
// The pause between two looks at the child or its output in WaitExit and WaitForLine.
constexpr std::chrono::milliseconds kPollTurn{5};

// Numbers output files so that each program made in this process writes its own, even when two run
// the same binary: the first two "app" programs write app-0.out and app-1.out. It is atomic so
// that programs made on different threads still get distinct numbers.
std::atomic<int> g_outputs{0};

/// The file's bytes from `from` on; empty when it cannot be read.
std::string ReadFrom(const std::filesystem::path& file, std::size_t from)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {};
    in.seekg(std::streamoff(from));
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// A whole line matches; an unfinished last line is not looked at yet.
bool HasLine(const std::string& text, const std::regex& pattern)
{
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
    {
        // getline sets eof only when the text ends without a newline, and that last line may still
        // be half written. For "abc\ndef" the line "abc" is searched and "def" is not; for "abc\n"
        // the loop ends after "abc" because the next getline fails.
        if (in.eof())
            break;
        if (std::regex_search(line, pattern))
            return true;
    }
    return false;
}

// A normal exit gives its code; otherwise the terminating signal, or 0 when the status shows
// neither.
LxTestExit ExitOf(int status)
{
    if (WIFEXITED(status))
        return LxTestExit::Code(WEXITSTATUS(status));
    return LxTestExit::Signal(WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
} // namespace

// Each folder is made with its parents, and these calls throw when that fails. The runtime folder
// is then set to owner-only access (0700), as the XDG base directory rules ask of it.
LxTestScratchUser::LxTestScratchUser(std::filesystem::path root) : m_root(std::move(root))
{
    for (const std::filesystem::path& folder : {Home(), DataHome(), ConfigHome(), CacheHome(), RuntimeDir(), TempDir()})
        std::filesystem::create_directories(folder);
    std::filesystem::permissions(RuntimeDir(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
}

std::vector<std::pair<std::string, std::string>> LxTestScratchUser::Variables() const
{
    return {
        {"HOME", Home().string()},
        {"XDG_DATA_HOME", DataHome().string()},
        {"XDG_CONFIG_HOME", ConfigHome().string()},
        {"XDG_CACHE_HOME", CacheHome().string()},
        {"XDG_RUNTIME_DIR", RuntimeDir().string()},
        {"TMPDIR", TempDir().string()},
        // Without a desktop session GTK would wait for the accessibility bus,
        // and its settings would go to a daemon outside the scratch folder.
        {"NO_AT_BRIDGE", "1"},
        {"GSETTINGS_BACKEND", "memory"},
    };
}

std::ostream& operator<<(std::ostream& out, const LxTestExit& exit)
{
    if (exit.exited)
        return out << "exit code " << exit.code;
    return out << "signal " << exit.signal << " (" << strsignal(exit.signal) << ")";
}

// m_output is built from m_program because `program` is empty after the move; this needs m_program
// to be initialised first. Running "/usr/bin/foo" as the third program of the process gives
// Root()/foo-2.out.
LxTestProgram::LxTestProgram(std::filesystem::path program, const LxTestScratchUser& user) :
    m_program(std::move(program)),
    m_output(user.Root() / (m_program.filename().string() + "-" + std::to_string(g_outputs++) + ".out")),
    m_variables(user.Variables())
{
}

LxTestProgram::~LxTestProgram()
{
    // Only a child that was started and not yet reaped is killed, and it is waited for so that no
    // zombie is left behind.
    if (m_pid > 0 && !m_exit)
    {
        kill(m_pid, SIGKILL);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }
}

void LxTestProgram::SetVariable(const std::string& name, const std::string& value)
{
    // Entries are applied in order by Start, so a later value for the same name wins. They only
    // affect a Start that comes after this call.
    m_variables.emplace_back(name, value);
}

bool LxTestProgram::Start(const std::vector<std::string>& arguments)
{
    // A program object starts once: a second Start answers false, even after the child has exited.
    if (m_pid > 0)
        return false;
    // The map keeps one value per name, lets the added variables replace inherited ones, and hands
    // the child its variables sorted by name. Inherited entries without '=' are dropped.
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string text(*entry);
        const std::size_t equals = text.find('=');
        if (equals != std::string::npos)
            variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& [name, value] : m_variables)
        variables[name] = value;
    std::vector<std::string> environment;
    for (const auto& [name, value] : variables)
        environment.push_back(name + "=" + value);

    // argv[0] is the program path. The char pointers point into argumentTexts and environment,
    // which must neither grow nor go away before posix_spawn has run.
    std::vector<std::string> argumentTexts{m_program.string()};
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : argumentTexts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& text : environment)
        envp.push_back(text.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input comes from /dev/null so that the child never waits on the test's terminal.
    // The output file is truncated on each start, and stderr is duplicated from it so that both
    // streams interleave in one file.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, m_output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so m_program must be a path. It returns an error number
    // rather than setting errno, and a failure leaves m_pid unset.
    const int result = posix_spawn(&pid, m_program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0)
        return false;
    m_pid = pid;
    return true;
}

void LxTestProgram::Poll()
{
    if (m_pid <= 0 || m_exit)
        return;
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) == m_pid)
        m_exit = ExitOf(status);
}

bool LxTestProgram::Signal(int signal)
{
    Poll();
    return m_pid > 0 && !m_exit && kill(m_pid, signal) == 0;
}

bool LxTestProgram::IsRunning()
{
    Poll();
    return m_pid > 0 && !m_exit;
}

std::optional<LxTestExit> LxTestProgram::WaitExit(std::chrono::milliseconds timeout)
{
    // A zero timeout still polls once; an empty result means the child has not exited yet or was
    // never started.
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;)
    {
        Poll();
        if (m_exit || m_pid <= 0 || std::chrono::steady_clock::now() >= end)
            return m_exit;
        std::this_thread::sleep_for(kPollTurn);
    }
}

bool LxTestProgram::WaitForLine(const std::filesystem::path& file, const std::regex& pattern,
                                std::chrono::milliseconds timeout, std::size_t from)
{
    // `from` skips bytes of the file that were already looked at, so a line printed before that
    // point cannot match again.
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;)
    {
        // The end is noted before the file is read: the process cannot add the line afterwards.
        const bool running = IsRunning();
        if (HasLine(ReadFrom(file, from), pattern))
            return true;
        if (!running || std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(kPollTurn);
    }
}

std::string LxTestProgram::Output() const
{
    return ReadFrom(m_output, 0);
}

std::filesystem::path LxProgramBesideTest(const std::string& name)
{
    std::error_code error;
    // /proc/self/exe names the test binary itself. When it cannot be read, the bare name is
    // returned and is resolved against the working folder.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path(name) : self.parent_path() / name;
}

std::filesystem::path LxProgramOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':'))
    {
        // As in the shell, an empty PATH entry means the current folder. Directories are skipped
        // because access with X_OK also succeeds on directories that can be searched; an empty
        // path means no match was found.
        const std::filesystem::path candidate = std::filesystem::path(folder.empty() ? "." : folder) / name;
        if (access(candidate.c_str(), X_OK) == 0 && !std::filesystem::is_directory(candidate))
            return candidate;
    }
    return {};
}
