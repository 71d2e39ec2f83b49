#include "LxRibbonParts.h"

#include <algorithm>

#include <gtk/gtk.h>

#include <wx/dcbuffer.h>
#include <wx/menu.h>
#include <wx/popupwin.h>
#include <wx/ribbon/art.h>
#include <wx/ribbon/bar.h>
#include <wx/settings.h>

#include "LxWindowManager.h"

namespace
{
constexpr int kTabButtonPadding = 8;
/// Milliseconds within which a window manager gives back the keyboard it took away for a click.
constexpr int kKeyboardBackWithin = 250;
constexpr int kArrowSize = 3;
constexpr int kToolSize = 22;
constexpr int kToolGap = 1;

wxColour ArtColour(const wxRibbonBar* ribbon, int id)
{
    return ribbon->GetArtProvider()->GetColour(id);
}

/// A small downward triangle centred at (x, y).
void DrawArrow(wxDC& dc, int x, int y, const wxColour& colour)
{
    const wxPoint points[] = {{x - kArrowSize, y - 1}, {x + kArrowSize + 1, y - 1}, {x, y + kArrowSize - 1}};
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(colour));
    dc.DrawPolygon(3, points);
}

/// The tab row's background behind a control of the row.
void DrawTabRow(wxDC& dc, const wxRibbonBar* ribbon, const wxRect& rect)
{
    dc.GradientFillLinear(rect, ArtColour(ribbon, wxRIBBON_ART_TAB_CTRL_BACKGROUND_COLOUR),
                          ArtColour(ribbon, wxRIBBON_ART_TAB_CTRL_BACKGROUND_GRADIENT_COLOUR), wxSOUTH);
}

/// A sub-menu item's second key (lower case) and the item's GTK widget.
struct SubMenuKey
{
    guint key;
    GtkWidget* item;
};

gboolean OnSubMenuKey(GtkWidget*, GdkEventKey* event, gpointer data)
{
    const auto* subMenuKey = static_cast<const SubMenuKey*>(data);
    if ((event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) != 0 ||
        gdk_keyval_to_lower(event->keyval) != subMenuKey->key || !gtk_widget_is_sensitive(subMenuKey->item))
        return FALSE;
    // As its mnemonic does: select the item and open its sub-menu at the first item.
    gtk_widget_mnemonic_activate(subMenuKey->item, FALSE);
    return TRUE;
}
} // namespace

void LxAddSubMenuKey(wxMenu& menu, wxMenuItem& item, wxChar key)
{
    wxCHECK_RET(item.IsSubMenu() && item.GetMenuItem() != nullptr, "not an appended sub-menu item");
    auto* data = new SubMenuKey{gdk_keyval_to_lower(gdk_unicode_to_keyval(guint32(key))), item.GetMenuItem()};
    g_signal_connect_data(menu.m_menu, "key-press-event", G_CALLBACK(OnSubMenuKey), data,
                          [](gpointer owned, GClosure*) { delete static_cast<SubMenuKey*>(owned); },
                          GConnectFlags(0));
}

// ---------------------------------------------------------------------------------------------
// Tab-row buttons

LxRibbonTabButton::LxRibbonTabButton(wxRibbonBar* ribbon, wxWindowID id, const wxString& label, wxMenu* menu,
                                     bool filled)
    : wxControl(ribbon, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE), m_ribbon(ribbon), m_menu(menu),
      m_filled(filled)
{
    SetLabel(label);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetFont(ribbon->GetArtProvider()->GetFont(wxRIBBON_ART_TAB_LABEL_FONT));
    Bind(wxEVT_PAINT, &LxRibbonTabButton::_OnPaint, this);
    Bind(wxEVT_ENTER_WINDOW, [this](wxMouseEvent&) {
        m_hot = true;
        Refresh(false);
    });
    Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent&) {
        m_hot = false;
        Refresh(false);
    });
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) { ShowMenu(); });
}

void LxRibbonTabButton::ShowMenu()
{
    if (m_menu == nullptr || m_menuShown)
        return;
    if (m_prepare)
        m_prepare();
    m_menuShown = true;
    Refresh(false);
    PopupMenu(m_menu, 0, GetClientSize().y);
    m_menuShown = false;
    m_hot = false;
    Refresh(false);
}

