#pragma once
#include <wx/string.h>

/// A file-system path and its parts. Parsing accepts '/' and '\' as
/// separators; the replacing operations emit '/'. A name that starts with
/// a dot (".profile") has no extension.
class LxPath
{
public:
    LxPath() = default;
    LxPath(const wxString& path) : m_path(path) {}
    LxPath(const wchar_t* path) : m_path(path ? path : L"") {}

    bool IsEmpty() const { return m_path.empty(); }
    const wxString& GetPath() const { return m_path; }
    operator const wxString&() const { return m_path; }

    /// The folder: trailing separators and then the last component removed
    /// ("/a/b/" → "/a", "/a.txt" → "/"); empty for a bare name.
    wxString GetDir() const;
    /// The last component with its extension ("/a/b.txt" → "b.txt").
    wxString GetFile() const;
    /// The last component without its extension ("b.tar.gz" → "b.tar").
    wxString GetFileName() const;
    /// The extension without its dot ("b.tar.gz" → "gz"); empty when there is none.
    wxString GetExt() const;

    /// folder + GetFile().
    bool ReplaceDir(const wxString& folder);
    /// GetDir() + name; the old extension, if any, replaces or extends the name's.
    bool ReplaceName(const wxString& name);
    /// Replaces or adds the extension (given with its leading dot; "" removes it).
    bool ReplaceExt(const wxString& ext);
    /// GetDir() + file.
    bool ReplaceFileW(const wxString& file);
    /// Keeps the path when something exists there, else empties it. Returns true.
    bool ConvertToLongPath();

private:
    wxString m_path;
};
