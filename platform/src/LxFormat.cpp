#include "LxFormat.h"

#include <cwchar>
#include <string>
#include <vector>

namespace
{
constexpr size_t kMaxFormattedChars = size_t(64) << 20;

bool IsFlagOrWidth(wchar_t c)
{
    return c == L'-' || c == L'+' || c == L' ' || c == L'#' || c == L'0' || c == L'.' || c == L'*' ||
           c == L'\'' || (c >= L'0' && c <= L'9');
}
} // namespace

std::wstring LxTranslateFormat(const wchar_t* format)
{
    std::wstring out;
    if (format == nullptr)
        return out;
    const wchar_t* p = format;
    while (*p != 0)
    {
        if (*p != L'%')
        {
            out += *p++;
            continue;
        }
        out += *p++;
        if (*p == L'%')
        {
            out += *p++;
            continue;
        }
        while (*p != 0 && IsFlagOrWidth(*p))
            out += *p++;

        // Length modifiers, Windows ones included.
        std::wstring length;
        if (p[0] == L'I' && p[1] == L'6' && p[2] == L'4')
        {
            length = L"ll";
            p += 3;
        }
        else if (p[0] == L'I' && p[1] == L'3' && p[2] == L'2')
        {
            p += 3;
        }
        else if (p[0] == L'I')
        {
            length = L"z";
            p += 1;
        }
        else
        {
            while (*p == L'h' || *p == L'l' || *p == L'L' || *p == L'z' || *p == L'j' || *p == L't' ||
                   *p == L'q')
                length += *p++;
        }
        if (*p == 0)
        {
            out += length;
            break;
        }
        const wchar_t conv = *p++;
        switch (conv)
        {
        case L's':
        case L'c':
            // Plain %s/%c are wide on Windows; %hs/%hc narrow.
            if (length == L"h")
                out += conv;
            else
                out += std::wstring(L"l") + conv;
            break;
        case L'S':
        case L'C':
            // Upper case is the "other" width: narrow in a wide format.
            if (length == L"l" || length == L"w")
                out += std::wstring(L"l") + wchar_t(conv + (L'a' - L'A'));
            else
                out += wchar_t(conv + (L'a' - L'A'));
            break;
        default:
            out += length;
            out += conv;
            break;
        }
    }
    return out;
}

wxString LxFormatV(const wchar_t* format, va_list args)
{
    if (format == nullptr)
        return wxString();
    const std::wstring fmt = LxTranslateFormat(format);
    std::vector<wchar_t> buffer(256);
    for (;;)
    {
        va_list copy;
        va_copy(copy, args);
        const int n = std::vswprintf(buffer.data(), buffer.size(), fmt.c_str(), copy);
        va_end(copy);
        if (n >= 0 && size_t(n) < buffer.size())
            return wxString(buffer.data(), size_t(n));
        // glibc answers -1 both when the text does not fit and on a conversion
        // error; grow until the cap, then give up with an empty text.
        if (buffer.size() >= kMaxFormattedChars)
            return wxString();
        buffer.resize(buffer.size() * 4);
    }
}

wxString LxFormat(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    wxString text = LxFormatV(format, args);
    va_end(args);
    return text;
}
