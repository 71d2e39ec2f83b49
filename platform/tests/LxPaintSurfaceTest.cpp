/*
 * Checks that a surface drawn on in memory reaches a window's pixels on the display. Once a window
 * is shown and painted, LxCreateScreenSurface gives a surface backed by a shared cairo image. Each
 * fill is followed by a Refresh, then either wx's Update or LxPaintNow, and is painted through a
 * paint DC or through LxPaintSurfaceInPaint. A hidden window gets an ordinary surface instead, and
 * a zero width is refused. A surface built from a cairo image takes only RGB24 pixels and writes
 * into those same pixels.
 */
#include "LxPaintSurface.h"

#include <string>
#include <utility>

#include <cairo.h>
#include <gtest/gtest.h>

#include <wx/dcclient.h>
#include <wx/window.h>

#include "LxMemDC.h"
#include "LxTestPump.h"
#include "LxTestShownFrame.h"
#include "LxTestWindowPixels.h"

namespace
{
constexpr int kWidth = 120;
constexpr int kHeight = 90;

/// A window that paints its surface whole on each paint.
class SurfaceWindow : public wxWindow
{
public:
    explicit SurfaceWindow(wxWindow* parent) : wxWindow(parent, wxID_ANY, wxPoint(0, 0), wxSize(kWidth, kHeight))
    {
        // The paint handler covers the whole window, so wx erases no background and the pixels
        // read back come from the surface alone.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            // Until LxCreateScreenSurface has run, including on the first paint, the handler takes
            // the wxPaintDC path even when withoutDC is set.
            if (withoutDC && surface.IsOk())
            {
                EXPECT_TRUE(LxPaintSurfaceInPaint(*this, 0, 0, kWidth, kHeight, surface, 0, 0));
            }
            else
            {
                wxPaintDC dc(this);
                LxPaintSurface(dc, 0, 0, kWidth, kHeight, surface, 0, 0);
            }
            // Counted on both paths; the tests wait on this count to know a paint followed each
            // Refresh.
            ++paints;
        });
    }
    LxMemDC surface;
    int paints = 0;
    bool withoutDC = false;
};
} // namespace

// Each picture is drawn on the pixels the display was given for the one before,
// painted by wx's Update and by LxPaintNow, which paints before it returns too,
// through a paint DC and without one.
TEST(LxScreenSurface, TheWindowShowsEachPictureDrawnOnIt)
{
    for (const auto& [now, withoutDC] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}})
    {
        SCOPED_TRACE(std::string(now ? "LxPaintNow" : "Update") + (withoutDC ? ", without a DC" : ", with a DC"));
        LxTestShownFrame frame("LxScreenSurface", wxSize(200, 160));
        auto* window = new SurfaceWindow(frame.Get());
        window->withoutDC = withoutDC;
        // The surface is created only after a first paint on screen; before that, as the
        // hidden-window test shows, it would be an ordinary surface.
        ASSERT_TRUE(LxPumpUntil([window] { return window->IsShownOnScreen() && window->paints > 0; }));
        ASSERT_TRUE(LxCreateScreenSurface(*window, window->surface, kWidth, kHeight));
        EXPECT_NE(window->surface.GetSharedSurface(), nullptr);
        EXPECT_EQ(window->surface.GetWidth(), kWidth);
        EXPECT_EQ(window->surface.GetHeight(), kHeight);
        // A new surface starts black.
        EXPECT_EQ(window->surface.GetPixel(kWidth / 2, kHeight / 2), LxColor(0, 0, 0));

        const LxRect mark(20, 10, 50, 40);
        for (const LxColor color : {LxColor(200, 30, 40), LxColor(10, 60, 220), LxColor(90, 90, 90)})
        {
            window->surface.FillSolidRect(LxRect(0, 0, kWidth, kHeight), color);
            window->surface.FillSolidRect(mark, LxColor(255, 255, 255));
            const int before = window->paints;
            window->Refresh(false);
            if (now)
            {
                LxPaintNow(*window);
                // LxPaintNow paints before it returns, so the count has already grown; Update gets
                // the same check through the pump below.
                EXPECT_GT(window->paints, before);
            }
            else
                window->Update();
            ASSERT_TRUE(LxPumpUntil([&] { return window->paints > before; }));
            LxColor shown;
            // Read from the window, not the surface, so this checks what the display shows: a
            // corner must show the fill, and a point 5 inside the mark must show white.
            ASSERT_TRUE(LxWindowPixel(*window, kWidth - 10, kHeight - 10, shown));
            EXPECT_EQ(shown, color);
            ASSERT_TRUE(LxWindowPixel(*window, mark.left + 5, mark.top + 5, shown));
            EXPECT_EQ(shown, LxColor(255, 255, 255));
        }
    }
}

