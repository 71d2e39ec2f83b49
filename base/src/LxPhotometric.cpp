/*
 * Maps a photometric-interpretation term to its LxPhotometric value by an exact, case-sensitive
 * comparison with a fixed table. A null pointer or any text not in the table gives
 * LxPhotometricUnknown.
 */
#include "LxPhotometric.h"

#include <cstring>

LxPhotometric LxPhotometricFromDCMTKString(const char* term)
{
    if (term == nullptr)
        return LxPhotometricUnknown;
    static const struct
    {
        const char* term;
        LxPhotometric value;
    } kTerms[] = {
        {"MONOCHROME1", LxMonochrome1}, {"MONOCHROME2", LxMonochrome2}, {"PALETTE COLOR", LxPaletteColor},
        {"RGB", LxRGB},                 {"YBR_FULL", LxYBRFull},        {"YBR_FULL_422", LxYBRFull422},
        {"YBR_PARTIAL_422", LxYBRPartial422}, {"YBR_RCT", LxYBRRCT},    {"YBR_ICT", LxYBRICT},
    };
    // Linear scan over whole strings, so "YBR_FULL" never matches "YBR_FULL_422".
    for (const auto& row : kTerms)
        if (std::strcmp(term, row.term) == 0)
            return row.value;
    return LxPhotometricUnknown;
}
