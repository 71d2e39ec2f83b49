#pragma once
#include <functional>
#include <vector>

#include <wx/bitmap.h>
#include <wx/control.h>
#include <wx/eventfilter.h>
#include <wx/ribbon/page.h>
#include <wx/ribbon/panel.h>
#include <wx/timer.h>

class wxMenu;
class wxMenuItem;
class wxRibbonBar;

/// Gives the sub-menu item of a menu a second key, besides its mnemonic,
/// that opens its sub-menu while the menu shows. UI thread (GTK).
void LxAddSubMenuKey(wxMenu& menu, wxMenuItem& item, wxChar key);

/// A button in the ribbon's tab row ("File", "Style"): its label drawn in
/// the ribbon's colours with a drop-down mark; a click drops its menu down
/// below it. The application button is drawn filled. UI thread.
class LxRibbonTabButton : public wxControl
{
public:
    LxRibbonTabButton(wxRibbonBar* ribbon, wxWindowID id, const wxString& label, wxMenu* menu, bool filled);

    wxMenu* GetMenu() const { return m_menu; }
    /// Called before the menu drops down, to enable its items.
    void SetBeforeShow(std::function<void()> prepare) { m_prepare = std::move(prepare); }
    /// Drops the menu down below the button; returns once it has closed.
    void ShowMenu();
    bool IsMenuShown() const { return m_menuShown; }

protected:
    wxSize DoGetBestSize() const override;

private:
    void _OnPaint(wxPaintEvent& event);

    wxRibbonBar* m_ribbon;
    wxMenu* m_menu;
    bool m_filled;
    bool m_hot = false;
    bool m_menuShown = false;
    std::function<void()> m_prepare;
};

/// The quick-access tool bar beside the tabs: small pictures of commands,
/// each with its label as tool tip; enabled and ticked by update-UI as the
/// ribbon's buttons are; a click runs `run` with the command. UI thread.
class LxQuickAccessBar : public wxControl
{
public:
    struct Tool
    {
        int id;
        wxString label;
        wxBitmap picture;
    };

    LxQuickAccessBar(wxRibbonBar* ribbon, std::vector<Tool> tools, std::function<void(int id)> run);

    std::vector<int> GetToolIds() const;
    /// The tool's place in the bar; empty for another id.
    wxRect GetToolRect(int id) const;
    wxString GetToolLabel(int id) const;
    bool IsToolEnabled(int id) const;
    bool IsToolTicked(int id) const;

    void UpdateWindowUI(long flags = wxUPDATE_UI_NONE) override;
    /// Paints the bar as it shows on the screen.
    void PaintOn(wxDC& dc) const;

protected:
    wxSize DoGetBestSize() const override;

private:
    struct State
    {
        Tool tool;
        bool enabled = true;
        bool ticked = false;
    };
    int _ToolAt(const wxPoint& point) const;
    void _OnPaint(wxPaintEvent& event);

    wxRibbonBar* m_ribbon;
    std::vector<State> m_tools;
    std::function<void(int)> m_run;
    int m_hot = -1;
    int m_pressed = -1;
};

/// A ribbon panel that tells its full and its folded size. Folded, a click
/// on it drops its controls down in a pop-up of the main window (the
/// window manager neither places nor raises it, so it stays over the
/// window), which has the pointer: a click anywhere outside it closes it.
/// UI thread.
class LxRibbonPanel : public wxRibbonPanel
{
public:
    LxRibbonPanel(wxWindow* parent, const wxString& label, const wxBitmap& icon);
    /// The size that shows every control at its best; also while folded.
    wxSize GetFullSize() const { return DoGetBestSize(); }
    /// The size of the folded panel; the full size when it cannot fold.
    wxSize GetFoldedSize() const;
    /// Keeps the sizes measured while the controls showed when realized
    /// folded, as when its drop-down closes.
    bool Realize() override;
    /// Drops the folded panel's controls down below it, in the pop-up;
    /// false when it is not folded or already dropped down. (Stands for the
    /// base's, which puts them into a window of their own.)
    bool ShowExpanded();
    /// Closes the drop-down, and the pop-ups opened from it (a gallery),
    /// and puts the controls back; false when none is open.
    bool HideExpanded();

private:
    /// Its drop-down shows; not once closed, while it still holds the controls.
    bool _IsDroppedDown() const;

    wxSize m_unfoldedSmallest;
    wxSize m_unfoldedMinimised;
};

/// A ribbon page whose panels fold in a fixed order when the page is too
/// narrow for all of them, and unfold in the reverse order; a panel is either
/// shown whole or folded. A folded panel's drop-down closes before the panels
/// are laid out again.
class LxRibbonPage : public wxRibbonPage
{
public:
    LxRibbonPage(wxRibbonBar* parent, const wxString& label) : wxRibbonPage(parent, wxID_ANY, label) {}

    /// The panels' labels, the first to fold first; panels not named never fold.
    void SetFoldOrder(std::vector<wxString> labels) { m_foldOrder = std::move(labels); }
    bool Realize() override;
    bool Layout() override;

private:
    std::vector<wxString> m_foldOrder;
};

/// The drop-downs of a ribbon's folded panels close as menus do: Escape, or
/// a click or a wheel step elsewhere in the ribbon's window, closes the one
/// dropped down, and so does Close, which the ribbon calls once a command
/// has been chosen; so do the ribbon's window losing the keyboard to
/// another window, moving, and being minimised or hidden. Escape in a
/// gallery or menu opened from the drop-down is left to it. Lives no longer
/// than the ribbon. UI thread.
class LxFoldedDropDowns : public wxEventFilter
{
public:
    explicit LxFoldedDropDowns(wxRibbonBar* ribbon);
    ~LxFoldedDropDowns() override;

    int FilterEvent(wxEvent& event) override;
    /// The folded panel whose drop-down is open; null when none is.
    LxRibbonPanel* GetDroppedDown() const;
    /// Closes the drop-down open now once the event being handled is done
    /// with, as a control of the drop-down may be handling it.
    void Close();

private:
    /// An event of the ribbon's window that leaves a drop-down behind it or alone.
    static bool _HidesOrLeaves(const wxEvent& event);

    wxRibbonBar* m_ribbon;
    /// Runs out a moment after the ribbon's window was deactivated; the
    /// drop-down closes then if another window has the keyboard. A window
    /// manager that activates a window on a click may take the keyboard away
    /// for as long as it handles the click, after the click dropped a panel
    /// down.
    wxTimer m_deactivated;
};
