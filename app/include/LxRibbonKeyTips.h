#pragma once
#include <functional>
#include <vector>

#include <wx/event.h>
#include <wx/eventfilter.h>
#include <wx/gdicmn.h>
#include <wx/string.h>
#include <wx/weakref.h>

class wxPopupWindow;
class wxWindow;

/// An element of one key-tip level: the keys it has of its own (empty for
/// none) and the label its keys are derived from otherwise.
struct LxKeyTipName
{
    wxString label;
    wxString given;
};

/// The keys of one level's elements, in their order: an element's own keys
/// (upper case), else the first letter of its label where no other label of
/// the level begins with it, else two: that letter and the next word's
/// initial or a later letter. Every result is unique and none begins another,
/// so each can be typed to the end.
std::vector<wxString> LxDeriveKeyTips(const std::vector<LxKeyTipName>& names);

/// The key tips of the ribbon, in levels: pressing and releasing Alt in the
/// frame shows the first level's tips beside their elements; typing a tip's
/// keys (a tip of two characters takes two keys) runs its element, or, for a
/// tip that opens a level (a tab, a folded panel, a gallery), opens it and
/// shows the tips of the next level; a gallery's level is the gallery
/// itself, which takes the keys. Escape goes back one level (closing what
/// that level opened) and from the first hides the tips; Alt again, a
/// click, another window taking the keyboard, or a pop-up of a level
/// closing otherwise hides them. UI thread.
class LxKeyTips : public wxEventFilter
{
public:
    struct Tip
    {
        wxString keys;
        /// The window beside whose rectangle (client coordinates) the tip stands.
        wxWindow* window = nullptr;
        wxRect rect;
        /// Runs the element, after the tips have hidden; for a tip with `open`,
        /// opens the next level (the tips still show).
        std::function<void()> action;
        /// The next level's tips; empty for a tip that runs its element.
        std::function<std::vector<Tip>()> open;
        /// Closes what `action` opened, when the user goes back from the next level
        /// or runs an element there.
        std::function<void()> close;
        /// A disabled element's tip shows dimmed and typing it does nothing.
        bool enabled = true;
        /// The element takes the keyboard: running it leaves the levels open (a drop-down stays).
        bool keepsOpen = false;
        /// For a tip with `open`: the pop-up the next level stands in, once `action`
        /// has run (a folded panel's drop-down), or that it shows (a gallery); null
        /// when none showed, which ends the tips.
        std::function<wxWindow*()> popUp;
        /// For a tip with `popUp`: the pop-up takes the keys of its level (a
        /// gallery's arrows and Return), Escape going back.
        bool keysToPopUp = false;
    };
    using Collect = std::function<std::vector<Tip>()>;

    /// `first` gives the first level's tips; `frame` is the window whose keys count,
    /// with the drop-downs of its ribbon panels.
    LxKeyTips(wxWindow* frame, Collect first);
    ~LxKeyTips() override;

    int FilterEvent(wxEvent& event) override;

    /// Shows the first level's tips (again, when shown).
    void Show();
    /// Hides every level's tips; what the levels opened stays open.
    void Hide();
    bool IsShown() const { return !m_levels.empty(); }
    /// 1 for the first level, 2 after a tab's tip, 3 in a folded panel; 0 while hidden.
    int GetLevel() const { return int(m_levels.size()); }
    /// Goes back one level: closes what it opened and shows the tips of the level before; hides them from the first.
    void Back();
    /// The letters of the tips on the screen, and where (screen coordinates).
    std::vector<std::pair<wxString, wxRect>> GetShownTips() const;
    /// The small windows that show the tips.
    std::vector<wxWindow*> GetTipWindows() const;
    /// A key typed while the tips show; false when no tip begins with the keys typed so far and it.
    bool Type(wxChar key);

private:
    struct Level
    {
        Collect collect;
        std::function<void()> close;
        std::vector<Tip> tips;
        wxWeakRef<wxWindow> popUp;
        bool keysToPopUp = false;
    };

    bool _IsOurs(const wxEvent& event) const;
    /// The window is a level's pop-up.
    bool _IsLevelPopUp(const wxObject* window) const;
    /// Collects the current level's tips and shows them.
    void _Refresh();
    void _Place();
    void _RemovePopups();
    /// Runs a tip that opens no level.
    void _Run(const Tip& tip);

    wxWeakRef<wxWindow> m_frame;
    Collect m_first;
    std::vector<Level> m_levels;
    std::vector<wxWeakRef<wxPopupWindow>> m_popups;
    /// Runs actions after the key that chose them, and checks a deactivation once focus has moved.
    wxEvtHandler m_later;
    wxString m_typed;
    bool m_altDown = false;
    bool m_altAlone = false;
};
