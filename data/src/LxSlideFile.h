#pragma once
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>

#include <wx/string.h>

/// The slice-cache file of one slide, opened only for the length of one write
/// or read, so that a process with a thousand images open holds no descriptor
/// per file. A file counts as live while its slide holds it: each process
/// keeps one descriptor per temporary folder on the folder's lock file
/// "qorcache.qorlock" and holds a shared lock on the byte numbered like each
/// live file's inode; the clean-up of any process deletes only the "*.qorbin"
/// files whose byte nobody holds.
///
/// Create and Remove belong to the slide's owner; Write and Read may run on
/// any number of threads at once once Create has returned.
class LxSlideFile
{
public:
    enum class Created
    {
        Yes,
        CannotCreate,
        CannotAllocate
    };

    LxSlideFile() = default;
    /// Removes the file.
    ~LxSlideFile();
    LxSlideFile(const LxSlideFile&) = delete;
    LxSlideFile& operator=(const LxSlideFile&) = delete;

    /// Whether a file of `size` bytes fits in the file system of `folder` and
    /// leaves it room: a cache file may take three quarters of the free space
    /// and never the last 16 MiB. `spare` is what a file may take; true when
    /// the free space cannot be found out (creating the file then decides).
    static bool HasRoomFor(const wxString& folder, std::uint64_t size, std::uint64_t& spare);

    /// Bytes free for this user in the file system of a folder (given in the
    /// file system's bytes); false when that cannot be found out.
    using FreeSpaceQuery = std::function<bool(const std::string& fsFolder, std::uint64_t& free)>;
    /// Replaces the query of the file system (statvfs) that HasRoomFor asks; an
    /// empty query restores it. Set it while no slide creates its file.
    static void SetFreeSpaceQuery(FreeSpaceQuery query);

    /// Creates a new file at `path` (changed to a free name when taken),
    /// holds it live and reserves `size` bytes on the disk. On failure no file is left.
    Created Create(wxString& path, std::uint64_t size);
    bool IsCreated() const { return m_created; }
    const wxString& GetPath() const { return m_path; }

    /// All `size` bytes at `offset`; false with errno set when the file cannot
    /// be opened (or is no longer the file created) or the bytes cannot be moved.
    bool Write(const void* data, std::uint64_t size, std::uint64_t offset) const;
    bool Read(void* data, std::uint64_t size, std::uint64_t offset) const;

    /// Deletes the file and lets it go; nothing when there is none.
    void Remove();

    /// Deletes every "*.qorbin" file of `folder` that no live slide of any
    /// process holds; files in use stay.
    static void CleanFolder(const wxString& folder);

private:
    int Open(int flags) const;

    wxString m_path;
    wxString m_folder;
    // The same names in the file system's bytes, made once: converting a wxString
    // caches the result inside it, which threads reading the file at once would race on.
    std::string m_fsPath;
    std::string m_fsFolder;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    bool m_created = false;
};
