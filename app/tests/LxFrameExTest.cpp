// The frame base with real views in real windows.
#include "LxFrameEx.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <wx/dcclient.h>
#include <wx/weakref.h>

#include "LxEventSender.h"
#include "LxSlice3DView.h"
#include "LxSliceView.h"
#include "LxStructTestSupport.h"
#include "LxTestDocument.h"
#include "LxTestEvents.h"
#include "LxTestFrame.h"
#include "LxTestPump.h"
#include "LxTestSeries.h"
#include "LxThumbView.h"
#include "LxWindowCapture.h"

// The fixture bears the suite's name, the class under test's: everything of
// this file stays in this namespace, where the frame base is ::LxFrameEx.
namespace
{
constexpr int G = ::LxFrameEx::kGridPaneId;
constexpr int X = ::LxFrameEx::kExtraPaneId;
constexpr LxColor kRed{255, 0, 0};
constexpr LxColor kBlue{0, 0, 255};

/// The frame base with what the tests look at: the panes it is asked to make
/// (and the active pane at that moment), panes that cannot be made on request,
/// and the calls of OnSliceViewChanged.
class TestFrame : public ::LxFrameEx
{
public:
    using ::LxFrameEx::BuildLayout;

    /// Ids of the panes that cannot be made.
    std::set<int> failing;
    std::vector<int> asked;
    std::vector<LxView*> activeWhileMaking;
    std::vector<LxSliceView*> sliceChanges;

    void OnSliceViewChanged(LxSliceView* view) override { sliceChanges.push_back(view); }

protected:
    LxView* CreatePane(const wxClassInfo* viewClass, int id) override
    {
        asked.push_back(id);
        activeWhileMaking.push_back(GetActivePane());
        return failing.count(id) != 0 ? nullptr : ::LxFrameEx::CreatePane(viewClass, id);
    }
};

/// A click in the window's top left corner, as wx delivers it.
void Click(wxWindow* window)
{
    for (const wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP})
    {
        wxMouseEvent event(type);
        event.SetEventObject(window);
        event.m_leftDown = type == wxEVT_LEFT_DOWN;
        window->GetEventHandler()->ProcessEvent(event);
    }
}

/// A pane's window rectangle as the layout's rectangles are written.
LxRect RectOf(const wxWindow* window)
{
    const wxRect r = window->GetRect();
    return LxRect(r.x, r.y, r.x + r.width, r.y + r.height);
}

class LxFrameEx : public LxProjectTestBase
{
protected:
    void SetUp() override
    {
        LxProjectTestBase::SetUp();
        LxEventSender::Destroy();
        LxEventSender::Instance(); // on the UI thread
    }
    void TearDown() override
    {
        LxTestFrame::DestroyAll();
        m_document.SetProject(nullptr);
        LxEventSender::Destroy();
        LxProjectTestBase::TearDown();
    }

    /// A shown frame for the document whose centre panel is `client` pixels,
    /// the application's top window. Panes in `failing` cannot be made.
    TestFrame* MakeFrame(const wxSize& client, const std::set<int>& failing = {})
    {
        auto* frame = new TestFrame;
        frame->failing = failing;
        m_created = frame->Create(nullptr, wxID_ANY, wxS("LxFrameEx"), &m_document);
        frame->SetClientSize(client);
        wxTheApp->SetTopWindow(frame);
        EXPECT_TRUE(LxPumpUntil([frame, client] { return frame->GetCentrePanel()->GetClientSize() == client; }));
        return frame;
    }

    /// The pane with the pane id; null when there is none.
    template <class View = LxView>
    static View* Pane(const TestFrame* frame, int id)
    {
        return dynamic_cast<View*>(frame->GetPane(id));
    }
    /// The pane ids of the panes, in window order.
    static std::vector<int> PaneIds(const TestFrame* frame)
    {
        std::vector<int> ids;
        for (wxWindow* child : frame->GetCentrePanel()->GetChildren())
            if (dynamic_cast<LxView*>(child) != nullptr)
                ids.push_back(child->GetId() + ::LxFrameEx::kPaneWindowIdOffset);
        return ids;
    }