// A window not yet on the display gets ordinary pixels, drawn as any surface's.
TEST(LxScreenSurface, AWindowNotShownGetsAnOrdinarySurface)
{
    wxFrame* hidden = new wxFrame(nullptr, wxID_ANY, "LxScreenSurface hidden");
    auto* window = new SurfaceWindow(hidden);
    LxMemDC surface;
    ASSERT_TRUE(LxCreateScreenSurface(*window, surface, kWidth, kHeight));
    EXPECT_EQ(surface.GetSharedSurface(), nullptr);
    EXPECT_EQ(surface.GetPixel(5, 5), LxColor(0, 0, 0));
    surface.FillSolidRect(LxRect(0, 0, 10, 10), LxColor(1, 2, 3));
    EXPECT_EQ(surface.GetPixel(5, 5), LxColor(1, 2, 3));
    EXPECT_FALSE(LxCreateScreenSurface(*window, surface, 0, kHeight));
    // A failed create leaves the surface not OK rather than keeping its earlier pixels.
    EXPECT_FALSE(surface.IsOk());
    window->Refresh(false);
    LxPaintNow(*window); // nothing to paint on
    EXPECT_EQ(window->paints, 0);
    ASSERT_TRUE(LxCreateScreenSurface(*window, surface, kWidth, kHeight));
    EXPECT_FALSE(LxPaintSurfaceInPaint(*window, 0, 0, kWidth, kHeight, surface, 0, 0)); // outside a paint
    hidden->Destroy();
}

// A surface takes only cairo's RGB24 image pixels, as they stand, and draws on them.
TEST(LxScreenSurface, ASurfaceDrawsOnTheRgbPixelsItIsGiven)
{
    cairo_surface_t* alpha = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    LxMemDC surface;
    // An ARGB32 image is refused, and so is null.
    EXPECT_FALSE(surface.Create(alpha));
    EXPECT_FALSE(surface.IsOk());
    EXPECT_FALSE(surface.Create(nullptr));
    cairo_surface_destroy(alpha);

    cairo_surface_t* pixels = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 8, 6);
    cairo_t* cr = cairo_create(pixels);
    cairo_set_source_rgb(cr, 0, 1, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    ASSERT_TRUE(surface.Create(pixels));
    cairo_surface_destroy(pixels); // the surface keeps its own reference
    EXPECT_EQ(surface.GetWidth(), 8);
    EXPECT_EQ(surface.GetHeight(), 6);
    EXPECT_EQ(surface.GetPixel(1, 1), LxColor(0, 255, 0));
    surface.FillSolidRect(LxRect(0, 0, 2, 2), LxColor(9, 8, 7));
    // Cairo's RGB24 keeps each pixel as a native 32-bit word with blue in the lowest byte, so on a
    // little-endian host bytes 0, 1, 2 hold blue 7, green 8 and red 9.
    const unsigned char* shared = cairo_image_surface_get_data(surface.GetSharedSurface());
    EXPECT_EQ(shared[2], 9);
    EXPECT_EQ(shared[1], 8);
    EXPECT_EQ(shared[0], 7);
}