wxSize LxRibbonTabButton::DoGetBestSize() const
{
    const wxSize text = GetTextExtent(GetLabelText());
    return wxSize(text.x + 2 * kTabButtonPadding + 2 * kArrowSize + 4, text.y + 8);
}

void LxRibbonTabButton::_OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxRect all(GetClientSize());
    wxColour text = ArtColour(m_ribbon, wxRIBBON_ART_TAB_LABEL_COLOUR);
    DrawTabRow(dc, m_ribbon, all);
    if (m_filled)
    {
        // The application button: the look's strong colour, white text.
        wxColour primary, secondary, tertiary;
        m_ribbon->GetArtProvider()->GetColourScheme(&primary, &secondary, &tertiary);
        const wxColour fill = primary.ChangeLightness(m_hot || m_menuShown ? 55 : 45);
        dc.SetPen(wxPen(fill.ChangeLightness(80)));
        dc.SetBrush(wxBrush(fill));
        dc.DrawRoundedRectangle(wxRect(all).Deflate(1, 1), 3);
        text = *wxWHITE;
    }
    else if (m_hot || m_menuShown)
    {
        dc.SetPen(wxPen(ArtColour(m_ribbon, wxRIBBON_ART_TAB_BORDER_COLOUR)));
        dc.SetBrush(wxBrush(ArtColour(m_ribbon, wxRIBBON_ART_TAB_HOVER_BACKGROUND_COLOUR)));
        dc.DrawRoundedRectangle(wxRect(all).Deflate(1, 1), 3);
    }
    dc.SetFont(GetFont());
    dc.SetTextForeground(IsEnabled() ? text : wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
    const wxSize extent = dc.GetTextExtent(GetLabelText());
    const int arrowSpace = 2 * kArrowSize + 4;
    dc.DrawText(GetLabelText(), (all.width - extent.x - arrowSpace) / 2, (all.height - extent.y) / 2);
    DrawArrow(dc, all.width - kTabButtonPadding - kArrowSize, all.height / 2 + 1, text);
}

// ---------------------------------------------------------------------------------------------
// Quick-access bar

LxQuickAccessBar::LxQuickAccessBar(wxRibbonBar* ribbon, std::vector<Tool> tools, std::function<void(int)> run)
    : wxControl(ribbon, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE), m_ribbon(ribbon),
      m_run(std::move(run))
{
    for (Tool& tool : tools)
        m_tools.push_back({std::move(tool)});
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &LxQuickAccessBar::_OnPaint, this);
    Bind(wxEVT_MOTION, [this](wxMouseEvent& event) {
        const int hot = _ToolAt(event.GetPosition());
        if (hot == m_hot)
            return;
        m_hot = hot;
        SetToolTip(hot >= 0 ? m_tools[std::size_t(hot)].tool.label : wxString());
        Refresh(false);
    });
    Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent&) {
        m_hot = -1;
        m_pressed = -1;
        Refresh(false);
    });
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
        m_pressed = _ToolAt(event.GetPosition());
        Refresh(false);
    });
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) {
        const int tool = _ToolAt(event.GetPosition());
        const bool chosen = tool >= 0 && tool == m_pressed && m_tools[std::size_t(tool)].enabled;
        m_pressed = -1;
        Refresh(false);
        if (chosen)
            m_run(m_tools[std::size_t(tool)].tool.id);
    });
}

std::vector<int> LxQuickAccessBar::GetToolIds() const
{
    std::vector<int> ids;
    for (const State& state : m_tools)
        ids.push_back(state.tool.id);
    return ids;
}

wxRect LxQuickAccessBar::GetToolRect(int id) const
{
    const int height = GetClientSize().y;
    for (std::size_t k = 0; k < m_tools.size(); ++k)
        if (m_tools[k].tool.id == id)
            return wxRect(int(k) * (kToolSize + kToolGap), (height - kToolSize) / 2, kToolSize, kToolSize);
    return wxRect();
}

wxString LxQuickAccessBar::GetToolLabel(int id) const
{
    for (const State& state : m_tools)
        if (state.tool.id == id)
            return state.tool.label;
    return wxString();
}

