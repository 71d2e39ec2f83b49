/*
 * Splits and rebuilds a stored path string. Folder, file, name and extension are found with
 * trailing-separator stripping, LxPathRootLength, LxLastSeparator and LxExtensionDot. Every
 * Replace method rebuilds m_path from the parts with LxAppendPath and returns true.
 */
#include "LxPath.h"

#include <sys/stat.h>

#include "LxPathText.h"

namespace
{
// The path without trailing separators, never shorter than its root.
wxString StripTrailing(const wxString& path)
{
    // The root is never stripped: "/" stays "/", and "/a/b//" becomes "/a/b".
    const size_t root = LxPathRootLength(path);
    size_t end = path.length();
    while (end > root && LxIsSeparator(path[end - 1]))
        --end;
    return path.Left(end);
}
} // namespace

wxString LxPath::GetDir() const
{
    const wxString s = StripTrailing(m_path);
    const size_t root = LxPathRootLength(s);
    const size_t sep = LxLastSeparator(s, root);
    // With no separator past the root, the folder is the root alone.
    if (sep == wxString::npos)
        return s.Left(root);
    // Stripped again so that "/a//b" gives "/a".
    return StripTrailing(s.Left(sep));
}

wxString LxPath::GetFile() const
{
    const wxString s = StripTrailing(m_path);
    const size_t root = LxPathRootLength(s);
    const size_t sep = LxLastSeparator(s, root);
    return s.Mid(sep == wxString::npos ? root : sep + 1);
}

wxString LxPath::GetFileName() const
{
    const wxString file = GetFile();
    const size_t dot = LxExtensionDot(file);
    return dot == wxString::npos ? file : file.Left(dot);
}

wxString LxPath::GetExt() const
{
    const wxString file = GetFile();
    const size_t dot = LxExtensionDot(file);
    return dot == wxString::npos ? wxString() : file.Mid(dot + 1);
}

bool LxPath::ReplaceDir(const wxString& folder)
{
    m_path = LxAppendPath(folder, GetFile());
    return true;
}

bool LxPath::ReplaceName(const wxString& name)
{
    const wxString ext = GetExt();
    m_path = LxAppendPath(GetDir(), name);
    // The old extension is put back on the new name.
    if (!ext.empty())
        ReplaceExt(L"." + ext);
    return true;
}

bool LxPath::ReplaceExt(const wxString& ext)
{
    wxString dotted = ext;
    // A dot is added when it is missing, so "txt" and ".txt" act alike; an empty ext drops the
    // extension.
    if (!dotted.empty() && dotted[0] != L'.')
        dotted.insert(0, L".");
    m_path = LxAppendPath(GetDir(), GetFileName() + dotted);
    return true;
}

bool LxPath::ReplaceFileW(const wxString& file)
{
    m_path = LxAppendPath(GetDir(), file);
    return true;
}

bool LxPath::ConvertToLongPath()
{
    struct stat st;
    // The path is kept only when stat finds it, with links followed; otherwise it is emptied. True
    // is returned either way.
    if (m_path.empty() || stat(LxToFs(m_path).c_str(), &st) != 0)
        m_path.clear();
    return true;
}
