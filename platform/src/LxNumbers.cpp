/*
 * Converts numbers to and from text in the C form, whatever the locale, through std::to_chars and
 * std::from_chars. The wxString overloads narrow or widen the text and reuse the std::string
 * versions. Parsing accepts whitespace around the number and one leading '+', but the rest must be
 * exactly one number, and the output value is written only on success.
 */
#include "LxNumbers.h"

#include <array>
#include <climits>

namespace
{
// std::from_chars accepts neither whitespace nor a '+' sign, so both are removed here. Only one
// '+' goes, and only after the whitespace, so "++5" and "+ 5" still fail.
std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' || text.front() == '\n'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    return text;
}

template <class T>
bool ParseWhole(std::string_view text, T& value)
{
    text = Trim(text);
    if (text.empty())
        return false;
    T parsed{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // A partial read counts as failure: "12abc" stops at 'a', leaving end short of the text's end.
    if (ec != std::errc() || end != text.data() + text.size())
        return false;
    value = parsed;
    return true;
}

std::string ToNarrow(const wxString& text)
{
    // Numbers are ASCII; anything else makes the parse fail, as it should.
    std::string out;
    out.reserve(text.length());
    for (wxUniChar c : text)
        out += c.GetValue() < 128 ? char(c.GetValue()) : '\x7f';
    return out;
}
} // namespace

std::string LxNumberToText(double value)
{
    std::array<char, 64> buf{};
    const auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    return ec == std::errc() ? std::string(buf.data(), end) : std::string();
}

std::string LxNumberToText(double value, std::chars_format form, int precision)
{
    std::array<char, 512> buf{};
    const auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value, form, precision);
    // If the requested form does not fit in 512 characters, the shortest round-trip form is
    // returned instead of an empty string.
    return ec == std::errc() ? std::string(buf.data(), end) : LxNumberToText(value);
}

std::string LxNumberToText(long long value)
{
    std::array<char, 32> buf{};
    const auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    return std::string(buf.data(), ec == std::errc() ? end : buf.data());
}

bool LxTextToNumber(std::string_view text, double& value) { return ParseWhole(text, value); }
bool LxTextToNumber(std::string_view text, long long& value) { return ParseWhole(text, value); }

bool LxTextToNumber(std::string_view text, int& value)
{
    long long wide = 0;
    // The text is parsed as long long so that an out-of-range value fails instead of wrapping:
    // "3000000000" is read as a long long and then refused.
    if (!ParseWhole(text, wide) || wide < INT_MIN || wide > INT_MAX)
        return false;
    value = int(wide);
    return true;
}

wxString LxNumberToWText(double value) { return wxString::FromAscii(LxNumberToText(value).c_str()); }
wxString LxNumberToWText(long long value) { return wxString::FromAscii(LxNumberToText(value).c_str()); }
bool LxWTextToNumber(const wxString& text, double& value) { return LxTextToNumber(ToNarrow(text), value); }
bool LxWTextToNumber(const wxString& text, long long& value) { return LxTextToNumber(ToNarrow(text), value); }
bool LxWTextToNumber(const wxString& text, int& value) { return LxTextToNumber(ToNarrow(text), value); }
