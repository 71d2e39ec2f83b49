#include "LxRibbonKeyTips.h"

#include <algorithm>
#include <map>
#include <set>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcbuffer.h>
#include <wx/menu.h>
#include <wx/popupwin.h>
#include <wx/ribbon/art.h>
#include <wx/ribbon/page.h>
#include <wx/ribbon/panel.h>
#include <wx/settings.h>
#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include "CMainFrame.h"
#include "CRibbonListButton.h"
#include "LxCommandIds.h"
#include "LxMainRibbon.h"

namespace
{
constexpr int kKeyTipPadding = 2;

/// An upper-case letter or a digit: what a tip can ask for.
bool IsKeyChar(wxChar c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

/// The label's words in upper case, each cut to its letters and digits; short linking words left out.
std::vector<wxString> KeyWords(const wxString& label)
{
    static const std::set<wxString> linking = {L"TO", L"AND", L"OF", L"THE"};
    std::vector<wxString> words;
    wxString word;
    const auto end = [&] {
        if (!word.empty() && linking.count(word) == 0)
            words.push_back(word);
        word.clear();
    };
    for (wxChar c : label.Upper())
    {
        if (IsKeyChar(c))
            word += c;
        else if (c == ' ')
            end();
    }
    end();
    return words;
}

/// The two-key tips a label offers, best first: its initials, then its first letter with each later one.
std::vector<wxString> PairsOf(const wxString& label)
{
    std::vector<wxString> pairs;
    const std::vector<wxString> words = KeyWords(label);
    wxString letters;
    for (const wxString& word : words)
        letters += word;
    if (letters.empty())
        return pairs;
    const wxChar first = letters[0];
    for (std::size_t k = 1; k < words.size(); ++k)
        pairs.push_back(wxString(first) + words[k][0]);
    for (std::size_t k = 1; k < letters.size(); ++k)
        pairs.push_back(wxString(first) + letters[k]);
    for (wxChar digit = '1'; digit <= '9'; ++digit)
        pairs.push_back(wxString(first) + digit);
    // Another first letter, where every pair of the first is taken: a later word's initial, then any later
    // letter, each with a letter after it.
    std::vector<std::size_t> starts;
    std::size_t at = words.empty() ? 0 : words[0].size();
    for (std::size_t k = 1; k < words.size(); at += words[k].size(), ++k)
        starts.push_back(at);
    for (std::size_t k = 1; k < letters.size(); ++k)
        if (std::find(starts.begin(), starts.end(), k) == starts.end())
            starts.push_back(k);
    for (std::size_t start : starts)
        for (std::size_t k = start + 1; k < letters.size(); ++k)
            pairs.push_back(wxString(letters[start]) + letters[k]);
    for (std::size_t start : starts)
        for (wxChar next = 'A'; next <= 'Z'; ++next)
            pairs.push_back(wxString(letters[start]) + next);
    return pairs;
}

/// A point of a window's client area on the screen, from the positions wx gave the windows:
/// GTK moves a child only at its next layout, after a page switch or a drop-down has placed it.
/// A drop-down's borderless window just shown stands where it was put; under a window manager
/// GTK reports its origin only once the manager has configured it.
wxPoint ScreenPoint(const wxWindow* window, wxPoint point, const wxWindow* frame)
{
    for (; window != nullptr && !window->IsTopLevel(); window = window->GetParent())
        point += window->GetPosition() + window->GetClientAreaOrigin();
    if (window == nullptr)
        return point;
    return window == frame ? window->ClientToScreen(point) : window->GetPosition() + point;
}

/// One key tip on the screen: its keys on a small label, dimmed when its element is disabled.
class LxKeyTipPopup : public wxPopupWindow
{
public:
    LxKeyTipPopup(wxWindow* parent, const wxString& keys, bool enabled)
        : wxPopupWindow(parent, wxBORDER_SIMPLE), m_enabled(enabled)
    {
        SetLabel(keys);
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
        font.MakeSmaller();
        SetFont(font);
        const wxSize text = GetTextExtent(keys);
        SetClientSize(text.x + 2 * kKeyTipPadding + 2, text.y + kKeyTipPadding);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxAutoBufferedPaintDC dc(this);
            dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK)));
            dc.Clear();
            dc.SetFont(GetFont());
            dc.SetTextForeground(wxSystemSettings::GetColour(m_enabled ? wxSYS_COLOUR_INFOTEXT
                                                                        : wxSYS_COLOUR_GRAYTEXT));
            const wxSize extent = dc.GetTextExtent(GetLabel());
            const wxSize client = GetClientSize();
            dc.DrawText(GetLabel(), (client.x - extent.x) / 2, (client.y - extent.y) / 2);
        });
    }

