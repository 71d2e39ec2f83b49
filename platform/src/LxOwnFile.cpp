#include "LxOwnFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
LxOwnFileRefusal Judge(const struct stat& st)
{
    if (S_ISLNK(st.st_mode))
        return LxOwnFileRefusal::Link;
    if (S_ISDIR(st.st_mode))
        return LxOwnFileRefusal::None;
    if (!S_ISREG(st.st_mode))
        return LxOwnFileRefusal::NotRegularFile;
    return st.st_uid == geteuid() ? LxOwnFileRefusal::None : LxOwnFileRefusal::OtherOwner;
}
} // namespace

LxOwnFileRefusal LxCheckOwnFileName(const char* path)
{
    struct stat st;
    return lstat(path, &st) == 0 ? Judge(st) : LxOwnFileRefusal::None;
}

int LxOpenOwnFile(const char* path, int flags, LxOwnFileRefusal& refusal)
{
    // Looked at first: opening a device may act on it, and where the system
    // protects shared folders a file of another user fails the open outright.
    refusal = LxCheckOwnFileName(path);
    if (refusal != LxOwnFileRefusal::None)
    {
        errno = EPERM;
        return -1;
    }
    // What lies there may have changed since: the open itself follows no
    // link and waits for no reader, and the descriptor is checked again.
    const int fd = open(path, flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
    {
        if (errno == ELOOP)
            refusal = LxOwnFileRefusal::Link;
        else if (errno == ENXIO) // a pipe without a reader, or a socket
            refusal = LxOwnFileRefusal::NotRegularFile;
        return -1;
    }
    struct stat st;
    refusal = fstat(fd, &st) == 0 ? Judge(st) : LxOwnFileRefusal::NotRegularFile;
    if (refusal == LxOwnFileRefusal::None && S_ISREG(st.st_mode))
    {
        // Writes to a regular file never wait; the flag only kept the open from it.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return fd;
    }
    if (refusal == LxOwnFileRefusal::None)
        refusal = LxOwnFileRefusal::NotRegularFile;
    close(fd);
    errno = EPERM;
    return -1;
}

const char* LxOwnFileRefusalText(LxOwnFileRefusal refusal)
{
    switch (refusal)
    {
    case LxOwnFileRefusal::Link:
        return "it is a link";
    case LxOwnFileRefusal::NotRegularFile:
        return "it is not a regular file";
    case LxOwnFileRefusal::OtherOwner:
        return "it belongs to another user";
    case LxOwnFileRefusal::None:
        break;
    }
    return "";
}
