/*
 * Builds a panel with a filter band above a patient grid: a label, a filter field and scan and
 * delete buttons sit in a band whose height comes from twips, and the grid fills the rest. Typing
 * in the field filters the grid, and the text is kept in the settings. The Delete key or the
 * delete button removes the selected rows from the grid and from the repository, and removes
 * parents that are left empty. The scan button queues a folder for a single scan thread. Begin and
 * end events from that thread open and stop a progress display on the main frame for each scan,
 * and each end starts the next queued folder.
 */
#include "LxPatientIndex.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/dcclient.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "LxApp.h"
#include "LxButton.h"
#include "LxFrameWnd.h"
#include "LxLog.h"
#include "LxOpenDir.h"
#include "LxPatientGrid.h"
#include "LxProject.h"
#include "LxRep.h"
#include "LxSettingsStore.h"
#include "LxTools.h"
#include "LxVisualLook.h"

namespace
{
constexpr int kIndexVertical = 1;
// Heights of the band and of the edit field, and the margin, all in twips. MeasureBand turns them
// into pixels and may raise the first two.
constexpr int kBandTwips = 500;
constexpr int kEditTwips = 270;
constexpr int kIndexMarginTwips = 50;

constexpr wchar_t kLabelText[] = L"Filter by name and id";
constexpr wchar_t kScanTip[] = L"Scan directory for DICOM images";
constexpr wchar_t kDeleteTip[] = L"Delete selected items from the index";
constexpr wchar_t kDeleteQuestion[] = L"Do you want to delete selected items from the index?";

// The main frame, where progress is shown (a floating pane has another parent).
LxFrameWnd* TopFrame()
{
    // Null when there is no application object, no top window, or a top window that is not an
    // LxFrameWnd.
    return dynamic_cast<LxFrameWnd*>(wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr);
}

// Makes an icon-only button sized to its bitmap. PlaceControls reads only the scan button's size
// and uses it for both buttons.
LxButton* MakeButton(wxWindow* parent, int id, const wxArtID& art, const wchar_t* tip)
{
    auto* button = new LxButton(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    button->SetBitmap(wxArtProvider::GetBitmapBundle(art, wxART_BUTTON));
    button->SetToolTip(tip);
    button->SetSize(button->GetBestSize());
    return button;
}
} // namespace

// The panel's own key-up handler is bound here; Create binds the same handler on the grid, so
// Delete works wherever the focus is.
LxPatientIndex::LxPatientIndex()
{
    Bind(wxEVT_SIZE, &LxPatientIndex::OnSize, this);
    Bind(wxEVT_KEY_UP, &LxPatientIndex::OnKeyUp, this);
}

LxPatientIndex::~LxPatientIndex()
{
    // Nothing more reaches the pane, and no queued folder starts a scan.
    LxEventSender::Instance()->RemoveReceiver(this);
    m_queue.clear();
    // A progress display is stopped only when get() yields a frame; all entries are dropped
    // afterwards.
    for (auto& [thread, progress] : m_progress)
        if (LxFrameWnd* frame = progress.frame.get())
            frame->SetProgressStop(progress.id);
    m_progress.clear();
    // The wait hands the scan's events on to the other receivers.
    m_scanThread.Cancel(LX_INFINITE);
}

// The saved filter is read first, so it can be put into the field once the controls exist. The
// grid is created at full client size and then moved below the band by PlaceControls. Returns
// false if the panel or the grid cannot be created.
bool LxPatientIndex::Create(long style, const LxRect& rect, wxWindow* parent, wxWindowID id)
{
    if (!wxPanel::Create(parent, id, wxPoint(rect.left, rect.top), wxSize(rect.Width(), rect.Height()),
                         style | wxTAB_TRAVERSAL))
        return false;
    UpdateState(false, LX_STATE_LOAD, nullptr);
    if (LxIsOffice2007Look())
        SetBackgroundColour(LxGetOffice2007Colour());

    m_filter = new wxTextCtrl(this, ID_FILTER, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
    m_grid = new LxPatientGrid();
    if (!m_grid->Create(this, ID_GRID, wxPoint(0, 0), GetClientSize()))
        return false;
    m_grid->OnSetup();
    m_filter->SetFont(m_grid->GetFont());
    m_label = new wxStaticText(this, wxID_ANY, kLabelText);
    m_label->SetFont(m_grid->GetFont());

    m_scan = MakeButton(this, ID_SCAN, wxART_FOLDER_OPEN, kScanTip);
    m_delete = MakeButton(this, ID_DELETE, wxART_DELETE, kDeleteTip);
    m_scan->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnScan(); });
    m_delete->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDel(); });
    m_filter->Bind(wxEVT_TEXT, &LxPatientIndex::OnFilterChanged, this);
    m_grid->Bind(wxEVT_KEY_UP, &LxPatientIndex::OnKeyUp, this);

    // MeasureBand needs the label font and the button sizes, so it runs after every control exists
    // and before the first layout.
    MeasureBand();
    PlaceControls(GetClientSize());
    // The text handler is already bound, so setting the value stores the text again and filters
    // the grid.
    if (!m_lastFiltr.empty())
        m_filter->SetValue(m_lastFiltr); // applies it

    // Without an application object the scan thread gets no recent-series path.
    if (const LxApp* app = LxApp::Get())
        m_scanThread.SetRecentSeriesPath(LxPath(app->GetAppDataSubDir(L"Recent Series")));
    return true;
}