bool LxQuickAccessBar::IsToolEnabled(int id) const
{
    for (const State& state : m_tools)
        if (state.tool.id == id)
            return state.enabled;
    return false;
}

bool LxQuickAccessBar::IsToolTicked(int id) const
{
    for (const State& state : m_tools)
        if (state.tool.id == id)
            return state.ticked;
    return false;
}

void LxQuickAccessBar::UpdateWindowUI(long flags)
{
    wxControl::UpdateWindowUI(flags);
    bool changed = false;
    for (State& state : m_tools)
    {
        wxUpdateUIEvent update(state.tool.id);
        update.SetEventObject(this);
        if (!GetEventHandler()->ProcessEvent(update))
            continue;
        const bool enabled = !update.GetSetEnabled() || update.GetEnabled();
        const bool ticked = update.GetSetChecked() && update.GetChecked();
        changed = changed || enabled != state.enabled || ticked != state.ticked;
        state.enabled = enabled;
        state.ticked = ticked;
    }
    if (changed)
        Refresh(false);
}

wxSize LxQuickAccessBar::DoGetBestSize() const
{
    return wxSize(int(m_tools.size()) * (kToolSize + kToolGap) + kToolGap, kToolSize + 2);
}

int LxQuickAccessBar::_ToolAt(const wxPoint& point) const
{
    for (std::size_t k = 0; k < m_tools.size(); ++k)
        if (GetToolRect(m_tools[k].tool.id).Contains(point))
            return int(k);
    return -1;
}

void LxQuickAccessBar::_OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    PaintOn(dc);
}

void LxQuickAccessBar::PaintOn(wxDC& dc) const
{
    DrawTabRow(dc, m_ribbon, wxRect(GetClientSize()));
    for (std::size_t k = 0; k < m_tools.size(); ++k)
    {
        const State& state = m_tools[k];
        const wxRect rect = GetToolRect(state.tool.id);
        const bool hot = int(k) == m_hot && state.enabled;
        if (state.ticked || hot)
        {
            const int fill = state.ticked ? wxRIBBON_ART_BUTTON_BAR_ACTIVE_BACKGROUND_COLOUR
                                          : wxRIBBON_ART_BUTTON_BAR_HOVER_BACKGROUND_COLOUR;
            const int border = state.ticked ? wxRIBBON_ART_BUTTON_BAR_ACTIVE_BORDER_COLOUR
                                            : wxRIBBON_ART_BUTTON_BAR_HOVER_BORDER_COLOUR;
            dc.SetPen(wxPen(ArtColour(m_ribbon, border)));
            dc.SetBrush(wxBrush(ArtColour(m_ribbon, fill)));
            dc.DrawRoundedRectangle(rect, 2);
        }
        const wxBitmap& picture = state.tool.picture;
        if (!picture.IsOk())
            continue;
        const wxBitmap shown = state.enabled ? picture : picture.ConvertToDisabled();
        dc.DrawBitmap(shown, rect.x + (rect.width - picture.GetWidth()) / 2,
                      rect.y + (rect.height - picture.GetHeight()) / 2, true);
    }
}

// ---------------------------------------------------------------------------------------------
// Panels and pages

