/*
 * Shows a histogram and statistics of the image in the active slice view, for one channel and
 * either the current slice or the whole volume, and keeps two edits for window width and centre.
 * Events from the program (project open or close, active pane or view change) and the pane's own
 * controls all lead to OnImageChanged, which skips unchanged input and hands off to
 * UpdateHistogram. UpdateHistogram reads the data now, or puts the histogram into a waiting mode
 * and polls with m_timer until the data can be read. While the pane is hidden, an update is only
 * marked pending; a later show or idle event carries it out. m_editGuard keeps text written by the
 * pane itself from being read back as user input.
 */
#include "HistogramPane.h"

#include <climits>
#include <utility>

#include <wx/app.h>
#include <wx/msgdlg.h>

#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>
#include <wx/window.h>

#include "LxClientUtils.h"
#include "LxDocument.h"
#include "LxEventContext.h"
#include "LxFormat.h"
#include "LxImageHandler.h"
#include "LxImageProperties.h"
#include "LxNumbers.h"
#include "LxSettingsStore.h"
#include "LxSliceView.h"
#include "LxTools.h"
#include "ViewParams.h"

namespace
{
// The layout in dialog units.
const wxSize kClientSize(273, 176);
// Dialog units, turned into pixels by ConvertDialogToPixels; a height of -1 keeps the control's
// default height.
const wxPoint kChannelPos(8, 8);
const wxSize kChannelSize(99, -1);
const wxPoint kSlicePos(117, 10);
const wxPoint kVolumePos(194, 10);
const wxPoint kWidthLabelPos(8, 142);
const wxPoint kWidthPos(63, 140);
const wxPoint kCentreLabelPos(137, 142);
const wxPoint kCentrePos(193, 140);
const wxSize kEditSize(60, 14);
const wxPoint kHistogramPos(8, 26);
const wxSize kHistogramSize(257, 106);
const wxPoint kStatisticsPos(8, 160);
const wxSize kStatisticsSize(257, 12);

const wxColour kHistogramBackground(220, 217, 205);
/// Element types up to this one (8 bits) show no window markers.
constexpr int kWidestTypeWithoutMarkers = 2;

/// What a window edit's text says.
enum class Typed
{
    // The text is an integer at or above the minimum asked for.
    Number,
    Unfinished, ///< empty, or a sign alone: the user is still typing
    Refused,
};

// Trims both ends, then sorts the text into one of the three kinds; `value` is written only for
// Number. With minimum 1: " - " is Unfinished, "0" is Refused, "40" is Number with value 40.
Typed ReadTyped(const wxString& text, int minimum, int& value)
{
    // Trim changes the string it is called on, so a copy of the const input is trimmed.
    const wxString trimmed = wxString(text).Trim(true).Trim(false);
    if (trimmed.empty() || trimmed == L"-" || trimmed == L"+")
        return Typed::Unfinished;
    int number = 0;
    if (!LxWTextToNumber(trimmed, number) || number < minimum)
        return Typed::Refused;
    value = number;
    return Typed::Number;
}
} // namespace

// The timer sends wxEVT_TIMER with ID_TIMER to this pane, where Create binds it to OnTimer.
HistogramPane::HistogramPane() : m_timer(this, ID_TIMER) {}

HistogramPane::~HistogramPane()
{
    // Stopped first, so no poll reaches a pane being torn down.
    m_timer.Stop();
    m_image.reset();
}