private:
    bool m_enabled;
};
} // namespace

std::vector<wxString> LxDeriveKeyTips(const std::vector<LxKeyTipName>& names)
{
    std::vector<wxString> keys(names.size());
    std::vector<wxString> taken;
    const auto clashes = [&taken](const wxString& candidate) {
        return std::any_of(taken.begin(), taken.end(), [&candidate](const wxString& other) {
            return other.StartsWith(candidate) || candidate.StartsWith(other);
        });
    };
    // How many elements each first key would serve.
    std::map<wxChar, int> firsts;
    for (std::size_t k = 0; k < names.size(); ++k)
    {
        keys[k] = names[k].given.Upper();
        if (!keys[k].empty())
        {
            taken.push_back(keys[k]);
            firsts[keys[k][0]] += 2;
        }
        else if (const std::vector<wxString> words = KeyWords(names[k].label); !words.empty())
            ++firsts[words[0][0]];
    }
    for (std::size_t k = 0; k < names.size(); ++k)
        if (const std::vector<wxString> words = KeyWords(names[k].label);
            keys[k].empty() && !words.empty() && firsts[words[0][0]] == 1 && !clashes(wxString(words[0][0])))
        {
            keys[k] = wxString(words[0][0]);
            taken.push_back(keys[k]);
        }
    for (std::size_t k = 0; k < names.size(); ++k)
    {
        if (!keys[k].empty())
            continue;
        std::vector<wxString> candidates = PairsOf(names[k].label);
        // No label at all: any free pair.
        for (wxChar first = 'A'; first <= 'Z'; ++first)
            for (wxChar next = 'A'; next <= 'Z'; ++next)
                candidates.push_back(wxString(first) + next);
        for (const wxString& candidate : candidates)
            if (!clashes(candidate))
            {
                keys[k] = candidate;
                taken.push_back(candidate);
                break;
            }
    }
    return keys;
}

// ---------------------------------------------------------------------------------------------
// The tips on the screen

LxKeyTips::LxKeyTips(wxWindow* frame, Collect first) : m_frame(frame), m_first(std::move(first))
{
    wxEvtHandler::AddFilter(this);
}

LxKeyTips::~LxKeyTips()
{
    wxEvtHandler::RemoveFilter(this);
    Hide();
}

bool LxKeyTips::_IsOurs(const wxEvent& event) const
{
    auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
    // A folded panel's drop-down is a window of its own, standing for the panel in the frame.
    for (wxWindow* up = window; up != nullptr; up = up->GetParent())
        if (auto* panel = dynamic_cast<wxRibbonPanel*>(up); panel != nullptr && panel->GetExpandedDummy() != nullptr)
        {
            window = panel->GetExpandedDummy();
            break;
        }
    if (window == nullptr || !m_frame)
        return false;
    wxWindow* top = wxGetTopLevelParent(window);
    return top == m_frame.get() || _IsLevelPopUp(top);
}

bool LxKeyTips::_IsLevelPopUp(const wxObject* window) const
{
    return window != nullptr && std::any_of(m_levels.begin(), m_levels.end(), [window](const Level& level) {
               return level.popUp.get() == window;
           });
}

