#include "LxSliceView.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <mutex>
#include <numbers>
#include <string>
#include <vector>

#include <tinyxml.h>
#include <wx/app.h>

#include "ILxProgress.h"
#include "LxAnnShape.h"
#include "LxAnnotations.h"
#include "LxFakeDriverInstance.h"
#include "LxImageHandler.h"
#include "LxImageOrientation.h"
#include "LxMessages.h"
#include "LxRasterStats.h"
#include "LxSliceViewFixture.h"
#include "LxTestHandlers.h"
#include "LxTestPump.h"
#include "LxTestSeries.h"
#include "LxTestVolumes.h"
#include "LxTestWait.h"
#include "LxTestWindowInput.h"
#include "ViewParams.h"

/// The two surfaces a view paints from.
class LxSliceViewTestAccess
{
public:
    static const LxMemDC& Shown(const LxSliceView& view) { return view.m_memDC; }
    static const LxMemDC& Spare(const LxSliceView& view) { return view.m_spareDC; }
};

namespace
{
bool IsYellow(LxColor c)
{
    return c.r >= 200 && c.g >= 200 && c.b <= 80;
}

/// The smallest rectangle holding the yellow pixels of `area`; empty when there are none.
LxRect YellowBox(const LxMemDC& dc, const LxRect& area)
{
    LxRect box;
    bool any = false;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (IsYellow(dc.GetPixel(x, y)))
            {
                if (!any)
                    box = LxRect(x, y, x + 1, y + 1);
                box.UnionRect(box, LxRect(x, y, x + 1, y + 1));
                any = true;
            }
    return box;
}

int YellowCount(const LxMemDC& dc, const LxRect& area)
{
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            count += IsYellow(dc.GetPixel(x, y)) ? 1 : 0;
    return count;
}

/// Shared yellow pixels over yellow pixels of either surface, inside `area`.
double YellowOverlap(const LxMemDC& a, const LxMemDC& b, const LxRect& area)
{
    int both = 0;
    int either = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
        {
            const bool ya = IsYellow(a.GetPixel(x, y));
            const bool yb = IsYellow(b.GetPixel(x, y));
            both += ya && yb ? 1 : 0;
            either += ya || yb ? 1 : 0;
        }
    return either == 0 ? 0.0 : double(both) / double(either);
}

/// A layout printing, in each of the given areas, the prefix and the value of
/// the attribute (group, element); by default one that no fixture holds. A
/// prefix with line feeds gives its area a line for each part.
void SetLayout(LxMetadataDisplay& display, const std::vector<std::pair<int, std::string>>& areas,
               const std::string& group = "7fe1", const std::string& element = "1001")
{
    std::string xml = "<MetadataDisplay>";
    for (const auto& [area, prefixes] : areas)
    {
        std::vector<std::string> lines;
        for (std::size_t from = 0;;)
        {
            const std::size_t end = prefixes.find('\n', from);
            lines.push_back(prefixes.substr(from, end - from));
            if (end == std::string::npos)
                break;
            from = end + 1;
        }
        xml += "<Area index=\"" + std::to_string(area) + "\" lines=\"" + std::to_string(lines.size()) + "\">";
        for (std::size_t line = 0; line < lines.size(); ++line)
            xml += "<Line index=\"" + std::to_string(line) + "\" items=\"1\"><Item index=\"0\" prefix=\"" +
                   lines[line] + "\" suffix=\"\" group=\"" + group + "\" element=\"" + element + "\"/></Line>";
        xml += "</Area>";
    }
    xml += "</MetadataDisplay>";
    TiXmlDocument doc;
    doc.Parse(xml.c_str(), nullptr, TIXML_ENCODING_UTF8);
    ASSERT_FALSE(doc.Error()) << doc.ErrorDesc();
    display = LxMetadataDisplay();
    ASSERT_TRUE(display.FromXML(doc.RootElement()));
}

/// Where `text` in `font` is yellow when printed alone as the view prints a
/// top-left corner text.
LxRect TextBox(const LxFont& font, const wxString& text)
{
    LxMemDC dc;
    dc.Create(300, 60);
    dc.SelectFont(font);
    dc.SetTextColor(LxSliceView::kMetadataColor);
    dc.SetBkMode(LxBkMode::Transparent);
    LxRect rect(2, 2, 300, 60);
    dc.DrawText(text, rect, LX_DT_LEFT);
    return YellowBox(dc, LxRect(0, 0, 300, 60));
}

/// Holds a plane read in its progress display until the renderer is cancelled.
class CancelGate : public ILxProgress
{
public:
    explicit CancelGate(LxSliceRenderer& renderer) : m_renderer(renderer) {}
    ILxProgressId InitProgress(long, const wchar_t*, int) override
    {
        m_entered = true;
        LxWaitUntil([this] { return m_renderer.WasOperationCancelled(); });
        return 1;
    }
    void SetProgressTotal(ILxProgressId, long) override {}
    void SetProgressCurrent(ILxProgressId, long) override {}
    void SetProgressStop(ILxProgressId) override {}
    bool Entered() const { return m_entered.load(); }

private:
    LxSliceRenderer& m_renderer;
    std::atomic<bool> m_entered{false};
};

/// An annotation whose drawing, on the pass thread, waits until the test lets
/// it go or the pass is cancelled: a pass held while it redraws the picture.
class HeldDrawing : public LxAnnShape
{
public:
    HeldDrawing(LxSliceRenderer& renderer) : LxAnnShape(ANN_ARROW, {"first", "second"}, {{0, 1}}), m_renderer(renderer) {}
    void Draw(LxMemDC*, const LxCoordinateConverter&, int, int, int) const override
    {
        m_entered = true;
        LxWaitUntil([this] { return m_released.load() || m_renderer.WasOperationCancelled(); });
    }
    boost::intrusive_ptr<LxObject> CreateAnother() const override { return nullptr; }
    const wchar_t* GetNameOfClass() const override { return L"HeldDrawing"; }
    boost::intrusive_ptr<LxAnnotation> Clone() const override { return nullptr; }
    bool Entered() const { return m_entered.load(); }
    void Release() { m_released = true; }

private:
    LxSliceRenderer& m_renderer;
    mutable std::atomic<bool> m_entered{false};
    std::atomic<bool> m_released{false};
};

class LxSliceViewTest : public LxSliceViewFixture
{
};
} // namespace

