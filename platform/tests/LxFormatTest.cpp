#include "LxFormat.h"

#include <gtest/gtest.h>

#include <string>

TEST(LxFormat, FormatsTableOfConversions)
{
    struct Case
    {
        wxString got;
        const wchar_t* expected;
    };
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

TEST(LxFormat, TranslatesWindowsWidthsToGlibc)
{
    EXPECT_EQ(LxTranslateFormat(L"%s %S %c %5.2f %%s"), L"%ls %s %lc %5.2f %%s");
}
