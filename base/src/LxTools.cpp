/*
 * Conversion and arithmetic helpers: integers read the way "%d" scans them, doubles read in the C
 * locale, scientific output, rounding and clamping. The integer parsers return the caller's
 * default when no number starts the text.
 */
#include "LxTools.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cwchar>
#include <cwctype>
#include <locale.h>
#include <stdexcept>

#include "LxFormat.h"
#include "LxSystemError.h"

namespace
{
locale_t CLocale()
{
    // A single "C" locale for the process, so '.' is the decimal point whatever the user's locale.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

// The integer at the start of the text as "%d" scans it; false when none.
bool ScanLeadingInt(const wxString& text, long long& value)
{
    const wchar_t* begin = text.wc_str();
    wchar_t* end = nullptr;
    errno = 0;
    const long long v = wcstoll(begin, &end, 10);
    if (end == begin)
        return false;
    // Out of range, wcstoll yields LLONG_MIN or LLONG_MAX, which are kept as they are; FromString
    // clamps again, so "99999999999" gives INT_MAX.
    value = errno == ERANGE ? v : std::clamp<long long>(v, INT_MIN, INT_MAX);
    return true;
}
} // namespace

double LxTools::ClampTo_0_1(double x)
{
    if (x <= 0.0)
        return 0.0;
    if (x >= 1.0)
        return 1.0;
    return x;
}

wxString LxTools::ToString(int value) { return LxFormat(L"%d", value); }
wxString LxTools::ToString(short value) { return LxFormat(L"%d", int(value)); }
wxString LxTools::ToString(char value) { return LxFormat(L"%d", int(value)); }

wxString LxTools::ToString(double value)
{
    std::array<char, 64> buf{};
    // Five digits after the point; for example, 1234.5 becomes "1.23450e+03", 11 characters, which
    // are then padded to 12 with one leading blank.
    const auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::scientific, 5);
    // A failed conversion leaves empty text, which the padding turns into 12 blanks.
    wxString text = wxString::FromAscii(buf.data(), ec == std::errc() ? size_t(end - buf.data()) : 0);
    if (text.length() < 12)
        text.Prepend(wxString(L' ', 12 - text.length()));
    return text;
}

wxString LxTools::ToString(float value) { return ToString(double(value)); }

int LxTools::FromString(const wxString& text, int def)
{
    long long v = 0;
    return ScanLeadingInt(text, v) ? int(std::clamp<long long>(v, INT_MIN, INT_MAX)) : def;
}

short LxTools::FromString(const wxString& text, short def)
{
    // A value outside short wraps in the cast; for example, 40000 becomes -25536.
    return static_cast<short>(FromString(text, int(def)));
}

char LxTools::FromString(const wxString& text, char def)
{
    return static_cast<char>(FromString(text, int(def)));
}

double LxTools::FromString(const wxString& text, double)
{
    const wchar_t* begin = text.wc_str();
    wchar_t* end = nullptr;
    const double v = wcstod_l(begin, &end, CLocale());
    // Text with no number gives 0.0; the default argument is not used.
    return end == begin ? 0.0 : v;
}

float LxTools::FromString(const wxString& text, float def)
{
    return static_cast<float>(FromString(text, double(def)));
}

int LxTools::MulDiv(int a, int b, int c)
{
    if (c == 0)
        return 0;
    // The product is 64-bit, so a*b cannot overflow; llround rounds halves away from zero, so
    // MulDiv(5, 3, 2) gives 8.
    const long long product = (long long)a * b;
    return int(std::llround(double(product) / double(c)));
}

int LxTools::DoubleToInt(double x)
{
    // Halves round upward: 2.5 gives 3 and -2.5 gives -2.
    const double r = std::floor(x + 0.5);
    if (std::isnan(r))
        return 0;
    if (r <= double(INT_MIN))
        return INT_MIN;
    if (r >= double(INT_MAX))
        return INT_MAX;
    return int(r);
}

LxPoint LxTools::AdjustPointToRect(LxPoint point, const LxRect& rect)
{
    // The minimum is applied last, so with left > right the result lands on right.
    point.x = std::max(point.x, rect.left);
    point.y = std::max(point.y, rect.top);
    point.x = std::min(point.x, rect.right);
    point.y = std::min(point.y, rect.bottom);
    return point;
}

void LxTools::IncrementName(wxString& name)
{
    if (name.empty())
        throw std::invalid_argument("LxTools::IncrementName: empty name");
    // Traces: "b" becomes "b1", "b3" becomes "b4", and "a9" becomes "a10", since the 9 turns into
    // 1 and a 0 is appended.
    const wchar_t last = wchar_t(name.Last().GetValue());
    if (!std::iswdigit(wint_t(last)))
        name += L"1";
    else if (last != L'9')
        name.Last() = wchar_t(last + 1);
    else
    {
        name.Last() = L'1';
        name += L"0";
    }
}

bool LxTools::AreDoublesSimilar(double a, double b, double tolerance)
{
    return std::fabs(a - b) < tolerance;
}

int LxTools::String16ToInt(const wxString& text, int def)
{
    if (text.empty())
        return def;
    const wchar_t* begin = text.wc_str();
    wchar_t* end = nullptr;
    const unsigned long long v = wcstoull(begin, &end, 16);
    if (end == begin)
        return def;
    // Parsed as unsigned, then reinterpreted: "ffffffff" gives -1, and longer input keeps only its
    // low 32 bits.
    return static_cast<int>(static_cast<unsigned>(v));
}

wxString LxTools::ToIntString16(int value) { return LxFormat(L"%x", value); }

double LxTools::FixRoundingEror(double x)
{
    const double c = std::ceil(x);
    // Snaps up to the next integer only when x lies within 0.0001 below it; for example, 2.99995
    // gives 3, while 3.00001 is unchanged.
    return c - x < 0.0001 ? c : x;
}

wxString LxTools::GetLastSystemErrorMessage()
{
    // errno is read at once, before the calls below can change it.
    const int error = errno;
    if (error == 0)
        return wxString();
    const wxString text = LxSystemErrorText(error);
    if (!text.empty())
        return LxFormat(L"Error code=%d (%s).", error, text.wc_str());
    return LxFormat(L"Error code %d.", error);
}