// The histogram control is not made here but in HandleInitDialog; the last, unnamed argument is
// ignored.
bool HistogramPane::Create(const wxString& title, wxWindow* parent, wxWindowID id, long)
{
    if (!LxPaneDialog::Create(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxCLIP_CHILDREN))
        return false;
    SetLabel(title);
    SetClientSize(ConvertDialogToPixels(kClientSize));
    m_channelCombo = new wxChoice(this, ID_CHANNEL, ConvertDialogToPixels(kChannelPos),
                                  wxSize(ConvertDialogToPixels(kChannelSize).x, -1));
    m_sliceRadio = new wxRadioButton(this, ID_SLICE, L"Current slice only", ConvertDialogToPixels(kSlicePos),
                                     wxDefaultSize, wxRB_GROUP);
    m_volumeRadio = new wxRadioButton(this, ID_VOLUME, L"Whole volume", ConvertDialogToPixels(kVolumePos));
    new wxStaticText(this, ID_WIDTH_LABEL, L"Window width", ConvertDialogToPixels(kWidthLabelPos));
    // The digits filter keeps a minus sign out of the width edit. The centre edit has no filter,
    // so its text is checked only by ReadTyped.
    m_widthEdit = new wxTextCtrl(this, ID_WIDTH, wxEmptyString, ConvertDialogToPixels(kWidthPos),
                                 ConvertDialogToPixels(kEditSize), 0, wxTextValidator(wxFILTER_DIGITS));
    new wxStaticText(this, ID_CENTRE_LABEL, L"Window center", ConvertDialogToPixels(kCentreLabelPos));
    m_centreEdit = new wxTextCtrl(this, ID_CENTRE, wxEmptyString, ConvertDialogToPixels(kCentrePos),
                                  ConvertDialogToPixels(kEditSize));
    m_statistics = new wxStaticText(this, ID_STATISTICS, wxEmptyString, ConvertDialogToPixels(kStatisticsPos),
                                    ConvertDialogToPixels(kStatisticsSize),
                                    wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);

    Bind(wxEVT_CHOICE, &HistogramPane::OnChannelChanged, this, ID_CHANNEL);
    Bind(wxEVT_RADIOBUTTON, &HistogramPane::OnSlice, this, ID_SLICE);
    Bind(wxEVT_RADIOBUTTON, &HistogramPane::OnVolume, this, ID_VOLUME);
    Bind(wxEVT_TIMER, &HistogramPane::OnTimer, this, ID_TIMER);
    // Both edits share one handler, which tells them apart by the event id.
    Bind(wxEVT_TEXT, &HistogramPane::OnWWLChanged, this, ID_WIDTH);
    Bind(wxEVT_TEXT, &HistogramPane::OnWWLChanged, this, ID_CENTRE);
    Bind(wxEVT_SHOW, &HistogramPane::OnShowWindow, this);
    Bind(wxEVT_IDLE, &HistogramPane::OnIdle, this);
    InitDialog();
    return true;
}

const DlgResizeMap* HistogramPane::GetDlgResizeMap() const
{
    // Labels and edits move down with the bottom edge, the histogram grows both ways, and the
    // statistics line widens and moves down; the -1 entry closes the list.
    static const DlgResizeMap map[] = {
        {ID_WIDTH_LABEL, DLSZ_MOVE_Y},
        {ID_CENTRE_LABEL, DLSZ_MOVE_Y},
        {ID_WIDTH, DLSZ_MOVE_Y},
        {ID_CENTRE, DLSZ_MOVE_Y},
        {ID_HISTOGRAM, DLSZ_SIZE_X | DLSZ_SIZE_Y},
        {ID_STATISTICS, DLSZ_SIZE_X | DLSZ_MOVE_Y},
        {-1, 0},
    };
    return map;
}

void HistogramPane::UpdateState(bool save, unsigned long flags, const wchar_t* section)
{
    // Reads and writes go to a section derived from the given one and "HistogramPane", after the
    // base class has handled its own state.
    const wxString name = LxSettingsStore::SectionName(section, L"HistogramPane");
    LxPaneDialog::UpdateState(save, flags, name.wc_str());
    LxSettingsStore store(name);
    if (!save)
    {
        int volume = 0;
        // A missing key leaves m_wholeVolume as it was; any nonzero value means whole volume.
        if (store.Read(L"VolumeHistogram", volume))
            m_wholeVolume = volume != 0;
    }
    else if ((flags & LX_STATE_SAVE_LAYOUT) != 0)
        store.Write(L"VolumeHistogram", m_wholeVolume ? 1 : 0);
}