// Converts the twip sizes to pixels for this window's DC, then grows them to fit the controls.
// Example: if the edit field needs 23 pixels and a button is 26 high, the band becomes the largest
// of its twip height, 23 and 26.
void LxPatientIndex::MeasureBand()
{
    wxClientDC dc(this);
    m_bandHeight = LxTools::TwipsToPixels(&dc, kBandTwips, kIndexVertical);
    m_editHeight = LxTools::TwipsToPixels(&dc, kEditTwips, kIndexVertical);
    m_margin = LxTools::TwipsToPixels(&dc, kIndexMarginTwips, kIndexVertical);
    dc.SetFont(m_label->GetFont());
    // The label width leaves one margin on each side of the label and one more before the edit
    // field.
    m_labelWidth = dc.GetTextExtent(kLabelText).x + 3 * m_margin;
    // The toolkit draws an edit field no lower than its own minimum.
    m_editHeight = std::max(m_editHeight, m_filter->GetBestSize().y);
    m_bandHeight = std::max({m_bandHeight, m_editHeight, m_scan->GetSize().y, m_delete->GetSize().y});
}

// Example: client width 400, buttons 24x24, margin 3, label width 150, band 30, edit height 22.
// The filter goes at x 150, y 4, 193 wide and 22 high. Scan goes at x 346 and delete at x 373,
// leaving a 3 pixel gap between them and at the right edge. The grid starts at y 30.
void LxPatientIndex::PlaceControls(const wxSize& client)
{
    // OnSize can arrive before Create has built the controls.
    if (m_grid == nullptr)
        return;
    const int right = client.x;
    const int h = m_bandHeight;
    const int m = m_margin;
    const wxSize button = m_scan->GetSize();
    const int editTop = (h - m_editHeight) / 2;
    const int editLeft = m_labelWidth;
    // The field runs from the label to one margin before the scan button. Its width is clamped to
    // zero on a narrow panel.
    m_filter->SetSize(editLeft, editTop, std::max(0, right - 2 * button.x - 3 * m - editLeft), h - 2 * editTop);
    const int buttonTop = (h - button.y) / 2;
    m_scan->SetSize(right - 2 * button.x - 2 * m, buttonTop, button.x, h - 2 * buttonTop);
    m_delete->SetSize(right - button.x - m, buttonTop, button.x, h - 2 * buttonTop);
    const wxSize label = m_label->GetBestSize();
    m_label->SetSize(m, (h - label.y) / 2, std::max(0, m_labelWidth - 2 * m), label.y);
    m_grid->SetSize(0, h, right, std::max(0, client.y - h));
}

void LxPatientIndex::OnSize(wxSizeEvent& event)
{
    PlaceControls(GetClientSize());
    event.Skip();
}

// Loads or saves only the filter text, in a section that LxSettingsStore::SectionName builds from
// the given section and the class name. On save, it writes only when the flags include
// LX_STATE_SAVE_LAYOUT.
void LxPatientIndex::UpdateState(bool save, unsigned long flags, const wchar_t* section)
{
    const wxString name = LxSettingsStore::SectionName(section, L"LxPatientIndex");
    LxSettingsStore store(name);
    if (!save)
        store.Read(L"LastFiltr", m_lastFiltr);
    else if ((flags & LX_STATE_SAVE_LAYOUT) != 0)
        store.Write(L"LastFiltr", m_lastFiltr);
}

// Saves this panel's filter and then the grid's own state, both as layout.
void LxPatientIndex::SaveState()
{
    UpdateState(true, LX_STATE_SAVE_LAYOUT, nullptr);
    if (m_grid != nullptr)
        m_grid->UpdateState(true, LX_STATE_SAVE_LAYOUT, nullptr);
}

void LxPatientIndex::OnFilterChanged(wxCommandEvent& event)
{
    // Kept as typed, so SaveState can store it.
    m_lastFiltr = event.GetString();
    m_grid->ApplyFilter(m_lastFiltr);
}

// The Delete key is consumed here: it deletes the selection and puts the focus back on the grid.
// Every other key is skipped on to later handlers.
void LxPatientIndex::OnKeyUp(wxKeyEvent& event)
{
    if (event.GetKeyCode() != WXK_DELETE)
    {
        event.Skip();
        return;
    }
    OnDel();
    m_grid->SetFocus();
}

