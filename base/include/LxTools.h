#pragma once
#include <wx/string.h>

#include "LxGeometry.h"

class LxMemDC;
class wxDC;

/// Small static conversions shared by every library. Numbers go through the
/// "C" form, whatever the process locale, so texts written here read back.
class LxTools
{
public:
    /// 0 for x ≤ 0, 1 for x ≥ 1, else x (NaN comes back unchanged).
    static double ClampTo_0_1(double x);

    static wxString ToString(int value);
    static wxString ToString(short value);
    static wxString ToString(char value);
    /// "%12.5e".
    static wxString ToString(double value);
    static wxString ToString(float value);

    /// The leading integer of the text; `def` when there is none.
    static int FromString(const wxString& text, int def);
    /// As the int form, narrowed (two's-complement truncation).
    static short FromString(const wxString& text, short def);
    static char FromString(const wxString& text, char def);
    /// The leading decimal number of the text, 0 when there is none; `def` is not used.
    static double FromString(const wxString& text, double def);
    static float FromString(const wxString& text, float def);

    /// floor(x + 0.5), saturated to the int range (0 for NaN).
    static int DoubleToInt(double x);
    /// a × b / c with a 64-bit product, rounded half away from zero; 0 when c is 0.
    static int MulDiv(int a, int b, int c);
    /// Clamps the point into the rectangle; right and bottom are reachable.
    static LxPoint AdjustPointToRect(LxPoint point, const LxRect& rect);

    /// Twips (1/1440 inch) and pixels at a device context's resolution; axis 1
    /// is vertical. 0 for a null context. UI thread only.
    static int PixelsToTwips(const wxDC* dc, int pixels, int axis);
    static int TwipsToPixels(const wxDC* dc, int twips, int axis);
    /// The same at the resolution of Velmora's drawing surface (LxMemDC::GetPPI),
    /// on whichever thread holds the surface.
    static int PixelsToTwips(const LxMemDC* dc, int pixels, int axis);
    static int TwipsToPixels(const LxMemDC* dc, int twips, int axis);

    /// Changes the name so that it differs ("a" → "a1", "a9" → "a10", "a19" → "a110").
    /// Throws std::invalid_argument for an empty name.
    static void IncrementName(wxString& name);
    /// |a − b| < tolerance; false when either is NaN.
    static bool AreDoublesSimilar(double a, double b, double tolerance);
    /// The text read as hexadecimal; `def` for an empty text or when nothing is read.
    static int String16ToInt(const wxString& text, int def);
    /// Lower-case hexadecimal without prefix.
    static wxString ToIntString16(int value);
    /// ceil(x) when x lies less than 0.0001 below it, else x.
    static double FixRoundingEror(double x);
    /// "Error code=%d (%s)." for the calling thread's errno; empty when errno is 0.
    static wxString GetLastSystemErrorMessage();
};
