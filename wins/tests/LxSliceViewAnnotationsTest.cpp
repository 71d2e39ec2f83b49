/*
 * Drives the slice view's annotation tools the way a user does and checks what results: menu
 * commands and mouse events go straight to the view's event handler, and the checks read the
 * project's annotation list, the world points of the shapes, the ends recorded by an event
 * receiver, the red pixels of the printed view and the answers given to modal dialogs. Each test
 * gets its view from View(), which opens a fresh three-slice CT project, sets the grey window and
 * starts a new event log. Settle must run before clicks and commands, because window-to-slice
 * mapping depends on a completed render. A TextDialogAnswer must be built before the click that
 * opens its dialog.
 */
#include "LxSliceView.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include <wx/testing.h>
#include <wx/textctrl.h>

#include "DlgTextAnn.h"
#include "LxAnnAngle.h"
#include "LxAnnArrow.h"
#include "LxAnnDistance.h"
#include "LxEventSender.h"
#include "LxSliceViewFixture.h"
#include "LxTestDialogs.h"
#include "LxTestPump.h"
#include "LxTextAnn.h"
#include "ViewParams.h"

namespace
{
// The exact question the clear-all command must ask; the message-box expectation matches this
// text, so any change to the wording there has to be made here too.
const wxString kClearAllQuestion = wxS("Do you want to remove all annotations from all frames?");

/// The ends of annotation events, in order: type and parameter.
class EventLog : public LxEventReceiver
{
public:
    // Appends one entry per finished event, in arrival order, so tests can compare the whole
    // sequence with a single vector equality.
    void OnEnd(LxEvent* event) override { ends.emplace_back(event->GetType(), event->GetParam()); }
    std::vector<std::pair<int, std::uintptr_t>> ends;
};

// Events carry the annotation as an integer parameter; converting the pointer the same way lets a
// logged end be matched to a particular annotation object.
std::uintptr_t ParamOf(const boost::intrusive_ptr<LxAnnotation>& annotation)
{
    return reinterpret_cast<std::uintptr_t>(annotation.get());
}

// Straight-line distance in x, y and z; the fourth component is ignored.
double Distance(const LxTuple4D<double>& a, const LxTuple4D<double>& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// Only x, y and z are compared. The tight default works because both sides come from the same
// window pixel mapped through the same view.
void ExpectWorldNear(const LxTuple4D<double>& actual, const LxTuple4D<double>& expected, double tolerance = 1e-9)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A strong red with little green or blue; a grey pixel, whose three components are equal, can
// never pass, so windowed picture pixels do not count.
bool IsMeasureRed(LxColor c)
{
    return c.r >= 200 && c.g <= 60 && c.b <= 60;
}

// The two-pixel band along each edge is left out: on a 256 × 256 print, pixels 2 to 253 in each
// direction are examined.
int RedCount(const LxMemDC& dc)
{
    int count = 0;
    for (int y = 2; y < dc.GetHeight() - 2; ++y)
        for (int x = 2; x < dc.GetWidth() - 2; ++x)
            count += IsMeasureRed(dc.GetPixel(x, y)) ? 1 : 0;
    return count;
}

/// Answers the next modal text dialog as the user would: its text typed over, then
/// OK or Cancel pressed. Notes whether the mouse capture was free meanwhile.
class TextDialogAnswer
{
public:
    // Polls repeatedly until the dialog has been answered or ten seconds have passed. Building the
    // object before the click is what lets the polling run while the dialog's modal loop is up.
    TextDialogAnswer(wxString text, int button) : m_text(std::move(text)), m_button(button)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        LxRepeatInLoop(*wxTheApp, [this, end] { return Poll() || std::chrono::steady_clock::now() >= end; });
    }
    bool Answered() const { return m_answered; }
    const wxString& Shown() const { return m_shown; }
    bool CaptureWasFree() const { return m_captureFree; }

private:
    /// Answers the dialog when it is up.
    bool Poll()
    {
        // Scans every top-level window for a text dialog that is currently modal; other windows
        // and non-modal dialogs are skipped.
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<DlgTextAnn*>(window); dialog != nullptr && dialog->IsModal())
            {
                // Checked while the dialog is up, so it shows whether the view released its mouse
                // capture before opening the dialog.
                m_captureFree = wxWindow::GetCapture() == nullptr;
                // The text the dialog opened with, recorded before it is overwritten, so an edit
                // can be checked for showing the old text.
                m_shown = dialog->GetEdit()->GetValue();
                dialog->GetEdit()->SetValue(m_text);
                LxClick(dialog->FindWindow(m_button));
                m_answered = true;
                return true;
            }
        return false;
    }