namespace
{
/// The seat's pointer to `window`, as the toolkit's pop-ups take it: a
/// click or wheel step outside the program's windows comes to it (one on
/// the program's other windows comes to it through its toolkit grab).
void GrabPointer(GtkWidget* window)
{
    GdkWindow* shown = gtk_widget_get_window(window);
    if (shown != nullptr && gdk_window_is_viewable(shown))
        gdk_seat_grab(gdk_display_get_default_seat(gdk_window_get_display(shown)), shown,
                      GDK_SEAT_CAPABILITY_POINTER, TRUE, nullptr, nullptr, nullptr, nullptr);
}

/// The window of a folded panel's drop-down: a pop-up of the ribbon's
/// window that has the pointer, so that a click or a wheel step anywhere
/// outside it (the program's panes, the title bar, another program's
/// window) closes it instead of reaching what lies there. A pop-up opened
/// from it (a gallery, a menu) takes the pointer over; once that one
/// closes, the pointer comes back. It closes through its panel.
class LxFoldedDropDown : public wxPopupTransientWindow
{
public:
    explicit LxFoldedDropDown(LxRibbonPanel* folded)
        : wxPopupTransientWindow(folded->GetAncestorRibbonBar(), wxBORDER_NONE), m_folded(folded)
    {
        gtk_window_set_type_hint(GTK_WINDOW(m_widget), GDK_WINDOW_TYPE_HINT_DROPDOWN_MENU);
        // The toolkit tells a click outside as a focus lost to no window.
        Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
            for (const wxWindow* window = event.GetWindow(); window != nullptr; window = window->GetParent())
                if (window == this)
                    return;
            DismissAndNotify();
        });
        g_signal_connect(m_widget, "grab-notify", G_CALLBACK(OnGrabNotify), this);
        g_signal_connect(m_widget, "scroll-event", G_CALLBACK(OnScroll), this);
    }
    ~LxFoldedDropDown() override
    {
        if (IsShown())
            Dismiss();
    }

    /// Shows it with the pointer, the keyboard's focus on `focus`.
    void Popup(wxWindow* focus) override
    {
        Show();
        if (focus != nullptr)
            focus->SetFocus();
    }

protected:
    void OnDismiss() override
    {
        // Not from inside the toolkit's handler of the click.
        const wxWeakRef<LxRibbonPanel> folded(m_folded);
        const wxWeakRef<wxWindow> self(this);
        // By then a click on the folded panel may have put the controls back and dropped them down anew.
        m_folded->CallAfter([folded, self] {
            if (folded && self && folded->GetExpandedPanel() != nullptr &&
                folded->GetExpandedPanel()->GetParent() == self.get())
                folded->HideExpanded();
        });
    }

private:
    static void OnGrabNotify(GtkWidget* widget, gboolean unshadowed, gpointer self)
    {
        if (unshadowed && static_cast<LxFoldedDropDown*>(self)->IsShown())
            GrabPointer(widget);
    }

    static gboolean OnScroll(GtkWidget*, GdkEventScroll* scroll, gpointer data)
    {
        auto* self = static_cast<LxFoldedDropDown*>(data);
        if (self->GetScreenRect().Contains(int(scroll->x_root), int(scroll->y_root)))
            return FALSE;
        self->DismissAndNotify();
        return TRUE;
    }

    LxRibbonPanel* m_folded;
};
} // namespace

LxRibbonPanel::LxRibbonPanel(wxWindow* parent, const wxString& label, const wxBitmap& icon)
    : wxRibbonPanel(parent, wxID_ANY, label, icon, wxDefaultPosition, wxDefaultSize, wxRIBBON_PANEL_DEFAULT_STYLE)
{
    // Before the base's handler, which drops the controls down into a window of their own.
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
        if (!IsMinimised())
            event.Skip();
        else if (_IsDroppedDown())
            HideExpanded();
        else
            ShowExpanded();
    });
}

bool LxRibbonPanel::_IsDroppedDown() const
{
    const wxWindow* dropDown = m_expanded_panel != nullptr ? m_expanded_panel->GetParent() : nullptr;
    return dropDown != nullptr && dropDown->IsShown();
}

bool LxRibbonPanel::ShowExpanded()
{
    // A drop-down closed by a click outside it gives its controls back only once that click has been
    // handled; a click on the panel or its key tip coming first drops it down again all the same.
    if (m_expanded_panel != nullptr && !_IsDroppedDown())
        HideExpanded();
    if (!IsMinimised() || m_expanded_dummy != nullptr || m_expanded_panel != nullptr)
        return false;
    const wxSize size = GetBestSize();
    const wxPoint at =
        GetExpandedPosition(wxRect(GetScreenPosition(), GetSize()), size, m_preferred_expand_direction).GetTopLeft();
    auto* dropDown = new LxFoldedDropDown(this);
    auto* expanded = new LxRibbonPanel(dropDown, GetLabel(), m_minimised_icon);
    // The drop-down closes as a whole, never because its panel lost the focus.
    expanded->Bind(wxEVT_KILL_FOCUS, [](wxFocusEvent&) {});
    expanded->SetArtProvider(m_art);
    expanded->SetSize(size);
    expanded->m_expanded_dummy = this;
    m_expanded_panel = expanded;
    while (!GetChildren().IsEmpty())
    {
        wxWindow* child = GetChildren().GetFirst()->GetData();
        child->Reparent(expanded);
        child->Show();
    }
    if (wxSizer* sizer = GetSizer())
    {
        SetSizer(nullptr, false);
        expanded->SetSizer(sizer);
    }
    expanded->Realize();
    Refresh();
    dropDown->SetClientSize(size);
    dropDown->Move(at);
    dropDown->Popup(expanded);
    return true;
}