TEST_F(LxSliceViewTest, ACtSliceAt40Over400PaintsItsFortyHuBlockMidGreyInsideABorderOfItsActivity)
{
    const ProjectPtr project = CtSlice();
    ASSERT_TRUE(project);
    LxSliceView* view = MakeView(project, wxSize(512, 512));
    view->GetViewParams()->SetWL(40);
    view->GetViewParams()->SetWW(400);
    view->SetSlice(ItemLoc(project, 0), true, false);
    ASSERT_TRUE(view->IsSceneValid());

    LxTuple2D<double> block;
    LxTuple2D<double> outside;
    view->SliceToWnd(LxTuple2D<double>(128.5, 128.5), block);
    view->SliceToWnd(LxTuple2D<double>(40.5, 40.5), outside);
    LxMemDC shown = Printed(view);
    const LxColor grey = shown.GetPixel(int(block.x), int(block.y));
    EXPECT_EQ(grey.r, grey.g);
    EXPECT_EQ(grey.g, grey.b);
    // 255 · (40 − (40 − 200)) / 400 = 127.5
    EXPECT_NEAR(grey.r, 128, 1);
    EXPECT_EQ(shown.GetPixel(int(outside.x), int(outside.y)), LxColor(0, 0, 0)); // −1024 HU is below the window

    const int w = shown.GetWidth();
    const int h = shown.GetHeight();
    const std::vector<LxPoint> edges{{0, h / 2}, {w - 1, h / 2}, {w / 2, 0}, {w / 2, h - 1}};
    for (const LxPoint& p : edges)
        EXPECT_EQ(shown.GetPixel(p.x, p.y), LxColor(0, 0, 255)) << p.x << "," << p.y;
    m_frame->SetActivePane(view);
    view->Redraw();
    shown = Printed(view);
    for (const LxPoint& p : edges)
        EXPECT_EQ(shown.GetPixel(p.x, p.y), LxColor(255, 0, 0)) << p.x << "," << p.y;
    // One pixel wide: the next one inwards is the picture.
    EXPECT_NE(shown.GetPixel(1, h / 2), LxColor(255, 0, 0));
}

TEST_F(LxSliceViewTest, EachAreaOfTheLayoutPrintsYellowTextInItsOwnCornerOnly)
{
    const ProjectPtr project = CtSlice(false); // no orientation letters
    ASSERT_TRUE(project);
    SetLayout(m_document.MetadataConfig(), {{0, "Top left"}, {1, "Top right"}, {2, "Bottom right"}, {3, "Bottom left"}});
    LxSliceView* view = MakeView(project, wxSize(420, 420));
    view->SetSlice(ItemLoc(project, 0), true, false);
    const LxMemDC shown = Printed(view);
    const int w = shown.GetWidth();
    const int h = shown.GetHeight();

    // Each text in the large font is at most about 120 × 20 pixels.
    const std::vector<LxRect> corners{LxRect(0, 0, w / 2, 40), LxRect(w / 2, 0, w, 40), LxRect(w / 2, h - 40, w, h),
                                      LxRect(0, h - 40, w / 2, h)};
    int inCorners = 0;
    for (const LxRect& corner : corners)
    {
        const LxRect box = YellowBox(shown, corner);
        EXPECT_FALSE(box.IsRectEmpty());
        inCorners += YellowCount(shown, corner);
    }
    EXPECT_EQ(YellowCount(shown, LxRect(0, 0, w, h)), inCorners);
    // Left texts start 2 pixels from the left edge, right ones end 2 pixels from the right.
    EXPECT_LE(YellowBox(shown, corners[0]).left, 6);
    EXPECT_GE(YellowBox(shown, corners[1]).right, w - 6);

    // Hidden metadata prints none.
    m_document.GetViewSettings().SetShowMetadata(false);
    view->Redraw();
    EXPECT_EQ(YellowCount(Printed(view), LxRect(0, 0, w, h)), 0);
}

TEST_F(LxSliceViewTest, CornersUseTheSmallFontBelowFourHundredPixelsAndTheLargeFromThere)
{
    const ProjectPtr project = CtSlice(false);
    ASSERT_TRUE(project);
    SetLayout(m_document.MetadataConfig(), {{0, "MMMM"}});
    const LxRect small = TextBox(LxSliceView::GetMetadataFontSmall(), wxS("MMMM"));
    const LxRect large = TextBox(LxSliceView::GetMetadataFont(), wxS("MMMM"));
    ASSERT_LT(small.Height() + 2, large.Height());

    for (const int height : {399, 400})
    {
        SCOPED_TRACE(height);
        LxSliceView* view = MakeView(project, wxSize(400, height));
        ASSERT_EQ(view->GetClientSize().y, height);
        view->SetSlice(ItemLoc(project, 0), true, false);
        const LxRect box = YellowBox(Printed(view), LxRect(0, 0, 300, 60));
        const LxRect& expected = height < 400 ? small : large;
        // Edge pixels blend with the picture behind them: a pixel either way.
        EXPECT_NEAR(box.Height(), expected.Height(), 1);
        EXPECT_NEAR(box.Width(), expected.Width(), 1);
        m_frame->Destroy();
    }
}

