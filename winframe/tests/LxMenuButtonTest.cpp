#include "LxMenuButton.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/menu.h>

#include "LxTestDialogs.h"
#include "LxTestPopupMenu.h"
#include "LxTestPump.h"
#include "LxVisualLook.h"

namespace
{
constexpr int kButtonId = 4020;

/// A shown frame with a menu button whose clicks reach the frame and are recorded.
class ButtonFrame
{
public:
    ButtonFrame()
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "menu", wxDefaultPosition, wxSize(200, 200));
        m_button = new LxMenuButton(m_frame, kButtonId, "View", wxPoint(10, 10), wxSize(60, 30));
        m_frame->Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) { m_reported.push_back(event.GetInt()); },
                      kButtonId);
        m_frame->Show();
        EXPECT_TRUE(LxPumpUntil([this] { return m_frame->IsShownOnScreen(); }));
    }
    ~ButtonFrame() { m_frame->Destroy(); }
    ButtonFrame(const ButtonFrame&) = delete;
    ButtonFrame& operator=(const ButtonFrame&) = delete;

    wxFrame* Frame() const { return m_frame; }
    LxMenuButton* Button() const { return m_button; }
    /// The items reported to the frame, in order.
    std::vector<int>& Reported() { return m_reported; }

    /// A new view menu for the button (the toolkit takes a while to let go of a
    /// menu just closed before it shows it again).
    void GiveMenu()
    {
        m_menu = std::make_unique<wxMenu>();
        m_menu->Append(wxID_VIEW_LARGEICONS, "&Large Icons");
        m_menu->Append(wxID_VIEW_SMALLICONS, "&Small Icons");
        m_menu->Append(wxID_VIEW_LIST, "L&ist");
        m_menu->Append(wxID_VIEW_DETAILS, "&Details");
        m_button->SetMenu(m_menu.get());
    }

    /// Clicks the button; once its menu is on the screen, the user types
    /// `keys` into it. Whether the menu was seen and closed by the keys.
    bool ClickAndType(const std::vector<int>& keys)
    {
        return LxTypeIntoPopupMenu([this] { return m_menu.get(); }, keys, [this] { LxClick(m_button); });
    }

private:
    wxFrame* m_frame = nullptr;
    LxMenuButton* m_button = nullptr;
    std::unique_ptr<wxMenu> m_menu;
    std::vector<int> m_reported;
};
} // namespace

TEST(LxMenuButton, ShowsItsMenuAndReportsTheChosenItemAsItsClick)
{
    ButtonFrame window;
    struct Case
    {
        const char* what;
        std::vector<int> keys;
        std::vector<int> reported;
        int result;
    };
    const std::vector<Case> cases = {
        {"second item", {WXK_DOWN, WXK_DOWN, WXK_RETURN}, {wxID_VIEW_SMALLICONS}, wxID_VIEW_SMALLICONS},
        {"last item", {WXK_UP, WXK_RETURN}, {wxID_VIEW_DETAILS}, wxID_VIEW_DETAILS},
        {"closed without a choice", {WXK_ESCAPE}, {}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        window.Reported().clear();
        window.GiveMenu();
        EXPECT_TRUE(window.ClickAndType(c.keys));
        EXPECT_EQ(window.Reported(), c.reported);
        EXPECT_EQ(window.Button()->GetMenuResult(), c.result);
    }
}

TEST(LxMenuButton, WithoutAMenuItClicksAsAPlainButton)
{
    ButtonFrame window;
    LxClick(window.Button());
    EXPECT_EQ(window.Reported(), (std::vector<int>{0}));
    EXPECT_EQ(window.Button()->GetMenuResult(), 0);
}

TEST(LxMenuButton, TakesTheLookOfTheOtherButtons)
{
    ButtonFrame window;
    const wxColour office = LxGetOffice2007Colour();
    EXPECT_NE(window.Button()->GetBackgroundColour(), office);
    LxSetApplicationLook(144);
    auto* button = new LxMenuButton(window.Frame(), wxID_ANY, "View");
    LxSetApplicationLook(0);
    EXPECT_EQ(button->GetBackgroundColour(), office);
}
