// LxFileTools: following links and replacing a file whole.
#include "LxFileTools.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <random>
#include <vector>

#include "LxPathText.h"
#include "LxSystemError.h"

namespace
{
// As many links as the system follows before it gives up with ELOOP.
constexpr int kMaxLinks = 40;
// Temporary names tried before giving up (each is random, so a clash is rare).
constexpr int kTempNameTries = 100;

struct SimulatedFailure
{
    int error = 0;
    std::int64_t afterBytes = -1;
};

std::mutex g_failureLock;
SimulatedFailure g_failure;

SimulatedFailure CurrentFailure()
{
    std::lock_guard lock(g_failureLock);
    return g_failure;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

bool ReadLink(const std::string& path, std::string& target)
{
    std::vector<char> buffer(256);
    for (;;)
    {
        const ssize_t length = readlink(path.c_str(), buffer.data(), buffer.size());
        if (length < 0)
            return false;
        if (size_t(length) < buffer.size())
        {
            target.assign(buffer.data(), size_t(length));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string ResolveLinks(const std::string& path)
{
    std::string current = path;
    for (int hop = 0; hop < kMaxLinks; ++hop)
    {
        struct stat st;
        std::string target;
        if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode) || !ReadLink(current, target))
            return current;
        current = !target.empty() && target[0] == '/' ? target : FolderOf(current) + "/" + target;
    }
    // A loop: the path itself, which is a link and so never replaced.
    return path;
}

/// Whether the file may be replaced: 0 when nothing is there (`exists`
/// false) or a regular file the user may write (`former` holds its status),
/// else why not.
int CheckReplaceable(const std::string& file, struct stat& former, bool& exists)
{
    exists = false;
    if (lstat(file.c_str(), &former) != 0)
        return errno == ENOENT ? 0 : errno;
    exists = true;
    if (!S_ISREG(former.st_mode))
        return LxFileTools::kNotRegularFile;
    // Renaming over it needs only the folder's permission; the file's own is the user's word.
    if (faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0)
        return errno;
    return 0;
}

/// Creates a new file "<file>.<random>" beside `file`; its descriptor, or -1 with errno set.
int CreateTemp(const std::string& file, mode_t mode, std::string& temp)
{
    if (const SimulatedFailure failure = CurrentFailure(); failure.error != 0 && failure.afterBytes < 0)
    {
        errno = failure.error;
        return -1;
    }
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
    for (int attempt = 0; attempt < kTempNameTries; ++attempt)
    {
        temp = file + ".";
        for (int i = 0; i < 6; ++i)
            temp += kLetters[pick(random)];
        const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

/// Gives the new file the former one's owner, group and mode, as far as the
/// writer may: root keeps both (a save under sudo leaves the user's file the
/// user's), a user keeps a group of their own; an owner or group that cannot
/// be kept becomes the writer's. 0, or the errno of the mode's change.
int KeepOwnerAndMode(int fd, const struct stat& former)
{
    [[maybe_unused]] const bool kept =
        fchown(fd, former.st_uid, former.st_gid) == 0 || fchown(fd, uid_t(-1), former.st_gid) == 0;
    // After the owner: a change of owner clears the set-id bits.
    return fchmod(fd, former.st_mode & 07777) != 0 ? errno : 0;
}

/// Writes every byte of the parts; 0, or the errno of the write that failed.
int WriteParts(int fd, std::initializer_list<std::string_view> parts)
{
    const SimulatedFailure failure = CurrentFailure();
    std::int64_t written = 0;
    for (std::string_view bytes : parts)
    {
        while (!bytes.empty())
        {
            size_t size = bytes.size();
            if (failure.error != 0 && failure.afterBytes >= 0)
            {
                if (written >= failure.afterBytes)
                    return failure.error;
                size = std::min<size_t>(size, size_t(failure.afterBytes - written));
            }
            const ssize_t n = write(fd, bytes.data(), size);
            if (n < 0)
            {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            written += n;
            bytes.remove_prefix(size_t(n));
        }
    }
    return 0;
}

// The rename itself reaches the disk only with the folder.
void SyncFolderOf(const std::string& path)
{
    const int fd = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
    {
        fsync(fd);
        close(fd);
    }
}
} // namespace

wxString LxFileTools::FollowLinks(const wxString& path)
{
    return FromFileSystem(ResolveLinks(LxToFs(path)).c_str());
}

int LxFileTools::ReplaceFile(const wxString& path, std::initializer_list<std::string_view> parts, NewFile newFile)
{
    // Renaming over a link would put a file in its place: write where it leads.
    const std::string file = ResolveLinks(LxToFs(path));
    struct stat former;
    bool exists = false;
    if (const int refused = CheckReplaceable(file, former, exists); refused != 0)
        return refused;
    std::string temp;
    const int fd = CreateTemp(file, newFile == NewFile::Private ? 0600 : 0666, temp);
    if (fd < 0)
        return errno;

    int error = exists ? KeepOwnerAndMode(fd, former) : 0;
    if (error == 0)
        error = WriteParts(fd, parts);
    if (error == 0 && fsync(fd) != 0)
        error = errno;
    if (close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && rename(temp.c_str(), file.c_str()) != 0)
        error = errno;
    if (error != 0)
    {
        unlink(temp.c_str());
        return error;
    }
    SyncFolderOf(file);
    return 0;
}

wxString LxFileTools::ReplaceErrorText(int error)
{
    return error == kNotRegularFile ? wxString(L"it is not a regular file") : LxSystemErrorText(error);
}

void LxFileTools::SimulateReplaceFailure(int error, std::int64_t afterBytes)
{
    std::lock_guard lock(g_failureLock);
    g_failure = {error, afterBytes};
}
