#include "LxPathText.h"

#include <unistd.h>

#include <climits>
#include <wx/strconv.h>
#include <vector>

size_t LxPathRootLength(const wxString& path)
{
    const size_t n = path.length();
    if (n >= 2 && path[0] == L'\\' && path[1] == L'\\')
        return 2;
    if (n >= 1 && LxIsSeparator(path[0]))
    {
        size_t i = 1;
        while (i < n && LxIsSeparator(path[i]))
            ++i;
        return i;
    }
    if (n >= 2 && path[1] == L':')
        return (n >= 3 && LxIsSeparator(path[2])) ? 3 : 2;
    return 0;
}

size_t LxLastSeparator(const wxString& path, size_t from)
{
    for (size_t i = path.length(); i > from; --i)
        if (LxIsSeparator(path[i - 1]))
            return i - 1;
    return wxString::npos;
}

wxString LxAppendPath(const wxString& base, const wxString& more)
{
    size_t start = 0;
    while (start < more.length() && LxIsSeparator(more[start]))
        ++start;
    const wxString tail = more.Mid(start);
    if (base.empty())
        return tail;
    const size_t root = LxPathRootLength(base);
    size_t end = base.length();
    while (end > root && LxIsSeparator(base[end - 1]))
        --end;
    wxString out = base.Left(end);
    if (tail.empty())
        return out;
    if (!LxIsSeparator(out.Last()))
        out += L'/';
    return out + tail;
}

size_t LxExtensionDot(const wxString& name)
{
    const size_t dot = name.rfind(L'.');
    if (dot == wxString::npos || dot == 0)
        return wxString::npos;
    // As on Windows: "Series 1.2 CT" has no extension.
    if (name.find(L' ', dot) != wxString::npos)
        return wxString::npos;
    return dot;
}

namespace
{
// A name that is not UTF-8 keeps its bytes: each byte that is no part of a UTF-8
// character is held as the character U+100000 + byte (wxWidgets' own convention
// for such names), which gives the same byte back on the way to the system.
const wxMBConvUTF8& FileSystemBytes()
{
    static const wxMBConvUTF8 conversion(wxMBConvUTF8::MAP_INVALID_UTF8_TO_PUA);
    return conversion;
}

constexpr wxUint32 kRawByteBase = 0x100000;
} // namespace

std::string LxToFs(const wxString& path)
{
    const wxScopedCharBuffer bytes = path.mb_str(FileSystemBytes());
    return std::string(bytes.data(), bytes.length());
}

bool LxFromFs(const char* bytes, wxString& out)
{
    out = wxString(bytes, FileSystemBytes());
    return !out.empty() || bytes[0] == 0;
}

wxString LxDisplayText(const wxString& path)
{
    wxString shown;
    shown.reserve(path.length());
    for (const wxUniChar c : path)
    {
        const wxUint32 value = c.GetValue();
        // A byte kept from a name that is not UTF-8 is shown as Latin-1.
        shown += value >= kRawByteBase + 0x80 && value <= kRawByteBase + 0xFF ? wxUniChar(value - kRawByteBase) : c;
    }
    return shown;
}

wxString LxExecutablePath()
{
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0 || size_t(n) >= buffer.size() - 1)
        return {};
    buffer[size_t(n)] = 0;
    wxString out;
    return LxFromFs(buffer.data(), out) ? out : wxString();
}
