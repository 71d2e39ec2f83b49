// The colour-scheme gallery as a drop-down in a real window.
#include "CRibbonListButton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/popupwin.h>
#include <wx/settings.h>

#include "LxColorScheme.h"
#include "LxMemDC.h"
#include "LxTestPump.h"
#include "LxTestShownFrame.h"
#include "LxWindowCapture.h"

namespace
{
// Row k of the gallery holds scheme type k + 1, so these labels are checked against the gallery's
// own labels and give WidestLabel the texts to measure.
const wchar_t* const kLabels[] = {L"Black White", L"White Black", L"Black Body", L"Cardiac",
                                  L"Flow",        L"GE Color",    L"Gold",       L"Hot Iron",
                                  L"Hot Metal",   L"NIH",         L"NIH Fire",   L"NIH Ice",
                                  L"Rain Ramp",   L"Spectrum",    L"X Hot",      L"X Rain"};

/// The first and the last key colour of a scheme, as bytes.
struct Ends
{
    LxColor first;
    LxColor last;
};

// Fills an RGB LUT definition from the scheme and turns its first and last keys from channel
// values in 0..1 into bytes, so they can be compared with drawn pixels.
Ends SchemeEnds(int type)
{
    LxLUTDefinitionTyped<double, LxColor_RGB> definition(LxLUTType::LxLUTRGB);
    LxColorScheme(static_cast<LxColorSchemeType>(type)).FillLUT(definition);
    const unsigned last = definition.GetKeysCount() - 1;
    const auto byte = [&](unsigned key, unsigned channel) {
        // std::lround rounds halves away from zero: a channel of 0.5 gives 127.5 and becomes 128.
        return static_cast<unsigned char>(std::lround(definition.GetValue(key, channel) * 255.0));
    };
    return {LxColor(byte(0, 0), byte(0, 1), byte(0, 2)), LxColor(byte(last, 0), byte(last, 1), byte(last, 2))};
}

LxColor ImagePixel(const wxImage& image, int x, int y)
{
    return LxColor(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

// Lets each channel differ by one, so a pixel drawn as 127 still matches a key rounded to 128.
bool Near(const LxColor& a, const LxColor& b)
{
    return std::abs(a.r - b.r) <= 1 && std::abs(a.g - b.g) <= 1 && std::abs(a.b - b.b) <= 1;
}

/// The widest and the highest label in the default GUI font.
wxSize WidestLabel()
{
    // The memory DC needs a bitmap selected before it can measure text; its size does not matter.
    wxBitmap scratch(8, 8);
    wxMemoryDC dc(scratch);
    // The same default GUI font the gallery is expected to measure with, so the sizes agree
    // exactly.
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    wxSize largest;
    for (const wchar_t* label : kLabels)
    {
        const wxSize size = dc.GetTextExtent(label);
        // Width and height are maximised separately, so the result may pair one label's width with
        // another label's height.
        largest.x = std::max(largest.x, size.x);
        largest.y = std::max(largest.y, size.y);
    }
    return largest;
}

/// Drops the gallery down as a click on it does.
wxPopupTransientWindow* DropDown(CRibbonListButton* gallery)
{
    // A button event with the gallery's id, processed by the gallery itself, runs the same handler
    // as a real click.
    wxCommandEvent click(wxEVT_BUTTON, gallery->GetId());
    click.SetEventObject(gallery);
    gallery->ProcessWindowEvent(click);
    // Uses EXPECT rather than ASSERT, so on a timeout the function still returns, possibly null;
    // callers assert on the result.
    EXPECT_TRUE(LxPumpUntil([&] { return gallery->GetDropDown() != nullptr && gallery->GetDropDown()->IsShown(); }));
    return gallery->GetDropDown();
}
} // namespace

TEST(CRibbonListButton, EntrySizeFollowsPictureTextAndMargins)
{
    struct Case
    {
        wxSize picture;
        wxSize text;
        int marginX;
        int marginY;
        bool beside;
        wxSize expected;
    };
    // The first case works out to 75 + 78 + 4 + 11 = 168 wide and 20 + 4 − 4 = 20 high.
    const Case cases[] = {
        // Beside: w + text + 2 · mx + 11, h + 2 · my − 4.
        {{75, 20}, {78, 17}, 2, 2, true, {75 + 78 + 4 + 11, 20 + 4 - 4}},
        {{75, 20}, {78, 17}, 3, 1, true, {75 + 78 + 6 + 11, 20 + 2 - 4}},
        // No picture width: text + 2 · my + 26; no picture height: text + 2 · my.
        {{0, 20}, {78, 17}, 2, 2, true, {78 + 4 + 26, 20}},
        {{75, 0}, {78, 17}, 2, 2, true, {75 + 78 + 4 + 11, 17 + 4}},
        {{0, 0}, {78, 17}, 5, 1, true, {78 + 2 + 26, 17 + 2}},
        // Below: the picture's width, text + picture + 2 high.
        {{75, 20}, {78, 17}, 2, 2, false, {75, 17 + 20 + 2}},
        {{75, 20}, {0, 0}, 2, 2, false, {75, 22}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.picture.x << "x" << c.picture.y << " text " << c.text.x << "x"
                                        << c.text.y << (c.beside ? " beside" : " below"));
        // EntrySize is static, so the arithmetic is checked without creating any window.
        EXPECT_EQ(CRibbonListButton::EntrySize(c.picture, c.text, c.marginX, c.marginY, c.beside), c.expected);
    }
}

TEST(CRibbonListButton, ColorSchemeGalleryOffersTheSixteenSchemesWithTheirRamps)
{
    LxTestShownFrame frame("gallery", wxSize(400, 100));
    CRibbonListButton* gallery = CRibbonListButton::CreateColorSchemeGallery(frame.Get());
    // The gallery's id is the command it sends when a row is chosen.
    EXPECT_EQ(gallery->GetId(), 368);
    EXPECT_EQ(gallery->GetLabel(), L"Color Scheme");
    EXPECT_TRUE(gallery->IsTextBesidePicture());
    EXPECT_EQ(gallery->GetGroups(), std::vector<wxString>{L"Color Schemes"});
    ASSERT_EQ(gallery->GetCount(), 16);
    EXPECT_EQ(gallery->GetPictureSize(), wxSize(75, CRibbonListButton::kRampHeight));
    for (int k = 0; k < 16; ++k)
    {
        SCOPED_TRACE(wxString(kLabels[k]).utf8_string());
        EXPECT_EQ(gallery->GetLabels()[std::size_t(k)], kLabels[k]);
        const wxImage picture = gallery->GetPicture(k).ConvertToImage();
        ASSERT_TRUE(picture.IsOk());
        // Row k shows scheme type k + 1.
        const Ends ends = SchemeEnds(k + 1);
        EXPECT_TRUE(Near(ImagePixel(picture, 0, 0), ends.first));
        // Column 74 is the last column of the 75-pixel ramp; the bottom row is checked so the
        // whole height is covered.
        EXPECT_TRUE(Near(ImagePixel(picture, 74, picture.GetHeight() - 1), ends.last));
    }

    // What the drop-down shows: row k, its ramp from the left margin, then its label.
    wxPopupTransientWindow* dropDown = DropDown(gallery);
    ASSERT_NE(dropDown, nullptr);
    // The icon size is the size of one row of the drop-down, so row k starts at k · entry.y.
    const wxSize entry = gallery->GetIconSize();
    LxMemDC shown;
    ASSERT_TRUE(LxPrintWindow(dropDown, shown));
    ASSERT_GE(shown.GetHeight(), 16 * entry.y);
    // The rightmost pixel of the first row, past any label text, serves as the background colour.
    const LxColor background = shown.GetPixel(entry.x - 1, entry.y / 2);
    for (int k = 0; k < 16; ++k)
    {
        SCOPED_TRACE(wxString(kLabels[k]).utf8_string());
        // For example, with 20-pixel rows, row 4's middle is at 4 · 20 + 10 = 90.
        const int middle = k * entry.y + entry.y / 2;
        const Ends ends = SchemeEnds(k + 1);
        // The ramp starts after the 2-pixel horizontal margin, so its ends are at x = 2 and x =
        // 76.
        EXPECT_TRUE(Near(shown.GetPixel(2, middle), ends.first));
        EXPECT_TRUE(Near(shown.GetPixel(2 + 74, middle), ends.last));
        bool label = false;
        // Scans the row from x = 90, the text's start (75 + 4 + 11), to the row's right edge, and
        // stops at the first pixel that differs from the background.
        for (int y = k * entry.y; y < (k + 1) * entry.y && !label; ++y)
            for (int x = 75 + 4 + 11; x < entry.x && !label; ++x)
                label = shown.GetPixel(x, y) != background;
        EXPECT_TRUE(label);
    }
}

// Choosing the fifth row sends command 368 with entry 4: the main window applies type 5, "Flow".
TEST(CRibbonListButton, FifthRowSendsTheCommandForFlow)
{
    LxTestShownFrame frame("gallery", wxSize(400, 100));
    CRibbonListButton* gallery = CRibbonListButton::CreateColorSchemeGallery(frame.Get());
    std::vector<int> sent;
    // The event's integer carries the chosen row, which is collected here for the check below.
    frame.Get()->Bind(
        wxEVT_MENU, [&](wxCommandEvent& event) { sent.push_back(event.GetInt()); }, CRibbonListButton::kColorSchemeCommand);
    // −1 means nothing has been chosen yet.
    EXPECT_EQ(gallery->GetLastSelectedItem(), -1);
    wxPopupTransientWindow* dropDown = DropDown(gallery);
    ASSERT_NE(dropDown, nullptr);
    const wxSize entry = gallery->GetIconSize();
    wxMouseEvent up(wxEVT_LEFT_UP);
    up.SetEventObject(dropDown);
    // The middle of the fifth row, 4.5 row heights down, is where a left-button release chooses
    // entry 4.
    up.SetPosition(wxPoint(entry.x / 2, 4 * entry.y + entry.y / 2));
    dropDown->GetEventHandler()->ProcessEvent(up);

    ASSERT_EQ(sent, std::vector<int>{4});
    EXPECT_EQ(gallery->GetLastSelectedItem(), 4);
    // Adding one maps the row index to the scheme type.
    EXPECT_STREQ(LxColorScheme::GetName(static_cast<LxColorSchemeType>(sent[0] + 1)), L"Flow");
    EXPECT_EQ(sent[0] + 1, LxColorSchemeFlow);
    // Closed, and gone once the program is idle.
    EXPECT_TRUE(LxPumpUntil([&] {
        // The drop-down is deleted at idle time, so idle processing must run inside the pump
        // before the pointer can become null.
        wxTheApp->ProcessIdle();
        return gallery->GetDropDown() == nullptr;
    }));
}

// The labels are measured at the first drop-down, in the host's font, and
// widen the entries; new entries are measured again.
TEST(CRibbonListButton, LabelsAreMeasuredAtTheFirstDropDown)
{
    LxTestShownFrame frame("gallery", wxSize(400, 100));
    CRibbonListButton* gallery = CRibbonListButton::CreateColorSchemeGallery(frame.Get());
    // Before any measurement the text size is zero, so each entry is only 75 + 4 + 11 = 90 pixels
    // wide.
    EXPECT_EQ(gallery->GetTextSize(), wxSize(0, 0));
    EXPECT_EQ(gallery->GetIconSize(), wxSize(75 + 4 + 11, CRibbonListButton::kRampHeight));

    ASSERT_NE(DropDown(gallery), nullptr);
    const wxSize widest = WidestLabel();
    EXPECT_EQ(gallery->GetTextSize(), widest);
    EXPECT_EQ(gallery->GetIconSize(), wxSize(75 + widest.x + 4 + 11, CRibbonListButton::kRampHeight));
    // The drop-down is exactly one entry wide and sixteen entries high.
    EXPECT_EQ(gallery->GetDropDown()->GetClientSize(), wxSize(75 + widest.x + 4 + 11, 16 * CRibbonListButton::kRampHeight));

    wxArrayString more;
    more.Add(L"A scheme with a much longer name");
    // Adding labels clears the measured size, so the next drop-down measures them all again.
    gallery->AddGroup(L"More", wxBitmap(), 0, more);
    EXPECT_EQ(gallery->GetTextSize(), wxSize(0, 0));
    gallery->RemoveAll();
    EXPECT_EQ(gallery->GetCount(), 0);
    EXPECT_TRUE(gallery->GetGroups().empty());
    // After RemoveAll there is no picture at index 0, and an invalid bitmap comes back.
    EXPECT_FALSE(gallery->GetPicture(0).IsOk());
}

TEST(CRibbonListButton, CopyFromTakesTheMeasuredGallery)
{
    LxTestShownFrame frame("gallery", wxSize(400, 100));
    CRibbonListButton* source = CRibbonListButton::CreateColorSchemeGallery(frame.Get());
    source->SetMargins(3, 5);
    source->SetTextBesidePicture(false);
    // Measures the labels without dropping the gallery down.
    source->MeasureLabels(*frame.Get());
    // The frame is the parent, so it owns the copy.
    auto* copy = new CRibbonListButton(frame.Get(), wxID_ANY, L"copy");
    copy->CopyFrom(*source);

    EXPECT_EQ(copy->GetLabels(), source->GetLabels());
    EXPECT_EQ(copy->GetGroups(), source->GetGroups());
    EXPECT_EQ(copy->GetHorizontalMargin(), 3);
    EXPECT_EQ(copy->GetVerticalMargin(), 5);
    EXPECT_FALSE(copy->IsTextBesidePicture());
    EXPECT_EQ(copy->GetTextSize(), source->GetTextSize());
    // Guards against both sizes being equal only because neither was measured.
    EXPECT_NE(copy->GetTextSize(), wxSize(0, 0));
    EXPECT_EQ(copy->GetIconSize(), source->GetIconSize());
    EXPECT_EQ(copy->GetPictureSize(), source->GetPictureSize());
    // Scheme type 16 is row 15, the last entry; its top row at column 74 holds the ramp's last
    // colour.
    const Ends ends = SchemeEnds(16);
    EXPECT_TRUE(Near(ImagePixel(copy->GetPicture(15).ConvertToImage(), 74, 0), ends.last));
}
