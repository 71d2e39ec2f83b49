/*
 * Tests of the annotation-text dialog. Each test shows the dialog modally and, once it is on
 * screen, reads the live edit and buttons, then closes it with OK or Cancel. The first two tests
 * check that CRLF, LF and CR-CR-LF input each shows as two lines and that GetText returns the text
 * joined by line feeds only. The third resizes the dialog and checks that the edit stretches and
 * OK moves by the same amount. It also checks that the closing rectangle is stored under the
 * "LxDialog" settings section, not the dialog's own, and that the next dialog opens at that size.
 */
#include "DlgTextAnn.h"

#include <functional>
#include <vector>

#include <gtest/gtest.h>
#include <wx/textctrl.h>

#include "LxSettingsStore.h"
#include "LxTestDialogs.h"

namespace
{
struct TwoLines
{
    const wchar_t* given;
};

/// Shows the dialog and, once it is initialised, runs `act`, which must end it.
int ShowAndDo(DlgTextAnn& dialog, const std::function<void()>& act)
{
    // LxRunModal waits until the dialog reports itself shown before calling `act`. Because `act`
    // ends the dialog, the modal loop can return.
    return LxRunModal(dialog, [&] { return dialog.IsShown(); }, act);
}
} // namespace

TEST(DlgTextAnn, ShowsEitherLineEndAsTwoLinesAndReturnsThemSeparatedByOneLineFeed)
{
    // With "a\r\r\nb", a stray carriage return before CRLF must not produce an empty middle line.
    for (const TwoLines& c : std::vector<TwoLines>{{L"a\r\nb"}, {L"a\nb"}, {L"a\r\r\nb"}})
    {
        SCOPED_TRACE(wxString(c.given).utf8_string());
        DlgTextAnn dialog(c.given, nullptr);
        std::vector<wxString> lines;
        bool focused = false;
        // The lines and the focus are read inside the callback while the dialog is live; only
        // GetText is read after it returns.
        const int result = ShowAndDo(dialog, [&] {
            wxTextCtrl* edit = dialog.GetEdit();
            for (int i = 0; i < edit->GetNumberOfLines(); ++i)
                lines.push_back(edit->GetLineText(i));
            focused = wxWindow::FindFocus() == edit;
            LxClick(dialog.FindWindow(wxID_OK));
        });
        EXPECT_EQ(result, wxID_OK);
        EXPECT_EQ(lines, (std::vector<wxString>{L"a", L"b"}));
        EXPECT_TRUE(focused);
        // Whichever line end went in, the result holds a single LF between the lines.
        EXPECT_EQ(dialog.GetText(), L"a\nb");
    }
}

TEST(DlgTextAnn, ReturnsTheEditedTextWithoutCarriageReturns)
{
    DlgTextAnn dialog(nullptr, nullptr);
    // The "unread" start value makes the check below fail if the callback never ran; a null text
    // must open an empty edit.
    wxString shown = L"unread";
    ShowAndDo(dialog, [&] {
        shown = dialog.GetEdit()->GetValue();
        dialog.GetEdit()->SetValue(L"first\r\nsecond\nthird");
        LxClick(dialog.FindWindow(wxID_OK));
    });
    EXPECT_EQ(shown, L"");
    EXPECT_EQ(dialog.GetText(), L"first\nsecond\nthird");
}

TEST(DlgTextAnn, TheEditGrowsWithTheDialogWhoseRectangleIsKeptUnderLxDialog)
{
    DlgTextAnn dialog(L"text", nullptr);
    wxSize editBefore;
    wxSize editAfter;
    wxPoint okBefore;
    wxPoint okAfter;
    wxRect closedAt;
    ShowAndDo(dialog, [&] {
        editBefore = dialog.GetEdit()->GetSize();
        okBefore = dialog.FindWindow(wxID_OK)->GetPosition();
        const wxSize client = dialog.GetClientSize();
        // Growing the client area by 60 by 40 must grow the edit by exactly 60 by 40 and shift OK
        // by the same offset.
        dialog.SetClientSize(client.x + 60, client.y + 40);
        editAfter = dialog.GetEdit()->GetSize();
        okAfter = dialog.FindWindow(wxID_OK)->GetPosition();
        // Taken just before Cancel, because the rectangle is stored even when the dialog is
        // cancelled.
        closedAt = dialog.GetScreenRect();
        LxClick(dialog.FindWindow(wxID_CANCEL));
    });
    EXPECT_EQ(editAfter, editBefore + wxSize(60, 40));
    EXPECT_EQ(okAfter, okBefore + wxPoint(60, 40));

    LxRect stored;
    ASSERT_TRUE(LxSettingsStore(L"LxDialog").Read(L"DialogRect", stored));
    // wxRect::GetRight and GetBottom are inclusive, and the stored LxRect ends one past them. For
    // example, x 10 with width 200 gives GetRight 209 and a stored right of 210.
    EXPECT_EQ(stored, LxRect(closedAt.x, closedAt.y, closedAt.GetRight() + 1, closedAt.GetBottom() + 1));
    EXPECT_FALSE(LxSettingsStore(L"DlgTextAnn").Read(L"DialogRect", stored));

    // The next one opens at that size.
    DlgTextAnn again(L"", nullptr);
    wxSize size;
    ShowAndDo(again, [&] {
        size = again.GetSize();
        LxClick(again.FindWindow(wxID_CANCEL));
    });
    // Only the size is compared with the stored rectangle, not the position.
    EXPECT_EQ(size, closedAt.GetSize());
}