int LxKeyTips::FilterEvent(wxEvent& event)
{
    const wxEventType type = event.GetEventType();
    // A level's pop-up closed otherwise than by Escape, which goes back first: a click outside, a choice.
    if ((type == wxEVT_DESTROY || (type == wxEVT_SHOW && !static_cast<const wxShowEvent&>(event).IsShown())) &&
        _IsLevelPopUp(event.GetEventObject()))
    {
        Hide();
        return Event_Skip;
    }
    if (type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN || type == wxEVT_MIDDLE_DOWN)
    {
        // Alt held for a mouse gesture is no Alt alone.
        m_altAlone = false;
        if (IsShown())
            Hide();
        return Event_Skip;
    }
    if (type == wxEVT_ACTIVATE && !static_cast<const wxActivateEvent&>(event).GetActive() && IsShown() &&
        event.GetEventObject() == m_frame.get())
    {
        // A folded panel's drop-down taking the keyboard keeps the tips.
        m_later.CallAfter([this] {
            wxWindow* focus = wxWindow::FindFocus();
            wxCommandEvent probe;
            probe.SetEventObject(focus);
            if (focus == nullptr || !_IsOurs(probe))
                Hide();
        });
        return Event_Skip;
    }
    if (type != wxEVT_KEY_DOWN && type != wxEVT_KEY_UP)
        return Event_Skip;
    if (!_IsOurs(event))
        return Event_Skip;
    const auto& key = static_cast<const wxKeyEvent&>(event);
    const int code = key.GetKeyCode();
    if (type == wxEVT_KEY_UP)
    {
        if (code != WXK_ALT)
            return Event_Skip;
        const bool alone = m_altDown && m_altAlone;
        m_altDown = false;
        if (!alone)
            return Event_Skip;
        if (IsShown())
            Hide();
        else
            Show();
        return Event_Processed;
    }
    if (code == WXK_ALT)
    {
        m_altDown = true;
        m_altAlone = true;
        return Event_Skip;
    }
    m_altAlone = false;
    if (!IsShown())
        return Event_Skip;
    if (code == WXK_ESCAPE)
    {
        Back();
        return Event_Processed;
    }
    if (m_levels.back().keysToPopUp)
        return Event_Skip;
    if (key.HasAnyModifiers())
    {
        Hide();
        return Event_Skip;
    }
    const wxChar letter = code >= 'a' && code <= 'z' ? wxChar(code - 'a' + 'A') : wxChar(code);
    if (IsKeyChar(letter))
        Type(letter);
    return Event_Processed;
}

void LxKeyTips::Show()
{
    Hide();
    m_levels.push_back({m_first, {}, {}, {}, false});
    _Refresh();
}

void LxKeyTips::Hide()
{
    _RemovePopups();
    m_levels.clear();
    m_typed.clear();
}

void LxKeyTips::Back()
{
    if (!m_typed.empty())
    {
        m_typed.clear();
        _Place();
        return;
    }
    if (m_levels.empty())
        return;
    const std::function<void()> close = m_levels.back().close;
    m_levels.pop_back();
    if (close)
        close();
    if (m_levels.empty())
        Hide();
    else
        _Refresh();
}

void LxKeyTips::_Refresh()
{
    m_typed.clear();
    if (!m_levels.empty() && m_levels.back().collect)
        m_levels.back().tips = m_levels.back().collect();
    _Place();
}

void LxKeyTips::_RemovePopups()
{
    for (const wxWeakRef<wxPopupWindow>& popup : m_popups)
        if (popup)
            popup->Destroy();
    m_popups.clear();
}

void LxKeyTips::_Place()
{
    _RemovePopups();
    if (!m_frame || m_levels.empty())
        return;
    for (const Tip& tip : m_levels.back().tips)
    {
        if (!tip.keys.StartsWith(m_typed) || tip.window == nullptr || !tip.window->IsShownOnScreen())
            continue;
        auto* popup = new LxKeyTipPopup(m_frame.get(), tip.keys, tip.enabled);
        const wxSize size = popup->GetSize();
        // Centred below the element, over its lower edge.
        const wxPoint below =
            ScreenPoint(tip.window, wxPoint(tip.rect.x + tip.rect.width / 2, tip.rect.y + tip.rect.height - size.y / 2),
                        m_frame.get());
        popup->Position(wxPoint(below.x - size.x / 2, below.y), wxSize(0, 0));
        popup->Show();
        m_popups.push_back(popup);
    }
}