TEST_F(LxSliceViewTest, CornerTextsFollowAWindowChangeRenderedInTheBackground)
{
    const ProjectPtr project = CtSlice(false);
    ASSERT_TRUE(project);
    SetLayout(m_document.MetadataConfig(), {{0, "W "}}, "0028", "1051"); // Window Width
    LxSliceView* view = MakeView(project, wxSize(420, 420));
    view->GetViewParams()->SetWW(400);
    view->SetSlice(ItemLoc(project, 0), true, false);
    const LxRect before = YellowBox(Printed(view), LxRect(0, 0, 300, 60));
    EXPECT_NEAR(before.Width(), TextBox(LxSliceView::GetMetadataFont(), wxS("W 400")).Width(), 1);

    view->GetViewParams()->SetWW(4000);
    view->OnUpdate(nullptr, HINT_WINDOWING_CHANGED, nullptr);
    const int after = TextBox(LxSliceView::GetMetadataFont(), wxS("W 4000")).Width();
    ASSERT_GT(after, before.Width() + 2);
    EXPECT_TRUE(LxPumpUntil([&] {
        return std::abs(YellowBox(Printed(view), LxRect(0, 0, 300, 60)).Width() - after) <= 1;
    }));
}

TEST_F(LxSliceViewTest, RotatingAndFlippingCarryThePictureWithThem)
{
    // The block lies in the top-left quarter of the slice.
    const ProjectPtr project = CtSlice(true, LxPoint(32, 32));
    ASSERT_TRUE(project);
    enum Quarter { TopLeft, TopRight, BottomRight, BottomLeft };
    struct Case
    {
        const char* name;
        std::function<bool(LxSliceView*, bool async)> change;
        Quarter quarter;
    };
    const double quarterTurn = std::numbers::pi / 2;
    const std::vector<Case> cases{
        {"as read", [](LxSliceView*, bool) { return true; }, TopLeft},
        {"clockwise", [&](LxSliceView* v, bool async) { return v->RotateView(quarterTurn, true, async); }, TopRight},
        {"anticlockwise", [&](LxSliceView* v, bool async) { return v->RotateView(-quarterTurn, true, async); },
         BottomLeft},
        {"mirrored across", [](LxSliceView* v, bool async) { return v->FlipView(true, true, async); }, TopRight},
        {"mirrored down", [](LxSliceView* v, bool async) { return v->FlipView(false, true, async); }, BottomLeft},
    };
    const int side = 256;
    const std::vector<LxPoint> centres{{side / 4, side / 4}, {3 * side / 4, side / 4}, {3 * side / 4, 3 * side / 4},
                                       {side / 4, 3 * side / 4}};
    for (const bool async : {false, true})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (async ? ", in the background" : ""));
            LxSliceView* view = MakeView(project, wxSize(side, side));
            view->GetViewParams()->SetWL(40);
            view->GetViewParams()->SetWW(400);
            view->SetSlice(ItemLoc(project, 0), true, false);
            ASSERT_TRUE(c.change(view, async));
            auto lit = [&](const LxMemDC& shown, int quarter) {
                return shown.GetPixel(centres[quarter].x, centres[quarter].y).r > 100;
            };
            // A background render shows its picture once it completes.
            ASSERT_TRUE(LxPumpUntil([&] { return lit(Printed(view), c.quarter); }));
            const LxMemDC shown = Printed(view);
            for (int quarter = TopLeft; quarter <= BottomLeft; ++quarter)
                EXPECT_EQ(lit(shown, quarter), quarter == c.quarter) << "quarter " << quarter;
            m_frame->Destroy();
        }
}

TEST_F(LxSliceViewTest, OrientationLettersNameThePatientSidesAtTheEdgesAndTurnWithTheView)
{
    struct Case
    {
        const char* name;
        LxTestGeometry geometry;
        // Right, bottom, left, top.
        std::vector<wxString> letters;
    };
    const std::vector<Case> cases{
        {"axial", LxTestAxial(), {"L", "P", "R", "A"}},
        {"coronal", LxTestCoronal(), {"L", "F", "R", "H"}},
        {"sagittal", LxTestSagittal(), {"P", "F", "A", "H"}},
    };
    const int side = 420; // the large font
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ProjectPtr project = Volume(c.geometry, c.name);
        ASSERT_TRUE(project);
        LxSliceView* view = MakeView(project, wxSize(side, side));
        // A black picture: the letters stand out of it.
        view->GetViewParams()->SetWL(10000);
        view->GetViewParams()->SetWW(1);
        view->SetSlice(ItemLoc(project, 1), true, false);
        ASSERT_TRUE(view->IsSceneValid());

        // The letters as the view places them, drawn alone, for each quarter turn.
        auto expected = [&](int turns) {
            LxMemDC dc;
            dc.Create(side, side);
            dc.SelectFont(LxSliceView::GetMetadataFont());
            dc.SetTextColor(LxSliceView::kMetadataColor);
            dc.SetBkMode(LxBkMode::Transparent);
            const unsigned formats[] = {LX_DT_RIGHT | LX_DT_VCENTER, LX_DT_BOTTOM | LX_DT_CENTER,
                                        LX_DT_LEFT | LX_DT_VCENTER, LX_DT_TOP | LX_DT_CENTER};
            for (int edge = 0; edge < 4; ++edge)
            {
                // A quarter turn clockwise puts what was at the top at the right edge.
                LxRect rect(5, 5, side - 5, side - 5);
                dc.DrawText(c.letters[std::size_t((edge + 4 - turns % 4) % 4)], rect,
                            formats[edge] | LX_DT_SINGLELINE);
            }
            return dc;
        };
        const std::vector<LxRect> edges{LxRect(side - 40, side / 2 - 20, side, side / 2 + 20),
                                        LxRect(side / 2 - 20, side - 40, side / 2 + 20, side),
                                        LxRect(0, side / 2 - 20, 40, side / 2 + 20),
                                        LxRect(side / 2 - 20, 0, side / 2 + 20, 40)};
        for (int turns = 0; turns < 2; ++turns)
        {
            SCOPED_TRACE(turns);
            const LxMemDC shown = Printed(view);
            const LxMemDC reference = expected(turns);
            for (const LxRect& edge : edges)
            {
                EXPECT_GT(YellowCount(reference, edge), 0);
                EXPECT_GT(YellowOverlap(shown, reference, edge), 0.7);
            }
            view->RotateView(std::numbers::pi / 2, true, false);
        }
        m_frame->Destroy();
    }

    // Nothing at 60 pixels.
    const ProjectPtr project = Volume(LxTestAxial(), "small");
    LxSliceView* view = MakeView(project, wxSize(60, 60));
    view->SetSlice(ItemLoc(project, 0), true, false);
    EXPECT_EQ(YellowCount(Printed(view), LxRect(0, 0, 60, 60)), 0);
}