    wxString m_text;
    int m_button;
    bool m_answered = false;
    bool m_captureFree = false;
    wxString m_shown;
};

class LxSliceViewAnnotationsTest : public LxSliceViewFixture
{
protected:
    void TearDown() override
    {
        m_events.reset();
        LxSliceViewFixture::TearDown();
    }

    /// Three 256 × 256 slices of 0.5 mm pixels: a block at 40 HU on −1024 HU, in a 256 × 256 view.
    LxSliceView* View()
    {
        // Three slices in a 256 × 256 view; the window of 40 wide 400 keeps the block and
        // background apart in grey.
        m_files = CtFiles(3, Block());
        m_project = Open(m_files);
        EXPECT_TRUE(m_project);
        // Returns null after the failed expectation so each test's ASSERT_NE stops it instead of
        // using a missing project.
        if (!m_project)
            return nullptr;
        LxSliceView* view = MakeView(m_project, wxSize(kCtSide, kCtSide));
        view->GetViewParams()->SetWL(40);
        view->GetViewParams()->SetWW(400);
        view->SetSlice(ItemLoc(m_project, 0), true, false);
        // The scene must be valid before any window point can be turned into slice or world
        // coordinates.
        EXPECT_TRUE(view->IsSceneValid());
        // A new log for each view, so ends from earlier set-up never show in a test's checks.
        m_events = std::make_unique<EventLog>();
        return view;
    }

    /// The redraw of the annotations that the last change started is done: the image has its place again.
    static void Settle(LxSliceView* view)
    {
        // Both conditions are needed: the renderer may be idle while the scene is still invalid
        // after a change.
        EXPECT_TRUE(LxPumpUntil([view] { return !view->GetRenderer()->IsUpdating() && view->IsSceneValid(); }));
    }

    /// A command once the last redraw is done, as a user's click on the ribbon comes.
    static void Command(LxSliceView* view, int id)
    {
        Settle(view);
        wxCommandEvent command(wxEVT_MENU, id);
        view->GetEventHandler()->ProcessEvent(command);
    }

    // The held-button flag travels with the event, so motion with the left button held is seen as
    // a drag and without it as hovering.
    static void Send(LxSliceView* view, wxEventType type, const wxPoint& p, bool leftHeld)
    {
        wxMouseEvent event(type);
        event.SetEventObject(view);
        event.SetPosition(p);
        event.SetLeftDown(leftHeld);
        view->GetEventHandler()->ProcessEvent(event);
    }
    static void Click(LxSliceView* view, const wxPoint& p)
    {
        Send(view, wxEVT_LEFT_DOWN, p, true);
        Send(view, wxEVT_LEFT_UP, p, false);
    }
    // A move with the button up: between the clicks of a two-point shape, the tool follows the
    // pointer this way.
    static void MoveTo(LxSliceView* view, const wxPoint& p) { Send(view, wxEVT_MOTION, p, false); }


    /// Places a two-point shape with the tool: a click, a move, a click.
    static void TwoClicks(LxSliceView* view, const wxPoint& a, const wxPoint& b)
    {
        // Settling first keeps the mapping the clicks use current with the last rendered picture.
        Settle(view);
        Click(view, a);
        MoveTo(view, b);
        Click(view, b);
    }

    LxAnnotations& Annotations() { return m_project->GetAnnotations(); }
    // Walks the annotation list in order; the index must be below the list's size, and a non-shape
    // annotation yields null.
    LxAnnShape* Shape(int index)
    {
        auto it = Annotations().begin();
        std::advance(it, index);
        return dynamic_cast<LxAnnShape*>(it->get());
    }

