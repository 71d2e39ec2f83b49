// The About box as the main window shows it for command 57664.
#include "AboutDlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <vector>

#include <wx/hyperlink.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include "CLynmarAppTestBase.h"
#include "LxButton.h"
#include "LxCommandIds.h"
#include "LxProgramIcon.h"
#include "LxTestDialogs.h"
#include "LxTestWindowInput.h"

// The fixture bears the suite's name, the class under test's: the dialog
// class is ::AboutDlg here.
namespace
{
// Built on the application test base, whose Start brings the program up; each test then drives the
// dialog through the main window.
class AboutDlg : public CLynmarAppTestBase
{
protected:
    /// The About box while it runs modally; null when none does.
    static ::AboutDlg* Shown()
    {
        // Searches only the top-level windows and counts a dialog only while its modal loop runs.
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<::AboutDlg*>(window); dialog != nullptr && dialog->IsModal())
                return dialog;
        return nullptr;
    }

    /// Runs `act` on the About box once it shows (within 10 s), from inside its modal loop.
    static void WhenShown(const std::function<void(::AboutDlg&)>& act)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The callback repeats on each pass of the loop until it returns true. That happens after
        // acting once, or once the 10 s deadline passes with no dialog, so a missing box cannot
        // hang the test.
        LxRepeatInLoop(*wxTheApp, [act, end] {
            if (::AboutDlg* dialog = Shown(); dialog != nullptr && dialog->IsShown())
            {
                act(*dialog);
                return true;
            }
            return std::chrono::steady_clock::now() > end;
        });
    }

    /// Both pictures have the same size, colours and transparency.
    static bool SamePicture(const wxBitmap& shown, const wxBitmap& expected)
    {
        const wxImage a = shown.ConvertToImage();
        const wxImage b = expected.ConvertToImage();
        if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize() || a.HasAlpha() != b.HasAlpha())
            return false;
        // Colour data takes three bytes per pixel and alpha one. For example, a 16x16 icon
        // compares 768 colour bytes and 256 alpha bytes.
        const std::size_t pixels = std::size_t(a.GetWidth()) * std::size_t(a.GetHeight());
        return std::equal(a.GetData(), a.GetData() + 3 * pixels, b.GetData()) &&
               (!a.HasAlpha() || std::equal(a.GetAlpha(), a.GetAlpha() + pixels, b.GetAlpha()));
    }

    static std::vector<wxString> StaticTexts(const wxWindow& dialog)
    {
        std::vector<wxString> texts;
        for (const wxWindow* child : dialog.GetChildren())
            if (const auto* text = dynamic_cast<const wxStaticText*>(child))
                texts.push_back(text->GetLabel());
        return texts;
    }
};

TEST_F(AboutDlg, Command57664ShowsTheNameTheVersionAndTheNotice)
{
    ASSERT_TRUE(Start());
    bool looked = false;
    // Registered before the command is posted, so the callback is already waiting when the modal
    // loop starts.
    WhenShown([&looked](::AboutDlg& dialog) {
        looked = true;
        EXPECT_EQ(dialog.GetTitle(), L"About Velmora DICOM Viewer");
        const std::vector<wxString> texts = StaticTexts(dialog);
        ASSERT_EQ(texts.size(), 3u);
        EXPECT_EQ(texts[0], L"Velmora DICOM Viewer,  2.3.5");
        EXPECT_EQ(texts[2], L"Velmora DICOM Viewer\n is not certified as a medical device\n"
                            L" and is not intended for official interpretation.");
        // Compared in dialog units, so the check holds at any font or DPI.
        EXPECT_EQ(dialog.GetClientSize(), dialog.ConvertDialogToPixels(wxSize(169, 122)));
        EXPECT_FALSE(dialog.GetLink()->GetURL().empty());
        EXPECT_EQ(dialog.GetLink()->GetId(), ::AboutDlg::ID_LINK);
        ASSERT_NE(dialog.GetOkButton(), nullptr);
        EXPECT_EQ(dialog.GetOkButton()->GetId(), wxID_OK);
        EXPECT_EQ(dialog.GetOkButton()->GetLabel(), L"OK");
        EXPECT_TRUE(dialog.GetOkButton()->IsThisEnabled());
        // Closing the box from inside its loop lets the checks after the posted command find it
        // gone.
        LxClick(dialog.GetOkButton());
    });
    LxPostCommand(MainWindow(), LX_ID_APP_ABOUT);

    // looked proves the callback ran, and a null Shown() proves the box closed.
    EXPECT_TRUE(looked);
    EXPECT_EQ(Shown(), nullptr);
    EXPECT_NE(MainWindow(), nullptr);
}

TEST_F(AboutDlg, TheBoxAndTheProgramsWindowsBearTheProgramsIcon)
{
    ASSERT_TRUE(Start());
    // The frame's icons, for its title bar and the desktop, in the sizes asked for.
    const wxIconBundle icons = MainWindow()->GetIcons();
    ASSERT_FALSE(icons.IsEmpty());
    // Each size must be present exactly, not scaled from another size.
    for (const int side : {16, 32, 48})
    {
        SCOPED_TRACE(side);
        const wxIcon icon = icons.GetIconOfExactSize(wxSize(side, side));
        ASSERT_TRUE(icon.IsOk());
        EXPECT_TRUE(SamePicture(icon, LxProgramIcon(side)));
    }

    bool looked = false;
    WhenShown([&looked](::AboutDlg& dialog) {
        looked = true;
        const wxStaticBitmap* icon = dialog.GetIcon();
        ASSERT_NE(icon, nullptr);
        // The icon sits 14 dialog units in from the left and the top.
        EXPECT_EQ(icon->GetPosition(), dialog.ConvertDialogToPixels(wxPoint(14, 14)));
        const wxSize size = dialog.ConvertDialogToPixels(wxSize(20, 20));
        // The expected picture is the program icon drawn at the smaller side of 20x20 dialog units
        // converted to pixels.
        EXPECT_TRUE(SamePicture(icon->GetBitmap(), LxProgramIcon(std::min(size.x, size.y))));
        LxClick(dialog.GetOkButton());
    });
    LxPostCommand(MainWindow(), LX_ID_APP_ABOUT);
    EXPECT_TRUE(looked);
}

TEST_F(AboutDlg, ATerminationSignalEndsTheBoxAndClosesTheMainWindow)
{
    ASSERT_TRUE(Start());
    // A weak reference, so the check below can see the main window go without touching a deleted
    // object.
    const wxWeakRef<wxWindow> main(MainWindow());
    bool signalled = false;
    WhenShown([&signalled](::AboutDlg&) {
        signalled = true;
        // Raised from inside the modal loop. The box must end and the main window must then be
        // destroyed.
        std::raise(SIGTERM);
    });
    LxPostCommand(MainWindow(), LX_ID_APP_ABOUT);

    EXPECT_TRUE(signalled);
    EXPECT_EQ(Shown(), nullptr);
    // Idle processing is pumped because wx deletes closed top-level windows there; the weak
    // reference turns null once that has happened.
    EXPECT_TRUE(LxPumpUntil([&main] {
        wxTheApp->ProcessIdle();
        return !main;
    }));
}
} // namespace
