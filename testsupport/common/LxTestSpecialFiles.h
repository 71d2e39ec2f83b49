#pragma once
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

/// What a reader must refuse unopened, made in a folder: a named pipe (opening
/// it waits for a writer), a link to it, and links to the character devices
/// /dev/null and /dev/zero (opening a device may act on it).
class LxTestSpecialFiles
{
public:
    /// Makes "pipe", "link to pipe", "link to null" and "link to zero" in `folder`.
    explicit LxTestSpecialFiles(const std::filesystem::path& folder)
    {
        const std::filesystem::path pipe = folder / "pipe";
        m_ok = ::mkfifo(pipe.c_str(), 0600) == 0;
        m_pipes.push_back(pipe);
        std::filesystem::create_symlink(pipe, folder / "link to pipe");
        std::filesystem::create_symlink("/dev/null", folder / "link to null");
        std::filesystem::create_symlink("/dev/zero", folder / "link to zero");
        m_paths = {pipe, folder / "link to pipe", folder / "link to null", folder / "link to zero"};
    }

    /// Whether the pipe could be made.
    bool Ok() const { return m_ok; }
    /// The four paths, in the order above.
    const std::vector<std::filesystem::path>& Paths() const { return m_paths; }
    /// Also a pipe of its own: Unblock lets readers of it go on too.
    void AddPipe(const std::filesystem::path& pipe) { m_pipes.push_back(pipe); }

    /// Lets a reader stuck in opening one of the pipes go on, as a writer
    /// that comes and goes would: it then reads the end of the pipe.
    void Unblock() const
    {
        for (const std::filesystem::path& pipe : m_pipes)
            if (const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); writer >= 0)
                ::close(writer);
    }

private:
    std::vector<std::filesystem::path> m_paths;
    std::vector<std::filesystem::path> m_pipes;
    bool m_ok = false;
};

/// Runs `call` on a thread of its own and answers whether it returned within
/// `limit`. A call still stuck on a pipe of `files` is let go then (Unblock),
/// so that the test fails instead of hanging; its result is in `result`.
template <class Call, class Result = std::invoke_result_t<Call>>
bool LxReturnsWithin(std::chrono::milliseconds limit, const LxTestSpecialFiles& files, Call call,
                     Result* result = nullptr)
{
    std::future<Result> done = std::async(std::launch::async, std::move(call));
    const bool returned = done.wait_for(limit) == std::future_status::ready;
    while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
        files.Unblock();
    if constexpr (std::is_void_v<Result>)
        done.get();
    else if (result != nullptr)
        *result = done.get();
    else
        done.get();
    return returned;
}
