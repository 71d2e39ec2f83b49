/*
 * Tests the document and view layer. RecordingView overrides the initial-update, update,
 * activation and draw hooks, records each call and then calls the base. LxTestFrame hosts the
 * views and LxTestDocument holds them. The tests cover project reference counts, activation
 * through the frame's active pane and by clicks, hints that skip their sender, how documents and
 * views outlive each other, what the document template creates, and printing through OnDraw.
 * TearDown destroys every test frame.
 */
#include "LxView.h"

#include <gtest/gtest.h>

#include <vector>

#include <wx/app.h>

#include "LxDocTemplate.h"
#include "LxTestDocument.h"
#include "LxTestFrame.h"

namespace
{
/// A view that records what reaches it and paints itself in one colour.
class RecordingView : public LxView
{
public:
    struct Update
    {
        LxView* sender;
        LxLPARAM hint;
    };

    RecordingView() = default;
    explicit RecordingView(wxWindow* parent) { Create(parent); }

    // Counts the call, then calls the base so that its own work still runs; the base's initial
    // update is what produces the single OnUpdate checked later.
    void OnInitialUpdate() override
    {
        ++initialUpdates;
        LxView::OnInitialUpdate();
    }
    void OnUpdate(LxView* sender, LxLPARAM hint, wxObject* object) override
    {
        updates.push_back({sender, hint});
        LxView::OnUpdate(sender, hint, object);
    }
    void OnActivateView(bool activate, LxView* activated, LxView* deactivated) override
    {
        activations.push_back(activate);
        LxView::OnActivateView(activate, activated, deactivated);
    }
    // Fills the whole DC with one colour, so any pixel of a printed image can be compared with it.
    void OnDraw(LxMemDC* dc) override { dc->FillSolidRect(LxRect(0, 0, dc->GetWidth(), dc->GetHeight()), colour); }

    int initialUpdates = 0;
    std::vector<Update> updates;
    std::vector<bool> activations;
    LxColor colour{10, 200, 30};
};

/// A press of the left button at (x, y) as wx delivers it to the view.
void Press(wxWindow* window, int x, int y)
{
    // The event goes straight to the view's handler, not through the system's input queue, so its
    // effect can be checked right after the call.
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    press.SetPosition(wxPoint(x, y));
    press.SetEventObject(window);
    // Marks the left button as held, as in a real press.
    press.m_leftDown = true;
    window->GetEventHandler()->ProcessEvent(press);
}

class LxViewTest : public ::testing::Test
{
protected:
    void TearDown() override { LxTestFrame::DestroyAll(); }
};
} // namespace

TEST_F(LxViewTest, HoldsTheProjectItIsGivenWithOneReference)
{
    auto* frame = new LxTestFrame;
    auto* view = new RecordingView(frame);
    EXPECT_FALSE(view->GetProject());

    boost::intrusive_ptr<LxProject> project = LxProject::New();
    view->SetProject(project);
    // Setting the same project again adds no reference: the count stays at 2.
    view->SetProject(project);
    EXPECT_EQ(project->GetReferenceCount(), 2); // this test's and the view's
    EXPECT_EQ(view->GetProject(), project);
    view->SetProject(nullptr);
    EXPECT_EQ(project->GetReferenceCount(), 1);
}

TEST_F(LxViewTest, IsActiveOnlyWhileItsFrameNamesItTheActivePane)
{
    auto* frame = new LxTestFrame;
    auto* view = new RecordingView(frame);
    auto* other = new RecordingView(frame);
    EXPECT_EQ(view->LxGetParentFrame(), frame);
    EXPECT_FALSE(view->IsActiveView());
    // Being active depends on the frame's active pane: naming another pane leaves this view
    // inactive.
    frame->SetActivePane(other);
    EXPECT_FALSE(view->IsActiveView());
    frame->SetActivePane(view);
    EXPECT_TRUE(view->IsActiveView());

    // Inside a plain top-level window there is no frame.
    auto* window = new wxFrame(nullptr, wxID_ANY, wxS("plain"));
    // Its parent is a plain wxFrame, not an LxFrameWnd, so the view finds no frame and is never
    // active.
    auto* orphan = new RecordingView(window);
    EXPECT_EQ(orphan->LxGetParentFrame(), nullptr);
    EXPECT_FALSE(orphan->IsActiveView());
}

TEST_F(LxViewTest, AClickMakesItTheActiveViewAndTellsTheFrameOnce)
{
    auto* frame = new LxTestFrame;
    auto* first = new RecordingView(frame);
    auto* second = new RecordingView(frame);

    Press(second, 5, 5);
    EXPECT_EQ(frame->GetActiveView(), second);
    EXPECT_EQ(frame->Activations(), std::vector<LxView*>{second});
    EXPECT_TRUE(second->IsActiveView());

    // The former view hears of its deactivation, which the frame does not.
    Press(first, 5, 5);
    // The second view heard true on its own click and false when the first one was clicked.
    EXPECT_EQ(second->activations, std::vector<bool>({true, false}));
    EXPECT_EQ(frame->Activations(), (std::vector<LxView*>{second, first}));
    // Clicking the view that is already active adds no activation.
    Press(first, 6, 6);
    EXPECT_EQ(frame->Activations().size(), 2u);

    // A destroyed view stops being the active one.
    first->Destroy();
    EXPECT_EQ(frame->GetActiveView(), nullptr);
}