// Narrow panes (two side by side, the three-plane panes on a small screen):
// a long patient's name stops short of the letter at the top, ending in an
// ellipsis; in a low pane the lines beside a side's letter keep clear of it too.
TEST_F(LxSliceViewTest, CornerTextsKeepClearOfTheOrientationLetters)
{
    struct Case
    {
        wxSize size;
        const char* topLeft;
    };
    const std::vector<Case> cases{
        {wxSize(120, 300), "Longfamilyname^Longgivenname^Secondgivenname [M]"},
        {wxSize(200, 300), "Longfamilyname^Longgivenname^Secondgivenname [M]"},
        {wxSize(330, 300), "Longfamilyname^Longgivenname^Secondgivenname [M]"},
        {wxSize(420, 420), "Longfamilyname^Longgivenname^Secondgivenname [M]"}, // the large font
        // Four lines reach down past the side letters' tops.
        {wxSize(240, 80), "Longfamilyname^Longgivenname^Secondgivenname [M]\n19400101\nCT\nStudy of the head"},
    };
    const ProjectPtr project = Volume(LxTestAxial(), "axial");
    ASSERT_TRUE(project);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(wxString::Format(wxS("%d x %d"), c.size.x, c.size.y).ToStdString());
        SetLayout(m_document.MetadataConfig(), {{0, c.topLeft},
                                                {1, "Rightcornertextthatislongerthanhalfthepane 1234567890"},
                                                {2, "Bottomrighttextthatislong 1234567890"},
                                                {3, "Bottomlefttextthatislong 1234567890"}});
        LxSliceView* view = MakeView(project, c.size);
        // A black picture: the texts and letters stand out of it.
        view->GetViewParams()->SetWL(10000);
        view->GetViewParams()->SetWW(1);
        view->SetSlice(ItemLoc(project, 1), true, false);
        const LxMemDC shown = Printed(view);
        // The letters alone, as the same view prints them without corner texts.
        m_document.MetadataConfig() = LxMetadataDisplay();
        view->SetSlice(ItemLoc(project, 1), true, false);
        const LxMemDC letters = Printed(view);
        const int w = shown.GetWidth();
        const int h = shown.GetHeight();

        const std::vector<LxRect> edges{LxRect(w / 3, 0, 2 * w / 3, h / 2 - 10),
                                        LxRect(2 * w / 3, h / 2 - 15, w, h / 2 + 15),
                                        LxRect(w / 3, h / 2 + 10, 2 * w / 3, h),
                                        LxRect(0, h / 2 - 15, w / 3, h / 2 + 15)};
        std::vector<LxRect> boxes;
        for (const LxRect& edge : edges)
        {
            LxRect box = YellowBox(letters, edge);
            ASSERT_FALSE(box.IsRectEmpty());
            box.InflateRect(1, 1);
            boxes.push_back(box);
        }
        // Around each letter the picture is the letter's alone.
        for (const LxRect& box : boxes)
        {
            int changed = 0;
            for (int y = box.top; y < box.bottom; ++y)
                for (int x = box.left; x < box.right; ++x)
                    changed += shown.GetPixel(x, y) == letters.GetPixel(x, y) ? 0 : 1;
            EXPECT_EQ(changed, 0) << "letter at " << box.left << "," << box.top;
        }
        // The names are still there, up to a little before the top letter.
        const LxRect& top = boxes[0];
        const LxRect leftText = YellowBox(shown, LxRect(0, 0, top.left, top.bottom));
        const LxRect rightText = YellowBox(shown, LxRect(top.right, 0, w, top.bottom));
        ASSERT_FALSE(leftText.IsRectEmpty());
        ASSERT_FALSE(rightText.IsRectEmpty());
        EXPECT_GT(leftText.right, top.left - 20);
        EXPECT_LT(rightText.left, top.right + 20);
        m_frame->Destroy();
    }
}