    Paths m_files;
    ProjectPtr m_project;
    std::unique_ptr<EventLog> m_events;
};
} // namespace

TEST_F(LxSliceViewAnnotationsTest, ADistanceOfAHundredSlicePixelsMeasuresFiftyMillimetresOnItsSlice)
{
    LxSliceView* view = View();
    ASSERT_NE(view, nullptr);
    Command(view, LX_ID_MEASURE_DISTANCE);
    ASSERT_EQ(m_document.GetViewSettings().GetMode(), OP_DISTANCE);
    // Slice pixels 50 and 150 on one row: 100 pixels of 0.5 mm, so a 50 mm length.
    const wxPoint a = Wnd(view, 50, 60);
    const wxPoint b = Wnd(view, 150, 60);
    Click(view, a);
    EXPECT_TRUE(view->HasCapture()); // kept between the clicks
    MoveTo(view, b);
    // The rubber band is drawn over the picture while the second point is sought.
    EXPECT_GT(RedCount(Printed(view)), 50);
    Click(view, b);
    EXPECT_FALSE(view->HasCapture());

    ASSERT_EQ(Annotations().size(), 1u);
    const boost::intrusive_ptr<LxAnnotation> added = Annotations().front();
    ASSERT_EQ(added->GetType(), LxAnnotation::ANN_DISTANCE);
    const auto* distance = static_cast<const LxAnnDistance*>(added.get());
    ExpectWorldNear(distance->GetPoint(0), World(view, a));
    ExpectWorldNear(distance->GetPoint(1), World(view, b));
    // The ends were taken at whole window pixels, so the length can be off by about one pixel's
    // worth of millimetres.
    EXPECT_NEAR(distance->GetLength(), 50.0, 0.6); // a window pixel is about half a millimetre
    EXPECT_EQ(added->GetSliceOrientation(), XY);
    // An XY annotation is tied to the slice id of image 0, slice 0.
    EXPECT_EQ(added->GetSlice(), m_project->GetSliceId(0, 0, 0));
    EXPECT_FALSE(added->GetSlice().empty());
    EXPECT_EQ(m_events->ends, (std::vector<std::pair<int, std::uintptr_t>>{{8, ParamOf(added)}}));
    // The renderer draws it in the picture.
    EXPECT_TRUE(LxPumpUntil([view] { return !view->GetRenderer()->IsUpdating() && RedCount(Printed(view)) > 50; }));
}

TEST_F(LxSliceViewAnnotationsTest, AtOneWindowPixelPerSlicePixelAHundredPixelsAreFiftyMillimetresExactly)
{
    LxSliceView* view = View();
    ASSERT_NE(view, nullptr);
    const LxSize window = view->GetRenderer()->GetWndSize();
    // The region of interest is set to the whole window; with the 256-pixel image in a 256-pixel
    // view, one window pixel maps to one slice pixel, and the synchronous update applies it before
    // the points are mapped.
    view->GetRenderer()->SetROI(LxROIT<double>(0, 0, window.cx, window.cy));
    view->OnUpdate(nullptr, HINT_SYNCHRONOUS, nullptr);
    const wxPoint a = Wnd(view, 60, 70);
    const wxPoint b = Wnd(view, 160, 70);
    ASSERT_EQ(b.x - a.x, 100);
    Command(view, LX_ID_MEASURE_DISTANCE);
    TwoClicks(view, a, b);
    ASSERT_EQ(Annotations().size(), 1u);
    const auto* distance = dynamic_cast<const LxAnnDistance*>(Annotations().front().get());
    ASSERT_NE(distance, nullptr);
    EXPECT_NEAR(distance->GetLength(), 50.0, 1e-9); // labelled "50.0 mm"
}