// The control is made only on the first call, and Resize_Init runs only after it exists, since the
// resize map names ID_HISTOGRAM.
bool HistogramPane::HandleInitDialog()
{
    LxPaneDialog::HandleInitDialog();
    if (m_histogram == nullptr)
    {
        m_histogram = new HistogramCtrl;
        m_histogram->Create(this, ID_HISTOGRAM, ConvertDialogToPixels(kHistogramPos),
                            ConvertDialogToPixels(kHistogramSize), wxBORDER_SIMPLE);
        m_histogram->SetBkColor(kHistogramBackground);
        m_histogram->SetOwner(this);
        m_histogram->Update();
        Resize_Init(true);
    }
    (m_wholeVolume ? m_volumeRadio : m_sliceRadio)->SetValue(true);
    m_shownVolume = m_wholeVolume;
    return true;
}

// Puts a window into the histogram control and the edits without passing it to any document.
void HistogramPane::UpdateWndSettings(double width, double centre)
{
    if (m_histogram != nullptr)
    {
        // Unlike UpdateWndSettings, this also passes the window to the active view's document; the
        // histogram control is not touched.
        m_histogram->SetWndSettings(width, centre);
        m_histogram->Refresh(true);
    }
    UpdateWWLControls(width, centre);
}

void HistogramPane::FollowActiveView()
{
    OnImageChanged(true);
}

void HistogramPane::OnBegin(LxEvent* event)
{
    // Only a project close of the main document releases the image; all other events pass.
    if (event->GetType() != LxEvent::EV_CLOSE_PROJECT)
        return;
    if (LxEventContext::OfMainDocument(event) != nullptr)
        _ReleaseImage();
}

void HistogramPane::OnEnd(LxEvent* event)
{
    switch (event->GetType())
    {
    case LxEvent::EV_OPEN_SERIES:
    case LxEvent::EV_OPEN_FILES:
    case LxEvent::EV_OPEN_DIRECTORY:
    case LxEvent::EV_ACTIVE_PANE_CHANGED:
    case LxEvent::EV_VIEW_CHANGED:
        // All of these re-read with check on, so an unchanged image and slice cause no work.
        OnImageChanged(true);
        break;
    default:
        break;
    }
}

void HistogramPane::OnWndSettingsChanged(double width, double centre)
{
    UpdateWWLControls(width, centre);
    LxSliceView* view = _ActiveSliceView();
    if (view != nullptr && view->GetDocument() != nullptr)
        view->GetDocument()->UpdateWindowing(width, centre, true, false);
}

// Needs an active slice view with a valid location and view parameters, or it does nothing. With
// `check` off, as after a channel change, the histogram is always redrawn.
void HistogramPane::OnImageChanged(bool check)
{
    LxSliceView* view = _ActiveSliceView();
    if (view == nullptr)
        return;
    const LxSliceLoc location = view->GetSlice();
    ViewParams* params = view->GetViewParams();
    if (!location.IsValid() || params == nullptr)
        return;
    const boost::intrusive_ptr<const LxImageHandler> image = location.GetImage();
    // Skips when the mode, the image handler and (in slice mode) the slice are all as shown. For
    // example, in slice mode with the same image and a new slice, Equal fails and the histogram is
    // redrawn.
    if (check && m_shownVolume == m_wholeVolume && image == m_image && (m_wholeVolume || location.Equal(m_slice)))
        return;
    m_image = image;
    // The channel list is rebuilt only with `check`, so a channel pick does not rebuild the list
    // it came from.
    if (check)
        UpdateChnlCombo();
    if (IsShownOnScreen())
    {
        UpdateHistogram(params, view);
        m_updatePending = false;
    }
    else
        m_updatePending = true;
}