TEST_F(LxSliceViewTest, TheWheelStepsOneSliceAndWrapsAround)
{
    const ProjectPtr project = Volume(LxTestAxial(), "axial");
    ASSERT_TRUE(project);
    LxSliceView* view = MakeView(project, wxSize(200, 200));
    view->SetSlice(ItemLoc(project, 0), true, false);
    auto wheel = [view](int rotation) {
        LxWheel(view, rotation);
        return view->GetSlice().GetImageSliceIndex();
    };
    EXPECT_EQ(wheel(120), 1);
    EXPECT_EQ(wheel(1), 2);
    EXPECT_EQ(wheel(360), 0); // one step, past the last slice to the first
    EXPECT_EQ(wheel(-120), 2);
    EXPECT_EQ(wheel(0), 2);
    view->SetMute(true);
    EXPECT_EQ(wheel(120), 2);
}

// Wheel steps faster than passes end tell the main window's navigation once per
// finished pass, not once per step, and the last step's slice is shown.
TEST_F(LxSliceViewTest, AWheelSpinTellsTheNavigationOncePerPaintedPass)
{
    const ProjectPtr project = Open(CtFiles(12, Block(), "spin"));
    ASSERT_TRUE(project);
    LxSliceView* view = MakeView(project, wxSize(200, 200));
    view->SetSlice(ItemLoc(project, 0), true, false);
    m_frame->SetAsMainWindow();
    // The image's window, which replaces the first slice's by a pass of its own, comes before the spin.
    ASSERT_TRUE(LxPumpUntil([view] {
        return !view->GetRenderer()->WaitsForImageWindow() && !view->GetRenderer()->IsUpdating() &&
               !LxHasSentMessages();
    }));
    int paints = 0;
    view->Bind(wxEVT_PAINT, [&paints](wxPaintEvent& event) {
        ++paints;
        event.Skip();
    });
    m_frame->ClearRecords();
    constexpr int kSteps = 10;
    for (int step = 0; step < kSteps; ++step)
        LxWheel(view);
    ASSERT_TRUE(LxPumpUntil([view] { return !view->GetRenderer()->IsUpdating() && !LxHasSentMessages(); }));
    EXPECT_EQ(view->GetSlice().GetImageSliceIndex(), kSteps);
    EXPECT_GE(m_frame->ViewStateChanges(), 1);
    EXPECT_LE(m_frame->ViewStateChanges(), paints);
}

// An image set without a window of its own shows the first slice's range while
// the image's statistics are incomplete, and the image's range as soon as they
// are, without a step through the slices; from then on every slice and every
// new pane keep it. Slice z holds 1000·(z + 1) + 10·y + x (4 × 3 × 3 pixels).
TEST_F(LxSliceViewTest, TheImagesRangeReplacesTheFirstSlicesOnceWithoutAStepAndStays)
{
    const auto instance = LxFakeDriverInstance::Create(LxTuple4D<int>(4, 3, 3, 1), Lxuint16Type);
    instance->HoldSlice(2, 0);
    const boost::intrusive_ptr<LxImageHandler> image = LxImageHandlerTestAccess::Make(instance);
    const ProjectPtr project = LxProject::New();
    project->LoadProject(LxProject::Handlers{image}, LxPathText(AppData()).wc_str());
    // Goes before the image, whose end waits for the held slice.
    struct Release
    {
        LxFakeDriverInstance& instance;
        ~Release() { instance.ReleaseAll(); }
    } release{*instance};
    ASSERT_EQ(project->GetVolumeCount(), 1);
    ASSERT_TRUE(instance->WaitForRead(2, 0));

    const auto at = [&project](int slice) {
        LxSliceLoc location;
        EXPECT_TRUE(project->GetSliceLoc(project->GetImage(0), XY, slice, 0, location));
        return location;
    };
    LxSliceView* view = MakeView(project, wxSize(64, 48));
    view->SetSlice(at(0), true, false);
    const auto window = [](LxSliceView* shown) {
        return std::make_pair(shown->GetViewParams()->GetWL(), shown->GetViewParams()->GetWW());
    };
    const auto wheel = [view](int rotation) {
        LxWheel(view, rotation);
        EXPECT_TRUE(LxPumpUntil([view] { return !view->GetRenderer()->IsUpdating() && !LxHasSentMessages(); }));
    };
    // 99 % of slice 0's range, 1000 … 1023, about its middle; a step keeps it.
    const std::pair<double, double> first(1011.5, 0.99 * 23);
    ASSERT_TRUE(LxPumpUntil([&] { return window(view) == first; }));
    wheel(120);
    EXPECT_EQ(window(view), first);
    wheel(-120);
    ASSERT_EQ(view->GetSlice().GetImageSliceIndex(), 0);

    // The image's range, 1000 … 3023, comes by itself, then stays.
    instance->ReleaseSlice(2, 0);
    ASSERT_TRUE(LxWaitUntil([&] { return image->IsHistogramReady(0); }));
    const std::pair<double, double> whole(2011.5, 0.99 * 2023);
    EXPECT_TRUE(LxPumpUntil([&] { return window(view) == whole; }));
    EXPECT_EQ(view->GetSlice().GetImageSliceIndex(), 0);
    for (const int rotation : {120, 120, -120, -120})
    {
        wheel(rotation);
        EXPECT_EQ(window(view), whole);
    }
    LxSliceView* pane = MakeView(project, wxSize(64, 48));
    pane->SetSlice(at(2), true, false);
    EXPECT_TRUE(LxPumpUntil([pane] { return !pane->GetRenderer()->IsUpdating(); }));
    EXPECT_EQ(window(pane), whole);
}

