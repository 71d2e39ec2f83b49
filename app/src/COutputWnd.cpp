#include "COutputWnd.h"

#include <algorithm>
#include <utility>

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/aui/aui.h>
#include <wx/aui/auibook.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include "CLynmarApp.h"
#include "LxFormat.h"
#include "LxFrameWnd.h"
#include "LxLog.h"

namespace
{
bool IsDebugType(LxLogger::Type type)
{
    return type == LxLogger::LOG_DEBUG || type == LxLogger::LOG_TRACE;
}

bool IsAlertType(LxLogger::Type type)
{
    return type == LxLogger::LOG_WARNING || type == LxLogger::LOG_ERROR || type == LxLogger::LOG_USER_MESSAGE;
}

/// Whether an alert showing `shown` takes `next` in its place. A routine
/// message ("Directory scanning ended") never hides a warning or an error
/// before the user could read it; the console lists it all the same.
bool Replaces(LxLogger::Type next, LxLogger::Type shown)
{
    return next != LxLogger::LOG_USER_MESSAGE || shown == LxLogger::LOG_USER_MESSAGE || !IsAlertType(shown);
}

/// `text` broken into lines no wider than `width` pixels in `window`'s font:
/// at spaces (kept at the line's end), and inside a word (a path) that is wider alone.
wxString WrapText(const wxWindow& window, const wxString& text, int width)
{
    wxString wrapped;
    wxString line;
    const auto fits = [&](const wxString& candidate) { return window.GetTextExtent(candidate).x <= width; };
    const auto addWord = [&](const wxString& word) {
        if (line.empty() || fits(line + word))
        {
            line += word;
        }
        else
        {
            wrapped += line + L"\n";
            line = word;
        }
        while (line.length() > 1 && !fits(line.Strip(wxString::trailing)))
        {
            size_t cut = line.length() - 1;
            while (cut > 1 && !fits(line.Left(cut)))
                --cut;
            wrapped += line.Left(cut) + L"\n";
            line = line.Mid(cut);
        }
    };
    for (size_t i = 0; i < text.length();)
    {
        if (text[i] == L'\n')
        {
            wrapped += line + L"\n";
            line.clear();
            ++i;
            continue;
        }
        size_t end = text.find_first_of(L" \n", i);
        if (end == wxString::npos)
            end = text.length();
        else if (text[end] == L' ')
            ++end;
        addWord(text.Mid(i, end - i));
        i = end;
    }
    return wrapped + line;
}

/// The desktop alert: a small captioned popup with an icon and the text,
/// closing itself after its time. A later message replaces what it shows.
class OutputAlert : public wxFrame
{
public:
    OutputAlert(wxWindow* owner, LxLogger::Type type, const wxString& title, const wxArtID& icon, const wxString& text)
        : wxFrame(owner, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
                  wxCAPTION | wxCLOSE_BOX | wxSTAY_ON_TOP | wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR |
                      wxFRAME_FLOAT_ON_PARENT),
          m_type(type), m_timer(this)
    {
        m_panel = new wxPanel(this);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        m_icon = new wxStaticBitmap(m_panel, wxID_ANY, wxArtProvider::GetBitmap(icon, wxART_MESSAGE_BOX));
        row->Add(m_icon, 0, wxALL, 8);
        m_body = new wxStaticText(m_panel, wxID_ANY, wxEmptyString);
        row->Add(m_body, 1, wxALL | wxALIGN_CENTER_VERTICAL, 8);
        m_panel->SetSizer(row);
        if (auto* main = wxTheApp != nullptr ? dynamic_cast<wxTopLevelWindow*>(wxTheApp->GetTopWindow()) : nullptr)
            SetIcon(main->GetIcon());
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Close(); });
        Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
            LxLog::Instance()->Trace(2, L"Alert \"%s\" closed", GetTitle().wc_str());
            event.Skip();
        });
        _Show(text);
    }

    /// Shows another message in this alert, whose time starts again; false,
    /// and nothing changed, when the message may not replace the one shown.
    bool SetMessage(LxLogger::Type type, const wxString& title, const wxArtID& icon, const wxString& text)
    {
        if (!Replaces(type, m_type))
            return false;
        m_type = type;
        SetTitle(title);
        m_icon->SetBitmap(wxArtProvider::GetBitmap(icon, wxART_MESSAGE_BOX));
        _Show(text);
        Place();
        return true;
    }

    /// The bottom right of the work area of the main window's display; the
    /// default place without a main window.
    void Place()
    {
        wxWindow* main = wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
        if (main == nullptr)
            return;
        const wxRect area = _WorkArea();
        const wxSize size = GetSize();
        Move(area.GetRight() + 1 - size.x, area.GetBottom() + 1 - size.y);
    }

