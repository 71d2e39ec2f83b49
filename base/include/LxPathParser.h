#pragma once
#include <vector>

#include <wx/string.h>

/// A path split into its parts. '/' and '\' both separate; "." and ".."
/// are resolved and repeated separators collapse. A leading separator is a
/// root part "/", so absolute paths stay absolute. As plain text, "C:\x"
/// is a full local path (parts "C:", "x") and "\\srv\share" a UNC path
/// (parts "srv", "share", rebuilt as "\\srv/share"). Rebuilt paths use '/'.
class LxPathParser
{
public:
    LxPathParser() = default;
    explicit LxPathParser(const wxString& path) { SetPath(path); }

    void SetPath(const wxString& path);

    int GetPartCount() const { return static_cast<int>(m_parts.size()); }
    /// The part, "" for i ≥ the count. Throws std::invalid_argument for i < 0.
    const wchar_t* GetPart(int i) const;
    /// The last part; null when there are no parts.
    const wchar_t* GetLastPart() const;

    /// Joins `count` parts from `first` (indices outside are skipped); true
    /// when the result is not empty.
    bool CombineParts(int first, int count, wxString& out) const;
    /// All parts but the last: the folder.
    wxString GetLocation() const;
    /// All parts: the whole path.
    wxString GetPath() const;

    /// The last part up to its last '.'; the whole part when it has no '.'
    /// after its first character.
    wxString GetName() const;
    /// The last part after its last '.'; empty when there is no '.' after its
    /// first character.
    wxString GetExt() const;

    /// The last part becomes name + "." + the old extension (if any).
    void ReplaceName(const wxString& name);
    /// The last part becomes GetName() + "." + ext ("" drops the extension).
    void ReplaceExt(const wxString& ext);
    void ReplaceLastPart(const wxString& text);
    /// Keeps the last part and puts it under `location`.
    void ReplaceLocation(const wxString& location);

    bool IsUNC() const { return m_unc; }
    bool IsFullLocalPath() const { return m_fullLocal; }

private:
    std::vector<wxString> m_parts;
    bool m_unc = false;
    bool m_fullLocal = false;
};
