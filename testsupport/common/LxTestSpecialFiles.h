#pragma once
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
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

/// Runs `call` on the calling thread and answers whether it returned within
/// `limit`. A call stuck on the named pipe `pipe` (an open, a read or a
/// write that waits for the other end) is then let go from beside it, so
/// that the suite goes on: a reader is held open and drained, and writers
/// come and go, until the call has returned.
template <class Call>
bool LxReturnsWithoutWaitingOn(const std::filesystem::path& pipe, Call call,
                               std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    std::promise<void> returned;
    std::future<void> done = returned.get_future();
    std::atomic<bool> waited{false};
    std::thread release([&] {
        if (done.wait_for(limit) == std::future_status::ready)
            return;
        waited = true;
        int reader = -1;
        while (done.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
        {
            if (reader < 0)
                reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            char bytes[4096];
            while (reader >= 0 && ::read(reader, bytes, sizeof bytes) > 0)
            {
            }
            if (const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); writer >= 0)
                ::close(writer);
        }
        if (reader >= 0)
            ::close(reader);
    });
    call();
    returned.set_value();
    release.join();
    return !waited;
}