TEST_F(LxSliceViewAnnotationsTest, ASecondClickOutsideTheImageEndsAtItsBorderWhileAFirstOneStartsNothing)
{
    LxSliceView* view = View();
    ASSERT_NE(view, nullptr);
    Command(view, LX_ID_MEASURE_DISTANCE);
    LxTuple2D<double> corner;
    view->SliceToWnd(LxTuple2D<double>(0, 0), corner);
    // The image starts more than three pixels in, so the point (2, 2) lies in the margin outside
    // it.
    ASSERT_GT(corner.x, 3); // the margin around the image
    Click(view, wxPoint(2, 2));
    EXPECT_FALSE(view->HasCapture());
    MoveTo(view, wxPoint(100, 100));
    // Because the click in the margin started nothing, this click becomes the distance's first
    // point.
    Click(view, wxPoint(100, 100)); // a first click again
    EXPECT_TRUE(Annotations().empty());

    const wxPoint outside(253, 100);
    MoveTo(view, outside);
    Click(view, outside);
    ASSERT_EQ(Annotations().size(), 1u);
    // Ends at the image's right edge, within a window pixel.
    LxTuple4D<double> edge;
    ASSERT_TRUE(view->SliceToWorld(LxTuple2D<double>(kCtSide, 0), edge));
    EXPECT_NEAR(Shape(0)->GetPoint(1).x, edge.x, 1.1);
    ExpectWorldNear(Shape(0)->GetPoint(0), World(view, wxPoint(100, 100)));
}

TEST_F(LxSliceViewAnnotationsTest, AnArrowHasItsTipAtItsFirstClick)
{
    LxSliceView* view = View();
    ASSERT_NE(view, nullptr);
    Command(view, LX_ID_ARROW_ANN);
    const wxPoint tip = Wnd(view, 40, 40);
    const wxPoint tail = Wnd(view, 120, 90);
    TwoClicks(view, tip, tail);
    ASSERT_EQ(Annotations().size(), 1u);
    EXPECT_EQ(Annotations().front()->GetType(), LxAnnotation::ANN_ARROW);
    ExpectWorldNear(Shape(0)->GetPoint(0), World(view, tip));
    ExpectWorldNear(Shape(0)->GetPoint(1), World(view, tail));
}

TEST_F(LxSliceViewAnnotationsTest, AnAngleStoresTheFirstLegEndTheVertexAndTheSecondLegEnd)
{
    LxSliceView* view = View();
    ASSERT_NE(view, nullptr);
    // The vertex is clicked first, then the end of the first leg, then the end of the second; the
    // stored order differs.
    Command(view, LX_ID_MEASURE_ANGLE);
    const wxPoint vertex = Wnd(view, 100, 100);
    const wxPoint first = Wnd(view, 180, 100);
    const wxPoint second = Wnd(view, 100, 180);
    Click(view, vertex);
    MoveTo(view, first);
    EXPECT_GT(RedCount(Printed(view)), 30); // the first leg
    Click(view, first);
    MoveTo(view, second);
    Click(view, second);
    ASSERT_EQ(Annotations().size(), 1u);
    ASSERT_EQ(Annotations().front()->GetType(), LxAnnotation::ANN_ANGLE);
    const LxAnnShape* angle = Shape(0);
    ExpectWorldNear(angle->GetPoint(0), World(view, first));
    ExpectWorldNear(angle->GetPoint(1), World(view, vertex));
    ExpectWorldNear(angle->GetPoint(2), World(view, second));
    const LxTuple4D<double> v = angle->GetPoint(1);
    const LxTuple4D<double> p = angle->GetPoint(0);
    const LxTuple4D<double> q = angle->GetPoint(2);
    // The angle at the vertex from the dot product of the two legs in x and y only, as all three
    // points lie on one XY slice. The legs run 80 slice pixels right and 80 down, so the dot
    // product is 0 and the angle 90 degrees.
    const double degrees =
        std::acos(((p.x - v.x) * (q.x - v.x) + (p.y - v.y) * (q.y - v.y)) / (Distance(p, v) * Distance(q, v))) *
        180.0 / std::numbers::pi;
    EXPECT_NEAR(degrees, 90.0, 0.5);
    EXPECT_FALSE(view->HasCapture());
}

