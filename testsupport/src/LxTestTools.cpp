/*
 * Runs a command line as a child process found through PATH, with stderr always sent to /dev/null
 * and stdout either discarded or captured into a string, then waits for it and returns its exit
 * status. Both LxRunTool overloads go through Run, which returns -1 for an empty command line, a
 * failed pipe or spawn, a failed wait, or a child that did not exit normally.
 */
#include "LxTestTools.h"

#include <cerrno>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
/// Runs the program with stdout into `output` when given, else discarded.
int Run(const std::vector<std::string>& arguments, std::string* output)
{
    if (arguments.empty())
        return -1;
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    int pipeEnds[2] = {-1, -1};
    // O_CLOEXEC keeps the parent's pipe ends from leaking into the child through exec, while the
    // dup2 copy on descriptor 1 does not carry that flag and stays open.
    if (output != nullptr && pipe2(pipeEnds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output != nullptr)
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (output != nullptr)
    {
        // The parent closes its write end so that read returns 0 once the child's copy closes too.
        close(pipeEnds[1]);
        char buffer[4096];
        // Reads until end of file, retrying reads interrupted by a signal; any other read error
        // stops reading, and nothing is read when the spawn failed.
        for (ssize_t got; spawned == 0 && (got = read(pipeEnds[0], buffer, sizeof buffer)) != 0;)
            if (got > 0)
                output->append(buffer, std::size_t(got));
            else if (errno != EINTR)
                break;
        close(pipeEnds[0]);
    }
    if (spawned != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
} // namespace

int LxRunTool(const std::vector<std::string>& arguments)
{
    return Run(arguments, nullptr);
}

int LxRunTool(const std::vector<std::string>& arguments, std::string& output)
{
    output.clear();
    return Run(arguments, &output);
}
