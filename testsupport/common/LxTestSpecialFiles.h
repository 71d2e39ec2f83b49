#pragma once
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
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

/// While it lives, a reader stuck on a pipe of `files` for longer than `limit`
/// is let go (Unblock, again and again until the end), so that a test fails
/// instead of hanging. Finish tells whether that was needed.
class LxTestPipeRescue
{
public:
    LxTestPipeRescue(const LxTestSpecialFiles& files, std::chrono::milliseconds limit)
        : m_files(files), m_thread([this, limit] { _Run(limit); })
    {
    }
    ~LxTestPipeRescue() { Finish(); }
    LxTestPipeRescue(const LxTestPipeRescue&) = delete;
    LxTestPipeRescue& operator=(const LxTestPipeRescue&) = delete;

    /// Ends the rescue; whether the limit had passed.
    bool Finish()
    {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return m_late;
    }

private:
    void _Run(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(m_mutex);
        if (m_changed.wait_for(lock, limit, [this] { return m_finished; }))
            return;
        m_late = true;
        while (!m_changed.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_finished; }))
            m_files.Unblock();
    }

    const LxTestSpecialFiles& m_files;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_finished = false;
    bool m_late = false;
    std::thread m_thread; // last: it uses the members above
};

/// Runs `call` and answers whether it returned within `limit`; a call stuck
/// on a pipe of `files` is let go then (LxTestPipeRescue), so that the test
/// fails instead of hanging.
template <class Call>
bool LxReturnsWithin(std::chrono::milliseconds limit, const LxTestSpecialFiles& files, Call call)
{
    LxTestPipeRescue rescue(files, limit);
    call();
    return !rescue.Finish();
}
