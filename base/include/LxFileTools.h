#pragma once
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <wx/string.h>

#include "LxPath.h"

/// Static folder and file operations, temporary folder and shell links.
/// Paths are UTF-8 on disk; '/' and '\' both separate, '/' is emitted. A name
/// on disk that is not UTF-8 keeps its bytes in the wide path (FromFileSystem),
/// so it opens like any other; it is shown through GetDisplayName.
/// Failures are reported by the result only (false, empty text, 0).
class LxFileTools
{
public:
    /// The path's bytes for the system: every call that hands a path to the
    /// system goes through here.
    static std::string ToFileSystem(const wxString& path);
    /// A path or name read from the system; bytes that are not UTF-8 are kept,
    /// and ToFileSystem gives them back.
    static wxString FromFileSystem(const char* bytes);
    /// The path as the user sees it: the kept bytes of a name that is not
    /// UTF-8 shown as Latin-1. For display only, never to open.
    static wxString GetDisplayName(const wxString& path);

    /// Creates the folder and every missing parent ('\' separates too; "."
    /// and ".." are resolved first). True when the folder was created or is
    /// there already; false for an empty or UNC path, for a file of that
    /// name, or when a creation fails.
    static bool MakeDir(const wxString& path);

    /// Counts the file name up ("a.txt" → "a1.txt" → "a2.txt") until nothing
    /// exists at the path (dangling links count as taken). False when the
    /// search meets any error other than "no such file" (for example a
    /// folder without search permission) or finds no free name in a bounded
    /// number of steps; the path is then left as the last name tried.
    static bool MakeSureUniqueFileName(wxString& path);
    static bool MakeSureUniqueFileName(LxPath& path);
    /// Counts the file name up once, keeping the extension ("a9.txt" → "a10.txt").
    static void IncrementFileName(wxString& path);
    static void IncrementFileName(LxPath& path);

    /// The length in bytes of the regular file at the path (links followed);
    /// 0 for anything else or when it cannot be found.
    static std::int64_t GetFileLength(const wxString& path);
    /// folder with its trailing separators removed, '/', name; the name alone
    /// for an empty folder.
    static wxString CombinePath(const wxString& folder, const wxString& name);
    /// A folder exists at the path (links followed).
    static bool IsDirectory(const wxString& path);
    /// A regular file exists at the path (links followed): no folder, pipe or device.
    static bool IsRegularFile(const wxString& path);
    /// Something exists at the path, or access to it is refused.
    static bool FileExists(const wxString& path);
    /// Why the file or folder at the path cannot be read, links followed:
    /// "no such file or folder" (also for a dangling link), "permission
    /// denied", "not a regular file" (a pipe or a device, which is not
    /// opened), or the system's text; empty when it can be read.
    static wxString ReadError(const wxString& path);
    /// Opens the regular file that the path leads to (links followed) for
    /// reading, never blocking on a named pipe nor opening a device: what is
    /// no regular file is refused unopened, and one put in the file's place
    /// meanwhile is refused after a non-blocking open. The descriptor
    /// (close-on-exec, reads block as usual), which the caller closes; -1 when
    /// refused, with ReadError's words in `reason` when given.
    static int OpenForReading(const wxString& path, wxString* reason = nullptr);
    /// Deletes a file (or a link, not its target).
    static bool DeleteFileW(const wxString& path);
    /// Renames the file or folder `from` to `to`, never replacing anything
    /// that exists at `to`. False when it fails; then `reason`, when given, says why.
    static bool Rename(const wxString& from, const wxString& to, wxString* reason = nullptr);
    /// Moves the folder with its tree to the desktop trash, or deletes it for
    /// good when `permanent`; links inside are not followed. The second
    /// argument is not used. False for an empty path or when it fails; then
    /// `reason`, when given, says why.
    static bool DeleteDirectory(const wxString& folder, bool unused, bool permanent, wxString* reason = nullptr);
    /// The file that `path` leads to once its links are followed (the last
    /// link's target, which need not exist); `path` itself when it is no link
    /// or a link cannot be read.
    static wxString FollowLinks(const wxString& path);

