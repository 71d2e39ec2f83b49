#include "LxSlideFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "LxFileTools.h"
#include "LxLog.h"

namespace
{
constexpr int kCreateAttempts = 100;
const char* const kLockFileName = "qorcache.qorlock";
/// How long a creation or a clean-up waits for another process's clean-up or creation.
constexpr int kFolderLockTries = 100;
constexpr auto kFolderLockTurn = std::chrono::milliseconds(20);

/// flock with a time limit: a process stopped while it holds the folder must not hang this one.
bool LockFolder(int fd, int operation)
{
    for (int i = 0; i < kFolderLockTries; ++i)
    {
        if (flock(fd, operation | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        std::this_thread::sleep_for(kFolderLockTurn);
    }
    return false;
}

/// What a cache file leaves free of its file system: a quarter of the free
/// space, and never less than this.
constexpr std::uint64_t kMinRoomLeft = std::uint64_t(16) << 20;
constexpr std::uint64_t kShareLeft = 4;

std::string FsPath(const wxString& path)
{
    return LxFileTools::ToFileSystem(path);
}

/// The byte of the lock file that stands for a cache file.
off_t LockByte(ino_t inode)
{
    // Byte-range starts are signed; two inodes sharing a byte only keep a stale file longer.
    return static_cast<off_t>(static_cast<std::uint64_t>(inode) & 0x3FFFFFFFFFFFFFFFull);
}

int OpenLockFile(const std::string& folder)
{
    return open((std::filesystem::path(folder) / kLockFileName).c_str(),
                O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

bool SetByteLock(int fd, off_t byte, short type)
{
    struct flock range{};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = byte;
    range.l_len = 1;
    return fcntl(fd, F_OFD_SETLK, &range) == 0;
}

/// Some open lock file, of this process or another, holds the byte.
bool IsByteHeld(int fd, off_t byte)
{
    struct flock range{};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = byte;
    range.l_len = 1;
    // When the lock cannot even be tested, the file counts as live.
    return fcntl(fd, F_OFD_GETLK, &range) != 0 || range.l_type != F_UNLCK;
}

/// The lock files this process holds open, one per folder with live cache
/// files, and how many live files of the process stand on each byte (two slides
/// may meet on one byte, and one unlock would drop both).
class LiveFiles
{
public:
    static LiveFiles& Instance()
    {
        static LiveFiles* files = new LiveFiles; // used by slides until the process ends
        return *files;
    }

    std::mutex& Mutex() { return m_mutex; }

    /// The folder's lock file, opened on first use; −1 when it cannot be opened. Under Mutex().
    int LockFile(const std::string& folder)
    {
        Folder& entry = m_folders[folder];
        if (entry.fd < 0)
            entry.fd = OpenLockFile(folder);
        return entry.fd;
    }

    /// Marks the file live. Under Mutex(), with the folder's lock file open.
    bool Hold(const std::string& folder, off_t byte)
    {
        Folder& entry = m_folders[folder];
        if (entry.bytes[byte] == 0 && !SetByteLock(entry.fd, byte, F_RDLCK))
        {
            entry.bytes.erase(byte);
            return false;
        }
        ++entry.bytes[byte];
        return true;
    }

    /// The file is no longer live; the lock file closes with the folder's last live file.
    void Release(const std::string& folder, off_t byte)
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_folders.find(folder);
        if (found == m_folders.end())
            return;
        Folder& entry = found->second;
        const auto held = entry.bytes.find(byte);
        if (held != entry.bytes.end() && --held->second == 0)
        {
            SetByteLock(entry.fd, byte, F_UNLCK);
            entry.bytes.erase(held);
        }
        Forget(folder);
    }

    /// Closes the folder's lock file when no live file stands on it. Under Mutex().
    void Forget(const std::string& folder)
    {
        const auto found = m_folders.find(folder);
        if (found != m_folders.end() && found->second.bytes.empty())
        {
            if (found->second.fd >= 0)
                close(found->second.fd);
            m_folders.erase(found);
        }
    }

private:
    struct Folder
    {
        int fd = -1;
        std::map<off_t, int> bytes;
    };

    std::mutex m_mutex;
    std::map<std::string, Folder> m_folders;
};

bool WriteAll(int fd, const unsigned char* data, std::uint64_t size, std::uint64_t offset)
{
    while (size > 0)
    {
        const ssize_t done = pwrite(fd, data, static_cast<std::size_t>(size), static_cast<off_t>(offset));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        data += done;
        size -= std::uint64_t(done);
        offset += std::uint64_t(done);
    }
    return true;
}

bool ReadAll(int fd, unsigned char* data, std::uint64_t size, std::uint64_t offset)
{
    while (size > 0)
    {
        const ssize_t done = pread(fd, data, static_cast<std::size_t>(size), static_cast<off_t>(offset));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
        {
            if (done == 0)
                errno = EIO; // the file is shorter than it was made
            return false;
        }
        data += done;
        size -= std::uint64_t(done);
        offset += std::uint64_t(done);
    }
    return true;
}

/// Closes a descriptor and keeps the errno of what failed before.
void CloseKeepingError(int fd)
{
    const int error = errno;
    close(fd);
    errno = error;
}
} // namespace

LxSlideFile::~LxSlideFile()
{
    Remove();
}

namespace
{
bool QueryFileSystem(const std::string& fsFolder, std::uint64_t& free)
{
    struct statvfs system{};
    if (statvfs(fsFolder.c_str(), &system) != 0)
        return false;
    const std::uint64_t unit = system.f_frsize != 0 ? system.f_frsize : system.f_bsize;
    free = std::uint64_t(system.f_bavail) * unit;
    return true;
}

std::mutex g_freeSpaceMutex;
LxSlideFile::FreeSpaceQuery g_freeSpaceQuery;
} // namespace

void LxSlideFile::SetFreeSpaceQuery(FreeSpaceQuery query)
{
    std::lock_guard lock(g_freeSpaceMutex);
    g_freeSpaceQuery = std::move(query);
}

bool LxSlideFile::HasRoomFor(const wxString& folder, std::uint64_t size, std::uint64_t& spare)
{
    spare = 0;
    FreeSpaceQuery query;
    {
        std::lock_guard lock(g_freeSpaceMutex);
        query = g_freeSpaceQuery;
    }
    std::uint64_t free = 0;
    const std::string fsFolder = FsPath(folder);
    if (!(query ? query(fsFolder, free) : QueryFileSystem(fsFolder, free)))
        return true;
    const std::uint64_t left = std::max(kMinRoomLeft, free / kShareLeft);
    spare = free > left ? free - left : 0;
    return size <= spare;
}

LxSlideFile::Created LxSlideFile::Create(wxString& path, std::uint64_t size)
{
    Remove();
    const std::string folder = std::filesystem::path(FsPath(path)).parent_path().string();
    LiveFiles& live = LiveFiles::Instance();
    int fd = -1;
    struct stat created{};
    {
        std::lock_guard lock(live.Mutex());
        const int lockFile = live.LockFile(folder);
        // No clean-up sweeps the folder between creating the file and marking it live.
        if (lockFile >= 0 && LockFolder(lockFile, LOCK_SH))
        {
            for (int attempt = 0; attempt < kCreateAttempts && fd < 0; ++attempt)
            {
                fd = open(FsPath(path).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
                if (fd < 0)
                {
                    // Another slide, of this or another process, took the name meanwhile.
                    if (errno == EEXIST && LxFileTools::MakeSureUniqueFileName(path))
                        continue;
                    break;
                }
                if (fstat(fd, &created) != 0 || !live.Hold(folder, LockByte(created.st_ino)))
                {
                    unlink(FsPath(path).c_str());
                    close(fd);
                    fd = -1;
                    break;
                }
            }
            flock(lockFile, LOCK_UN);
        }
        if (fd < 0)
            live.Forget(folder);
    }
    if (fd < 0)
        return Created::CannotCreate;

    m_path = path;
    m_fsPath = FsPath(path);
    m_folder = LxFileTools::FromFileSystem(folder.c_str());
    m_fsFolder = folder;
    m_device = created.st_dev;
    m_inode = created.st_ino;
    m_created = true;
    const int error = posix_fallocate(fd, 0, static_cast<off_t>(size));
    close(fd);
    if (error != 0)
    {
        Remove();
        return Created::CannotAllocate;
    }
    return Created::Yes;
}

int LxSlideFile::Open(int flags) const
{
    if (!m_created)
    {
        errno = ENOENT;
        return -1;
    }
    const int fd = open(m_fsPath.c_str(), flags | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return -1;
    struct stat opened{};
    if (fstat(fd, &opened) != 0 || opened.st_dev != m_device || opened.st_ino != m_inode)
    {
        // Someone removed or replaced the file: its slices are gone.
        close(fd);
        errno = ESTALE;
        return -1;
    }
    return fd;
}

bool LxSlideFile::Write(const void* data, std::uint64_t size, std::uint64_t offset) const
{
    const int fd = Open(O_WRONLY);
    if (fd < 0)
        return false;
    const bool written = WriteAll(fd, static_cast<const unsigned char*>(data), size, offset);
    CloseKeepingError(fd);
    return written;
}

bool LxSlideFile::Read(void* data, std::uint64_t size, std::uint64_t offset) const
{
    const int fd = Open(O_RDONLY);
    if (fd < 0)
        return false;
    const bool read = ReadAll(fd, static_cast<unsigned char*>(data), size, offset);
    CloseKeepingError(fd);
    return read;
}

void LxSlideFile::Remove()
{
    if (!m_created)
        return;
    // Only the file created here: another may have taken the name after it went.
    struct stat named{};
    if (lstat(m_fsPath.c_str(), &named) == 0 && named.st_dev == m_device && named.st_ino == m_inode)
        unlink(m_fsPath.c_str());
    LiveFiles::Instance().Release(m_fsFolder, LockByte(m_inode));
    m_created = false;
    m_path.clear();
    m_fsPath.clear();
    m_folder.clear();
    m_fsFolder.clear();
}

void LxSlideFile::CleanFolder(const wxString& folder)
{
    if (folder.empty())
        return;
    const int lockFile = OpenLockFile(FsPath(folder));
    if (lockFile < 0)
        return;
    // Waits while a slide of any process is between creating its file and marking it live.
    if (LockFolder(lockFile, LOCK_EX))
    {
        LxFileTools::FileItr files(folder, L"*.qorbin");
        for (bool more = files.First(); more; more = files.Next())
        {
            if (files.IsDirectory())
                continue;
            const wxString path = files.FullPath();
            struct stat file{};
            if (lstat(FsPath(path).c_str(), &file) != 0 || !S_ISREG(file.st_mode))
                continue;
            if (IsByteHeld(lockFile, LockByte(file.st_ino)))
                LxLog::Instance()->Trace(3, L"Cache file %s is in use", path.wc_str());
            else
                unlink(FsPath(path).c_str());
        }
        flock(lockFile, LOCK_UN);
    }
    else
    {
        LxLog::Instance()->Trace(2, L"Cache folder %s is busy: its stale files stay", folder.wc_str());
    }
    close(lockFile);
}