std::vector<std::pair<wxString, wxRect>> LxKeyTips::GetShownTips() const
{
    std::vector<std::pair<wxString, wxRect>> shown;
    for (const wxWeakRef<wxPopupWindow>& popup : m_popups)
        if (popup)
            shown.emplace_back(popup->GetLabel(), popup->GetScreenRect());
    return shown;
}

std::vector<wxWindow*> LxKeyTips::GetTipWindows() const
{
    std::vector<wxWindow*> windows;
    for (const wxWeakRef<wxPopupWindow>& popup : m_popups)
        if (popup)
            windows.push_back(popup.get());
    return windows;
}

bool LxKeyTips::Type(wxChar key)
{
    if (m_levels.empty())
        return false;
    const wxString typed = m_typed + wxString(key);
    std::vector<const Tip*> matching;
    for (const Tip& tip : m_levels.back().tips)
        if (tip.keys.StartsWith(typed))
            matching.push_back(&tip);
    if (matching.empty())
        return false;
    if (matching.size() > 1 || matching.front()->keys != typed)
    {
        m_typed = typed;
        _Place();
        return true;
    }
    const Tip tip = *matching.front();
    if (!tip.enabled)
    {
        m_typed.clear();
        _Place();
        return true;
    }
    if (!tip.open)
    {
        _Run(tip);
        return true;
    }
    if (tip.action)
        tip.action();
    wxWindow* popUp = tip.popUp ? tip.popUp() : nullptr;
    if (tip.popUp && popUp == nullptr)
    {
        Hide();
        return true;
    }
    m_levels.push_back({tip.open, tip.close, {}, popUp, tip.keysToPopUp});
    _Refresh();
    return true;
}

void LxKeyTips::_Run(const Tip& tip)
{
    // What the levels opened closes once the element has run, unless the element keeps the keyboard there.
    std::vector<std::function<void()>> closes;
    if (!tip.keepsOpen)
        for (auto level = m_levels.rbegin(); level != m_levels.rend(); ++level)
            if (level->close)
                closes.push_back(level->close);
    Hide();
    wxWeakRef<wxWindow> window(tip.window);
    m_later.CallAfter([window, action = tip.action, closes] {
        if (window && action)
            action();
        for (const std::function<void()>& close : closes)
            close();
    });
}

// ---------------------------------------------------------------------------------------------
// The ribbon's tips

/// The key tips of the main ribbon's elements: the first level (application
/// button, quick-access tools, tabs, "Style", help), a page's controls, and a
/// folded panel's controls in its drop-down. UI thread.
class LxRibbonKeyTipSource
{
public:
    explicit LxRibbonKeyTipSource(LxMainRibbon& ribbon) : m_ribbon(ribbon) {}

    std::vector<LxKeyTips::Tip> FirstLevel();
    std::vector<LxKeyTips::Tip> PageLevel(wxRibbonPage* page);
    /// A folded panel's controls, in its drop-down.
    std::vector<LxKeyTips::Tip> PanelLevel(wxRibbonPanel* panel);

private:
    struct Element
    {
        LxKeyTipName name;
        LxKeyTips::Tip tip;
        /// The panel it stands in, numbering keys two panels both give.
        int group = 0;
        wxRibbonPanel* panel = nullptr;
        /// The panel's own tip, which drops it down while it is folded.
        bool dropsDown = false;
    };

    /// Every panel's own tip and controls on the page, whether the panel is folded or not, with their keys.
    std::vector<Element> _PageElements(wxRibbonPage* page);
    /// The controls under `window`, in their order; `hiddenToo` for a folded panel's, which do not show.
    void _AddControls(wxWindow* window, const wxString& panel, int group, bool hiddenToo,
                      std::vector<Element>& elements);
    void _AddButtons(LxRibbonButtons* bar, int group, std::vector<Element>& elements);
    void _AddTools(wxRibbonToolBar* tools, int group, std::vector<Element>& elements);
    /// The keys: given ones shared by elements of several panels take their panel's number; the rest derived.
    static void _Assign(std::vector<Element>& elements);
    static std::vector<LxKeyTips::Tip> _Tips(std::vector<Element>& elements);

    LxMainRibbon& m_ribbon;
};

