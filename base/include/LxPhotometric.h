#pragma once

/// Photometric interpretation of an image.
enum LxPhotometric
{
    LxPhotometricUnknown = 0,
    LxMonochrome1 = 1,
    LxMonochrome2 = 2,
    LxPaletteColor = 3,
    LxRGB = 4,
    LxHSV = 5,
    LxARGB = 6,
    LxCMYK = 7,
    LxYBRFull = 8,
    LxYBRFull422 = 9,
    LxYBRPartial422 = 10,
    LxYBRRCT = 11,
    LxYBRICT = 12
};

/// Maps a DICOM defined term, compared exactly; 0 for null and any other text.
LxPhotometric LxPhotometricFromDCMTKString(const char* term);