private:
    static wxRect _WorkArea()
    {
        wxWindow* main = wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
        int index = main != nullptr ? wxDisplay::GetFromWindow(main) : wxNOT_FOUND;
        if (index == wxNOT_FOUND)
            index = 0;
        return wxDisplay(unsigned(index)).GetClientArea();
    }

    void _Show(const wxString& text)
    {
        // The whole text is read: long words such as paths are broken too.
        const int width = std::max(m_panel->FromDIP(120), std::min(m_panel->FromDIP(360), _WorkArea().width / 2));
        m_body->SetLabelText(WrapText(*m_body, text, width));
        m_panel->GetSizer()->SetSizeHints(this);
        m_timer.StartOnce(COutputWnd::kAlertMilliseconds);
    }

    wxPanel* m_panel = nullptr;
    wxStaticBitmap* m_icon = nullptr;
    wxStaticText* m_body = nullptr;
    LxLogger::Type m_type;
    wxTimer m_timer;
};
} // namespace

// ---------------------------------------------------------------------------------------------
// COutputList

bool COutputList::Create(wxWindow* parent, wxWindowID id)
{
    if (!wxListCtrl::Create(parent, id, wxDefaultPosition, wxDefaultSize,
                            wxLC_REPORT | wxLC_VIRTUAL | wxLC_NO_HEADER | wxLC_SINGLE_SEL | wxBORDER_NONE))
        return false;
    SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    m_columnWidth = FromDIP(400);
    AppendColumn(wxEmptyString, wxLIST_FORMAT_LEFT, m_columnWidth);
    Bind(wxEVT_CONTEXT_MENU, &COutputList::OnContextMenu, this);
    Bind(wxEVT_MENU, &COutputList::OnCopy, this, ID_EDIT_COPY);
    Bind(wxEVT_MENU, &COutputList::OnClear, this, ID_EDIT_CLEAR);
    Bind(wxEVT_MENU, &COutputList::OnHide, this, ID_VIEW_OUTPUTWND);
    return true;
}

void COutputList::AddLines(const std::vector<wxString>& lines)
{
    if (lines.empty())
        return;
    int widest = m_columnWidth;
    for (const wxString& line : lines)
    {
        m_lines.push_back(line);
        widest = std::max(widest, _LineWidth(line) + FromDIP(16));
    }
    if (widest > m_columnWidth)
    {
        m_columnWidth = widest;
        SetColumnWidth(0, m_columnWidth);
    }
    const long last = long(m_lines.size()) - 1;
    SetItemCount(last + 1);
    SetItemState(last, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    EnsureVisible(last);
    Refresh();
}

bool COutputList::SetFont(const wxFont& font)
{
    m_advances.clear();
    return wxListCtrl::SetFont(font);
}

int COutputList::_LineWidth(const wxString& line)
{
    int width = 0;
    for (const wxUniChar c : line)
    {
        const auto [advance, added] = m_advances.try_emplace(c.GetValue(), 0);
        if (added)
            advance->second = GetTextExtent(wxString(c)).x;
        width += advance->second;
    }
    return width;
}

void COutputList::Clear()
{
    m_lines.clear();
    SetItemCount(0);
    Refresh();
}

wxString COutputList::OnGetItemText(long item, long) const
{
    return item >= 0 && size_t(item) < m_lines.size() ? m_lines[size_t(item)] : wxString();
}

void COutputList::OnContextMenu(wxContextMenuEvent& event)
{
    auto* main = wxTheApp != nullptr ? dynamic_cast<LxFrameWnd*>(wxTheApp->GetTopWindow()) : nullptr;
    if (main != nullptr)
    {
        wxMenu menu;
        menu.Append(ID_EDIT_COPY, wxS("&Copy"));
        menu.Append(ID_EDIT_CLEAR, wxS("&Clear"));
        menu.AppendSeparator();
        menu.Append(ID_VIEW_OUTPUTWND, wxS("&Hide"));
        wxPoint point = event.GetPosition();
        if (point == wxDefaultPosition)
            point = ClientToScreen(wxPoint(0, 0));
        main->LxShowPopupMenu(&menu, this, point.x, point.y, 0, 1);
    }
    SetFocus();
}

void COutputList::OnCopy(wxCommandEvent&)
{
}

void COutputList::OnClear(wxCommandEvent&)
{
    Clear();
}

void COutputList::OnHide(wxCommandEvent&)
{
    // The pane is the window its docking manager knows: the console holding the list.
    wxWindow* pane = GetParent();
    while (pane != nullptr && dynamic_cast<COutputWnd*>(pane) == nullptr)
        pane = pane->GetParent();
    if (pane == nullptr)
        return;
    wxAuiManager* manager = wxAuiManager::GetManager(pane);
    if (manager == nullptr || !manager->GetPane(pane).IsOk())
    {
        pane->Hide();
        return;
    }
    manager->GetPane(pane).Hide();
    manager->Update();
}

// ---------------------------------------------------------------------------------------------
// COutputWnd

COutputWnd::COutputWnd() : m_handle(this)
{
    Bind(LX_EVT_MESSAGE, &COutputWnd::OnRefresh, this, int(WM_OUTPUTWND_REFRESH));
}

COutputWnd::~COutputWnd()
{
    // Before anything of the pane goes: a worker's line must never reach it half destroyed.
    LxLog::Instance()->RemoveLogger(this);
    m_handle.Release();
}

bool COutputWnd::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
{
    if (!LxDockBar::Create(parent, id, pos, size))
        return false;
    m_tabs = new wxAuiNotebook(this, ID_TABS, wxDefaultPosition, wxDefaultSize,
                               wxAUI_NB_BOTTOM | wxAUI_NB_TAB_SPLIT | wxAUI_NB_TAB_MOVE | wxAUI_NB_SCROLL_BUTTONS);
    m_messages = new COutputList();
    m_debug = new COutputList();
    if (!m_messages->Create(m_tabs, ID_MESSAGES) || !m_debug->Create(m_tabs, ID_DEBUG))
        return false;
    m_tabs->AddPage(m_messages, wxS("Messages"));
    m_tabs->AddPage(m_debug, wxS("Debug"));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_tabs, 1, wxEXPAND);
    SetSizer(sizer);

    LxLog::Instance()->AddLogger(this);
    LxLog::Instance()->Trace(1, L"Output window is created");
    // Lines queued before the window could take the refresh.
    LxPostMessage(m_handle.GetHandle(), WM_OUTPUTWND_REFRESH, 0, 0);
    return true;
}