namespace
{
/// The keys the navigation panels give their controls: first, previous, the number box, next, last.
wxString NavigationKeys(int id)
{
    switch (id)
    {
    case LX_ID_FIRST_SLICE:
    case LX_ID_FIRST_TIME:
        return L"Q";
    case LX_ID_PREV_SLICE:
    case LX_ID_PREV_TIME:
        return L"M";
    case LX_ID_GOTO_SLICE:
    case LX_ID_GOTO_TIME:
        return L"W";
    case LX_ID_NEXT_SLICE:
    case LX_ID_NEXT_TIME:
        return L"X";
    case LX_ID_LAST_SLICE:
    case LX_ID_LAST_TIME:
        return L"V";
    default:
        return wxString();
    }
}

/// A tip that runs its element beside a rectangle of a window.
LxKeyTips::Tip RunTip(wxWindow* window, const wxRect& rect, std::function<void()> action, bool enabled = true)
{
    LxKeyTips::Tip tip;
    tip.window = window;
    tip.rect = rect;
    tip.action = std::move(action);
    tip.enabled = enabled;
    return tip;
}

/// A tip that opens a level and closes it again.
LxKeyTips::Tip OpenTip(wxWindow* window, const wxRect& rect, std::function<void()> action,
                       std::function<std::vector<LxKeyTips::Tip>()> open, std::function<void()> close = {})
{
    LxKeyTips::Tip tip = RunTip(window, rect, std::move(action));
    tip.open = std::move(open);
    tip.close = std::move(close);
    return tip;
}

/// A tip that drops a gallery down: the gallery is the next level and takes its keys (arrows,
/// Return); Escape closes it and goes back. `show` shows it, `shown` is the one open.
LxKeyTips::Tip GalleryTip(wxWindow* window, const wxRect& rect, std::function<wxPopupTransientWindow*()> show,
                          std::function<wxPopupTransientWindow*()> shown, bool enabled)
{
    LxKeyTips::Tip tip = RunTip(window, rect, {}, enabled);
    tip.popUp = [show] { return static_cast<wxWindow*>(show()); };
    tip.open = [] { return std::vector<LxKeyTips::Tip>(); };
    tip.close = [shown] {
        if (wxPopupTransientWindow* gallery = shown())
            gallery->Dismiss();
    };
    tip.keysToPopUp = true;
    return tip;
}

/// The keys of the help button and of the page labels that mark a mnemonic.
constexpr const wchar_t* kHelpKeys = L"A";
constexpr const wchar_t* kHomeKeys = L"H";
} // namespace

std::vector<LxKeyTips::Tip> LxRibbonKeyTipSource::FirstLevel()
{
    LxMainRibbon& ribbon = m_ribbon;
    std::vector<Element> elements;
    LxRibbonTabButton* application = ribbon.m_application;
    elements.push_back({{application->GetLabel(), {}},
                        RunTip(application, wxRect(application->GetClientSize()), [application] {
                            application->ShowMenu();
                        })});
    // The quick-access tools are numbered, as a ribbon numbers them.
    LxQuickAccessBar* quick = ribbon.m_quickAccess;
    int number = 0;
    for (int id : quick->GetToolIds())
        elements.push_back({{quick->GetToolLabel(id), wxString::Format(L"%d", ++number)},
                            RunTip(quick, quick->GetToolRect(id), [&ribbon, id] { ribbon._Post(id); },
                                   quick->IsToolEnabled(id))});
    for (std::size_t k = 0; k < ribbon.m_pages.GetCount(); ++k)
    {
        wxRibbonPage* page = ribbon.m_pages.Item(k).page;
        const wxString label = page->GetLabel();
        elements.push_back({{label, label == L"Home" ? kHomeKeys : L""},
                            OpenTip(
                                &ribbon, ribbon.m_pages.Item(k).rect, [&ribbon, page] { ribbon.SetActivePage(page); },
                                [&ribbon, page] { return LxRibbonKeyTipSource(ribbon).PageLevel(page); })});
    }
    LxRibbonTabButton* style = ribbon.m_style;
    elements.push_back(
        {{style->GetLabel(), {}}, RunTip(style, wxRect(style->GetClientSize()), [style] { style->ShowMenu(); })});
    elements.push_back({{L"Help", kHelpKeys},
                        RunTip(&ribbon, ribbon.GetArtProvider()->GetRibbonHelpButtonArea(ribbon.GetSize()), [&ribbon] {
                            ribbon.PopupMenu(ribbon.GetDropDownMenu(LxMainRibbon::ID_HELP_TOPICS));
                        })});
    _Assign(elements);
    return _Tips(elements);
}

