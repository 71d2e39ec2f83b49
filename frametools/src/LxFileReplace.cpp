/*
 * Replaces a file's contents in one step: LxFollowLinks first finds the file that the links lead
 * to. The bytes then go into a temporary file beside it, which is flushed and renamed over the
 * target, and the folder is flushed last. LxFollowLinks walks a chain of links with lstat and
 * ReadLink, resolving each relative target against the folder of its link. Every failure comes
 * back as an errno value, and once the temporary file exists, any failure removes it again.
 */
#include "LxFileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace
{
// As many links as the system follows before it gives up with ELOOP.
constexpr int kMaxLinks = 40;

int WriteAll(int fd, std::string_view bytes)
{
    // write may take fewer bytes than asked, so the loop resumes at the first unwritten byte and
    // retries after EINTR; 10000 bytes with a first write of 4096 leave 5904.
    while (!bytes.empty())
    {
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

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // "a/b/c" gives "a/b", "/c" gives "/" and "c" gives ".".
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The rename itself reaches the disk only with the folder.
void SyncFolderOf(const std::string& path)
{
    // A folder that cannot be opened or synced is ignored, because the rename has already
    // happened.
    const int fd = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
    {
        fsync(fd);
        close(fd);
    }
}

bool ReadLink(const std::string& path, std::string& target)
{
    std::vector<char> buffer(256);
    for (;;)
    {
        const ssize_t length = readlink(path.c_str(), buffer.data(), buffer.size());
        if (length < 0)
            return false;
        // readlink truncates silently and adds no terminator, so a result that fills the buffer
        // may be cut and is read again with double the room: 256, 512, 1024 and so on.
        if (size_t(length) < buffer.size())
        {
            target.assign(buffer.data(), size_t(length));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}
} // namespace

std::string LxFollowLinks(const std::string& path)
{
    std::string current = path;
    for (int hop = 0; hop < kMaxLinks; ++hop)
    {
        struct stat st;
        std::string target;
        if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode) || !ReadLink(current, target))
            return current;
        // A relative target is joined to the link's folder: the link "/a/b/l" pointing to "x"
        // gives "/a/b/x".
        current = !target.empty() && target[0] == '/' ? target : FolderOf(current) + "/" + target;
    }
    // After 40 hops, as in a cycle of links, the path is returned unchanged.
    return path;
}

int LxReplaceFile(const std::string& path, std::string_view bytes)
{
    // Renaming over a link would put a file in its place: write where it leads.
    const std::string file = LxFollowLinks(path);
    // The temporary file sits in the same folder as the target, because rename cannot move a file
    // across file systems.
    std::vector<char> temp(file.begin(), file.end());
    for (const char c : std::string_view(".XXXXXX"))
        temp.push_back(c);
    temp.push_back('\0');
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return errno;

    int error = 0;
    struct stat former;
    // A new file keeps the private mode that mkostemp gives it; an existing one passes on its
    // permission bits, including setuid, setgid and sticky.
    if (stat(file.c_str(), &former) == 0 && fchmod(fd, former.st_mode & 07777) != 0)
        error = errno;
    if (error == 0)
        error = WriteAll(fd, bytes);
    // The data is flushed before the rename, so the name never leads to contents that are not yet
    // on disk.
    if (error == 0 && fsync(fd) != 0)
        error = errno;
    // A failing close counts only when no earlier step failed, so the error that is returned is
    // always the first one.
    if (close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && rename(temp.data(), file.c_str()) != 0)
        error = errno;
    if (error != 0)
    {
        unlink(temp.data());
        return error;
    }
    SyncFolderOf(file);
    return 0;
}
