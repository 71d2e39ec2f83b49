#include "LxFormat.h"

#include <locale.h>
#include <sys/types.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

// Each conversion is formatted on its own: text arguments here, numbers by
// the C library in the "C" locale. So a narrow text that the locale cannot
// decode never reaches the C library, whose wide printf fails on it exactly
// as it fails on a short buffer.
namespace
{
/// Widths and precisions are kept below this: formats are the program's own,
/// so a larger one is a slip that must not cost gigabytes.
constexpr int kMaxField = 1 << 20;

enum class Length
{
    None,
    Char,     // hh
    Short,    // h
    Long,     // l
    LongLong, // ll, I64, q
    Size,     // z, I
    Max,      // j
    Diff,     // t
    Double,   // L
};

/// One directive of the format: %[flags][width][.precision][length]conversion.
struct Directive
{
    std::wstring flags;
    bool widthArg = false;
    int width = -1;
    bool precisionArg = false;
    int precision = -1;
    Length length = Length::None;
    bool narrowText = false; // h, or upper-case S/C without l/w: narrow text
    wchar_t conversion = 0;
};

locale_t ClassicLocale()
{
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return classic;
}

bool IsFlag(wchar_t c)
{
    return c == L'-' || c == L'+' || c == L' ' || c == L'#' || c == L'0' || c == L'\'';
}

int ReadNumber(const wchar_t*& p)
{
    int n = 0;
    while (*p >= L'0' && *p <= L'9')
    {
        if (n < kMaxField)
            n = n * 10 + (*p - L'0');
        ++p;
    }
    return n < kMaxField ? n : kMaxField;
}

/// Reads a length modifier, Windows ones included; `narrow` and `wide` tell
/// what it makes of a text conversion (h and l or w).
Length ParseLength(const wchar_t*& q, bool& narrow, bool& wide)
{
    if (q[0] == L'I' && q[1] == L'6' && q[2] == L'4')
    {
        q += 3;
        return Length::LongLong;
    }
    if (q[0] == L'I' && q[1] == L'3' && q[2] == L'2')
    {
        q += 3;
        return Length::None;
    }
    switch (q[0])
    {
    case L'I':
    case L'z':
        ++q;
        return Length::Size;
    case L'h':
        if (q[1] == L'h')
        {
            q += 2;
            return Length::Char;
        }
        narrow = true;
        ++q;
        return Length::Short;
    case L'l':
        if (q[1] == L'l')
        {
            q += 2;
            return Length::LongLong;
        }
        wide = true;
        ++q;
        return Length::Long;
    case L'w':
        wide = true;
        ++q;
        return Length::Long;
    case L'q':
        ++q;
        return Length::LongLong;
    case L'j':
        ++q;
        return Length::Max;
    case L't':
        ++q;
        return Length::Diff;
    case L'L':
        ++q;
        return Length::Double;
    default:
        return Length::None;
    }
}

/// Reads a conversion after its '%'; false, with `p` unmoved, when the format
/// ends inside it.
bool ParseDirective(const wchar_t*& p, Directive& directive)
{
    const wchar_t* q = p;
    while (IsFlag(*q))
        directive.flags += *q++;
    if (*q == L'*')
    {
        directive.widthArg = true;
        ++q;
    }
    else if (*q >= L'0' && *q <= L'9')
        directive.width = ReadNumber(q);
    if (*q == L'.')
    {
        ++q;
        if (*q == L'*')
        {
            directive.precisionArg = true;
            ++q;
        }
        else
            directive.precision = ReadNumber(q);
    }
    bool narrow = false;
    bool wide = false;
    directive.length = ParseLength(q, narrow, wide);
    if (*q == 0)
        return false;
    directive.conversion = *q++;
    // %s and %c are wide in a wide format; %S and %C are the other width.
    if (directive.conversion == L'S' || directive.conversion == L'C')
    {
        directive.narrowText = !wide;
        directive.conversion = directive.conversion == L'S' ? L's' : L'c';
    }
    else
        directive.narrowText = narrow;
    p = q;
    return true;
}

/// Narrow text as wide text: the calling thread's locale decodes it, and a
/// byte it cannot decode stands for itself (Latin-1). Stops at the NUL or
/// after `limit` wide characters (negative: no limit), reading no further.
std::wstring Widen(const char* text, int limit)
{
    std::wstring out;
    std::mbstate_t state{};
    while (*text != 0 && (limit < 0 || out.size() < std::size_t(limit)))
    {
        wchar_t c = 0;
        // A NUL inside a sequence makes it invalid, so nothing past the text is read.
        const std::size_t n = std::mbrtowc(&c, text, MB_CUR_MAX, &state);
        if (n == std::size_t(-1) || n == std::size_t(-2) || n == 0)
        {
            out += wchar_t(static_cast<unsigned char>(*text++));
            state = std::mbstate_t{};
            continue;
        }
        out += c;
        text += n;
    }
    return out;
}

/// One narrow character as a wide one, as Widen reads a text.
wchar_t WidenCharacter(char byte)
{
    std::mbstate_t state{};
    wchar_t c = 0;
    const std::size_t n = std::mbrtowc(&c, &byte, 1, &state);
    return n == 1 || n == 0 ? c : wchar_t(static_cast<unsigned char>(byte));
}

/// Text with the precision (at most that many characters) and the width
/// (padded with blanks, on the right for '-').
void AppendText(std::wstring& out, const Directive& directive, const wchar_t* text, std::size_t length)
{
    if (directive.precision >= 0 && std::size_t(directive.precision) < length)
        length = std::size_t(directive.precision);
    const std::size_t padding =
        directive.width > 0 && std::size_t(directive.width) > length ? directive.width - length : 0;
    const bool left = directive.flags.find(L'-') != std::wstring::npos;
    if (!left)
        out.append(padding, L' ');
    out.append(text, length);
    if (left)
        out.append(padding, L' ');
}

/// The conversion as the C library's wide printf takes it with a value of
/// the given length modifier.
std::wstring NumberFormat(const Directive& directive, const wchar_t* length)
{
    std::wstring format = L"%" + directive.flags;
    if (directive.width >= 0)
        format += std::to_wstring(directive.width);
    if (directive.precision >= 0)
        format += L"." + std::to_wstring(directive.precision);
    return format + length + directive.conversion;
}

/// One number through the C library, in the "C" locale.
template <class T>
void AppendNumber(std::wstring& out, const Directive& directive, const wchar_t* length, T value)
{
    const std::wstring format = NumberFormat(directive, length);
    // Room for the longest double in %f besides the width and the precision.
    std::size_t size = 512 + std::size_t(directive.width > 0 ? directive.width : 0) +
                       std::size_t(directive.precision > 0 ? directive.precision : 0);
    const std::size_t most = size * 16;
    std::vector<wchar_t> buffer;
    const locale_t callers = uselocale(ClassicLocale());
    for (;;)
    {
        buffer.resize(size);
        const int n = std::swprintf(buffer.data(), buffer.size(), format.c_str(), value);
        if (n >= 0 && std::size_t(n) < buffer.size())
        {
            out.append(buffer.data(), std::size_t(n));
            break;
        }
        // Only a short buffer fails here: no text is converted.
        if (size >= most)
            break;
        size *= 4;
    }
    uselocale(callers);
}

void AppendSigned(std::wstring& out, const Directive& directive, va_list& args)
{
    long long value = 0;
    switch (directive.length)
    {
    case Length::Char:
        value = static_cast<signed char>(va_arg(args, int));
        break;
    case Length::Short:
        value = static_cast<short>(va_arg(args, int));
        break;
    case Length::Long:
        value = va_arg(args, long);
        break;
    case Length::LongLong:
        value = va_arg(args, long long);
        break;
    case Length::Size:
        value = va_arg(args, ssize_t);
        break;
    case Length::Max:
        value = va_arg(args, std::intmax_t);
        break;
    case Length::Diff:
        value = va_arg(args, std::ptrdiff_t);
        break;
    default:
        value = va_arg(args, int);
        break;
    }
    AppendNumber(out, directive, L"ll", value);
}

void AppendUnsigned(std::wstring& out, const Directive& directive, va_list& args)
{
    unsigned long long value = 0;
    switch (directive.length)
    {
    case Length::Char:
        value = static_cast<unsigned char>(va_arg(args, unsigned));
        break;
    case Length::Short:
        value = static_cast<unsigned short>(va_arg(args, unsigned));
        break;
    case Length::Long:
        value = va_arg(args, unsigned long);
        break;
    case Length::LongLong:
        value = va_arg(args, unsigned long long);
        break;
    case Length::Size:
        value = va_arg(args, std::size_t);
        break;
    case Length::Max:
        value = va_arg(args, std::uintmax_t);
        break;
    case Length::Diff:
        value = static_cast<unsigned long long>(va_arg(args, std::ptrdiff_t));
        break;
    default:
        value = va_arg(args, unsigned);
        break;
    }
    AppendNumber(out, directive, L"ll", value);
}

void AppendCharacter(std::wstring& out, const Directive& directive, va_list& args)
{
    if (directive.narrowText)
    {
        const wchar_t c = WidenCharacter(static_cast<char>(va_arg(args, int)));
        AppendText(out, directive, &c, 1);
        return;
    }
    const wchar_t c = static_cast<wchar_t>(va_arg(args, wint_t));
    AppendText(out, directive, &c, 1);
}

void AppendString(std::wstring& out, const Directive& directive, va_list& args)
{
    if (directive.narrowText)
    {
        const char* text = va_arg(args, const char*);
        const std::wstring wide = text != nullptr ? Widen(text, directive.precision) : std::wstring(L"(null)");
        AppendText(out, directive, wide.data(), wide.size());
        return;
    }
    const wchar_t* text = va_arg(args, const wchar_t*);
    if (text == nullptr)
        text = L"(null)";
    std::size_t length = 0;
    // With a precision the text need not end within reach.
    while ((directive.precision < 0 || length < std::size_t(directive.precision)) && text[length] != 0)
        ++length;
    AppendText(out, directive, text, length);
}

/// One conversion with its arguments; false for a conversion it does not know.
bool AppendConversion(std::wstring& out, Directive& directive, va_list& args)
{
    if (directive.widthArg)
    {
        const int width = va_arg(args, int);
        if (width < 0)
            directive.flags += L'-';
        directive.width = width < -kMaxField || width > kMaxField ? kMaxField : (width < 0 ? -width : width);
    }
    if (directive.precisionArg)
    {
        const int precision = va_arg(args, int);
        directive.precision = precision < 0 ? -1 : std::min(precision, kMaxField);
    }
    if (directive.conversion == L'c')
        directive.precision = -1;
    switch (directive.conversion)
    {
    case L'd':
    case L'i':
        AppendSigned(out, directive, args);
        return true;
    case L'u':
    case L'o':
    case L'x':
    case L'X':
        AppendUnsigned(out, directive, args);
        return true;
    case L'e':
    case L'E':
    case L'f':
    case L'F':
    case L'g':
    case L'G':
    case L'a':
    case L'A':
        if (directive.length == Length::Double)
            AppendNumber(out, directive, L"L", va_arg(args, long double));
        else
            AppendNumber(out, directive, L"", va_arg(args, double));
        return true;
    case L'c':
        AppendCharacter(out, directive, args);
        return true;
    case L's':
        AppendString(out, directive, args);
        return true;
    case L'p':
        AppendNumber(out, directive, L"", va_arg(args, void*));
        return true;
    case L'n':
        // Writing through an argument is refused, as on Windows; nothing is printed.
        va_arg(args, void*);
        return true;
    default:
        return false;
    }
}
} // namespace

wxString LxFormatV(const wchar_t* format, va_list args)
{
    if (format == nullptr)
        return wxString();
    va_list copy;
    va_copy(copy, args);
    std::wstring out;
    const wchar_t* p = format;
    while (*p != 0)
    {
        if (*p != L'%')
        {
            out += *p++;
            continue;
        }
        const wchar_t* start = p++;
        if (*p == L'%')
        {
            out += *p++;
            continue;
        }
        Directive directive;
        if (!ParseDirective(p, directive))
        {
            out += start; // a format that ends inside a conversion keeps it as text
            break;
        }
        if (!AppendConversion(out, directive, copy))
            out.append(start, std::size_t(p - start));
    }
    va_end(copy);
    return wxString(out.data(), out.size());
}

wxString LxFormatArgs(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    wxString text = LxFormatV(format, args);
    va_end(args);
    return text;
}
