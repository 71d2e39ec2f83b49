/*
 * Wraps POSIX file calls behind wxString paths: each path is turned into file-system bytes with
 * LxToFs before a system call, and names read back go through LxFromFs, with entries that fail to
 * convert skipped. Folder creation walks LxPathParser prefixes. Unique names come from calling
 * IncrementFileName until lstat finds nothing there. Reads go through OpenForReading, which checks
 * that a path is a regular file both before and after opening it. FileItr takes a sorted snapshot
 * of a folder in First and then only steps an index, so later changes to the folder go unseen
 * until First runs again; DeleteExtraFiles builds on it to prune old files.
 */
#include "LxFileTools.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <filesystem>
#include <map>

#include <gio/gio.h>

#include "LxPathParser.h"
#include "LxPathText.h"
#include "LxSystemError.h"
#include "LxTempDir.h"
#include "LxTools.h"

namespace
{
// Names tried before a unique-name search gives up.
constexpr int kMaxUniqueNameTries = 10000;

// Creates one level only, with mode 0777 narrowed by the process umask; on failure errno tells the
// caller why.
bool MakeOneDir(const wxString& path)
{
    return mkdir(LxToFs(path).c_str(), 0777) == 0;
}

// Windows wildcard match, ignoring case: '*' any run, '?' one character.
bool MatchPattern(const wchar_t* name, const wchar_t* pattern)
{
    // These hold the last '*' seen and the name position it began matching at. On a mismatch the
    // star swallows one more character and matching resumes. For example, with "a.txt" against
    // "*.TXT", '*' first takes nothing, '.' fails on 'a', so the star takes "a" and ".txt" then
    // matches ignoring case.
    const wchar_t* starPattern = nullptr;
    const wchar_t* starName = nullptr;
    while (*name != 0)
    {
        if (*pattern == L'*')
        {
            starPattern = ++pattern;
            starName = name;
        }
        else if (*pattern == L'?' || (*pattern != 0 && std::towlower(wint_t(*pattern)) == std::towlower(wint_t(*name))))
        {
            ++pattern;
            ++name;
        }
        else if (starPattern != nullptr)
        {
            pattern = starPattern;
            name = ++starName;
        }
        else
            return false;
    }
    // Trailing stars match an empty rest, so "abc" matches "abc*".
    while (*pattern == L'*')
        ++pattern;
    return *pattern == 0;
}

bool MatchesEverything(const wxString& pattern)
{
    // Both spellings skip matching entirely in FileItr, so "*.*" also lists names without a dot,
    // which MatchPattern alone would refuse.
    return pattern == L"*.*" || pattern == L"*";
}

std::chrono::system_clock::time_point ToTimePoint(const struct timespec& ts)
{
    using namespace std::chrono;
    // Seconds and nanoseconds are summed before being narrowed to the clock's own tick.
    return system_clock::time_point(duration_cast<system_clock::duration>(seconds(ts.tv_sec) + nanoseconds(ts.tv_nsec)));
}

constexpr const wchar_t* kNotRegularFileText = L"not a regular file";

// Why a path cannot be read, in the words that the open errors show.
wxString ReadErrorText(int error)
{
    // A missing path component and a missing file read alike; any other code falls back to the
    // system's text.
    if (error == ENOENT || error == ENOTDIR)
        return L"no such file or folder";
    if (error == EACCES || error == EPERM)
        return L"permission denied";
    return LxSystemErrorText(error);
}

// Whether a name is free: true only for "no such file"; `error` is set on any other failure.
bool IsFreeName(const wxString& path, bool& error)
{
    struct stat st;
    error = false;
    // lstat is used, so a dangling link still occupies its name.
    if (lstat(LxToFs(path).c_str(), &st) == 0)
        return false;
    if (errno == ENOENT)
        return true;
    // An error such as EACCES on a folder means the search cannot tell whether the name is free,
    // so it must stop rather than loop.
    error = true;
    return false;
}
} // namespace

