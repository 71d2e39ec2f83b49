/*
 * Checks the lookup tables that map each element type value to its byte size and names, and the
 * parser that turns a photometric interpretation term into its enumerator.
 */
#include "LxPhotometric.h"
#include "LxTypes.h"

#include <gtest/gtest.h>

TEST(LxTypes, SizesAndNames)
{
    // The table is indexed by the enum's numeric value, 0 through 9.
    const unsigned sizes[] = {2, 1, 1, 2, 2, 4, 4, 4, 8, 8};
    for (int t = 0; t <= 9; ++t)
        EXPECT_EQ(LxGetTypeSizeFromType(LxTypesEnum(t)), sizes[t]) << t;
    // Values outside 0..9, both above and below, fall back to a size of 2.
    EXPECT_EQ(LxGetTypeSizeFromType(LxTypesEnum(42)), 2u);
    EXPECT_EQ(LxGetTypeSizeFromType(LxTypesEnum(-1)), 2u);
    EXPECT_STREQ(LxGetTypeNameFromType(LxTypesEnum(-1)), L"Unknown");
    EXPECT_STREQ(LxGetTypeNameFromType(LxundefType), L"LxundefType");
    EXPECT_STREQ(LxGetTypeNameFromType(Lxint64Type), L"Lxint64Type");
    EXPECT_STREQ(LxGetTypeUserFriendlyName(LxundefType), L"Unknown");
    EXPECT_STREQ(LxGetTypeUserFriendlyName(Lxint16Type), L"16 bit, signed");
    EXPECT_STREQ(LxGetTypeUserFriendlyName(Lxint64Type), L"64 bit float");
    // Value 10 lies just past the last type, so it gets the same "Unknown" as the undefined type.
    EXPECT_STREQ(LxGetTypeUserFriendlyName(LxTypesEnum(10)), L"Unknown");
}

TEST(LxTypes, PhotometricTermsAreExact)
{
    struct Case
    {
        const char* term;
        LxPhotometric value;
    };
    // Only an exact, case-sensitive match counts. Lower case, a trailing blank, an unlisted term
    // and an empty string all give the unknown value.
    const Case cases[] = {
        {"MONOCHROME1", LxMonochrome1}, {"MONOCHROME2", LxMonochrome2}, {"PALETTE COLOR", LxPaletteColor},
        {"RGB", LxRGB},                 {"YBR_FULL", LxYBRFull},        {"YBR_FULL_422", LxYBRFull422},
        {"YBR_PARTIAL_422", LxYBRPartial422}, {"YBR_RCT", LxYBRRCT},    {"YBR_ICT", LxYBRICT},
        {"monochrome2", LxPhotometricUnknown}, {"YBR_PARTIAL_420", LxPhotometricUnknown},
        {"MONOCHROME2 ", LxPhotometricUnknown}, {"", LxPhotometricUnknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LxPhotometricFromDCMTKString(c.term), c.value) << c.term;
    // A null term is handled and maps to unknown instead of being dereferenced.
    EXPECT_EQ(LxPhotometricFromDCMTKString(nullptr), LxPhotometricUnknown);
}