TEST_F(LxSliceViewAnnotationsTest, AToolChangeDropsAHalfPlacedShapeAndTheNextToolStartsAfresh)
{
    LxSliceView* view = View();
    ASSERT_NE(view, nullptr);
    // A baseline, so the checks compare with whatever red the picture has before a tool draws
    // anything.
    const int before = RedCount(Printed(view));
    Command(view, LX_ID_MEASURE_DISTANCE);
    Click(view, Wnd(view, 50, 50));
    MoveTo(view, Wnd(view, 150, 50));
    ASSERT_GT(RedCount(Printed(view)), before + 50);
    Command(view, LX_ID_MEASURE_ANGLE);
    EXPECT_FALSE(view->HasCapture());
    // Back to the baseline count: the rubber band of the dropped distance is no longer drawn.
    EXPECT_EQ(RedCount(Printed(view)), before);

    const wxPoint vertex = Wnd(view, 60, 60);
    const wxPoint first = Wnd(view, 160, 60);
    const wxPoint second = Wnd(view, 60, 160);
    Click(view, vertex);
    MoveTo(view, first);
    Click(view, first);
    MoveTo(view, second);
    Click(view, second);
    ASSERT_EQ(Annotations().size(), 1u);
    ExpectWorldNear(Shape(0)->GetPoint(1), World(view, vertex));

    // A tool chosen elsewhere (another view, the ribbon) drops it at the next mouse message.
    Command(view, LX_ID_ARROW_ANN);
    Click(view, Wnd(view, 50, 50));
    ASSERT_TRUE(view->HasCapture());
    // The mode is changed in the shared settings, not through the view's command; the view only
    // notices at the next mouse message.
    m_document.GetViewSettings().SetMode(OP_ANGLE);
    MoveTo(view, Wnd(view, 70, 70));
    EXPECT_FALSE(view->HasCapture());
    Click(view, Wnd(view, 90, 90));
    Click(view, Wnd(view, 100, 90));
    // These two clicks give the new angle its vertex and its first leg only, so no third
    // annotation is placed.
    EXPECT_EQ(Annotations().size(), 1u); // two clicks of a new angle place nothing yet
}

TEST_F(LxSliceViewAnnotationsTest, ClearingTheSliceKeepsOtherSlicesAnnotationsAndClearingAllAsksFirst)
{
    LxSliceView* view = View();
    ASSERT_NE(view, nullptr);
    Command(view, LX_ID_MEASURE_DISTANCE);
    TwoClicks(view, Wnd(view, 50, 50), Wnd(view, 150, 50));
    TwoClicks(view, Wnd(view, 50, 80), Wnd(view, 150, 80));
    // A distance on the second slice, which must survive clearing the first.
    view->SetSlice(ItemLoc(m_project, 1), true, false);
    TwoClicks(view, Wnd(view, 50, 50), Wnd(view, 150, 50));
    ASSERT_EQ(Annotations().size(), 3u);
    const boost::intrusive_ptr<LxAnnotation> other = Annotations().back();
    EXPECT_NE(other->GetSlice(), Annotations().front()->GetSlice());

    view->SetSlice(ItemLoc(m_project, 0), true, false);
    m_events->ends.clear();
    Command(view, LX_ID_CLEAR_ANN);
    ASSERT_EQ(Annotations().size(), 1u);
    EXPECT_EQ(Annotations().front(), other);
    // Clearing the shown slice removes its two distances and reports one end with a zero
    // parameter.
    EXPECT_EQ(m_events->ends, (std::vector<std::pair<int, std::uintptr_t>>{{11, 0}}));

    m_events->ends.clear();
    {
        // Answering No leaves every annotation in place and reports no end.
        wxTEST_DIALOG(Command(view, LX_ID_CLEAR_ALL_ANN), LxExpectMessageBox(kClearAllQuestion, wxNO));
    }
    EXPECT_EQ(Annotations().size(), 1u);
    EXPECT_TRUE(m_events->ends.empty());
    {
        wxTEST_DIALOG(Command(view, LX_ID_CLEAR_ALL_ANN), LxExpectMessageBox(kClearAllQuestion, wxYES));
    }
    EXPECT_TRUE(Annotations().empty());
    EXPECT_EQ(m_events->ends, (std::vector<std::pair<int, std::uintptr_t>>{{12, 0}}));
    // Nothing to clear: no question.
    Command(view, LX_ID_CLEAR_ALL_ANN);
}