bool LxFileTools::MakeDir(const wxString& path)
{
    // Parsed first: '\' separates here as in the other path tools, and the
    // system sees '/' only. A UNC name has no folder of its own on this system.
    const LxPathParser parser(path);
    const wxString folder = parser.GetPath();
    if (folder.empty() || parser.IsUNC())
        return false;
    // The common case is tried first: only the last level is missing.
    if (MakeOneDir(folder))
        return true;
    // Something already there counts only if it is a folder; a file of that name is a failure.
    if (errno == EEXIST)
        return IsDirectory(folder);

    const bool rooted = wxString(parser.GetPart(0)) == L"/";
    // The root or a drive is never created.
    const int first = (rooted || parser.IsFullLocalPath()) ? 2 : 1;
    for (int k = first; k <= parser.GetPartCount(); ++k)
    {
        wxString prefix;
        parser.CombineParts(0, k, prefix);
        if (IsDirectory(prefix))
            continue;
        // Another process may create the same level in between, so EEXIST on a folder is accepted.
        if (!MakeOneDir(prefix) && !(errno == EEXIST && IsDirectory(prefix)))
            return false;
    }
    // Checked again so the result reports a folder that is really there.
    return IsDirectory(folder);
}

bool LxFileTools::MakeSureUniqueFileName(wxString& path)
{
    // The name as given is tried first; each taken name moves on to the next one from
    // IncrementFileName, up to kMaxUniqueNameTries names.
    for (int i = 0; i < kMaxUniqueNameTries; ++i)
    {
        bool error = false;
        if (IsFreeName(path, error))
            return true;
        // A lookup failure other than ENOENT ends the search, and path then holds the name that
        // failed.
        if (error)
            return false;
        IncrementFileName(path);
    }
    return false;
}

bool LxFileTools::MakeSureUniqueFileName(LxPath& path)
{
    // Works on the text form; path is rebuilt even on failure, so it then holds the last name
    // tried.
    wxString text = path.GetPath();
    const bool ok = MakeSureUniqueFileName(text);
    path = LxPath(text);
    return ok;
}

void LxFileTools::IncrementFileName(wxString& path)
{
    LxPath p(path);
    IncrementFileName(p);
    path = p.GetPath();
}

void LxFileTools::IncrementFileName(LxPath& path)
{
    wxString name = path.GetFileName();
    const wxString ext = path.GetExt();
    // Only the part before the extension is counted up; an empty name becomes "1", and any
    // extension is kept.
    if (name.empty())
        name = L"1";
    else
        LxTools::IncrementName(name);
    path.ReplaceFileW(ext.empty() ? name : name + L"." + ext);
}

std::string LxFileTools::ToFileSystem(const wxString& path)
{
    return LxToFs(path);
}

wxString LxFileTools::FromFileSystem(const char* bytes)
{
    wxString text;
    // A null pointer, or bytes that LxFromFs cannot convert, give an empty string.
    return bytes != nullptr && LxFromFs(bytes, text) ? text : wxString();
}

wxString LxFileTools::GetDisplayName(const wxString& path)
{
    return LxDisplayText(path);
}