// The picture being redrawn (a pass running after the first) is still a
// picture to work on: the tools and zoom commands stay on and act.
TEST_F(LxSliceViewTest, ToolsAndZoomWorkWhileAPassRedrawsThePicture)
{
    const ProjectPtr project = CtSlice();
    ASSERT_TRUE(project);
    LxSliceView* view = MakeView(project, wxSize(128, 128));
    view->SetSlice(ItemLoc(project, 0), true, false);
    ASSERT_TRUE(view->IsSceneValid());
    const boost::intrusive_ptr<HeldDrawing> held(new HeldDrawing(*view->GetRenderer()));
    LxAnnotations annotations;
    annotations.push_back(held);
    view->GetRenderer()->SetAnnotations(annotations);
    view->GetRenderer()->Update(true, view, 0);
    ASSERT_TRUE(LxPumpUntil([&held] { return held->Entered(); }));
    ASSERT_FALSE(view->IsSceneValid());

    for (const int id : {LX_ID_PAN, LX_ID_ZOOM_RECT, LX_ID_FIT_TO_WINDOW, LX_ID_ZOOM_IN, LX_ID_ZOOM_OUT,
                         LX_ID_MEASURE_DISTANCE})
    {
        SCOPED_TRACE(id);
        wxUpdateUIEvent update(id);
        view->GetEventHandler()->ProcessEvent(update);
        EXPECT_TRUE(update.GetEnabled());
    }
    const struct
    {
        int command;
        OP_MODE mode;
    } tools[] = {{LX_ID_PAN, OP_PAN}, {LX_ID_ZOOM_RECT, OP_ZOOM_RECT}, {LX_ID_MEASURE_DISTANCE, OP_DISTANCE}};
    for (const auto& tool : tools)
    {
        SCOPED_TRACE(tool.command);
        wxCommandEvent command(wxEVT_MENU, tool.command);
        view->GetEventHandler()->ProcessEvent(command);
        EXPECT_EQ(m_document.GetViewSettings().GetMode(), tool.mode);
    }
    held->Release();
    ASSERT_TRUE(LxPumpUntil([view] { return !view->GetRenderer()->IsUpdating(); }));
    EXPECT_TRUE(view->IsSceneValid());
}

TEST_F(LxSliceViewTest, ZoomingInTwiceQuartersTheRegionAboutItsCentre)
{
    const ProjectPtr project = Volume(LxTestAxial(), "axial", 512);
    ASSERT_TRUE(project);
    LxSliceView* view = MakeView(project, wxSize(256, 256));
    view->SetSlice(ItemLoc(project, 0), true, false);
    ASSERT_TRUE(view->IsSceneValid());
    const LxROIT<double> fitted = view->GetRenderer()->GetROI();
    view->GetRenderer()->SetROI(LxROIT<double>(0, 0, 512, 512));
    for (int i = 0; i < 2; ++i)
    {
        wxCommandEvent zoomIn(wxEVT_MENU, LX_ID_ZOOM_IN);
        view->GetEventHandler()->ProcessEvent(zoomIn);
        ASSERT_TRUE(LxPumpUntil([view] { return !view->GetRenderer()->IsUpdating(); }));
    }
    EXPECT_EQ(view->GetRenderer()->GetROI(), LxROIT<double>(192, 192, 128, 128));

    wxCommandEvent fit(wxEVT_MENU, LX_ID_FIT_TO_WINDOW);
    view->GetEventHandler()->ProcessEvent(fit);
    ASSERT_TRUE(LxPumpUntil([view] { return !view->GetRenderer()->IsUpdating(); }));
    EXPECT_EQ(view->GetRenderer()->GetROI(), fitted);
}