    /// Four slices of 4 × 3 pixels, pixel (x, y) of slice s 1000 · (s + 1) +
    /// 10 · y + x, shown at centre 2500 and width 5000: slice s is about
    /// grey 51 · (s + 1).
    ProjectPtr FourSlices()
    {
        LxTestSeries series;
        series.slices = 4;
        series.edit = [](LxTestDicom& file, int) {
            file.Set(DCM_WindowCenter, "2500").Set(DCM_WindowWidth, "5000");
        };
        return Open(LxWriteTestSeries(m_folder / "four", series));
    }

    /// What the program's document does with the panes of a plain layout:
    /// each slice pane in the document's order shows the next slice, the
    /// strip the whole project; then the panes render.
    void ShowProject(const ProjectPtr& project)
    {
        m_document.SetProject(project);
        int item = 0;
        for (LxView* view : m_document.GetViews())
        {
            view->SetProject(project);
            if (auto* slice = dynamic_cast<LxSliceView*>(view))
            {
                LxSliceLoc location;
                ASSERT_TRUE(project->GetImageItemLoc(item++ % project->GetImageItemCount(), location));
                slice->SetSlice(location, false, true);
            }
            if (auto* render = dynamic_cast<LxRenderView*>(view))
                render->FitToWnd();
            view->OnUpdate(nullptr, HINT_PROJECT_CHANGED, nullptr);
        }
        Settle();
    }

    /// The pane's renderer; null for a view without one.
    static const LxRenderer* RendererOf(LxView* view)
    {
        if (auto* slice = dynamic_cast<LxSliceView*>(view))
            return slice->GetRenderer();
        if (auto* strip = dynamic_cast<LxThumbView*>(view))
            return strip->GetRenderer();
        return nullptr;
    }

    /// Pumps until every pane's pass has ended with a picture and its notice is handled.
    void Settle()
    {
        EXPECT_TRUE(LxPumpUntil([this] {
            for (LxView* view : m_document.GetViews())
                if (const LxRenderer* renderer = RendererOf(view);
                    renderer == nullptr || renderer->IsUpdating() || !renderer->IsValid())
                    return false;
            return true;
        }));
        // A pass sends its notice before it counts itself done.
        LxPumpSentMessages();
        wxTheApp->ProcessPendingEvents();
    }

    /// The centre panel as the user sees it: each shown pane printed at its place.
    static LxMemDC Captured(const TestFrame* frame)
    {
        const wxSize size = frame->GetCentrePanel()->GetClientSize();
        LxMemDC panel;
        EXPECT_TRUE(panel.Create(size.x, size.y));
        panel.FillSolidRect(LxRect(0, 0, size.x, size.y), LxColor(0, 0, 0));
        for (wxWindow* child : frame->GetCentrePanel()->GetChildren())
        {
            LxMemDC pane;
            if (!child->IsShown() || !LxPrintWindow(child, pane))
                continue;
            const wxRect r = child->GetRect();
            panel.BitBlt(r.x, r.y, r.width, r.height, pane, 0, 0);
        }
        return panel;
    }

    LxTestDocument m_document;
    bool m_created = false;
};

TEST_F(LxFrameEx, TheClientAreaIsLayoutOneWithItsPaneActiveAndFillingThePanel)
{
    TestFrame* frame = MakeFrame(wxSize(300, 200));
    EXPECT_TRUE(m_created);
    EXPECT_EQ(frame->GetLayout(), 1);
    EXPECT_EQ(frame->GetDocument(), &m_document);
    EXPECT_EQ(PaneIds(frame), std::vector<int>{G});
    auto* pane = Pane<LxSliceView>(frame, G);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(frame->GetActivePane(), pane);
    EXPECT_TRUE(pane->IsActiveView());
    EXPECT_EQ(m_document.GetViews(), std::vector<LxView*>{pane});
    EXPECT_TRUE(pane->IsInitialized());
    EXPECT_FALSE(pane->IsMute());
    EXPECT_EQ(RectOf(pane), LxRect(0, 0, 300, 200));
    // Resized, the frame places its pane again.
    frame->SetClientSize(wxSize(260, 180));
    EXPECT_TRUE(LxPumpUntil([pane] { return RectOf(pane) == LxRect(0, 0, 260, 180); }));
}

