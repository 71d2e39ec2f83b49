#pragma once
#include "LxLUTDefinitionTyped.h"

/// The built-in colour ramps, in the order of the colour-scheme gallery (id = entry + 1).
enum LxColorSchemeType : int
{
    LxColorSchemeBlackWhite = 1,
    LxColorSchemeWhiteBlack = 2,
    LxColorSchemeBlackBody = 3,
    LxColorSchemeCardiac = 4,
    LxColorSchemeFlow = 5,
    LxColorSchemeGEColor = 6,
    LxColorSchemeGold = 7,
    LxColorSchemeHotIron = 8,
    LxColorSchemeHotMetal = 9,
    LxColorSchemeNIH = 10,
    LxColorSchemeNIHFire = 11,
    LxColorSchemeNIHIce = 12,
    LxColorSchemeRainRamp = 13,
    LxColorSchemeSpectrum = 14,
    LxColorSchemeXHot = 15,
    LxColorSchemeXRain = 16
};

/// One of the sixteen colour ramps, by id. A plain value.
class LxColorScheme
{
public:
    static constexpr int kSchemesCount = 16;

    explicit LxColorScheme(LxColorSchemeType id) : m_id(id) {}
    LxColorScheme(const LxColorScheme&) = default;
    LxColorScheme& operator=(const LxColorScheme&) = default;

    LxColorSchemeType GetType() const { return m_id; }
    /// Sets the id.
    void GetType(LxColorSchemeType id) { m_id = id; }

    /// The scheme's name as the gallery shows it ("Black White" …); empty for an id outside 1 to 16.
    static const wchar_t* GetName(LxColorSchemeType id);

    /// Appends the scheme's key points in ascending key order; the definition is not
    /// cleared first. An id outside 1 to 16 gives the points of "Black White".
    void FillLUT(LxLUTDefinitionTyped<double, LxColor_RGB>& lut) const;

private:
    LxColorSchemeType m_id;
};
