/*
 * Tests LxFormat, a printf-style formatter into wxString. It covers the conversions and length
 * modifiers it takes, including %S and %hs for narrow text, and growth for long output. It also
 * covers numbers kept in the C form under a comma locale, narrow bytes the locale cannot decode
 * read as Latin-1, and unknown or unfinished conversions copied through as text.
 */
#include "LxFormat.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "LxTestLocale.h"

TEST(LxFormat, FormatsTableOfConversions)
{
    struct Case
    {
        wxString got;
        const wchar_t* expected;
    };
    // As the cases show, %s takes wide text, %S and %hs take narrow text, and %I64d takes a 64-bit
    // value.
    const std::vector<Case> cases = {
        {LxFormat(L"%s=%d", L"width", 42), L"width=42"},
        {LxFormat(L"[%-6s]", L"ab"), L"[ab    ]"},
        {LxFormat(L"%ld", 1234567890123L), L"1234567890123"},
        {LxFormat(L"%x", 255), L"ff"},
        {LxFormat(L"%12.5e", 1234.5678), L" 1.23457e+03"},
        {LxFormat(L"%S", "narrow"), L"narrow"},
        {LxFormat(L"%hs", "narrow"), L"narrow"},
        {LxFormat(L"%c%c", L'o', L'k'), L"ok"},
        {LxFormat(L"100%%"), L"100%"},
        {LxFormat(L"%I64d", (long long)-5000000000LL), L"-5000000000"},
        {LxFormat(L"%02d.%02d.%02d %03d", 1, 2, 3, 7), L"01.02.03 007"},
        {LxFormat(L"%ls", L"wide"), L"wide"},
    };
    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].got, wxString(cases[i].expected));
    }
}

TEST(LxFormat, GrowsForLongArguments)
{
    const std::wstring longText(100000, L'x');
    // A 100000-character argument must come through whole, giving length 100002 with the brackets
    // at both ends.
    const wxString out = LxFormat(L"<%s>", longText.c_str());
    ASSERT_EQ(out.length(), longText.size() + 2);
    EXPECT_EQ(out[0], L'<');
    EXPECT_EQ(out[out.length() - 1], L'>');
}

TEST(LxFormat, NonAsciiWideTextSurvives)
{
    EXPECT_EQ(LxFormat(L"%s", L"Müller^Jürgen"), wxString(L"Müller^Jürgen"));
}

TEST(LxFormat, NullFormatGivesEmptyText)
{
    EXPECT_TRUE(LxFormat(nullptr).empty());
}

TEST(LxFormat, NarrowBytesTheLocaleCannotDecodeAreReadAsLatin1)
{
    // A damaged Photometric Interpretation: 0xE9 is no character in the "C"
    // locale, and a lone lead byte in UTF-8.
    struct Case
    {
        const char* locale;
        const char* format;
        const char* text;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {"C", "%S", "MONO\xE9", L"MONO\u00E9"},
        {"C", "[%hs]", "MONO\xE9", L"[MONO\u00E9]"},
        {"C.UTF-8", "%S", "MONO\xE9", L"MONO\u00E9"},
        {"C.UTF-8", "%S", "M\xC3\xBCller\xFF", L"M\u00FCller\u00FF"},
        {"C.UTF-8", "[%-8.5S]", "\xC3\xBC\xE9" "abcd", L"[\u00FC\u00E9abc   ]"},
        {"C", "[%6S]", "\xE9", L"[     \u00E9]"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.locale << " " << c.format);
        const LxLocaleScope locale(c.locale);
        ASSERT_TRUE(locale.Active());
        const std::wstring format(c.format, c.format + std::char_traits<char>::length(c.format));
        EXPECT_EQ(LxFormat(format.c_str(), c.text), wxString(c.expected));
    }
    EXPECT_EQ(LxFormat(L"%hc%hc", 'o', char(0xE9)), wxString(L"o\u00E9"));
    // A null narrow pointer prints "(null)", as a null wide pointer does in the next test.
    EXPECT_EQ(LxFormat(L"%S", static_cast<const char*>(nullptr)), wxString(L"(null)"));
}

TEST(LxFormat, NumbersTakeTheCFormInACommaLocale)
{
    LX_ENTER_COMMA_LOCALE();
    struct Case
    {
        wxString got;
        const wchar_t* expected;
    };
    // Under a comma locale the decimal point stays '.', and the ' grouping flag adds no
    // separators, as "1234567" shows.
    const std::vector<Case> cases = {
        {LxFormat(L"%11.4lf", 1.5), L"     1.5000"},
        {LxFormat(L"%12.5e", 1234.5678), L" 1.23457e+03"},
        {LxFormat(L"%g|%.1f", 0.25, -2.25), L"0.25|-2.2"},
        {LxFormat(L"%'d", 1234567), L"1234567"},
        {LxFormat(L"%*.*f|%-*d|", 7, 2, 3.14159, 4, 9), L"   3.14|9   |"},
        {LxFormat(L"%Lf", 0.5L), L"0.500000"},
    };
    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].got, wxString(cases[i].expected));
    }
}

TEST(LxFormat, LengthModifiersTakeTheirArguments)
{
    // Arguments are cut to the modifier's size: 70000 as a 16-bit value is 70000 - 65536 = 4464,
    // and 300 as 8 bits is 300 - 256 = 44.
    EXPECT_EQ(LxFormat(L"%hd %hhd %hu", 70000, 300, 70000), L"4464 44 4464");
    EXPECT_EQ(LxFormat(L"%zu %Iu %I64u %llx", size_t(1) << 40, size_t(7), 1ULL << 63, 255ULL),
              L"1099511627776 7 9223372036854775808 ff");
    // -1 read as an unsigned value by %x gives ffffffff, all 32 bits set.
    EXPECT_EQ(LxFormat(L"%x %X %o %#x", -1, 0xABu, 8, 16), L"ffffffff AB 10 0x10");
    EXPECT_EQ(LxFormat(L"%.3s|%5.1ls|%lc", L"abcdef", L"xyz", L'q'), L"abc|    x|q");
    EXPECT_EQ(LxFormat(L"%s", static_cast<const wchar_t*>(nullptr)), L"(null)");
}

TEST(LxFormat, UnknownOrUnfinishedConversionsStayAsText)
{
    // An unknown conversion such as %y is copied as text without using an argument, so 5 still
    // goes to the %d.
    EXPECT_EQ(LxFormat(L"%y %d", 5), L"%y 5");
    EXPECT_EQ(LxFormat(L"50%"), L"50%");
    EXPECT_EQ(LxFormat(L"a%-5"), L"a%-5");
}
