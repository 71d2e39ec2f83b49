/*
 * A status bar whose fields are an ordered list of elements keyed by id, each either a text pane
 * or a child control. Adding and removing only edit that list; RecalcLayout turns it into wx
 * fields, styles and texts and places the controls, so it must run after the list changes for them
 * to show. Field i is always element i, which the text, rect and click lookups rely on, bounded by
 * the current field count in case the list grew since the last layout. Clicks on clickable panes
 * reach the parent frame as menu commands carrying the pane's id.
 */
#include "LxStatusBar.h"

#include <algorithm>

#include <wx/dcclient.h>

namespace
{
/// Room left and right of a pane's text.
constexpr int kTextMargin = 12;
} // namespace

LxStatusBar::LxStatusBar(wxWindow* parent, wxWindowID id) : wxStatusBar(parent, id, wxSTB_DEFAULT_STYLE)
{
    Bind(wxEVT_SIZE, &LxStatusBar::OnSize, this);
    Bind(wxEVT_LEFT_UP, &LxStatusBar::OnLeftUp, this);
}

std::vector<LxStatusBar::Element>::iterator LxStatusBar::_Insert(const Element& element, int before)
{
    // Removing first keeps ids unique: re-adding an id moves it, and destroys any control stored
    // under it. A before id that matches nothing inserts at the end.
    RemoveElement(element.id);
    auto at = std::find_if(m_elements.begin(), m_elements.end(), [before](const Element& e) { return e.id == before; });
    return m_elements.insert(at, element);
}

void LxStatusBar::AddPane(int id, const wxString& text, int width, bool clickable, int before)
{
    _Insert(Element{id, width, text, nullptr, clickable}, before);
}

void LxStatusBar::AddControl(int id, wxWindow* control, int width, int before)
{
    // A control never gets a stretching width: a negative request becomes 0. Text panes keep
    // negative widths, which RecalcLayout turns into variable-width fields.
    _Insert(Element{id, std::max(width, 0), {}, control, false}, before);
}

bool LxStatusBar::RemoveElement(int id)
{
    const auto found = std::find_if(m_elements.begin(), m_elements.end(), [id](const Element& e) { return e.id == id; });
    if (found == m_elements.end())
        return false;
    // The bar destroys the control it was given, so a caller must not use it after removal.
    if (found->control != nullptr)
        found->control->Destroy();
    m_elements.erase(found);
    return true;
}

const LxStatusBar::Element* LxStatusBar::_Find(int id) const
{
    const auto found = std::find_if(m_elements.begin(), m_elements.end(), [id](const Element& e) { return e.id == id; });
    return found != m_elements.end() ? &*found : nullptr;
}

bool LxStatusBar::HasElement(int id) const
{
    return _Find(id) != nullptr;
}

wxWindow* LxStatusBar::GetControl(int id) const
{
    const Element* element = _Find(id);
    return element != nullptr ? element->control : nullptr;
}

bool LxStatusBar::SetPaneText(int id, const wxString& text)
{
    for (std::size_t field = 0; field < m_elements.size(); ++field)
    {
        Element& element = m_elements[field];
        if (element.id != id || element.control != nullptr)
            continue;
        // The same text again would still have the bar repainted.
        if (element.text == text && int(field) < GetFieldsCount() && GetStatusText(int(field)) == text)
            return true;
        element.text = text;
        // A pane not laid out yet only stores its text; RecalcLayout shows it later.
        if (int(field) < GetFieldsCount())
            SetStatusText(text, int(field));
        return true;
    }
    return false;
}

void LxStatusBar::DoUpdateStatusText(int field)
{
    // Painted with the next frame, not at once as wx does: the pointer's values and the slice
    // change the fields several times per picture while the wheel spins.
    wxRect rect;
    // Refresh only invalidates the field's rect; the text is drawn on the next paint.
    if (GetFieldRect(field, rect) && rect.width > 0 && rect.height > 0)
        Refresh(true, &rect);
}

wxString LxStatusBar::GetPaneText(int id) const
{
    const Element* element = _Find(id);
    return element != nullptr && element->control == nullptr ? element->text : wxString();
}

