#pragma once
#include <filesystem>
#include <ostream>
#include <vector>

#include <grp.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

/// Another user and group than the test's ("nobody" and "nogroup"), for
/// files a test running as root gives away.
constexpr uid_t kLxTestOtherUid = 65534;
constexpr gid_t kLxTestOtherGid = 65534;

/// A file's owner, group and permission bits.
struct LxTestOwnership
{
    uid_t uid = uid_t(-1);
    gid_t gid = gid_t(-1);
    mode_t mode = 0;

    bool operator==(const LxTestOwnership&) const = default;
};

inline void PrintTo(const LxTestOwnership& ownership, std::ostream* out)
{
    *out << "uid " << ownership.uid << ", gid " << ownership.gid << ", mode " << std::oct << ownership.mode
         << std::dec;
}

/// The ownership of what `path` leads to (links followed); uid and gid -1 when nothing is there.
inline LxTestOwnership LxTestOwnershipOf(const std::filesystem::path& path)
{
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    return {st.st_uid, st.st_gid, mode_t(st.st_mode & 07777)};
}

/// Gives the file (links followed) that ownership; false where the test may
/// not (it is not root), and then the file is as it was but for the mode.
inline bool LxTestGiveOwnership(const std::filesystem::path& path, const LxTestOwnership& ownership)
{
    return ::chown(path.c_str(), ownership.uid, ownership.gid) == 0 && ::chmod(path.c_str(), ownership.mode) == 0;
}

/// Runs `body` (→ int) in a child process as user `uid` with the primary
/// group `gid` and the supplementary `groups` only, so that the permission
/// checks and ownership rules of that user apply; the child's exit code is
/// body's. Without root the child keeps the test's own ids. 99 when the ids
/// cannot be set, 98 when the child did not exit.
template <class Body>
int LxRunAsUser(uid_t uid, gid_t gid, const std::vector<gid_t>& groups, Body body)
{
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        if (::getuid() == 0 &&
            (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
            ::_exit(99);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}