TEST_F(LxViewTest, TheDocumentPassesHintsToEveryViewButTheSender)
{
    auto* frame = new LxTestFrame;
    auto* a = new RecordingView(frame);
    auto* b = new RecordingView(frame);
    LxTestDocument document;
    document.AddView(a);
    document.AddView(b);
    // Adding the same view twice keeps a single entry.
    document.AddView(b);
    EXPECT_EQ(document.GetViews(), (std::vector<LxView*>{a, b}));
    EXPECT_EQ(a->GetDocument(), &document);

    // Hint 32 reaches b with a as its sender; a, as the sender, gets nothing.
    document.UpdateAllViews(a, 32);
    ASSERT_EQ(b->updates.size(), 1u);
    EXPECT_EQ(b->updates[0].sender, a);
    EXPECT_EQ(b->updates[0].hint, 32u);
    EXPECT_TRUE(a->updates.empty());

    // UpdateView reaches the view itself with a null sender.
    a->UpdateView(4);
    ASSERT_EQ(a->updates.size(), 1u);
    EXPECT_EQ(a->updates[0].sender, nullptr);

    // A destroyed view leaves the list.
    delete b;
    EXPECT_EQ(document.GetViews(), std::vector<LxView*>{a});
}

TEST_F(LxViewTest, ViewsOutliveTheirDocumentAndAnAutoDeletingDocumentGoesWithItsLastView)
{
    auto* frame = new LxTestFrame;
    auto* view = new RecordingView(frame);
    {
        LxTestDocument document;
        document.AddView(view);
    }
    // The document's destruction clears the view's document pointer.
    EXPECT_EQ(view->GetDocument(), nullptr);

    bool deleted = false;
    class Watched : public LxTestDocument
    {
    public:
        explicit Watched(bool& deleted) : m_deleted(deleted) {}
        ~Watched() override { m_deleted = true; }

    private:
        bool& m_deleted;
    };
    auto* document = new Watched(deleted);
    document->SetAutoDelete(true);
    document->AddView(view);
    auto* other = new RecordingView(frame);
    document->AddView(other);
    // Deleting a view that is not the last one leaves the auto-deleting document alive; deleting
    // the last one deletes it.
    delete other;
    EXPECT_FALSE(deleted);
    delete view;
    EXPECT_TRUE(deleted);
}

TEST_F(LxViewTest, TheTemplateMakesDocumentFrameAndViewAndTheFrameInitialisesTheView)
{
    RecordingView* made = nullptr;
    LxDocTemplate docTemplate([] { return new LxTestDocument; }, [](LxDocument*) { return new LxTestFrame; },
                              [&made] { return made = new RecordingView; });
    LxDocument* document = docTemplate.CreateNewDocument();
    ASSERT_NE(document, nullptr);
    // Documents made by the template delete themselves with their last view.
    EXPECT_TRUE(document->IsAutoDelete());
    LxFrameWnd* frame = docTemplate.CreateNewFrame(document);
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetParent(), frame);
    EXPECT_EQ(document->GetViews(), std::vector<LxView*>{made});

    // OnInitialUpdate runs once, and its base sends one OnUpdate with a null sender and hint 0.
    docTemplate.InitialUpdateFrame(frame, document, true);
    EXPECT_EQ(made->initialUpdates, 1);
    ASSERT_EQ(made->updates.size(), 1u); // OnUpdate(null, 0, null)
    EXPECT_EQ(made->updates[0].hint, 0u);
    // The first view becomes the active one without being told.
    EXPECT_EQ(frame->GetActiveView(), made);
    // The first view is made active without any OnActivateView call.
    EXPECT_TRUE(made->activations.empty());
    EXPECT_TRUE(frame->IsShown());
}

TEST_F(LxViewTest, PrintingDrawsWhatAPaintDraws)
{
    auto* frame = new LxTestFrame(wxSize(80, 60));
    auto* view = new RecordingView(frame);
    // Layout gives the view its size inside the frame before the client size is read.
    frame->Layout();
    const wxSize client = view->GetClientSize();
    ASSERT_GT(client.x, 0);

    LxMemDC printed;
    // The printed image takes the view's client size and is drawn by the same OnDraw as a paint.
    ASSERT_TRUE(LxPrintWindow(view, printed));
    EXPECT_EQ(printed.GetWidth(), client.x);
    EXPECT_EQ(printed.GetHeight(), client.y);
    EXPECT_EQ(printed.GetPixel(0, 0), view->colour);
    EXPECT_EQ(printed.GetPixel(client.x - 1, client.y - 1), view->colour);
}