void COutputWnd::LogMessage(Type type, int, int, const wchar_t* format, va_list args)
{
    wxString line;
    LxLog::GetMessagePrefix(type, line);
    const wxString text = LxFormatV(format, args);
    line += text;
    bool post = false;
    {
        std::lock_guard lock(m_mutex);
        post = !std::exchange(m_refreshPosted, true);
        if (IsDebugType(type))
            m_pendingDebug.push_back(std::move(line));
        else
        {
            m_pendingMessages.push_back(std::move(line));
            if (IsAlertType(type) && Replaces(type, m_alertType))
            {
                m_alertType = type;
                m_alertText = text;
            }
        }
    }
    // One refresh in flight at a time: a worker logging fast must not flood the UI thread.
    if (post && !LxPostMessage(m_handle.GetHandle(), WM_OUTPUTWND_REFRESH, 0, 0))
    {
        std::lock_guard lock(m_mutex);
        m_refreshPosted = false;
    }
}

void COutputWnd::OnRefresh(LxMessageEvent&)
{
    std::vector<wxString> debug;
    std::vector<wxString> messages;
    Type alertType = Type(0);
    wxString alertText;
    {
        std::lock_guard lock(m_mutex);
        m_refreshPosted = false;
        debug.swap(m_pendingDebug);
        messages.swap(m_pendingMessages);
        alertType = std::exchange(m_alertType, Type(0));
        alertText = std::exchange(m_alertText, wxString());
    }
    // Outside the lock: adding lines may log (GTK warnings), which comes back here.
    if (m_debug != nullptr)
        m_debug->AddLines(debug);
    if (m_messages != nullptr)
        m_messages->AddLines(messages);
    if (IsAlertType(alertType) && !alertText.empty())
        ShowAlert(alertType, alertText);
}

void COutputWnd::ShowAlert(Type type, const wxString& text)
{
    wxString title = wxS("Message");
    wxArtID icon = wxART_INFORMATION;
    if (type == LOG_WARNING)
    {
        title = wxS("Warning");
        icon = wxART_WARNING;
    }
    else if (type == LOG_ERROR)
    {
        title = wxS("Error");
        icon = wxART_ERROR;
    }
    // The log keeps what the alerts showed (and OutputAlert when each closed):
    // an alert is gone after its time, the log still tells what the user saw.
    LxLog* log = LxLog::Instance();
    // One alert for a burst of messages: the one still open shows the latest.
    if (auto* open = static_cast<OutputAlert*>(m_alert.get()); open != nullptr && !open->IsBeingDeleted())
    {
        if (open->SetMessage(type, title, icon, text))
            log->Trace(2, L"Alert \"%s\" shows: %s", title.wc_str(), text.wc_str());
        else
            log->Trace(2, L"Alert \"%s\" not replaced by: %s", open->GetTitle().wc_str(), text.wc_str());
        return;
    }
    auto* alert = new OutputAlert(this, type, title, icon, text);
    if (alert->CanSetTransparent())
        alert->SetTransparent(200);
    alert->Place();
    alert->Show();
    m_alert = alert;
    log->Trace(2, L"Alert \"%s\" shows: %s", title.wc_str(), text.wc_str());
}
