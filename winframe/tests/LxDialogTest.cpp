/*
 * Tests the dialog, pane and dock-bar bases against a settings store in a test folder. Covered:
 * rectangles saved and restored per section, and restored rectangles pulled back onto the screen.
 * Also which flags save choices and which save the layout, table-driven control layout on resize,
 * loading through the most derived UpdateState, and the background colour chosen by the
 * application look. Windows made with Keep are destroyed in TearDown, which then pumps idle
 * processing so the deferred deletions finish before the next test.
 */
#include "LxDialog.h"

#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "LxButton.h"
#include "LxDockBar.h"
#include "LxPaneDialog.h"
#include "LxSettingsStore.h"
#include "LxTestDialogs.h"
#include "LxTestFolder.h"
#include "LxTestPump.h"
#include "LxVisualLook.h"

namespace
{
constexpr int kEditId = 4001;

/// A dialog that keeps one choice of its own and has an edit control that
/// follows the right edge; its client area starts at 200 × 100.
class TestDlg : public LxDialog
{
public:
    explicit TestDlg(wxWindow* parent = nullptr) : LxDialog(parent, wxID_ANY, "TestDlg")
    {
        // The 200 × 100 client size is the start size that the resize table grows from.
        SetClientSize(200, 100);
        new wxTextCtrl(this, kEditId, "", wxPoint(10, 20), wxSize(100, 30));
        new wxButton(this, wxID_OK, "OK", wxPoint(40, 60));
        new wxButton(this, wxID_CANCEL, "Cancel", wxPoint(120, 60));
    }

    const DlgResizeMap* GetDlgResizeMap() const override
    {
        // Only the edit control is in the table, sizing across; {-1, 0} ends the table.
        static const DlgResizeMap map[] = {{kEditId, DLSZ_SIZE_X}, {-1, 0}};
        return map;
    }
    // The section defaults to TestDlg, and the base saves its rectangle under the same name.
    // Loading always reads the choice; saving writes it only with LX_STATE_SAVE_CHOICES.
    void UpdateState(bool save, unsigned long flags, const wchar_t* section) override
    {
        const wxString name = LxSettingsStore::SectionName(section, L"TestDlg");
        LxDialog::UpdateState(save, flags, name.wc_str());
        LxSettingsStore store(name);
        if (!save)
            store.Read(L"Choice", choice);
        else if ((flags & LX_STATE_SAVE_CHOICES) != 0)
            store.Write(L"Choice", choice);
    }

    wxString choice;
};

// A key counts as present if it reads either as binary or as text.
bool HasValue(const wchar_t* section, const wchar_t* key)
{
    std::vector<unsigned char> bytes;
    wxString text;
    const LxSettingsStore store(section);
    return store.ReadBinary(key, bytes) || store.Read(key, text);
}

class LxDialogTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Resets the look so a test that sets one does not colour the next test's windows.
        LxSetApplicationLook(0);
        for (wxWindow* window : m_windows)
            window->Destroy();
        LxPumpUntil([] {
            wxTheApp->ProcessIdle();
            return true;
        });
    }
    template <class T>
    T* Keep(T* window)
    {
        m_windows.push_back(window);
        return window;
    }

    LxTestFolder m_folder;
    std::vector<wxWindow*> m_windows;
};
} // namespace

