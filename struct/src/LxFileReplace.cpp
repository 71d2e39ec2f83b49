/*
 * Replaces a file's contents with POSIX calls: it writes a unique temporary file beside the
 * target, flushes it, renames it over the target, then flushes the folder.
 */
#include "LxFileReplace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace
{
int WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty())
    {
        // write may take fewer bytes than asked, so the rest is written again; an interrupted call
        // is retried.
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return errno;
        }
        bytes.remove_prefix(size_t(written));
    }
    return 0;
}

// The rename itself reaches the disk only with the folder.
void SyncFolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // "/a/b.xml" syncs "/a", "b.xml" syncs the current folder, and "/b" syncs the root; fsync
    // failures here are not reported.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
    {
        fsync(fd);
        close(fd);
    }
}
} // namespace

int LxReplaceFile(const std::string& path, std::string_view bytes)
{
    // mkostemp replaces the six X's in "<path>.XXXXXX" and creates the file there, in the target's
    // folder, so the rename stays on one file system.
    std::vector<char> temp(path.begin(), path.end());
    for (const char c : std::string_view(".XXXXXX"))
        temp.push_back(c);
    temp.push_back('\0');
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return errno;

    int error = WriteAll(fd, bytes);
    if (error == 0 && fsync(fd) != 0)
        error = errno;
    if (close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && rename(temp.data(), path.c_str()) != 0)
        error = errno;
    if (error != 0)
    {
        unlink(temp.data());
        return error;
    }
    SyncFolderOf(path);
    return 0;
}
