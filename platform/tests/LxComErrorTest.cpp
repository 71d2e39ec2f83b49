/*
 * Tests that the error objects keep the code and text they are given, and that LxHResultText gives
 * system text only for codes made from errno values.
 */
#include "LxComError.h"
#include "LxPlatformException.h"
#include "LxSystemError.h"

#include <gtest/gtest.h>

#include <cerrno>

TEST(LxComError, CarriesCodeAndDescription)
{
    const LxComError withText(LxHRESULT(0x80004005u), L"Unspecified");
    EXPECT_EQ(withText.Error(), LxHRESULT(0x80004005u));
    EXPECT_EQ(withText.Description(), wxString(L"Unspecified"));
    EXPECT_TRUE(LxComError(LxHResultFromErrno(EACCES)).Description().empty());

    const LxPlatformException platform(7, L"Not enough memory");
    EXPECT_EQ(platform.GetCode(), 7);
    EXPECT_EQ(platform.GetErrorMessage(), wxString(L"Not enough memory"));
}

TEST(LxComError, SystemTextOnlyForErrnoCodes)
{
    EXPECT_EQ(static_cast<std::uint32_t>(LxHResultFromErrno(ENOENT)), 0x80070002u);
    EXPECT_EQ(LxHResultText(LxHResultFromErrno(ENOENT)), LxSystemErrorText(ENOENT));
    EXPECT_FALSE(LxHResultText(LxHResultFromErrno(ENOENT)).empty());
    // Codes not produced by LxHResultFromErrno for a real errno value get empty text.
    EXPECT_TRUE(LxHResultText(LxHRESULT(0x80004005u)).empty());
    EXPECT_TRUE(LxHResultText(0).empty());
    EXPECT_TRUE(LxHResultText(LxHRESULT(0x80070000u)).empty());
}