    /// Who may read a file that ReplaceFile creates: the user alone, or
    /// whoever the umask lets.
    enum class NewFile
    {
        Private,
        Shared,
    };
    /// ReplaceFile's answer for a path that leads to a folder, a pipe, a
    /// device or anything else that is not a regular file.
    static constexpr int kNotRegularFile = -1;
    /// Writes `parts`, one after the other, as the whole content of the file
    /// that `path` leads to (links followed, so a link stays): through a
    /// temporary file in the same folder, flushed to disk and renamed over
    /// the file, so that readers, a failure and a crash see the former
    /// content or the new one, and a failed write leaves no file behind.
    /// Only a regular file is replaced: anything else there is left as it
    /// is (kNotRegularFile), and so is a file the user may not write. An
    /// existing file keeps its mode, and its owner and group as far as the
    /// writer may set them (root keeps both; a user keeps a group they
    /// belong to); a new one gets `newFile`'s mode. 0 on
    /// success, else kNotRegularFile or the errno of the step that failed.
    static int ReplaceFile(const wxString& path, std::initializer_list<std::string_view> parts,
                           NewFile newFile = NewFile::Private);
    /// A ReplaceFile error for a message: "it is not a regular file", or the
    /// system's text ("No space left on device", "Permission denied", ...).
    static wxString ReplaceErrorText(int error);
    /// Tests: from now on every ReplaceFile fails with `error` as the file
    /// system would, when it makes its temporary file (`afterBytes` < 0) or
    /// once that many bytes of the content are written (a disk that fills
    /// up). 0 ends it. Any thread.
    static void SimulateReplaceFailure(int error, std::int64_t afterBytes = -1);

    /// The temporary folder with a trailing '/': $TMPDIR when set, else a
    /// private "/tmp/velmora-<uid>/" (mode 0700, owned by the user, created
    /// when missing). Empty when the private folder is not safe to use.
    static wxString GetTempDir();

    /// Reads a link written by CreateShellLink. True when `link` is a symbolic
    /// link; `target` is its target, or empty when nothing exists there any
    /// more. `description` is always empty (links carry none).
    static bool GetShellLinkInfo(const wxString& link, wxString& target, wxString& description);
    /// Makes `link` a symbolic link to `target`, replacing an earlier link of
    /// that name atomically. The description is not stored.
    static bool CreateShellLink(const wxString& link, const wxString& target, const wchar_t* description);

    /// Deletes the oldest (by write time) of the user's own regular files of
    /// the folder that match the pattern while more than `keep` remain.
    /// Links and files of other users are neither counted nor deleted.
    static void DeleteExtraFiles(const wxString& folder, int keep, const wxString& pattern);

    /// Enumerates one folder: the entries that match the pattern ("*" and "?",
    /// case-insensitive; "*.*" matches every entry), sorted by name, never "."
    /// or "..". The folder is read when the enumeration starts; no handle stays
    /// open, so copies are independent. A name that is not UTF-8 is listed with
    /// its bytes kept (FromFileSystem), so FullPath opens it.
    class FileItr
    {
    public:
        using Time = std::chrono::system_clock::time_point;

        FileItr(const wxString& folder, const wxString& pattern);

        /// Reads the folder again; true when an entry is current.
        bool First();
        /// Moves on; false at the end, and it stays false.
        bool Next();
        bool IsValid() const { return m_index < m_entries.size(); }
        /// The current entry's name without folder; null when none is current.
        const wchar_t* Current() const;
        const wchar_t* operator*() const { return Current(); }
        /// The current entry is a folder (a link to a folder is not).
        bool IsDirectory() const;
        /// The current entry's times (creation is the change time where the
        /// file system keeps no birth time); the epoch when unknown.
        Time GetCreationTime() const;
        Time GetAccessTime() const;
        Time GetWriteTime() const;
        /// CombinePath(folder, current name); empty when none is current.
        wxString FullPath() const;

    private:
        struct Entry
        {
            wxString name;
            bool isDirectory = false;
        };
        wxString m_folder;
        wxString m_pattern;
        std::vector<Entry> m_entries;
        size_t m_index = 0;
    };
};

/// Whether a text read from a file (a Series Instance UID, say) may become
/// part of a file name: 1 to 64 characters, digits and dots only, and not
/// dots alone. Anything else could climb out of a folder or name a device.
bool LxIsSafeFileNamePart(const wxString& text);

