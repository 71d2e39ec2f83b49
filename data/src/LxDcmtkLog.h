#pragma once
#include <wx/string.h>

class LxDICOMFile;

/// Sends DCMTK's own messages (its oflog logger) into Velmora's log instead of
/// the standard error: its errors as warnings (lower levels, when enabled, as
/// trace lines at level 3). DCMTK is set to produce errors only. Called by
/// LxDataInitialize; LxDcmtkLogRemove gives DCMTK its console back.
void LxDcmtkLogInstall();
void LxDcmtkLogRemove();

/// At most this many of DCMTK's lines about one file reach the log.
constexpr int kLxDcmtkLinesPerFile = 3;

/// While it exists, DCMTK's messages on the calling thread are about the file
/// at `path`: they name it, and once `lines` (the file's count, kept across
/// scopes) reaches kLxDcmtkLinesPerFile the rest are dropped with one line that
/// says so. `path` and `lines` belong to the file and must outlive the scope;
/// the file's lock guards `lines`. Scopes nest; the innermost one counts.
class LxDcmtkLogScope
{
public:
    LxDcmtkLogScope(const wxString& path, int& lines);
    /// The file's path and count; hold the file's lock while the scope exists.
    explicit LxDcmtkLogScope(LxDICOMFile& file);
    ~LxDcmtkLogScope();
    LxDcmtkLogScope(const LxDcmtkLogScope&) = delete;
    LxDcmtkLogScope& operator=(const LxDcmtkLogScope&) = delete;

    const wxString& Path() const { return m_path; }
    int& Lines() const { return m_lines; }

private:
    const wxString& m_path;
    int& m_lines;
    LxDcmtkLogScope* m_outer;
};

/// While it exists, DCMTK's messages on the calling thread are dropped: for a
/// call whose failure the caller handles and reports itself.
class LxDcmtkLogQuiet
{
public:
    LxDcmtkLogQuiet();
    ~LxDcmtkLogQuiet();
    LxDcmtkLogQuiet(const LxDcmtkLogQuiet&) = delete;
    LxDcmtkLogQuiet& operator=(const LxDcmtkLogQuiet&) = delete;

private:
    bool m_outer;
};