bool LxStatusBar::GetElementRect(int id, wxRect& rect) const
{
    for (std::size_t field = 0; field < m_elements.size() && int(field) < GetFieldsCount(); ++field)
        if (m_elements[field].id == id)
            return GetFieldRect(int(field), rect);
    return false;
}

int LxStatusBar::PaneWidthFor(const wxString& text) const
{
    // Measured in the bar's own font plus the margin. For example, text 80 px wide gives a pane
    // width of 92.
    wxClientDC dc(const_cast<LxStatusBar*>(this));
    dc.SetFont(GetFont());
    return dc.GetTextExtent(text).x + kTextMargin;
}

int LxStatusBar::GetFreeSpace() const
{
    int fixed = 0;
    // Negative stretch widths count as zero, so the result is what the variable-width panes share.
    // For example, a client width of 800 with panes of 100, 150 and -1 leaves 550.
    for (const Element& element : m_elements)
        fixed += std::max(element.width, 0);
    return GetClientSize().x - fixed;
}

void LxStatusBar::RecalcLayout()
{
    if (m_elements.empty())
        return;
    std::vector<int> widths;
    std::vector<int> styles;
    for (const Element& element : m_elements)
    {
        widths.push_back(element.width < 0 ? -1 : element.width);
        styles.push_back(element.control != nullptr ? wxSB_FLAT : wxSB_NORMAL);
    }
    // Tall enough for every control: GTK draws nothing of one squeezed below its own height.
    int tallest = 0;
    for (const Element& element : m_elements)
        if (element.control != nullptr)
            tallest = std::max(tallest, element.control->GetBestSize().y);
    // Only ever grows the bar: one that is already tall enough is left alone. The parent frame is
    // sent a size event so that it lays out the taller bar.
    if (tallest > 0 && GetSize().y < tallest + 2 * GetBorderY())
    {
        SetMinHeight(tallest);
        if (wxWindow* frame = GetParent())
            frame->SendSizeEvent();
    }
    // Fields, widths and styles are rebuilt from the whole list each time, so field indices always
    // match element indices.
    SetFieldsCount(int(widths.size()), widths.data());
    SetStatusStyles(int(styles.size()), styles.data());
    for (std::size_t field = 0; field < m_elements.size(); ++field)
        SetStatusText(m_elements[field].control == nullptr ? m_elements[field].text : wxString(), int(field));
    _PlaceControls();
    Refresh();
}

void LxStatusBar::_PlaceControls()
{
    for (std::size_t field = 0; field < m_elements.size() && int(field) < GetFieldsCount(); ++field)
    {
        wxWindow* control = m_elements[field].control;
        wxRect rect;
        if (control == nullptr || !GetFieldRect(int(field), rect))
            continue;
        const int height = control->GetBestSize().y;
        // Centred at the control's best height, not stretched to the field's height, with the top
        // clamped at 0 and a minimum size of 1x1. For example, a field at y 2 and 24 high with a
        // 20 px control puts the control at y 4.
        control->SetSize(rect.x, std::max(rect.y + (rect.height - height) / 2, 0), std::max(rect.width, 1),
                         std::max(height, 1));
    }
}

void LxStatusBar::OnSize(wxSizeEvent& event)
{
    // Skip lets the base class handle the resize as well.
    event.Skip();
    _PlaceControls();
}

void LxStatusBar::OnLeftUp(wxMouseEvent& event)
{
    event.Skip();
    for (std::size_t field = 0; field < m_elements.size() && int(field) < GetFieldsCount(); ++field)
    {
        wxRect rect;
        if (!m_elements[field].clickable || !GetFieldRect(int(field), rect) || !rect.Contains(event.GetPosition()))
            continue;
        // Posted, not sent, to the parent, so the command runs after this mouse handler returns.
        // The first clickable field under the pointer wins.
        wxCommandEvent command(wxEVT_MENU, m_elements[field].id);
        command.SetEventObject(this);
        if (wxWindow* frame = GetParent())
            frame->GetEventHandler()->AddPendingEvent(command);
        return;
    }
}