bool LxRibbonPanel::HideExpanded()
{
    if (m_expanded_dummy != nullptr)
        return static_cast<LxRibbonPanel*>(m_expanded_dummy)->HideExpanded();
    if (m_expanded_panel == nullptr)
        return false;
    // A gallery dropped down from a control of the drop-down goes with it.
    std::vector<wxWindow*> pending{m_expanded_panel};
    while (!pending.empty())
    {
        wxWindow* window = pending.back();
        pending.pop_back();
        if (auto* popUp = dynamic_cast<wxPopupTransientWindow*>(window); popUp != nullptr && popUp->IsShown())
            popUp->Dismiss();
        for (wxWindow* child : window->GetChildren())
            pending.push_back(child);
    }
    if (auto* dropDown = dynamic_cast<LxFoldedDropDown*>(m_expanded_panel->GetParent());
        dropDown != nullptr && dropDown->IsShown())
        dropDown->Dismiss();
    return wxRibbonPanel::HideExpanded();
}

wxSize LxRibbonPanel::GetFoldedSize() const
{
    if ((m_flags & wxRIBBON_PANEL_NO_AUTO_MINIMISE) != 0 || !m_minimised_size.IsFullySpecified())
        return GetFullSize();
    const wxSize full = GetFullSize();
    return wxSize(std::min(m_minimised_size.x, full.x), full.y);
}

bool LxRibbonPanel::Realize()
{
    const bool realized = wxRibbonPanel::Realize();
    if (!IsMinimised() || GetSizer() == nullptr)
    {
        m_unfoldedSmallest = m_smallest_unminimised_size;
        m_unfoldedMinimised = m_minimised_size;
    }
    else if (m_unfoldedSmallest.IsFullySpecified())
    {
        // Folded, the controls are hidden and a sizer measures hidden controls
        // as nothing: the panel would need no room, fold no more and drop down
        // empty. Its controls need what they needed while they showed.
        m_smallest_unminimised_size = m_unfoldedSmallest;
        m_minimised_size = m_unfoldedMinimised;
        InvalidateBestSize();
    }
    return realized;
}

bool LxRibbonPage::Realize()
{
    const bool realized = wxRibbonPage::Realize();
    Layout();
    return realized;
}

bool LxRibbonPage::Layout()
{
    std::vector<LxRibbonPanel*> panels;
    for (wxWindow* child : GetChildren())
        if (auto* panel = dynamic_cast<LxRibbonPanel*>(child))
            panels.push_back(panel);
    if (panels.empty() || m_art == nullptr)
        return wxRibbonPage::Layout();
    // A dropped-down panel holds the panel's controls; they go back before anything moves.
    for (LxRibbonPanel* panel : panels)
        if (panel->GetExpandedPanel() != nullptr)
            panel->HideExpanded();
    if (m_scroll_buttons_visible)
        HideScrollButtons();

    const int left = m_art->GetMetric(wxRIBBON_ART_PAGE_BORDER_LEFT_SIZE);
    const int top = m_art->GetMetric(wxRIBBON_ART_PAGE_BORDER_TOP_SIZE);
    const int gap = m_art->GetMetric(wxRIBBON_ART_PANEL_X_SEPARATION_SIZE);
    const wxSize size = GetSize();
    const int available = size.x - left - m_art->GetMetric(wxRIBBON_ART_PAGE_BORDER_RIGHT_SIZE);
    const int height = std::max(size.y - top - m_art->GetMetric(wxRIBBON_ART_PAGE_BORDER_BOTTOM_SIZE), 0);

    std::vector<bool> folded(panels.size(), false);
    int needed = gap * (int(panels.size()) - 1);
    for (const LxRibbonPanel* panel : panels)
        needed += panel->GetFullSize().x;
    for (const wxString& label : m_foldOrder)
    {
        if (needed <= available)
            break;
        for (std::size_t k = 0; k < panels.size(); ++k)
            if (!folded[k] && panels[k]->GetLabel() == label)
            {
                folded[k] = true;
                needed -= panels[k]->GetFullSize().x - panels[k]->GetFoldedSize().x;
            }
    }
    int x = left;
    for (std::size_t k = 0; k < panels.size(); ++k)
    {
        const int width = folded[k] ? panels[k]->GetFoldedSize().x : panels[k]->GetFullSize().x;
        panels[k]->SetSize(x, top, width, height);
        // A panel laid out by a sizer places its controls again at its new size.
        panels[k]->Layout();
        x += width + gap;
    }
    Refresh();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Folded panels' drop-downs

LxFoldedDropDowns::LxFoldedDropDowns(wxRibbonBar* ribbon) : m_ribbon(ribbon)
{
    m_deactivated.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        // A window manager's activation is needed: without one the toolkit deactivates the window under a
        // pop-up's grab of the pointer.
        const wxWindow* frame = wxGetTopLevelParent(m_ribbon);
        if (frame != nullptr && LxWindowManagerActivates(*frame) && LxKeyboardElsewhere(*frame))
            Close();
    });
    wxEvtHandler::AddFilter(this);
}