// The timer is stopped first so that an earlier poll cannot later overwrite this result. With no
// image in volume mode, or no view in slice mode, no branch runs and the mode stays MODE_NO_DATA.
void HistogramPane::UpdateHistogram(ViewParams* params, LxSliceView* view)
{
    m_timer.Stop();
    if (m_histogram == nullptr)
        return;
    HistogramCtrl::EMode result = HistogramCtrl::MODE_NO_DATA;
    LxHistogram histogram;
    LxRasterStats stats;
    if (m_wholeVolume && m_image)
    {
        m_shownVolume = true;
        // An image with no histogram at all gives no data. One whose histogram cannot be read yet
        // gives MODE_WAITING, and the timer then polls.
        if (!m_image->IsHistogramAvailable())
            result = HistogramCtrl::MODE_NO_DATA;
        else if (m_image->GetHistogram(m_channel, histogram) && m_image->GetStatistics(m_channel, stats))
            result = HistogramCtrl::MODE_HISTOGRAM;
        else
            result = HistogramCtrl::MODE_WAITING;
    }
    else if (!m_wholeVolume && view != nullptr)
    {
        // Only slice mode records the slice, which OnImageChanged compares next time.
        m_slice = view->GetSlice();
        m_shownVolume = false;
        const bool ready = _ReadSlice(view, histogram, stats);
        result = ready ? HistogramCtrl::MODE_HISTOGRAM : HistogramCtrl::MODE_WAITING;
    }
    m_histogram->Mode() = result;
    if (result == HistogramCtrl::MODE_HISTOGRAM)
    {
        // The statistics first: the window is kept inside their range.
        _ShowHistogram(histogram, stats);
        if (params != nullptr)
            _SetWindowFrom(*params);
        m_histogram->Update();
        _ShowStatistics(stats);
        return;
    }
    // Without data the window is still set, but the min/max markers and the statistics are hidden.
    if (params != nullptr)
        _SetWindowFrom(*params);
    m_histogram->ShowMinMax() = false;
    m_histogram->Update();
    m_statistics->SetLabel(wxEmptyString);
    // Only MODE_WAITING polls; MODE_NO_DATA starts no timer.
    if (result == HistogramCtrl::MODE_WAITING)
        m_timer.Start(kTimerMilliseconds);
}

void HistogramPane::UpdateStatistics()
{
    LxHistogram histogram;
    LxRasterStats stats;
    // If there is no image or the read fails, a default LxRasterStats is shown instead.
    _ShowStatistics(m_image && _ReadChannel(histogram, stats) ? stats : LxRasterStats());
}

void HistogramPane::_ShowStatistics(const LxRasterStats& stats)
{
    wxString text;
    // Text appears only while an image is held and the statistics count more than zero pixels.
    if (m_image && stats.Pixels() > 0)
        text = LxFormat(kStatisticsFormat, stats.Min(), stats.Max(), stats.Mean(), stats.StdDev());
    m_statistics->SetLabel(text);
}

// Leaves the list empty when there is no image or it has no properties. Unnamed channels get
// 1-based names, and an out-of-range m_channel falls back to 0: with three channels, 4 becomes 0.
void HistogramPane::UpdateChnlCombo()
{
    m_channelCombo->Clear();
    const LxImageProperties* properties = m_image ? m_image->GetImageProperties() : nullptr;
    if (properties == nullptr)
        return;
    const LxImageFormat& format = properties->GetFormat();
    for (int c = 0; c < format.GetChannelCount(); ++c)
    {
        const wxString name = format.GetChannelName(c);
        m_channelCombo->Append(name.empty() ? LxFormat(L"Channel %d", c + 1) : name);
    }
    if (m_channel < 0 || m_channel >= int(m_channelCombo->GetCount()))
        m_channel = 0;
    if (m_channelCombo->GetCount() > 0)
        m_channelCombo->SetSelection(m_channel);
}