TEST_F(LxDialogTest, AClosedDialogKeepsItsRectangleUnderItsOwnSectionAndGetsItBack)
{
    const wxRect place(10, 20, 400, 300);
    {
        TestDlg dialog;
        dialog.SetSize(place);
        // The first callback reports when the dialog has reached place; the second clicks Cancel,
        // which must end the modal run with wxID_CANCEL.
        const int result = LxRunModal(
            dialog, [&] { return dialog.GetScreenRect() == place; },
            [&] { LxClick(dialog.FindWindow(wxID_CANCEL)); });
        EXPECT_EQ(result, wxID_CANCEL);
    }
    LxRect saved;
    ASSERT_TRUE(LxSettingsStore(L"TestDlg").Read(L"DialogRect", saved));
    // Cancel still saves the rectangle: position 10,20 with size 400 × 300 is stored as edges
    // 10,20..410,320.
    EXPECT_EQ(saved, LxRect(10, 20, 410, 320));
    // Nothing goes under the base class's own section name.
    EXPECT_FALSE(HasValue(L"LxDialog", L"DialogRect"));
    EXPECT_FALSE(HasValue(L"TestDlg", L"Choice")); // cancelled: no choices

    TestDlg* again = Keep(new TestDlg);
    // The new dialog starts elsewhere at 250 × 200, so RestoreLastSize must both move and resize
    // it to the saved rectangle.
    again->SetSize(300, 300, 250, 200);
    again->InitDialog();
    EXPECT_EQ(again->GetSavedRect(), LxRect(10, 20, 410, 320));
    again->RestoreLastSize();
    again->Show();
    EXPECT_TRUE(LxPumpUntil([&] { return again->GetScreenRect() == place; })) << again->GetScreenRect().x;
}

// A rectangle saved on a display that is no longer there (or larger than
// the screen) comes back on the screen, no larger than it; one on the
// screen comes back as it was.
TEST_F(LxDialogTest, ASavedRectangleComesBackOnTheScreen)
{
    // Expected places are measured from display 0's client area, which must exceed 400 × 300 so
    // that rectangle fits whole.
    const wxRect area = wxDisplay(0u).GetClientArea();
    ASSERT_GT(area.width, 400);
    ASSERT_GT(area.height, 300);
    const int right = area.x + area.width;
    const int bottom = area.y + area.height;
    struct Case
    {
        const char* name;
        LxRect saved;
        wxRect shown;
    };
    // For example, the 400 × 300 rectangle 500 pixels right of the screen keeps its size and top
    // and shifts left until its right edge meets the screen's, at right - 400. The rectangle too
    // large for the screen becomes the client area itself.
    const std::vector<Case> cases{
        {"on the screen", LxRect(10, 20, 410, 320), wxRect(10, 20, 400, 300)},
        {"right of the screen", LxRect(right + 500, 100, right + 900, 400), wxRect(right - 400, 100, 400, 300)},
        {"above and left of it", LxRect(-1000, -800, -600, -500), wxRect(area.x, area.y, 400, 300)},
        {"half off its bottom", LxRect(30, bottom - 100, 430, bottom + 200), wxRect(30, bottom - 300, 400, 300)},
        {"larger than the screen", LxRect(area.x - 50, area.y - 50, right + 50, bottom + 50), area},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(LxSettingsStore(L"TestDlg").Write(L"DialogRect", c.saved));
        TestDlg* dialog = Keep(new TestDlg);
        dialog->InitDialog();
        EXPECT_EQ(dialog->GetSavedRect(), c.saved);
        dialog->RestoreLastSize();
        dialog->Show();
        EXPECT_TRUE(LxPumpUntil([&] { return dialog->GetScreenRect() == c.shown; }))
            << dialog->GetScreenRect().x << "," << dialog->GetScreenRect().y << " " << dialog->GetScreenRect().width
            << "x" << dialog->GetScreenRect().height;
    }
}