std::int64_t LxFileTools::GetFileLength(const wxString& path)
{
    // Told by the file system: opening the path could wait for a pipe's writer.
    struct stat st;
    // stat follows links, so a link to a file reports the target's length. A missing path and a
    // non-regular file both give 0, the same as an empty file.
    if (stat(LxToFs(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    return std::int64_t(st.st_size);
}

wxString LxFileTools::CombinePath(const wxString& folder, const wxString& name)
{
    if (folder.empty())
        return name;
    size_t end = folder.length();
    // Trailing separators of the folder are dropped and one '/' is put in. "dir//" with "x" gives
    // "dir/x"; "/" with "x" gives "/x", because end reaches 0.
    while (end > 0 && LxIsSeparator(folder[end - 1]))
        --end;
    return folder.Left(end) + L"/" + name;
}

bool LxFileTools::IsDirectory(const wxString& path)
{
    struct stat st;
    // Links are followed, so a link to a folder counts as a folder.
    return !path.empty() && stat(LxToFs(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool LxFileTools::IsRegularFile(const wxString& path)
{
    struct stat st;
    return stat(LxToFs(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool LxFileTools::FileExists(const wxString& path)
{
    if (path.empty())
        return false;
    // EACCES means a folder on the way cannot be searched; the path then counts as present rather
    // than missing.
    return access(LxToFs(path).c_str(), F_OK) == 0 || errno == EACCES;
}

wxString LxFileTools::ReadError(const wxString& path)
{
    // An empty result means the path is readable. Anything that is not a folder goes through
    // OpenForReading, so pipes and devices are reported as not regular files without being opened.
    if (!IsDirectory(path))
    {
        wxString why;
        const int fd = OpenForReading(path, &why);
        if (fd >= 0)
            close(fd);
        return why;
    }
    // A folder is checked by opening it, which tests read permission without listing it.
    const int fd = open(LxToFs(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return ReadErrorText(errno);
    close(fd);
    return wxString();
}

int LxFileTools::OpenForReading(const wxString& path, wxString* reason)
{
    // Every failure returns -1 and, when asked, sets the reason. On success the reason is cleared,
    // and the caller owns the descriptor and must close it.
    const auto refuse = [reason](const wxString& why) {
        if (reason != nullptr)
            *reason = why;
        return -1;
    };
    if (path.empty())
        return refuse(ReadErrorText(ENOENT));
    const std::string fsPath = LxToFs(path);
    // Asked first, so that a pipe or a device is never opened: opening a device may act on it.
    struct stat st;
    if (stat(fsPath.c_str(), &st) != 0)
        return refuse(ReadErrorText(errno));
    if (!S_ISREG(st.st_mode))
        return refuse(kNotRegularFileText);
    // Non-blocking: a pipe put in the file's place since gives the descriptor at once, and is refused.
    const int fd = open(fsPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return refuse(ReadErrorText(errno));
    // Checked again on the descriptor, because the name may have been replaced between stat and
    // open.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        close(fd);
        return refuse(kNotRegularFileText);
    }
    // The descriptor returns to blocking reads for the caller; if its flags cannot be read, it
    // stays non-blocking.
    const int flags = fcntl(fd, F_GETFL);
    if (flags != -1)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (reason != nullptr)
        reason->clear();
    return fd;
}

bool LxFileTools::DeleteFileW(const wxString& path)
{
    // unlink removes a link itself, never its target; an empty path fails at once.
    return !path.empty() && unlink(LxToFs(path).c_str()) == 0;
}

bool LxFileTools::Rename(const wxString& from, const wxString& to, wxString* reason)
{
    const std::string fsFrom = LxToFs(from);
    const std::string fsTo = LxToFs(to);
    // RENAME_NOREPLACE makes the call fail with EEXIST instead of overwriting a target that is
    // already there.
    if (renameat2(AT_FDCWD, fsFrom.c_str(), AT_FDCWD, fsTo.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    int error = errno;
    // File systems without the no-replace flag: test first, then rename.
    if (error == EINVAL || error == ENOSYS)
    {
        struct stat st;
        // lstat is used so that even a dangling link at the target blocks the rename.
        if (lstat(fsTo.c_str(), &st) == 0)
            error = EEXIST;
        else if (rename(fsFrom.c_str(), fsTo.c_str()) == 0)
            return true;
        else
            error = errno;
    }
    if (reason != nullptr)
        *reason = LxSystemErrorText(error);
    return false;
}

bool LxFileTools::DeleteDirectory(const wxString& folder, bool, bool permanent, wxString* reason)
{
    const auto fail = [reason](const wxString& why) {
        if (reason != nullptr)
            *reason = why;
        return false;
    };
    if (folder.empty())
        return fail(L"no folder given");
    const std::string fsPath = LxToFs(folder);
    struct stat st;
    // lstat runs first so a missing folder is reported before either way of deleting is tried.
    if (lstat(fsPath.c_str(), &st) != 0)
        return fail(LxSystemErrorText(errno));
    if (permanent)
    {
        std::error_code ec;
        // remove_all does not follow links, so a link in the tree is removed, not what it points
        // to.
        std::filesystem::remove_all(std::filesystem::path(fsPath), ec);
        return ec ? fail(wxString(ec.message())) : true;
    }
    GFile* file = g_file_new_for_path(fsPath.c_str());
    GError* error = nullptr;
    const gboolean ok = g_file_trash(file, nullptr, &error);
    g_object_unref(file);
    // GIO's message is used whenever one is set, whatever value the call returned.
    if (error != nullptr)
    {
        const wxString why = wxString::FromUTF8(error->message);
        g_error_free(error);
        return fail(why);
    }
    return ok != FALSE ? true : fail(L"the desktop trash refused it");
}

wxString LxFileTools::GetTempDir()
{
    const char* env = getenv("TMPDIR");
    wxString folder;
    // A non-empty TMPDIR that converts is used as given, with '/' appended when it has no trailing
    // separator.
    if (env != nullptr && *env != 0 && LxFromFs(env, folder))
        return (folder.empty() || LxIsSeparator(folder.Last())) ? folder : folder + L"/";
    // Otherwise a per-user folder under /tmp, named by the numeric user id and checked by
    // LxPrivateTempDir, is used; the result is empty when that check fails.
    return LxPrivateTempDir(wxString::Format(L"/tmp/velmora-%u", unsigned(getuid())));
}

wxString LxPrivateTempDir(const wxString& folder)
{
    const std::string fsPath = LxToFs(folder);
    // Mode 0700 applies only when the folder is made here; an existing one is accepted and checked
    // below.
    if (mkdir(fsPath.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    // O_NOFOLLOW|O_DIRECTORY: a link planted under the name is refused.
    const int fd = open(fsPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat st;
    // The folder must be owned by this user, and any group or other permission bits on it are
    // removed.
    bool ok = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid();
    if (ok && (st.st_mode & 077) != 0)
        ok = fchmod(fd, 0700) == 0;
    close(fd);
    if (!ok)
        return {};
    // On success the result always ends with a separator; an empty string means failure.
    return LxIsSeparator(folder.Last()) ? folder : folder + L"/";
}

bool LxFileTools::GetShellLinkInfo(const wxString& link, wxString& target, wxString& description)
{
    // Both outputs are cleared first; only target is ever filled, and description stays empty.
    target.clear();
    description.clear();
    if (link.empty())
        return false;
    std::vector<char> buffer(4096);
    const ssize_t n = readlink(LxToFs(link).c_str(), buffer.data(), buffer.size() - 1);
    // A result that fills the buffer may have been cut short, so it is refused along with errors
    // and an empty target.
    if (n <= 0 || size_t(n) >= buffer.size() - 1)
        return false;
    buffer[size_t(n)] = 0;
    wxString text;
    if (!LxFromFs(buffer.data(), text))
        return false;
    // A relative target is resolved against the link's own folder.
    if (!LxIsSeparator(text[0]))
        text = CombinePath(LxPath(link).GetDir(), text);
    LxPath resolved(text);
    // ConvertToLongPath empties a target that does not exist, so a dangling link gives true with
    // an empty target.
    resolved.ConvertToLongPath();
    target = resolved.GetPath();
    return true;
}

bool LxFileTools::CreateShellLink(const wxString& link, const wxString& target, const wchar_t*)
{
    if (link.empty() || target.empty())
        return false;
    const std::string fsLink = LxToFs(link);
    const std::string fsTarget = LxToFs(target);
    // Link under a temporary name, then rename: readers see the old or the new link, never none.
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        // The temporary name is "<link>.<pid>-<attempt>.tmp"; a leftover with that name moves on
        // to the next attempt, up to 100 attempts.
        const std::string temp = fsLink + "." + std::to_string(getpid()) + "-" + std::to_string(attempt) + ".tmp";
        if (symlink(fsTarget.c_str(), temp.c_str()) != 0)
        {
            if (errno == EEXIST)
                continue;
            return false;
        }
        // rename replaces any existing link in one step.
        if (rename(temp.c_str(), fsLink.c_str()) == 0)
            return true;
        // The temporary link is removed when it cannot be moved into place.
        unlink(temp.c_str());
        return false;
    }
    return false;
}

void LxFileTools::DeleteExtraFiles(const wxString& folder, int keep, const wxString& pattern)
{
    std::multimap<std::int64_t, wxString> files;
    // Files are listed through FileItr, so pattern follows MatchPattern's rules.
    for (FileItr it(folder, pattern); it.IsValid(); it.Next())
    {
        struct stat st;
        const wxString path = it.FullPath();
        // Files of other users in a shared folder are theirs to keep.
        if (lstat(LxToFs(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid())
            continue;
        // Keyed by modification time in nanoseconds; the multimap keeps files with equal times and
        // orders them oldest first.
        const std::int64_t key = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        files.emplace(key, path);
    }
    // The oldest files are deleted until `keep` remain, so five files with keep 2 lose the three
    // oldest and a negative keep deletes them all. A failed delete still drops the entry, so the
    // loop always ends.
    while (!files.empty() && files.size() > size_t(std::max(keep, 0)))
    {
        DeleteFileW(files.begin()->second);
        files.erase(files.begin());
    }
}

LxFileTools::FileItr::FileItr(const wxString& folder, const wxString& pattern)
    : m_folder(folder), m_pattern(pattern)
{
    // The folder is listed at once, and it is not read again until First is called.
    First();
}

bool LxFileTools::FileItr::First()
{
    // Resets the snapshot; a folder that cannot be opened leaves it empty.
    m_entries.clear();
    m_index = 0;
    // An empty folder means the current directory, and FullPath then returns the bare names.
    DIR* dir = opendir(LxToFs(m_folder.empty() ? wxString(L".") : m_folder).c_str());
    if (dir == nullptr)
        return false;
    const bool all = MatchesEverything(m_pattern);
    while (const dirent* entry = readdir(dir))
    {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
            continue;
        Entry e;
        if (!LxFromFs(entry->d_name, e.name))
            continue;
        if (!all && !MatchPattern(e.name.wc_str(), m_pattern.wc_str()))
            continue;
        // When the file system gives no type, fstatat without following links decides, so a link
        // to a folder is not a folder, just as with DT_LNK.
        if (entry->d_type == DT_UNKNOWN)
        {
            struct stat st;
            e.isDirectory = fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        else
            e.isDirectory = entry->d_type == DT_DIR;
        m_entries.push_back(std::move(e));
    }
    closedir(dir);
    // Names are sorted ignoring case, with an exact comparison breaking ties, so "a" and "A"
    // always come out in the same order.
    std::sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
        const int c = a.name.CmpNoCase(b.name);
        return c != 0 ? c < 0 : a.name.Cmp(b.name) < 0;
    });
    return IsValid();
}

bool LxFileTools::FileItr::Next()
{
    // Stops at the end; further calls change nothing.
    if (m_index < m_entries.size())
        ++m_index;
    return IsValid();
}

const wchar_t* LxFileTools::FileItr::Current() const
{
    // The pointer points into the snapshot and stays valid until First runs again or the iterator
    // is destroyed.
    return IsValid() ? m_entries[m_index].name.wc_str() : nullptr;
}

bool LxFileTools::FileItr::IsDirectory() const
{
    return IsValid() && m_entries[m_index].isDirectory;
}

LxFileTools::FileItr::Time LxFileTools::FileItr::GetCreationTime() const
{
    struct statx stx;
    // A default time point means there is no current entry or statx failed.
    if (!IsValid() || statx(AT_FDCWD, LxToFs(FullPath()).c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_CTIME, &stx) != 0)
        return {};
    // The birth time is used when the file system reports it; otherwise it falls back to the last
    // status change time, which is not a creation time.
    const statx_timestamp& t = (stx.stx_mask & STATX_BTIME) ? stx.stx_btime : stx.stx_ctime;
    return ToTimePoint(timespec{time_t(t.tv_sec), long(t.tv_nsec)});
}

LxFileTools::FileItr::Time LxFileTools::FileItr::GetAccessTime() const
{
    struct stat st;
    // lstat gives the link's own times, not its target's.
    if (!IsValid() || lstat(LxToFs(FullPath()).c_str(), &st) != 0)
        return {};
    return ToTimePoint(st.st_atim);
}

LxFileTools::FileItr::Time LxFileTools::FileItr::GetWriteTime() const
{
    struct stat st;
    if (!IsValid() || lstat(LxToFs(FullPath()).c_str(), &st) != 0)
        return {};
    return ToTimePoint(st.st_mtim);
}

wxString LxFileTools::FileItr::FullPath() const
{
    return IsValid() ? CombinePath(m_folder, m_entries[m_index].name) : wxString();
}

bool LxIsSafeFileNamePart(const wxString& text)
{
    constexpr size_t kMaxLength = 64;
    // Accepts 1 to 64 characters of digits and dots with at least one digit: "1.2.3" passes, while
    // "..." and "1a" do not.
    if (text.empty() || text.length() > kMaxLength)
        return false;
    bool digit = false;
    for (const wxUniChar c : text)
    {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c != '.')
            return false;
    }
    return digit;
}
