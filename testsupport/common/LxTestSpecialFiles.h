#pragma once
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

/// Makes a character device at `path` that reads and writes as /dev/null
/// does: a node no save may replace. False where the process may not make
/// device nodes (it is not root, or a container forbids it).
inline bool LxMakeNullDevice(const std::filesystem::path& path)
{
    return ::mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
}

/// Lets a reader stuck in opening the named pipe go on, as a writer that
/// comes and goes would: it then reads the end of the pipe.
inline void LxTestPassWriterBy(const std::filesystem::path& pipe)
{
    if (const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); writer >= 0)
        ::close(writer);
}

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
    /// The named pipes: the one made here and those added.
    const std::vector<std::filesystem::path>& Pipes() const { return m_pipes; }
    /// Also a pipe of its own: Unblock and a rescue let readers of it go on too.
    void AddPipe(const std::filesystem::path& pipe) { m_pipes.push_back(pipe); }

    /// Lets the readers stuck in opening one of the pipes go on.
    void Unblock() const
    {
        for (const std::filesystem::path& pipe : m_pipes)
            LxTestPassWriterBy(pipe);
    }

private:
    std::vector<std::filesystem::path> m_paths;
    std::vector<std::filesystem::path> m_pipes;
    bool m_ok = false;
};

/// Something another user may plant at a name in a shared folder (the
/// temporary folder) that is not the user's own file to write there.
struct LxTestPlant
{
    const char* name;
    /// Puts it at the name.
    std::function<void(const std::filesystem::path&)> make;
    /// What a writer that passes the name over says about it.
    const char* why;
};

/// The plants: a pipe, a link to a pipe, a link to the user's own file, a
/// link to nothing and, where the process may make one, a device. What the
/// links lead to lies in `other`, made here: "pipe" (a named pipe), "mine"
/// (the user's file, holding "mine\n"); "none" is never made.
inline std::vector<LxTestPlant> LxTestPlants(const std::filesystem::path& other)
{
    namespace fs = std::filesystem;
    fs::create_directories(other);
    std::ofstream(other / "mine") << "mine\n";
    ::mkfifo((other / "pipe").c_str(), 0600);
    const auto link = [](fs::path target) {
        return [target](const fs::path& at) { fs::create_symlink(target, at); };
    };
    std::vector<LxTestPlant> plants = {
        {"a pipe", [](const fs::path& at) { ::mkfifo(at.c_str(), 0600); }, "it is not a regular file"},
        {"a link to a pipe", link(other / "pipe"), "it is a link"},
        {"a link to the user's own file", link(other / "mine"), "it is a link"},
        {"a link to nothing", link(other / "none"), "it is a link"},
    };
    if (LxMakeNullDevice(other / "device"))
        plants.push_back({"a device", [](const fs::path& at) { LxMakeNullDevice(at); }, "it is not a regular file"});
    return plants;
}

/// While it lives, whatever is stuck on one of the named pipes for longer
/// than `limit` is let go, again and again until the end, so that a test
/// fails instead of hanging: a reader stuck in its open sees a writer come
/// and go, and a writer stuck in its open or its write finds a reader that
/// drains the pipe. Finish tells whether that was needed.
class LxTestPipeRescue
{
public:
    LxTestPipeRescue(std::vector<std::filesystem::path> pipes, std::chrono::milliseconds limit)
        : m_pipes(std::move(pipes)), m_thread([this, limit] { _Run(limit); })
    {
    }
    LxTestPipeRescue(const LxTestSpecialFiles& files, std::chrono::milliseconds limit)
        : LxTestPipeRescue(files.Pipes(), limit)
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
        std::vector<int> readers(m_pipes.size(), -1);
        while (!m_changed.wait_for(lock, std::chrono::milliseconds(20), [this] { return m_finished; }))
            for (size_t i = 0; i < m_pipes.size(); ++i)
            {
                if (readers[i] < 0)
                    readers[i] = ::open(m_pipes[i].c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                char bytes[4096];
                while (readers[i] >= 0 && ::read(readers[i], bytes, sizeof bytes) > 0)
                {
                }
                LxTestPassWriterBy(m_pipes[i]);
            }
        for (const int reader : readers)
            if (reader >= 0)
                ::close(reader);
    }

    const std::vector<std::filesystem::path> m_pipes;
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

/// The same for one named pipe `pipe`, with 10 s as the limit unless told.
template <class Call>
bool LxReturnsWithoutWaitingOn(const std::filesystem::path& pipe, Call call,
                               std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    LxTestPipeRescue rescue(std::vector<std::filesystem::path>{pipe}, limit);
    call();
    return !rescue.Finish();
}