// Nothing happens when no topmost item is selected or the user does not answer Yes. An info
// message is logged for each row that is actually removed.
void LxPatientIndex::OnDel()
{
    // Rows are found again by key for each deletion: an earlier one may have taken them.
    std::vector<unsigned long> keys;
    for (const wxDataViewItem& item : m_grid->GetSelectedTopmostItems())
        keys.push_back(m_grid->GetItemData(item));
    if (keys.empty())
        return;
    if (wxMessageBox(kDeleteQuestion, wxTheApp->GetAppDisplayName(), wxYES_NO | wxICON_QUESTION, this) != wxYES)
        return;
    for (const unsigned long key : keys)
        if (DeleteRow(key))
            LxLog::Instance()->LogMessage(LxLogger::LOG_INFO, 1, L"Patient index item removed.");
}

// Returns false when no row has the key any more. The climb goes on while the parent is not the
// root and has this node as its only child. Example: patient P holds one study S with series A and
// B. Deleting A stops at A, since S has two children. Deleting B then climbs to S, and on to P
// because P holds only S, so P is removed.
bool LxPatientIndex::DeleteRow(unsigned long key)
{
    wxDataViewItem row = m_grid->FindItem(key);
    boost::intrusive_ptr<LxRepNode> node = m_grid->GetItemNode(row);
    if (node == nullptr)
        return false;
    // A study or patient left without children goes too.
    for (boost::intrusive_ptr<LxRepNode> parent = node->GetParent();
         parent != nullptr && parent->GetNodeType() != LxRepNodeRoot && parent->GetChildCount() == 1;
         parent = node->GetParent())
    {
        const wxDataViewItem parentRow = m_grid->GetParentItem(row);
        // Without a parent row the climb stops, so node and row stay matched.
        if (!parentRow.IsOk())
            break;
        node = parent;
        row = parentRow;
    }
    LxRep::Instance()->RemoveChild(node, true);
    m_grid->DeleteItem(row);
    return true;
}

void LxPatientIndex::OnScan()
{
    LxOpenDir dialog(this);
    if (dialog.ShowModal() != wxID_OK)
        return;
    // Folders are pushed at the back and ScanDir takes from the back, so while a scan runs, the
    // folder chosen last is scanned next.
    m_queue.push_back(dialog.GetFolder());
    ScanDir();
}

// Starts at most one scan. It returns when the queue is empty or the thread is running, and OnEnd
// calls it again when a scan ends. A folder whose scan fails to start is reported and dropped.
void LxPatientIndex::ScanDir()
{
    if (m_queue.empty() || m_scanThread.IsRunning())
        return;
    const wxString folder = m_queue.back();
    m_queue.pop_back();
    m_scanThread.SetPath(LxPath(folder), true);
    if (!m_scanThread.Start())
        LxLog::Instance()->ReportError(L"Cannot start scanning %s", folder.wc_str());
}

// Only directory scans get a display. The display is keyed by the event parameter, so OnEnd finds
// the same one, and nothing is shown without a main frame.
void LxPatientIndex::OnBegin(LxEvent* event)
{
    if (event->GetType() != LxEvent::EV_DIRECTORY_SCAN)
        return;
    if (LxFrameWnd* frame = TopFrame())
        m_progress[event->GetParam()] = Progress{frame, frame->InitProgress(-1, L"Scan directry", 1)};
}

// For the open events the parameter carries a project pointer; for a series addition it carries a
// series pointer. Both refresh the grid.
void LxPatientIndex::OnEnd(LxEvent* event)
{
    switch (event->GetType())
    {
    case LxEvent::EV_OPEN_SERIES:
    case LxEvent::EV_OPEN_FILES:
    case LxEvent::EV_OPEN_DIRECTORY:
        m_grid->UpdateGrid(reinterpret_cast<LxProject*>(event->GetParam()));
        break;
    case LxEvent::EV_SERIES_ADDED:
        m_grid->UpdateGrid(boost::intrusive_ptr<LxRepSerie>(reinterpret_cast<LxRepSerie*>(event->GetParam())));
        break;
    case LxEvent::EV_DIRECTORY_SCAN:
    {
        // Each scan stops its own display: the rebuild scan of the start-up
        // and a scan chosen here may overlap.
        if (const auto it = m_progress.find(event->GetParam()); it != m_progress.end())
        {
            if (LxFrameWnd* frame = it->second.frame.get())
                frame->SetProgressStop(it->second.id);
            m_progress.erase(it);
        }
        // Reported for every directory scan end, whether or not a display was open.
        LxLog::Instance()->ReportUserMessage(L"Directory scanning ended");
        // Tries the next queued folder; ScanDir returns at once if the thread still runs.
        ScanDir();
        break;
    }
    default:
        break;
    }
}