TEST_F(LxFrameEx, AddingTheStripKeepsTheSliceViewsAndTheirSlicesAndAnotherGridRebuildsThem)
{
    const ProjectPtr project = FourSlices();
    ASSERT_TRUE(project);
    TestFrame* frame = MakeFrame(wxSize(600, 400));
    ASSERT_TRUE(frame->SetLayout(4));
    ShowProject(project);
    const std::vector<int> grid{G, G + 1, G + 100, G + 101};
    std::map<int, LxSliceView*> views;
    std::map<int, int> slices;
    for (int id : grid)
    {
        views[id] = Pane<LxSliceView>(frame, id);
        ASSERT_NE(views[id], nullptr) << id;
        slices[id] = views[id]->GetSlice().GetImageSliceIndex();
    }
    EXPECT_EQ(slices, (std::map<int, int>{{G, 0}, {G + 1, 1}, {G + 100, 2}, {G + 101, 3}}));

    struct Step
    {
        int layout;
        bool stripShown;
        LxRect firstPane;
    };
    // The strip is 2000 twips, 133 pixels at the 96 dpi of the test display.
    ASSERT_EQ(wxClientDC(frame).GetPPI().x, 96);
    LxThumbView* strip = nullptr;
    for (const Step& step : {Step{8, true, LxRect(134, 0, 367, 200)}, Step{4, false, LxRect(0, 0, 300, 200)},
                             Step{8, true, LxRect(134, 0, 367, 200)}})
    {
        SCOPED_TRACE(step.layout);
        ASSERT_TRUE(frame->SetLayout(step.layout));
        EXPECT_EQ(frame->GetLayout(), step.layout);
        for (int id : grid)
        {
            EXPECT_EQ(Pane<LxSliceView>(frame, id), views[id]) << id;
            EXPECT_EQ(views[id]->GetSlice().GetImageSliceIndex(), slices[id]) << id;
        }
        auto* shownStrip = Pane<LxThumbView>(frame, X);
        ASSERT_NE(shownStrip, nullptr);
        if (strip != nullptr)
        {
            EXPECT_EQ(shownStrip, strip); // shown again, not made again
        }
        strip = shownStrip;
        EXPECT_EQ(strip->IsShown(), step.stripShown);
        if (step.stripShown)
        {
            EXPECT_EQ(RectOf(strip), LxRect(0, 0, 133, 400));
        }
        EXPECT_EQ(RectOf(views[G]), step.firstPane);
        EXPECT_EQ(frame->GetActivePane(), views[G]);
    }
    EXPECT_EQ(frame->asked, (std::vector<int>{G, G, G + 1, G + 100, G + 101, X}));

    std::vector<wxWeakRef<wxWindow>> former;
    for (LxView* view : m_document.GetViews())
        former.emplace_back(view);
    ASSERT_TRUE(frame->SetLayout(9));
    for (const wxWeakRef<wxWindow>& view : former)
        EXPECT_EQ(view.get(), nullptr);
    EXPECT_EQ(frame->GetLayout(), 9);
    EXPECT_EQ(m_document.GetViews().size(), 6u); // 3 × 2 cells of 200 pixels
    EXPECT_EQ(Pane<LxView>(frame, X), nullptr);
}

TEST_F(LxFrameEx, TheAutomaticGridFillsThePanelWithMutedPanesAndAtLeastOne)
{
    struct Case
    {
        wxSize client;
        int rows;
        int columns;
    };
    // One cell is 3000 twips, 200 pixels at the 96 dpi of the test display.
    for (const Case& c : {Case{wxSize(900, 440), 2, 4}, Case{wxSize(150, 100), 1, 1}})
    {
        SCOPED_TRACE(testing::Message() << c.client.x << " x " << c.client.y);
        TestFrame* frame = MakeFrame(c.client);
        ASSERT_EQ(wxClientDC(frame).GetPPI().x, 96);
        ASSERT_TRUE(frame->SetLayout(9));
        EXPECT_EQ(frame->GetRows(), c.rows);
        EXPECT_EQ(frame->GetColumns(), c.columns);
        EXPECT_EQ(frame->GetPaneCount(), c.rows * c.columns);
        ASSERT_EQ(m_document.GetViews().size(), static_cast<size_t>(c.rows * c.columns));
        const int width = c.client.x / c.columns;
        const int height = c.client.y / c.rows;
        int order = 0;
        for (int r = 0; r < c.rows; ++r)
            for (int col = 0; col < c.columns; ++col)
            {
                auto* pane = Pane<LxSliceView>(frame, G + 100 * r + col);
                ASSERT_NE(pane, nullptr) << r << ", " << col;
                EXPECT_TRUE(pane->IsMute());
                EXPECT_EQ(pane->GetViewOrder(), order++);
                EXPECT_EQ(RectOf(pane), LxRect(col * width, r * height, col == c.columns - 1 ? c.client.x : (col + 1) * width,
                                               r == c.rows - 1 ? c.client.y : (r + 1) * height));
            }
        LxTestFrame::DestroyAll();
    }
}