TEST_F(LxDialogTest, OkSavesTheChoicesAndOnlyTheLayoutSaveWritesTheRectangle)
{
    TestDlg* dialog = Keep(new TestDlg);
    dialog->InitDialog();
    dialog->choice = L"first";
    // With only LX_STATE_SAVE_CHOICES the choice is written but no rectangle is.
    dialog->UpdateState(true, LX_STATE_SAVE_CHOICES, nullptr);
    EXPECT_TRUE(HasValue(L"TestDlg", L"Choice"));
    EXPECT_FALSE(HasValue(L"TestDlg", L"DialogRect"));

    dialog->choice = L"second";
    // LX_STATE_SAVE_LAYOUT writes the rectangle but leaves the stored choice at first, not second.
    dialog->UpdateState(true, LX_STATE_SAVE_LAYOUT, nullptr);
    EXPECT_TRUE(HasValue(L"TestDlg", L"DialogRect"));
    wxString choice;
    ASSERT_TRUE(LxSettingsStore(L"TestDlg").Read(L"Choice", choice));
    EXPECT_EQ(choice, L"first");

    // OK through the button: the choice, loaded when the dialog started, is saved and the dialog ends with OK.
    TestDlg modal;
    wxString loaded;
    // The callback sees the choice loaded at start, changes it and clicks OK, so the saved value
    // must be the changed one.
    EXPECT_EQ(LxRunModal(modal, [] { return true; },
                       [&] {
                           loaded = modal.choice;
                           modal.choice = L"third";
                           LxClick(modal.FindWindow(wxID_OK));
                       }),
              wxID_OK);
    EXPECT_EQ(loaded, L"first");
    ASSERT_TRUE(LxSettingsStore(L"TestDlg").Read(L"Choice", choice));
    EXPECT_EQ(choice, L"third");
}

TEST_F(LxDialogTest, ResizingMovesTheControlsByTheTableAndKeepsTheMinimum)
{
    TestDlg* dialog = Keep(new TestDlg);
    dialog->Show();
    ASSERT_TRUE(LxPumpUntil([&] { return dialog->GetClientSize() == wxSize(200, 100); }));
    // After Resize_Init the style gains wxCLIP_CHILDREN and the current size becomes the minimum
    // size.
    dialog->Resize_Init(false, true, wxCLIP_CHILDREN);
    EXPECT_NE(dialog->GetWindowStyleFlag() & wxCLIP_CHILDREN, 0);
    EXPECT_EQ(dialog->GetMinSize(), dialog->GetSize());

    wxWindow* edit = dialog->FindWindow(kEditId);
    dialog->SetClientSize(260, 140);
    // Client width 200 → 260 grows the edit control's width by 60, from 100 to 160.
    EXPECT_TRUE(LxPumpUntil([&] { return edit->GetRect() == wxRect(10, 20, 160, 30); })) << edit->GetRect().width;
    EXPECT_EQ(dialog->FindWindow(wxID_OK)->GetPosition(), wxPoint(40, 60)); // not in the table
}

TEST_F(LxDialogTest, APaneLoadsWhenInitialisedSavesWhenAskedAndLaysOutAboveItsMinimum)
{
    class TestPane : public LxPaneDialog
    {
    public:
        explicit TestPane(wxWindow* parent) : LxPaneDialog(parent, wxID_ANY, wxDefaultPosition, wxSize(200, 100))
        {
            new wxTextCtrl(this, kEditId, "", wxPoint(10, 20), wxSize(100, 30));
        }
        const DlgResizeMap* GetDlgResizeMap() const override
        {
            static const DlgResizeMap map[] = {{kEditId, DLSZ_SIZE_X | DLSZ_MOVE_Y}, {-1, 0}};
            return map;
        }
        void UpdateState(bool save, unsigned long flags, const wchar_t* section) override
        {
            const wxString name = LxSettingsStore::SectionName(section, L"TestPane");
            LxPaneDialog::UpdateState(save, flags, name.wc_str());
            LxSettingsStore store(name);
            if (!save)
                store.Read(L"Width", width);
            else if ((flags & LX_STATE_SAVE_LAYOUT) != 0)
                store.Write(L"Width", width);
        }
        int width = 0;
    };

    // Stored before the pane exists, so 77 can only come from InitDialog loading it.
    LxSettingsStore(L"TestPane").Write(L"Width", 77);
    wxFrame* frame = Keep(new wxFrame(nullptr, wxID_ANY, "frame", wxPoint(0, 0), wxSize(600, 400)));
    // Inside a panel: a frame would stretch its only child over its client area.
    auto* pane = new TestPane(new wxPanel(frame));
    pane->InitDialog();
    EXPECT_EQ(pane->width, 77);
    pane->width = 120;
    // Width is written only under LX_STATE_SAVE_LAYOUT, so SaveState must pass that flag.
    pane->SaveState();
    int width = 0;
    ASSERT_TRUE(LxSettingsStore(L"TestPane").Read(L"Width", width));
    EXPECT_EQ(width, 120);

    frame->Show();
    pane->SetSize(0, 0, 200, 100);
    // Waits for the 200 × 100 client size so Resize_Init records it as the start size.
    ASSERT_TRUE(LxPumpUntil([&] { return pane->GetClientSize() == wxSize(200, 100); }));
    pane->Resize_Init(true);
    wxWindow* edit = pane->FindWindow(kEditId);
    pane->SetSize(0, 0, 300, 150);
    // Growing by 100 × 50 makes the width 100 + 100 = 200 and the top 20 + 50 = 70.
    EXPECT_TRUE(LxPumpUntil([&] { return edit->GetRect() == wxRect(10, 70, 200, 30); })) << edit->GetRect().y;
    // Smaller than at the start: laid out as at the start.
    pane->SetSize(0, 0, 150, 60);
    EXPECT_TRUE(LxPumpUntil([&] { return edit->GetRect() == wxRect(10, 20, 100, 30); })) << edit->GetRect().y;
}