LxFoldedDropDowns::~LxFoldedDropDowns()
{
    wxEvtHandler::RemoveFilter(this);
}

LxRibbonPanel* LxFoldedDropDowns::GetDroppedDown() const
{
    for (std::size_t k = 0; k < m_ribbon->GetPageCount(); ++k)
        for (wxWindow* child : m_ribbon->GetPage(k)->GetChildren())
            if (auto* panel = dynamic_cast<LxRibbonPanel*>(child);
                panel != nullptr && panel->GetExpandedPanel() != nullptr)
                return panel;
    return nullptr;
}

void LxFoldedDropDowns::Close()
{
    // The one open now: another may have dropped down by the time this runs.
    const wxWeakRef<LxRibbonPanel> panel = GetDroppedDown();
    if (panel)
        m_ribbon->CallAfter([panel] {
            if (panel && panel->GetExpandedPanel() != nullptr)
                panel->HideExpanded();
        });
}

int LxFoldedDropDowns::FilterEvent(wxEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (event.GetEventObject() == wxGetTopLevelParent(m_ribbon))
    {
        if (_HidesOrLeaves(event))
        {
            Close();
            return Event_Skip;
        }
        if (type == wxEVT_ACTIVATE && !static_cast<const wxActivateEvent&>(event).GetActive())
        {
            m_deactivated.StartOnce(kKeyboardBackWithin);
            return Event_Skip;
        }
    }
    const bool escape =
        type == wxEVT_KEY_DOWN && static_cast<const wxKeyEvent&>(event).GetKeyCode() == WXK_ESCAPE;
    const bool elsewhere = type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN || type == wxEVT_MIDDLE_DOWN ||
                           type == wxEVT_MOUSEWHEEL;
    if (!escape && !elsewhere)
        return Event_Skip;
    auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
    LxRibbonPanel* panel = window != nullptr ? GetDroppedDown() : nullptr;
    if (panel == nullptr)
        return Event_Skip;
    // A gallery or menu over the drop-down is a window of its own and closes first.
    const wxWindow* top = wxGetTopLevelParent(window);
    const wxWindow* frame = wxGetTopLevelParent(m_ribbon);
    const wxWindow* dropDown = wxGetTopLevelParent(panel->GetExpandedPanel());
    if (escape && (top == frame || top == dropDown))
    {
        Close();
        return Event_Processed;
    }
    // A click on the folded panel itself closes its drop-down as it opened it.
    if (elsewhere && top == frame && window != panel)
        Close();
    return Event_Skip;
}

bool LxFoldedDropDowns::_HidesOrLeaves(const wxEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_MOVE)
        return true;
    if (type == wxEVT_ICONIZE)
        return static_cast<const wxIconizeEvent&>(event).IsIconized();
    if (type == wxEVT_SHOW)
        return !static_cast<const wxShowEvent&>(event).IsShown();
    return false;
}
