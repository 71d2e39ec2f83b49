/*
 * Draws the program icon as scaled shapes on a transparent square image and gathers it at seven
 * sides into an icon bundle. Every position and size is a fraction of the side.
 */
#include "LxProgramIcon.h"

#include <algorithm>
#include <memory>

#include <wx/brush.h>
#include <wx/graphics.h>
#include <wx/icon.h>
#include <wx/image.h>

namespace
{
constexpr int kSides[] = {16, 24, 32, 48, 64, 128, 256};

const wxColour kGround(24, 52, 96);
const wxColour kBody(196, 200, 204);
const wxColour kLung(28, 30, 34);
const wxColour kBone(250, 250, 250);
} // namespace

wxBitmap LxProgramIcon(int side)
{
    // A side of zero or less is drawn as a single pixel.
    const double s = side > 0 ? side : 1;
    const int pixels = int(s);
    wxImage image(pixels, pixels);
    image.InitAlpha();
    // Clearing alpha leaves every pixel no shape covers fully transparent.
    std::fill_n(image.GetAlpha(), image.GetWidth() * image.GetHeight(), 0);
    {
        // Scoped so the context is destroyed, writing its drawing into the image, before the
        // bitmap is made from it.
        const std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));
        // Without a context the bitmap returned stays fully transparent.
        if (gc)
        {
            gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
            gc->SetPen(*wxTRANSPARENT_PEN);
            gc->SetBrush(wxBrush(kGround));
            gc->DrawRoundedRectangle(0, 0, s, s, s * 0.18);
            gc->SetBrush(wxBrush(kBody));
            // At side 32 the body spans x 3.2 to 28.8 and y 7.04 to 25.6.
            gc->DrawEllipse(s * 0.10, s * 0.22, s * 0.80, s * 0.58);
            gc->SetBrush(wxBrush(kLung));
            gc->DrawEllipse(s * 0.20, s * 0.30, s * 0.24, s * 0.36);
            gc->DrawEllipse(s * 0.56, s * 0.30, s * 0.24, s * 0.36);
            gc->SetBrush(wxBrush(kBone));
            gc->DrawEllipse(s * 0.43, s * 0.62, s * 0.14, s * 0.12);
        }
    }
    return wxBitmap(image);
}

wxIconBundle LxProgramIcons()
{
    wxIconBundle icons;
    for (const int side : kSides)
    {
        wxIcon icon;
        icon.CopyFromBitmap(LxProgramIcon(side));
        icons.AddIcon(icon);
    }
    return icons;
}