TEST_F(LxDialogTest, ADockBarLoadsOnCreationThroughItsMostDerivedClass)
{
    class TestBar : public LxDockBar
    {
    public:
        // Create runs in TestBar's constructor body, where a virtual call already reaches
        // TestBar's UpdateState, so the load is recorded.
        explicit TestBar(wxWindow* parent) { Create(parent, wxID_ANY); }
        void UpdateState(bool save, unsigned long flags, const wchar_t* section) override
        {
            const wxString name = LxSettingsStore::SectionName(section, L"TestBar");
            LxDockBar::UpdateState(save, flags, name.wc_str());
            calls.push_back({save, flags, name});
        }
        struct Call
        {
            bool save;
            unsigned long flags;
            wxString section;
            bool operator==(const Call&) const = default;
        };
        std::vector<Call> calls;
    };
    wxFrame* frame = Keep(new wxFrame(nullptr, wxID_ANY, "frame"));
    auto* bar = new TestBar(frame);
    bar->SaveState();
    // Exactly one load on creation, then one layout save from SaveState.
    EXPECT_EQ(bar->calls, (std::vector<TestBar::Call>{{false, LX_STATE_LOAD, L"TestBar"},
                                                      {true, LX_STATE_SAVE_LAYOUT, L"TestBar"}}));
}

TEST_F(LxDialogTest, AnOffice2007LookColoursDialogsPanesAndButtonsButNotEdits)
{
    const auto made = [this] {
        auto* dialog = Keep(new LxDialog(nullptr, wxID_ANY, "look"));
        // Only the dialog is kept; its button, edit and pane are its children and go with it.
        return std::make_tuple(dialog, new LxButton(dialog, wxID_OK, "OK"), new wxTextCtrl(dialog, wxID_ANY, ""),
                               new LxPaneDialog(dialog, wxID_ANY));
    };
    const wxColour office = LxGetOffice2007Colour();
    {
        const auto [dialog, button, edit, pane] = made();
        // With look 0, left by TearDown or never set, nothing takes the colour.
        EXPECT_NE(dialog->GetBackgroundColour(), office);
        EXPECT_NE(button->GetBackgroundColour(), office);
        EXPECT_NE(pane->GetBackgroundColour(), office);
    }
    // 144 is not in the list that LxIsOffice2007Look answers false for, and windows made after
    // this take the colour at creation.
    LxSetApplicationLook(144);
    EXPECT_TRUE(LxIsOffice2007Look());
    const auto [dialog, button, edit, pane] = made();
    EXPECT_EQ(dialog->GetBackgroundColour(), office);
    EXPECT_EQ(button->GetBackgroundColour(), office);
    EXPECT_EQ(pane->GetBackgroundColour(), office);
    EXPECT_NE(edit->GetBackgroundColour(), office);
    // 142 is in that list.
    LxSetApplicationLook(142);
    EXPECT_FALSE(LxIsOffice2007Look());
}