std::vector<LxKeyTips::Tip> LxRibbonKeyTipSource::PageLevel(wxRibbonPage* page)
{
    std::vector<Element> elements = _PageElements(page);
    // An unfolded panel's controls, and a folded panel's own tip, which drops it down.
    std::vector<Element> shown;
    for (Element& element : elements)
        if (element.dropsDown == element.panel->IsMinimised())
            shown.push_back(std::move(element));
    return _Tips(shown);
}

std::vector<LxKeyTips::Tip> LxRibbonKeyTipSource::PanelLevel(wxRibbonPanel* panel)
{
    std::vector<Element> elements = _PageElements(dynamic_cast<wxRibbonPage*>(panel->GetParent()));
    std::vector<Element> shown;
    for (Element& element : elements)
        if (element.panel == panel && !element.dropsDown)
            shown.push_back(std::move(element));
    return _Tips(shown);
}

std::vector<LxRibbonKeyTipSource::Element> LxRibbonKeyTipSource::_PageElements(wxRibbonPage* page)
{
    std::vector<Element> elements;
    if (page == nullptr)
        return elements;
    LxMainRibbon& ribbon = m_ribbon;
    int group = 0;
    for (wxWindow* child : page->GetChildren())
    {
        auto* panel = dynamic_cast<LxRibbonPanel*>(child);
        if (panel == nullptr || !panel->IsShown())
            continue;
        ++group;
        // The panel's tip drops it down while it is folded, with its controls' tips there.
        wxWeakRef<LxRibbonPanel> folded(panel);
        Element dropDown{{panel->GetLabel(), {}},
                         OpenTip(
                             panel, wxRect(panel->GetClientSize()),
                             [folded] {
                                 if (folded)
                                     folded->ShowExpanded();
                             },
                             [&ribbon, folded] {
                                 return folded ? LxRibbonKeyTipSource(ribbon).PanelLevel(folded.get())
                                               : std::vector<LxKeyTips::Tip>();
                             },
                             [folded] {
                                 if (folded)
                                     folded->HideExpanded();
                             }),
                         group, panel, true};
        dropDown.tip.popUp = [folded]() -> wxWindow* {
            return folded && folded->GetExpandedPanel() != nullptr ? wxGetTopLevelParent(folded->GetExpandedPanel())
                                                                   : nullptr;
        };
        elements.push_back(std::move(dropDown));
        // Its controls as they stand unfolded, wherever they are now: in the panel, in its drop-down,
        // or hidden in the folded panel; a control keeps its tip at every width.
        const std::size_t first = elements.size();
        wxWindow* holder = panel->GetExpandedPanel() != nullptr ? panel->GetExpandedPanel() : panel;
        _AddControls(holder, panel->GetLabel(), group, panel->IsMinimised(), elements);
        for (std::size_t k = first; k < elements.size(); ++k)
            elements[k].panel = panel;
    }
    _Assign(elements);
    return elements;
}

