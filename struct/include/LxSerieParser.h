#pragma once
#include <memory>
#include <vector>

#include "LxOpenRefusal.h"

class ILxProgress;
class LxDICOMFile;

/// An owning list of opened DICOM files: the files of one series, or of one
/// folder. Used by one thread at a time.
class LxSerieParser
{
public:
    LxSerieParser() = default;
    /// Deletes the files.
    ~LxSerieParser();
    LxSerieParser(const LxSerieParser&) = delete;
    LxSerieParser& operator=(const LxSerieParser&) = delete;

    /// Appends the file; the parser takes ownership (null is ignored).
    void AddFile(LxDICOMFile* file);
    /// Hands every file over and empties the list.
    std::vector<std::unique_ptr<LxDICOMFile>> TakeFiles();
    /// Deletes every file and empties the list.
    void DeleteAll();
    void Clear() { DeleteAll(); }

    int GetFileCount() const { return int(m_files.size()); }
    /// Null for an index outside the list.
    const LxDICOMFile* GetFile(int index) const;
    LxDICOMFile* GetFile(int index);

    /// Every DICOM file of the folder of `path` whose Series Instance UID is
    /// that of the file at `path` (the file itself included), in the folder's
    /// order, with progress "Open Serie". Null, without progress, when `path`
    /// is not DICOM; null when nothing matched.
    static std::unique_ptr<LxSerieParser> OpenSerie(const wchar_t* path, ILxProgress* progress);
    /// Every DICOM file of the folder (sub-folders are not entered), in the
    /// folder's order, with progress "Open Directory"; null when none opened.
    /// `refusals`, when given, gets why each file of the folder that did not
    /// open was refused (pipes and devices are passed over unopened).
    static std::unique_ptr<LxSerieParser> OpenDir(const wchar_t* folder, ILxProgress* progress,
                                                  LxOpenRefusals* refusals = nullptr);

private:
    std::vector<LxDICOMFile*> m_files; // owned
};