void HistogramPane::UpdateWWLControls(double width, double centre)
{
    // SetValue sends wxEVT_TEXT; the guard makes OnWWLChanged ignore those events.
    ++m_editGuard;
    for (const auto& [edit, value] : {std::pair{m_widthEdit, width}, std::pair{m_centreEdit, centre}})
    {
        const wxString text = LxFormat(L"%d", LxTools::DoubleToInt(value));
        // The edit with focus is never rewritten, so the user's typing is kept, and equal text is
        // not set again.
        if (edit != nullptr && wxWindow::FindFocus() != edit && edit->GetValue() != text)
        {
            edit->SetValue(text);
            edit->Refresh();
        }
    }
    // These become the last accepted texts, which _RefuseEdit puts back.
    m_widthText = m_widthEdit != nullptr ? m_widthEdit->GetValue() : wxString();
    m_centreText = m_centreEdit != nullptr ? m_centreEdit->GetValue() : wxString();
    --m_editGuard;
}

LxSliceView* HistogramPane::_ActiveSliceView()
{
    // Null when the active pane is not a slice view.
    return dynamic_cast<LxSliceView*>(LxClientUtils::GetActivePane());
}

// In volume mode m_image must be non-null; each caller checks it first.
bool HistogramPane::_ReadChannel(LxHistogram& histogram, LxRasterStats& stats) const
{
    if (m_wholeVolume)
        return m_image->GetHistogram(m_channel, histogram) && m_image->GetStatistics(m_channel, stats);
    LxSliceView* view = _ActiveSliceView();
    return view != nullptr && _ReadSlice(view, histogram, stats);
}

bool HistogramPane::_ReadSlice(LxSliceView* view, LxHistogram& histogram, LxRasterStats& stats) const
{
    // Until a pass has read the slice asked for, the renderer still holds the one before.
    if (view->GetRenderer() != nullptr && view->GetRenderer()->IsUpdating())
        return false;
    // Both reads must succeed; the statistics are not read when the histogram read fails.
    return view->GetHistogram(m_channel, histogram) && view->GetStatistics(m_channel, stats);
}

void HistogramPane::_ShowHistogram(const LxHistogram& histogram, const LxRasterStats& stats)
{
    m_histogram->SetHistogram(histogram);
    m_histogram->SetStatistics(stats);
    m_histogram->Mode() = HistogramCtrl::MODE_HISTOGRAM;
    const LxImageProperties* properties = m_image ? m_image->GetImageProperties() : nullptr;
    // Without properties the type counts as 0, which hides the markers.
    const int type = properties != nullptr ? int(properties->GetFormat().GetDataType()) : 0;
    m_histogram->ShowMinMax() = type > kWidestTypeWithoutMarkers;
}

void HistogramPane::_SetWindowFrom(const ViewParams& params)
{
    const ViewParams window(params); // width and centre read together under the record's lock
    m_histogram->SetWndSettings(window.GetWW(), window.GetWL());
}

void HistogramPane::_ReleaseImage()
{
    m_timer.Stop();
    m_image.reset();
    // Everything tied to the closed image is dropped. The pending flag is cleared so that a later
    // show does not redraw it, and UpdateChnlCombo empties the list since no image is left.
    m_slice.Reset();
    m_updatePending = false;
    UpdateChnlCombo();
    if (m_histogram != nullptr)
    {
        m_histogram->ShowMinMax() = false;
        m_histogram->Clear();
    }
    if (m_statistics != nullptr)
        m_statistics->SetLabel(wxEmptyString);
}

void HistogramPane::OnChannelChanged(wxCommandEvent&)
{
    const int selection = m_channelCombo->GetSelection();
    if (selection != wxNOT_FOUND)
        m_channel = selection;
    // A channel change keeps the image, so check is turned off to force the redraw.
    OnImageChanged(false);
}

void HistogramPane::OnSlice(wxCommandEvent&)
{
    // m_shownVolume now differs from m_wholeVolume, so OnImageChanged passes its check and
    // redraws.
    m_wholeVolume = false;
    OnImageChanged(true);
}

void HistogramPane::OnVolume(wxCommandEvent&)
{
    m_wholeVolume = true;
    OnImageChanged(true);
}