void LxRibbonKeyTipSource::_AddControls(wxWindow* window, const wxString& panel, int group, bool hiddenToo,
                                        std::vector<Element>& elements)
{
    for (wxWindow* child : window->GetChildren())
    {
        if (!child->IsShown() && !hiddenToo)
            continue;
        const int id = child->GetId();
        const wxRect client(child->GetClientSize());
        wxWeakRef<wxWindow> control(child);
        if (auto* bar = dynamic_cast<LxRibbonButtons*>(child))
            _AddButtons(bar, group, elements);
        else if (auto* tools = dynamic_cast<wxRibbonToolBar*>(child))
            _AddTools(tools, group, elements);
        else if (auto* box = dynamic_cast<wxTextCtrl*>(child))
        {
            // A number box takes the keyboard, its number selected to be typed over.
            LxKeyTips::Tip tip = RunTip(
                child, client,
                [box] {
                    box->SetFocus();
                    box->SelectAll();
                },
                box->IsEnabled());
            tip.keepsOpen = true;
            elements.push_back({{box->GetName(), NavigationKeys(id)}, tip, group});
        }
        else if (auto* slider = dynamic_cast<wxSlider*>(child))
        {
            // A slider takes the keyboard; the arrows move it. It is named after its panel.
            LxKeyTips::Tip tip = RunTip(child, client, [slider] { slider->SetFocus(); }, slider->IsEnabled());
            tip.keepsOpen = true;
            elements.push_back({{panel, {}}, tip, group});
        }
        else if (auto* check = dynamic_cast<wxCheckBox*>(child))
        {
            // As a click: the box turns over and tells its command.
            const LxKeyTips::Tip tip = RunTip(
                child, client,
                [check] {
                    check->SetValue(!check->GetValue());
                    wxCommandEvent changed(wxEVT_CHECKBOX, check->GetId());
                    changed.SetInt(check->GetValue() ? 1 : 0);
                    changed.SetEventObject(check);
                    check->ProcessWindowEvent(changed);
                },
                check->IsEnabled());
            elements.push_back({{check->GetLabel(), {}}, tip, group});
        }
        else if (auto* schemes = dynamic_cast<CRibbonListButton*>(child))
        {
            wxWeakRef<CRibbonListButton> gallery(schemes);
            elements.push_back({{schemes->GetLabel(), {}},
                                GalleryTip(
                                    child, client,
                                    [gallery]() -> wxPopupTransientWindow* {
                                        return gallery && gallery->OnShowPopupMenu() ? gallery->GetDropDown()
                                                                                     : nullptr;
                                    },
                                    [gallery]() -> wxPopupTransientWindow* {
                                        return gallery ? gallery->GetDropDown() : nullptr;
                                    },
                                    schemes->IsEnabled()),
                                group});
        }
        else if (auto* button = dynamic_cast<wxButton*>(child))
        {
            const LxKeyTips::Tip tip = RunTip(
                child, client,
                [button] {
                    wxCommandEvent clicked(wxEVT_BUTTON, button->GetId());
                    clicked.SetEventObject(button);
                    button->ProcessWindowEvent(clicked);
                },
                button->IsEnabled());
            elements.push_back({{button->GetLabel(), {}}, tip, group});
        }
        else
            _AddControls(child, panel, group, hiddenToo, elements);
    }
}

void LxRibbonKeyTipSource::_AddButtons(LxRibbonButtons* bar, int group, std::vector<Element>& elements)
{
    LxMainRibbon& ribbon = m_ribbon;
    for (std::size_t n = 0; n < bar->GetButtonCount(); ++n)
    {
        const int id = bar->GetItemId(bar->GetItem(n));
        const wxRect rect = bar->GetItemRect(id);
        if (id == LxMainRibbon::ID_TILE_LAYOUTS || id == LxMainRibbon::ID_3D_LAYOUTS)
        {
            elements.push_back(
                {{bar->GetButtonLabel(id), {}},
                 GalleryTip(
                     bar, rect, [&ribbon, id] { return ribbon.ShowLayoutGallery(id); },
                     [&ribbon] { return ribbon.GetLayoutGallery(); }, bar->IsButtonEnabled(id)),
                 group});
            continue;
        }
        const LxKeyTips::Tip tip = RunTip(bar, rect, [&ribbon, bar, id, rect] {
                               // As a click: a drop-down's menu below the button, else the bar tells the click.
                               wxMenu* menu = ribbon.GetDropDownMenu(id);
                               if (bar->GetButtonKind(id) == wxRIBBON_BUTTON_DROPDOWN && menu != nullptr)
                               {
                                   bar->PopupMenu(menu, rect.GetBottomLeft());
                                   return;
                               }
                               wxRibbonButtonBarEvent clicked(bar->GetButtonKind(id) == wxRIBBON_BUTTON_DROPDOWN
                                                                  ? wxEVT_RIBBONBUTTONBAR_DROPDOWN_CLICKED
                                                                  : wxEVT_RIBBONBUTTONBAR_CLICKED,
                                                              id, bar, bar->GetItemById(id));
                               clicked.SetEventObject(bar);
                               bar->ProcessWindowEvent(clicked);
                           }, bar->IsButtonEnabled(id));
        elements.push_back({{bar->GetButtonLabel(id), {}}, tip, group});
    }
}