TEST_F(LxFrameEx, ThreePlaneLayoutsPlaceTheLargePaneFirst)
{
    TestFrame* frame = MakeFrame(wxSize(600, 400));
    struct Case
    {
        int layout;
        std::map<int, LxRect> rects;
    };
    const std::vector<Case> cases{
        {17, {{X, LxRect(0, 0, 400, 400)}, {G, LxRect(401, 0, 600, 200)}, {G + 100, LxRect(401, 200, 600, 400)}}},
        {18, {{X, LxRect(0, 0, 600, 266)}, {G, LxRect(0, 267, 300, 400)}, {G + 1, LxRect(300, 267, 600, 400)}}},
        {14, {{G, LxRect(0, 0, 300, 400)}, {G + 1, LxRect(300, 0, 600, 400)}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.layout);
        ASSERT_TRUE(frame->SetLayout(c.layout));
        std::map<int, LxRect> rects;
        for (int id : PaneIds(frame))
        {
            EXPECT_NE(Pane<LxSlice3DView>(frame, id), nullptr) << id;
            rects[id] = RectOf(Pane(frame, id));
        }
        EXPECT_EQ(rects, c.rects);
        EXPECT_EQ(frame->GetPaneCount(), static_cast<int>(c.rects.size()));
        EXPECT_EQ(frame->GetActivePane(), Pane(frame, G));
    }
}

TEST_F(LxFrameEx, AnIdOutsideTheTableKeepsTheLayoutAndItsPanes)
{
    TestFrame* frame = MakeFrame(wxSize(400, 300));
    ASSERT_TRUE(frame->SetLayout(4));
    std::vector<wxWeakRef<wxWindow>> panes;
    for (LxView* view : m_document.GetViews())
        panes.emplace_back(view);
    ASSERT_EQ(panes.size(), 4u);
    for (int layout : {10, 11, 99, 0, -3})
    {
        SCOPED_TRACE(layout);
        EXPECT_TRUE(frame->SetLayout(layout));
        EXPECT_EQ(frame->GetLayout(), 4);
        for (const wxWeakRef<wxWindow>& pane : panes)
            EXPECT_NE(pane.get(), nullptr);
        EXPECT_EQ(frame->GetActivePane(), Pane(frame, G));
    }
    EXPECT_FALSE(frame->BuildLayout(10));
    EXPECT_EQ(m_document.GetViews().size(), 4u);
}

TEST_F(LxFrameEx, APaneThatCannotBeMadeEndsItsRowAndTheBuildFails)
{
    TestFrame* frame = MakeFrame(wxSize(400, 300));
    // Pane (0, 0) of layout 4 fails: (0, 1) is not tried, the second row is made.
    frame->failing = {G};
    frame->asked.clear();
    EXPECT_TRUE(frame->SetLayout(4));
    EXPECT_EQ(frame->asked, (std::vector<int>{G, G + 100, G + 101}));
    EXPECT_EQ(PaneIds(frame), (std::vector<int>{G + 100, G + 101}));
    EXPECT_EQ(frame->GetLayout(), 1); // a failed build keeps the former id
    EXPECT_EQ(frame->GetActivePane(), nullptr);

    // The client area reports the failed build.
    TestFrame* failed = MakeFrame(wxSize(200, 200), {G});
    EXPECT_FALSE(m_created);
    EXPECT_EQ(PaneIds(failed), std::vector<int>{});
    EXPECT_EQ(failed->GetActivePane(), nullptr);
}

TEST_F(LxFrameEx, TheActivePaneIsNoneDuringAReLayoutAndEachChangeIsAnnounced)
{
    LxSeenLog log;
    LxRecordingReceiver receiver(log, "pane");
    std::vector<std::uintptr_t> params; // of the active-pane events' ends
    receiver.onEnd = [&params](LxEvent* event) {
        if (event->GetType() == LxEvent::EV_ACTIVE_PANE_CHANGED)
            params.push_back(event->GetParam());
    };
    TestFrame* frame = MakeFrame(wxSize(400, 300));
    ASSERT_TRUE(frame->SetLayout(8));
    for (LxView* active : frame->activeWhileMaking)
        EXPECT_EQ(active, nullptr);
    EXPECT_EQ(frame->activeWhileMaking.size(), 6u); // layout 1, then the strip and four panes
    auto* first = Pane<LxSliceView>(frame, G);
    auto* second = Pane<LxSliceView>(frame, G + 1);
    auto* third = Pane<LxSliceView>(frame, G + 100);
    ASSERT_TRUE(first != nullptr && second != nullptr && third != nullptr);
    ASSERT_EQ(frame->GetActivePane(), first);
    log.Taken();
    frame->sliceChanges.clear();

    frame->SetActivePane(second);
    EXPECT_EQ(frame->GetActivePane(), second);
    EXPECT_EQ(log.Taken(), (std::vector<LxSeen>{{"pane", true, LxEvent::EV_ACTIVE_PANE_CHANGED, true},
                                                {"pane", false, LxEvent::EV_ACTIVE_PANE_CHANGED, true}}));
    EXPECT_EQ(params, std::vector<std::uintptr_t>{reinterpret_cast<std::uintptr_t>(first)});
    EXPECT_EQ(frame->sliceChanges, std::vector<LxSliceView*>{second});

    // The active pane again, by the frame, by its notice or by a click: nothing.
    frame->SetActivePane(second);
    frame->OnActivateView(second);
    Click(second);
    // The strip never becomes the active pane.
    frame->OnActivateView(Pane(frame, X));
    EXPECT_EQ(log.Size(), 0u);
    EXPECT_EQ(frame->GetActivePane(), second);

    // A click in another pane makes it the active pane.
    Click(third);
    EXPECT_EQ(frame->GetActivePane(), third);
    EXPECT_EQ(params, (std::vector<std::uintptr_t>{reinterpret_cast<std::uintptr_t>(first),
                                                   reinterpret_cast<std::uintptr_t>(second)}));

    // State changes count for the active pane only.
    frame->sliceChanges.clear();
    frame->OnViewStateChanged(first);
    frame->OnViewStateChanged(third);
    frame->OnActivePaneStateChanged();
    EXPECT_EQ(frame->sliceChanges, (std::vector<LxSliceView*>{third, third}));
}

TEST_F(LxFrameEx, LayoutEightShowsTheStripBesideFourSlicesAndTheActivePaneInRed)
{
    const ProjectPtr project = FourSlices();
    ASSERT_TRUE(project);
    TestFrame* frame = MakeFrame(wxSize(600, 400));
    ASSERT_TRUE(frame->SetLayout(4));
    ASSERT_TRUE(frame->SetLayout(8));
    ASSERT_EQ(wxClientDC(frame).GetPPI().x, 96);
    ShowProject(project);
    const LxMemDC shown = Captured(frame);

    // The strip, 133 pixels wide, holds thumbnails: more than its background.
    int stripPixels = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 133; ++x)
            stripPixels += shown.GetPixel(x, y) != LxRenderView::kBackground ? 1 : 0;
    EXPECT_GT(stripPixels, 100);
    EXPECT_EQ(shown.GetPixel(133, 200), LxColor(0, 0, 0)); // between the strip and the grid

    // Grid cells of 233 × 200 from x = 134: slice s in pane s, about grey 51 · (s + 1).
    struct Cell
    {
        int id;
        LxRect rect;
        int grey;
    };
    const std::vector<Cell> cells{{G, LxRect(134, 0, 367, 200), 52},
                                  {G + 1, LxRect(367, 0, 600, 200), 103},
                                  {G + 100, LxRect(134, 200, 367, 400), 154},
                                  {G + 101, LxRect(367, 200, 600, 400), 205}};
    for (const Cell& cell : cells)
    {
        SCOPED_TRACE(cell.id);
        EXPECT_EQ(RectOf(Pane(frame, cell.id)), cell.rect);
        const LxPoint centre = cell.rect.CenterPoint();
        const LxColor grey = shown.GetPixel(centre.x, centre.y);
        EXPECT_NEAR(grey.r, cell.grey, 4);
        EXPECT_EQ(grey.r, grey.g);
        EXPECT_EQ(grey.g, grey.b);
        EXPECT_EQ(shown.GetPixel(cell.rect.left, centre.y), cell.id == G ? kRed : kBlue);
    }
}
} // namespace