// A failed read returns with the timer still running, so the next tick tries again; only success
// stops it.
void HistogramPane::OnTimer(wxTimerEvent&)
{
    if (!m_image || m_histogram == nullptr)
        return;
    LxHistogram histogram;
    LxRasterStats stats;
    if (!_ReadChannel(histogram, stats))
        return;
    _ShowHistogram(histogram, stats);
    // The window was kept inside the range known before; now it can lie in the real one.
    if (LxSliceView* view = _ActiveSliceView(); view != nullptr && view->GetViewParams() != nullptr)
        _SetWindowFrom(*view->GetViewParams());
    _ShowStatistics(stats);
    m_histogram->Update();
    m_timer.Stop();
}

void HistogramPane::OnWWLChanged(wxCommandEvent& event)
{
    if (m_editGuard > 0)
        return;
    int width = 0;
    int centre = 0;
    // The width must be at least 1, while the centre may be any int.
    const Typed typedWidth = ReadTyped(m_widthEdit->GetValue(), 1, width);
    const Typed typedCentre = ReadTyped(m_centreEdit->GetValue(), INT_MIN, centre);
    if (typedWidth == Typed::Refused || typedCentre == Typed::Refused)
    {
        // Only one edit is restored: the width when it is refused and either sent this event or
        // the centre is fine; otherwise the centre. For example, with both refused and the event
        // from the centre, the centre is restored.
        const bool widthRefused =
            typedWidth == Typed::Refused && (event.GetId() == ID_WIDTH || typedCentre != Typed::Refused);
        _RefuseEdit(widthRefused ? m_widthEdit : m_centreEdit);
        return;
    }
    // Half-typed text (an emptied width, a lone minus sign) must not reach the views.
    if (typedWidth != Typed::Number || typedCentre != Typed::Number)
        return;
    // Both texts become the last accepted ones before the value is passed on.
    m_widthText = m_widthEdit->GetValue();
    m_centreText = m_centreEdit->GetValue();
    LxSliceView* view = _ActiveSliceView();
    if (view != nullptr && view->GetDocument() != nullptr)
        view->GetDocument()->UpdateWindowing(width, centre, true, false);
    // The histogram control takes the typed window only while its Operation() is OPERATION_NONE.
    if (m_histogram != nullptr && m_histogram->Operation() == HistogramCtrl::OPERATION_NONE)
    {
        m_histogram->SetWndSettings(width, centre);
        m_histogram->Refresh(true);
    }
}

void HistogramPane::_RefuseEdit(wxTextCtrl* edit)
{
    const bool width = edit == m_widthEdit;
    ++m_editGuard;
    // ChangeValue sends no wxEVT_TEXT, and the guard is raised around it as well. The old text is
    // put back before the modal warning, so the edit already shows it while the warning is open.
    edit->ChangeValue(width ? m_widthText : m_centreText);
    edit->SetInsertionPointEnd();
    --m_editGuard;
    wxMessageBox(width ? kWidthRefused : kCentreRefused, wxTheApp->GetAppDisplayName(), wxOK | wxICON_WARNING,
                 this);
}

void HistogramPane::OnIdle(wxIdleEvent& event)
{
    // Skip lets other handlers see the idle event too. This catches a pane that became visible
    // without a show event reaching it.
    event.Skip();
    if (m_updatePending && IsShownOnScreen())
    {
        wxShowEvent shown(GetId(), true);
        OnShowWindow(shown);
    }
}

void HistogramPane::OnShowWindow(wxShowEvent& event)
{
    event.Skip();
    // A hidden pane, or one with nothing pending, does nothing. With no active slice view the flag
    // stays set, so a later idle event tries again.
    if (!event.IsShown() || !m_updatePending)
        return;
    if (LxSliceView* view = _ActiveSliceView(); view != nullptr)
    {
        UpdateHistogram(view->GetViewParams(), view);
        m_updatePending = false;
    }
}