TEST_F(LxSliceViewAnnotationsTest, TheTextToolAsksForTheTextAndCancelOrAnEmptyTextCreatesNothing)
{
    LxSliceView* view = View();
    ASSERT_NE(view, nullptr);
    Command(view, LX_ID_TEXT_ANN);
    const wxPoint at = Wnd(view, 60, 70);
    struct Case
    {
        const char* name;
        const wchar_t* text;
        int button;
        bool created;
    };
    // The cases run in order at one point; only the last creates an annotation, so it is the
    // list's front after the loop.
    const std::vector<Case> cases{
        {"cancelled", L"note", wxID_CANCEL, false},
        {"empty", L"", wxID_OK, false},
        {"written", L"two\nlines", wxID_OK, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_events->ends.clear();
        // Built before the click so its polling answers the dialog the click opens.
        TextDialogAnswer answer(c.text, c.button);
        Click(view, at);
        ASSERT_TRUE(answer.Answered());
        EXPECT_TRUE(answer.CaptureWasFree());
        EXPECT_EQ(Annotations().size(), c.created ? 1u : 0u);
        EXPECT_EQ(m_events->ends.size(), c.created ? 1u : 0u);
    }
    const auto* text = dynamic_cast<const LxTextAnn*>(Annotations().front().get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(), wxS("two\nlines"));
    ExpectWorldNear(text->GetPoint(0), World(view, at));
}

TEST_F(LxSliceViewAnnotationsTest, TheModifyToolMovesByTheWorldDeltaAndADoubleClickEditsAText)
{
    LxSliceView* view = View();
    ASSERT_NE(view, nullptr);
    Command(view, LX_ID_MEASURE_DISTANCE);
    const wxPoint a = Wnd(view, 50, 50);
    const wxPoint b = Wnd(view, 150, 50);
    TwoClicks(view, a, b);
    ASSERT_EQ(Annotations().size(), 1u);
    const LxTuple4D<double> first = Shape(0)->GetPoint(0);
    const LxTuple4D<double> second = Shape(0)->GetPoint(1);

    Command(view, LX_ID_MODIFY_ANN);
    m_events->ends.clear();
    // The middle of the distance line, away from both ends, grabs the whole shape rather than one
    // point.
    const wxPoint grab((a.x + b.x) / 2, a.y); // on the line: the whole shape
    const wxPoint drop = grab + wxPoint(20, 30);
    Send(view, wxEVT_LEFT_DOWN, grab, true);
    Send(view, wxEVT_MOTION, drop, true);
    Send(view, wxEVT_LEFT_UP, drop, false);
    const LxTuple4D<double> from = World(view, grab);
    const LxTuple4D<double> to = World(view, drop);
    // Both points move by the same world delta, the difference between the world points of drop
    // and grab.
    ExpectWorldNear(Shape(0)->GetPoint(0), LxTuple4D<double>(first.x + to.x - from.x, first.y + to.y - from.y,
                                                             first.z + to.z - from.z, 0));
    ExpectWorldNear(Shape(0)->GetPoint(1), LxTuple4D<double>(second.x + to.x - from.x, second.y + to.y - from.y,
                                                             second.z + to.z - from.z, 0));
    EXPECT_EQ(m_events->ends,
              (std::vector<std::pair<int, std::uintptr_t>>{{9, ParamOf(Annotations().front())}}));
    EXPECT_FALSE(view->HasCapture());

    // A text, then its double click as wxGTK delivers it: press, release, press, double click, release.
    Command(view, LX_ID_TEXT_ANN);
    const wxPoint at = Wnd(view, 60, 150);
    {
        TextDialogAnswer answer(L"before", wxID_OK);
        Click(view, at);
        ASSERT_TRUE(answer.Answered());
    }
    ASSERT_EQ(Annotations().size(), 2u);
    Settle(view); // drawn: its box is known
    Command(view, LX_ID_MODIFY_ANN);
    // Three window pixels right of and below the text's anchor, inside its drawn box.
    const wxPoint inside = at + wxPoint(3, 3);
    TextDialogAnswer answer(L"after", wxID_OK);
    Send(view, wxEVT_LEFT_DOWN, inside, true);
    Send(view, wxEVT_LEFT_UP, inside, false);
    Send(view, wxEVT_LEFT_DOWN, inside, true);
    Send(view, wxEVT_LEFT_DCLICK, inside, true);
    Send(view, wxEVT_LEFT_UP, inside, false);
    ASSERT_TRUE(answer.Answered());
    // The edit dialog opens showing the current text, which is then replaced.
    EXPECT_EQ(answer.Shown(), wxS("before"));
    EXPECT_TRUE(answer.CaptureWasFree());
    EXPECT_EQ(static_cast<const LxTextAnn*>(Annotations().back().get())->GetText(), wxS("after"));
    EXPECT_FALSE(view->HasCapture());
}

TEST_F(LxSliceViewAnnotationsTest, DeletingWhereTwoOverlapRemovesTheFirstAndTheProjectFileKeepsTheRest)
{
    LxSliceView* view = View();
    ASSERT_NE(view, nullptr);
    Command(view, LX_ID_MEASURE_DISTANCE);
    const wxPoint a = Wnd(view, 50, 50);
    const wxPoint b = Wnd(view, 150, 50);
    TwoClicks(view, a, b);
    // Two identical distances lie exactly on top of each other.
    TwoClicks(view, a, b);
    Command(view, LX_ID_ARROW_ANN);
    TwoClicks(view, Wnd(view, 40, 120), Wnd(view, 100, 160));
    ASSERT_EQ(Annotations().size(), 3u);
    const boost::intrusive_ptr<LxAnnotation> firstOne = Annotations().front();

    Command(view, LX_ID_DEL_ANN);
    m_events->ends.clear();
    Settle(view);
    // A click on their shared midpoint removes only the one earlier in the list.
    Click(view, wxPoint((a.x + b.x) / 2, a.y));
    ASSERT_EQ(Annotations().size(), 2u);
    EXPECT_NE(Annotations().front(), firstOne);
    EXPECT_EQ(m_events->ends, (std::vector<std::pair<int, std::uintptr_t>>{{10, ParamOf(firstOne)}}));

    // Saved and opened again: the distance and the arrow come back.
    ASSERT_TRUE(m_project->SaveProject());
    // The same files opened again, so the saved annotations are read back from them.
    const ProjectPtr reopened = Open(m_files);
    ASSERT_TRUE(reopened);
    ASSERT_EQ(reopened->GetAnnotations().size(), 2u);
    const auto* distance = dynamic_cast<const LxAnnDistance*>(reopened->GetAnnotations().front().get());
    const auto* arrow = dynamic_cast<const LxAnnArrow*>(reopened->GetAnnotations().back().get());
    ASSERT_NE(distance, nullptr);
    ASSERT_NE(arrow, nullptr);
    // A looser tolerance after the round trip through the saved file.
    ExpectWorldNear(distance->GetPoint(0), World(view, a), 1e-4);
    EXPECT_EQ(distance->GetSlice(), m_project->GetSliceId(0, 0, 0));
}

TEST_F(LxSliceViewAnnotationsTest, AnAnnotationAcrossTheSlicesCarriesItsPlaneButNoSliceId)
{
    LxSliceView* view = View();
    ASSERT_NE(view, nullptr);
    for (const EOrientation plane : {XZ, YZ})
    {
        SCOPED_TRACE(plane);
        LxSliceLoc location;
        // Plane 120 across the image, a side plane running through all three slices.
        ASSERT_TRUE(m_project->GetSliceLoc(m_project->GetImage(0), plane, 120, 0, location));
        Settle(view);
        view->SetSlice(location, true, false);
        ASSERT_TRUE(view->IsSceneValid());
        Command(view, LX_ID_MEASURE_DISTANCE);
        TwoClicks(view, Wnd(view, 50, 1), Wnd(view, 150, 1));
        ASSERT_FALSE(Annotations().empty());
        EXPECT_EQ(Annotations().back()->GetSliceOrientation(), plane);
        // A side-plane shape spans slices, so it keeps its orientation but no slice id.
        EXPECT_TRUE(Annotations().back()->GetSlice().empty());
        Command(view, LX_ID_MEASURE_DISTANCE); // the tool off again
    }
    EXPECT_EQ(Annotations().size(), 2u);
}
