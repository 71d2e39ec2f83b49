/*
 * Breaks a path into parts on either separator and keeps them in m_parts, with flags for a UNC
 * name and a drive-letter path; the root "/" is stored as a part of its own. SetPath folds "." and
 * ".." as it reads, so "a/./b/../c" keeps the parts "a" and "c". The getters rebuild text from the
 * parts through CombineParts. The Replace methods edit the last part in place or parse again.
 */
#include "LxPathParser.h"

#include <stdexcept>

#include "LxPathText.h"

void LxPathParser::SetPath(const wxString& path)
{
    m_parts.clear();
    m_unc = false;
    m_fullLocal = false;

    size_t start = 0;
    size_t fixed = 0; // leading parts that ".." never removes
    // For a UNC name the server and share, the first two parts, cannot be removed by "..", and
    // CombineParts puts the two leading backslashes back.
    if (path.length() > 1 && path[0] == L'\\' && path[1] == L'\\')
    {
        m_unc = true;
        start = 2;
        fixed = 2;
    }
    else if (path.length() > 1 && path[1] == L':')
    {
        m_fullLocal = true;
        fixed = 1;
    }
    else if (!path.empty() && LxIsSeparator(path[0]))
    {
        m_parts.push_back(L"/");
        start = 1;
        fixed = 1;
    }

    wxString part;
    auto flush = [&]() {
        // Empty parts from doubled separators and "." parts are dropped.
        if (part.empty() || part == L".")
        {
        }
        else if (part == L".." && m_parts.size() > fixed && m_parts.back() != L"..")
            m_parts.pop_back();
        else if (part == L".." && fixed > 0)
        {
            // Above the root: stays at the root.
        }
        else
            m_parts.push_back(part);
        part.clear();
    };
    for (size_t i = start; i < path.length(); ++i)
    {
        if (LxIsSeparator(path[i]))
            flush();
        else
            part += path[i];
    }
    // The text after the last separator is a part too.
    flush();
}

const wchar_t* LxPathParser::GetPart(int i) const
{
    // A negative index throws; an index past the end gives an empty string.
    if (i < 0)
        throw std::invalid_argument("LxPathParser::GetPart: negative index");
    if (i >= GetPartCount())
        return L"";
    return m_parts[size_t(i)].wc_str();
}

const wchar_t* LxPathParser::GetLastPart() const
{
    // Null, not an empty string, when there are no parts.
    return m_parts.empty() ? nullptr : m_parts.back().wc_str();
}

bool LxPathParser::CombineParts(int first, int count, wxString& out) const
{
    out.clear();
    for (int i = first; i < first + count; ++i)
    {
        // Out-of-range indexes are skipped, so count may run past the end.
        if (i < 0 || i >= GetPartCount())
            continue;
        // Part 0 starts the text as it is, with two backslashes put back in front for a UNC name.
        if (i == 0)
            out = (m_unc ? wxString(L"\\\\") : wxString()) + m_parts[0];
        else
            out = LxAppendPath(out, m_parts[size_t(i)]);
    }
    return !out.empty();
}

wxString LxPathParser::GetLocation() const
{
    wxString out;
    // All but the last part; with no parts the count is -1 and the result is empty.
    CombineParts(0, GetPartCount() - 1, out);
    return out;
}

wxString LxPathParser::GetPath() const
{
    wxString out;
    CombineParts(0, GetPartCount(), out);
    return out;
}

wxString LxPathParser::GetName() const
{
    if (m_parts.empty())
        return {};
    const wxString& last = m_parts.back();
    const size_t dot = LxExtensionDot(last);
    return dot == wxString::npos ? last : last.Left(dot);
}

wxString LxPathParser::GetExt() const
{
    if (m_parts.empty())
        return {};
    const wxString& last = m_parts.back();
    const size_t dot = LxExtensionDot(last);
    return dot == wxString::npos ? wxString() : last.Mid(dot + 1);
}

void LxPathParser::ReplaceName(const wxString& name)
{
    const wxString ext = GetExt();
    ReplaceLastPart(ext.empty() ? name : name + L"." + ext);
}

void LxPathParser::ReplaceExt(const wxString& ext)
{
    const wxString name = GetName();
    ReplaceLastPart(ext.empty() ? name : name + L"." + ext);
}

void LxPathParser::ReplaceLastPart(const wxString& text)
{
    // With no parts, the text is parsed as a whole path.
    if (m_parts.empty())
        SetPath(text);
    else
        m_parts.back() = text;
}

void LxPathParser::ReplaceLocation(const wxString& location)
{
    // The last part survives the new location; if the location has no parts, only that last part
    // is left.
    const wxString last = m_parts.empty() ? wxString() : m_parts.back();
    SetPath(location);
    if (m_parts.empty())
        SetPath(last);
    else if (!last.empty())
        m_parts.push_back(last);
}