void LxRibbonKeyTipSource::_AddTools(wxRibbonToolBar* tools, int group, std::vector<Element>& elements)
{
    for (std::size_t pos = 0; pos < tools->GetToolCount(); ++pos)
    {
        const int id = tools->GetToolId(tools->GetToolByPos(pos));
        const LxKeyTips::Tip tip = RunTip(
            tools, tools->GetToolRect(id),
            [tools, id] {
                wxRibbonToolBarEvent clicked(wxEVT_RIBBONTOOLBAR_CLICKED, id, tools);
                clicked.SetEventObject(tools);
                tools->ProcessWindowEvent(clicked);
            },
            tools->GetToolEnabled(id));
        elements.push_back({{tools->GetToolHelpString(id), NavigationKeys(id)}, tip, group});
    }
}

void LxRibbonKeyTipSource::_Assign(std::vector<Element>& elements)
{
    // The controls' keys first, as they are with every panel unfolded; the panels' own keys then take
    // what the controls leave, so that a folded panel's key starts no control's.
    std::map<wxString, std::set<int>> groups;
    for (const Element& element : elements)
        if (!element.dropsDown && !element.name.given.empty())
            groups[element.name.given.Upper()].insert(element.group);
    std::vector<LxKeyTipName> controls;
    for (Element& element : elements)
    {
        if (element.dropsDown)
            continue;
        const std::set<int>& sharing = groups[element.name.given.Upper()];
        if (!element.name.given.empty() && sharing.size() > 1)
            element.name.given += wxString::Format(
                L"%d", int(std::distance(sharing.begin(), sharing.find(element.group))) + 1);
        controls.push_back(element.name);
    }
    const std::vector<wxString> controlKeys = LxDeriveKeyTips(controls);
    std::vector<LxKeyTipName> all;
    std::size_t control = 0;
    for (const Element& element : elements)
        all.push_back(element.dropsDown ? element.name : LxKeyTipName{element.name.label, controlKeys[control++]});
    const std::vector<wxString> keys = LxDeriveKeyTips(all);
    for (std::size_t k = 0; k < elements.size(); ++k)
        elements[k].tip.keys = keys[k];
}

std::vector<LxKeyTips::Tip> LxRibbonKeyTipSource::_Tips(std::vector<Element>& elements)
{
    std::vector<LxKeyTips::Tip> tips;
    for (Element& element : elements)
        tips.push_back(std::move(element.tip));
    return tips;
}

std::vector<LxKeyTips::Tip> LxMainRibbon::_CollectKeyTips()
{
    return LxRibbonKeyTipSource(*this).FirstLevel();
}

// ---------------------------------------------------------------------------------------------
// Button labels, which the key tips are derived from

wxRibbonButtonBarButtonBase* LxRibbonButtons::InsertButton(size_t pos, int id, const wxString& label,
                                                           const wxBitmap& bitmap, const wxBitmap& smallBitmap,
                                                           const wxBitmap& disabled, const wxBitmap& smallDisabled,
                                                           wxRibbonButtonKind kind, const wxString& help)
{
    m_labels[id] = {label, kind};
    return wxRibbonButtonBar::InsertButton(pos, id, label, bitmap, smallBitmap, disabled, smallDisabled, kind, help);
}

wxString LxRibbonButtons::GetButtonLabel(int id) const
{
    const auto found = m_labels.find(id);
    return found != m_labels.end() ? found->second.first : wxString();
}

wxRibbonButtonKind LxRibbonButtons::GetButtonKind(int id) const
{
    const auto found = m_labels.find(id);
    return found != m_labels.end() ? found->second.second : wxRIBBON_BUTTON_NORMAL;
}