// A view shows its slice at every new size, whether the size comes after a
// pass ended or while one runs for the old size (held at its drawing here).
TEST_F(LxSliceViewTest, ThePictureFollowsEverySizeChangeWhateverEndsFirst)
{
    struct Case
    {
        const char* name;
        bool duringPass;
    };
    const Case cases[] = {{"the size comes after the pass", false}, {"the size comes while a pass runs", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ProjectPtr project = CtSlice();
        ASSERT_TRUE(project);
        LxSliceView* view = MakeView(project, wxSize(60, 60));
        view->GetViewParams()->SetWL(40);
        view->GetViewParams()->SetWW(400);
        view->SetSlice(ItemLoc(project, 0), true, false);
        ASSERT_TRUE(view->IsSceneValid());
        {
            std::unique_lock picture(view->GetRenderer()->GetDCMutex(), std::defer_lock);
            if (c.duringPass)
            {
                picture.lock();
                view->OnUpdate(nullptr, HINT_WINDOWING_CHANGED, nullptr);
                // The pass holds the update lock while it waits to draw.
                ASSERT_TRUE(LxWaitUntil([view] {
                    LxRasterStats stats;
                    return !view->GetStatistics(0, stats);
                }));
            }
            m_frame->SetClientSize(300, 300);
            ASSERT_TRUE(LxPumpUntil([view] { return view->GetClientSize() == wxSize(300, 300); }));
        }
        ASSERT_TRUE(LxPumpUntil([view] { return !view->GetRenderer()->IsUpdating() && !LxHasSentMessages(); }));

        // The whole slice fills the new size: the block mid-grey in the middle, −1024 HU black to the corner.
        const wxPoint block = Wnd(view, 128.5, 128.5);
        const wxPoint corner = Wnd(view, 254.5, 254.5);
        EXPECT_GT(corner.x, 250);
        EXPECT_GT(corner.y, 250);
        const LxMemDC shown = Printed(view);
        EXPECT_NEAR(shown.GetPixel(block.x, block.y).r, 128, 1);
        EXPECT_EQ(shown.GetPixel(corner.x, corner.y), LxColor(0, 0, 0));
        LxTestFrame::DestroyAll();
    }
}

TEST_F(LxSliceViewTest, AClosedProjectLeavesTheBackground)
{
    const ProjectPtr project = CtSlice();
    LxSliceView* view = MakeView(project, wxSize(100, 100));
    view->SetSlice(ItemLoc(project, 0), true, false);
    ASSERT_TRUE(view->IsSceneValid());
    view->OnUpdate(nullptr, HINT_PROJECT_CLOSED | HINT_SYNCHRONOUS, nullptr);
    const LxMemDC shown = Printed(view);
    EXPECT_EQ(shown.GetPixel(50, 50), LxRenderView::kBackground);
    EXPECT_EQ(shown.GetPixel(0, 0), LxRenderView::kBackground);
}

// The surfaces a view shows a project from, memory shared with the display, go with
// the project, not at the view's next resize.
TEST_F(LxSliceViewTest, AClosedProjectLetsBothSurfacesGo)
{
    const ProjectPtr project = CtSlice();
    LxSliceView* view = MakeView(project, wxSize(100, 100));
    view->SetSlice(ItemLoc(project, 0), true, false);
    ASSERT_TRUE(view->IsSceneValid());
    ASSERT_TRUE(LxSliceViewTestAccess::Shown(*view).IsOk());
    ASSERT_TRUE(LxSliceViewTestAccess::Spare(*view).IsOk());
    view->OnUpdate(nullptr, HINT_PROJECT_CLOSED | HINT_SYNCHRONOUS, nullptr);
    EXPECT_FALSE(LxSliceViewTestAccess::Shown(*view).IsOk());
    EXPECT_FALSE(LxSliceViewTestAccess::Spare(*view).IsOk());
}

// A slice that cannot be decoded never shows its neighbour: stepped onto with
// the wheel (a render in the background) the view clears to the background and
// says why in its middle; a window change shows no other slice either, and the
// next good slice shows again. Slices hold 3000, then 3250 (undecodable), then
// 3500: grey 191 and 223 in the window 2000/4000.
TEST_F(LxSliceViewTest, AnUndecodableSliceShowsWhyInsteadOfItsNeighbour)
{
    LxTestSeries series;
    series.slices = 3;
    series.format.columns = 64;
    series.format.rows = 64;
    series.pixels = [](int slice, int, int, int) { return 3000L + 250L * slice; };
    const ProjectPtr project = Open(LxWriteTestSeries(m_folder / "damaged", LxTestWithUndecodableSlice(series, 1)));
    ASSERT_TRUE(project);
    ASSERT_EQ(project->GetImageItemCount(), 3);
    LxSliceView* view = MakeView(project, wxSize(300, 200));
    view->GetViewParams()->SetWL(2000);
    view->GetViewParams()->SetWW(4000);
    view->SetSlice(ItemLoc(project, 0), true, false);
    ASSERT_TRUE(view->IsSceneValid());
    EXPECT_EQ(Printed(view).GetPixel(150, 100), LxColor(191, 191, 191));

    // Only the background and the words: no grey of a slice anywhere.
    auto expectWhyAlone = [&](const LxMemDC& shown) {
        int slicePixels = 0;
        for (int y = 0; y < shown.GetHeight(); ++y)
            for (int x = 0; x < shown.GetWidth(); ++x)
            {
                const LxColor c = shown.GetPixel(x, y);
                slicePixels += c.r == c.g && c.g == c.b && c != LxRenderView::kBackground ? 1 : 0;
            }
        EXPECT_EQ(slicePixels, 0);
        const LxRect words = YellowBox(shown, LxRect(0, 0, shown.GetWidth(), shown.GetHeight()));
        ASSERT_FALSE(words.IsRectEmpty());
        EXPECT_GT(words.Width(), 60);
        EXPECT_NEAR((words.left + words.right) / 2.0, shown.GetWidth() / 2.0, 3);
        EXPECT_NEAR((words.top + words.bottom) / 2.0, shown.GetHeight() / 2.0, 3);
    };
    LxWheel(view);
    ASSERT_EQ(view->GetSlice().GetImageSliceIndex(), 1);
    // The corners print yellow too: the words stand in the middle band.
    const LxRect middle(40, 80, 260, 120);
    ASSERT_TRUE(LxPumpUntil(
        [&] { return !view->GetRenderer()->IsUpdating() && YellowCount(Printed(view), middle) > 0; }));
    EXPECT_FALSE(view->IsSceneValid());
    expectWhyAlone(Printed(view));

    view->OnUpdate(nullptr, HINT_WINDOWING_CHANGED | HINT_SYNCHRONOUS, nullptr);
    expectWhyAlone(Printed(view));

    LxWheel(view);
    ASSERT_TRUE(LxPumpUntil([&] { return view->IsSceneValid() && !view->GetRenderer()->IsUpdating(); }));
    view->Redraw();
    const LxMemDC shown = Printed(view);
    EXPECT_EQ(shown.GetPixel(150, 100), LxColor(223, 223, 223));
    EXPECT_EQ(YellowCount(shown, middle), 0);
}

TEST_F(LxSliceViewTest, WithoutARendererItShowsNothingAndIgnoresNavigation)
{
    auto* frame = new LxTestFrame(wxSize(100, 100));
    auto* view = dynamic_cast<LxSliceView*>(wxCLASSINFO(LxSliceView)->CreateObject());
    ASSERT_NE(view, nullptr);
    view->Create(frame);
    EXPECT_EQ(view->GetRenderer(), nullptr);
    EXPECT_FALSE(view->GetSlice().IsValid());
    EXPECT_FALSE(view->RotateView(std::numbers::pi / 2, true, false));
    EXPECT_FALSE(view->FlipView(true, true, false));
    view->SetSlice(LxSliceLoc(), true, false);
    EXPECT_EQ(view->GetSceneSize(), LxTuple2D<int>(0, 0));
    EXPECT_EQ(Printed(view).GetPixel(10, 10), LxRenderView::kBackground);
}

TEST_F(LxSliceViewTest, AViewDestroyedWhileItsRendererReadsAPlaneStopsTheReadFirst)
{
    const ProjectPtr project = Volume(LxTestAxial(), "axial");
    ASSERT_TRUE(project);
    LxSliceView* view = MakeView(project, wxSize(100, 100));
    LxSliceLoc side;
    ASSERT_TRUE(project->GetSliceLoc(project->GetImage(0), XZ, 10, 0, side));
    CancelGate gate(*view->GetRenderer());
    view->GetRenderer()->SetProgress(&gate);
    view->SetSlice(side, true, true);
    ASSERT_TRUE(LxWaitUntil([&gate] { return gate.Entered(); }));
    delete view;
    EXPECT_TRUE(m_document.GetViews().empty());
}

TEST_F(LxSliceViewTest, TheContextMenuOpensWhenTheRightButtonIsReleased)
{
    const ProjectPtr project = CtSlice();
    LxSliceView* view = MakeView(project, wxSize(100, 100));
    auto press = [view](wxEventType type) {
        wxMouseEvent event(type);
        event.SetEventObject(view);
        event.SetPosition(wxPoint(30, 40));
        view->GetEventHandler()->ProcessEvent(event);
    };
    press(wxEVT_RIGHT_DOWN);
    wxContextMenuEvent menuEvent(wxEVT_CONTEXT_MENU, view->GetId(), view->ClientToScreen(wxPoint(30, 40)));
    menuEvent.SetEventObject(view);
    view->GetEventHandler()->ProcessEvent(menuEvent); // wxGTK's, at the press
    EXPECT_TRUE(m_frame->Popups().empty());
    press(wxEVT_RIGHT_UP);
    ASSERT_EQ(m_frame->Popups().size(), 1u);
    const LxTestFrame::PopupCall& popup = m_frame->Popups()[0];
    EXPECT_EQ(popup.owner, view);
    EXPECT_EQ(wxPoint(popup.x, popup.y), view->ClientToScreen(wxPoint(30, 40)));
    EXPECT_EQ(popup.items, (std::vector<wxString>{wxS("Zoom In"), wxS("Zoom Out"),
                                                  wxS("Show image in a separated window")}));
}

// An image that loads but cannot be shown says so in the middle of the view:
// one that cannot be read (32-bit) gives the failure's words and the reason
// under them, one whose values no look-up turns into colours (8-bit values in
// two channels) the failure's words alone.
TEST_F(LxSliceViewTest, AnImageThatCannotBeShownSaysWhyInTheMiddle)
{
    LxTestSeries series;
    series.slices = 1;
    series.format.columns = 16;
    series.format.rows = 8;
    // 16 × 8 16-bit pixels hold 8 × 8 of 32 bits.
    series.edit = [](LxTestDicom& file, int) {
        file.Set(DCM_Columns, "8").Set(DCM_BitsAllocated, "32").Set(DCM_BitsStored, "32").Set(DCM_HighBit, "31");
    };
    const ProjectPtr bits32 = Open(LxWriteTestSeries(m_folder / "bits32", series));
    ASSERT_TRUE(bits32);
    ASSERT_EQ(bits32->GetImageItemCount(), 1);
    const ProjectPtr twoChannels = LxProject::New();
    twoChannels->LoadProject(
        LxProject::Handlers{LxImageHandlerTestAccess::Make(
            LxFakeDriverInstance::Create(LxTuple4D<int>(8, 8, 1, 1), Lxuint8Type, 2))},
        LxPathText(AppData()).wc_str());
    ASSERT_EQ(twoChannels->GetVolumeCount(), 1);

    const struct
    {
        const char* name;
        ProjectPtr project;
        wxString message;
        int lines;
    } cases[] = {
        {"32-bit image", bits32, wxS("Cannot decode this image\nBits Allocated 32 is not supported"), 2},
        {"8-bit values in two channels", twoChannels, wxS("Cannot show the pixel values of this image"), 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        LxSliceLoc location;
        ASSERT_TRUE(c.project->GetSliceLoc(c.project->GetImage(0), XY, 0, 0, location));
        LxSliceView* view = MakeView(c.project, wxSize(400, 200));
        view->SetSlice(location, true, false);
        ASSERT_TRUE(
            LxPumpUntil([&] { return !view->GetRenderer()->IsUpdating() && !view->GetFailureMessage().empty(); }));
        EXPECT_EQ(view->GetFailureMessage(), c.message);
        const LxMemDC shown = Printed(view);
        const LxRect words = YellowBox(shown, LxRect(0, 40, 400, 160));
        ASSERT_FALSE(words.IsRectEmpty());
        // The lines of words, one above the other, the whole in the middle.
        int lines = 0;
        bool inLine = false;
        for (int y = words.top; y <= words.bottom + 1; ++y)
        {
            const bool yellow = !YellowBox(shown, LxRect(0, y, 400, y + 1)).IsRectEmpty();
            lines += yellow && !inLine ? 1 : 0;
            inLine = yellow;
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_NEAR((words.top + words.bottom) / 2.0, 100, 4);
        EXPECT_NEAR((words.left + words.right) / 2.0, 200, 4);
    }
}
