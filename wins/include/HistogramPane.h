#pragma once
#include <boost/intrusive_ptr.hpp>
#include <wx/string.h>
#include <wx/timer.h>

#include "HistogramCtrl.h"
#include "LxEventSender.h"
#include "LxPaneDialog.h"
#include "LxSliceLoc.h"

class LxImageHandler;
class LxSliceView;
class ViewParams;
class wxChoice;
class wxCommandEvent;
class wxRadioButton;
class wxIdleEvent;
class wxShowEvent;
class wxStaticText;
class wxTextCtrl;

/// The histogram pane: for the image of the active slice view, the histogram
/// of one channel of the shown slice or of the whole volume (the user's
/// choice, kept as "VolumeHistogram" in section "HistogramPane"), a line of
/// statistics, and the display window as two edits and as the markers of a
/// HistogramCtrl. A window typed or dragged here goes to the active view's
/// document (LxDocument::UpdateWindowing); the main frame pushes window
/// changes made elsewhere in through UpdateWndSettings.
///
/// It follows the views through begin and end events: the end of an opening
/// (1, 2, 3), of an active-pane change (6) and of a view change (7) looks at
/// the active view again; the beginning of the main document's project
/// closing (5) lets the image go. While statistics are still being computed
/// (by the slide's caching thread, or while the view's renderer runs a pass)
/// the control says "Please Wait" and the pane asks again every 500 ms; it
/// reads the statistics only through their owners' accessors.
///
/// Made by the main frame, which docks it as a wxAUI pane captioned with its
/// label and calls SaveState() before destroying it. UI thread only.
class HistogramPane : public LxPaneDialog, public LxEventReceiver, public HistogramCtrl::IOwner
{
public:
    /// The controls.
    static constexpr int ID_CHANNEL = 1000;
    static constexpr int ID_SLICE = 1001;
    static constexpr int ID_VOLUME = 1002;
    static constexpr int ID_WIDTH = 1004;
    static constexpr int ID_CENTRE = 1005;
    static constexpr int ID_WIDTH_LABEL = 1007;
    static constexpr int ID_CENTRE_LABEL = 1008;
    static constexpr int ID_STATISTICS = 1010;
    static constexpr int ID_HISTOGRAM = 2000;
    /// The timer that asks for statistics still being computed, and its period.
    static constexpr int ID_TIMER = 1000;
    static constexpr int kTimerMilliseconds = 500;
    /// The statistics line: minimum, maximum, mean and standard deviation.
    static constexpr const wchar_t* kStatisticsFormat =
        L"Min Value: %g, Max Value: %g, Mean Value: %.2f, Std. Dev.: %.2f";
    /// Said when a typed window is refused and the edit shows the last one again.
    static constexpr const wchar_t* kWidthRefused =
        L"Please enter a valid window width: a whole number from 1 to 2147483647.";
    static constexpr const wchar_t* kCentreRefused =
        L"Please enter a valid window center: a whole number from -2147483648 to 2147483647.";

    /// Registers with the event sender; the window comes with Create.
    HistogramPane();
    /// Stops the timer and lets the image go.
    ~HistogramPane() override;

    /// Creates the pane with its controls, `title` as its label, and loads
    /// its state. `style` is not used.
    bool Create(const wxString& title, wxWindow* parent, wxWindowID id, long style = 0);

    /// The active view's window changed elsewhere: the markers and the edits follow.
    void UpdateWndSettings(double width, double centre);
    /// The active view moved to another slice, frame or image by itself (the
    /// wheel, a drag): the histogram follows it as after a view change event.
    void FollowActiveView();

    // LxPaneDialog
    const DlgResizeMap* GetDlgResizeMap() const override;
    void UpdateState(bool save, unsigned long flags, const wchar_t* section) override;
    /// Loads the state, then makes the histogram control and the layout.
    bool HandleInitDialog() override;

    // LxEventReceiver
    void OnBegin(LxEvent* event) override;
    void OnEnd(LxEvent* event) override;

    // HistogramCtrl::IOwner: the user dragged a marker.
    void OnWndSettingsChanged(double width, double centre) override;

protected:
    /// Looks at the active slice view's image again; with `check`, only when
    /// the image, the mode or (in slice mode) the slice differs from what is
    /// shown. Recomputes now when visible, else when shown next.
    void OnImageChanged(bool check);
    /// Gives the control the histogram, the statistics and the window of
    /// the held image's channel (volume) or of the view's slice; starts the
    /// timer when they are not computed yet.
    void UpdateHistogram(ViewParams* params, LxSliceView* view);
    /// The statistics line of the held image's channel; empty without one.
    void UpdateStatistics();
    /// The held image's channels in the channel combo.
    void UpdateChnlCombo();
    /// Writes the window into the edits that the user is not typing in,
    /// without their change reaching the document.
    void UpdateWWLControls(double width, double centre);

private:
    friend class HistogramPaneTestAccess;

    /// The main frame's active pane when it is a slice view; null otherwise.
    static LxSliceView* _ActiveSliceView();
    /// The histogram and statistics of the channel, from the image's slide in
    /// volume mode, else from the active slice view; false until both exist.
    bool _ReadChannel(LxHistogram& histogram, LxRasterStats& stats) const;
    /// The slice view's histogram and statistics once no pass is still on its way to another slice.
    bool _ReadSlice(LxSliceView* view, LxHistogram& histogram, LxRasterStats& stats) const;
    /// The statistics line of `stats`; empty without an image or pixels.
    void _ShowStatistics(const LxRasterStats& stats);
    /// The control shows the histogram and statistics, with markers for data wider than 8 bits.
    void _ShowHistogram(const LxHistogram& histogram, const LxRasterStats& stats);
    /// The control's window becomes the view's.
    void _SetWindowFrom(const ViewParams& params);
    /// Puts the edit's last accepted text back and says why its text was refused.
    void _RefuseEdit(wxTextCtrl* edit);
    /// The project closes: the image, the slice and the timer go; "No Data Available".
    void _ReleaseImage();

    void OnChannelChanged(wxCommandEvent& event);
    void OnSlice(wxCommandEvent& event);
    void OnVolume(wxCommandEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnWWLChanged(wxCommandEvent& event);
    void OnShowWindow(wxShowEvent& event);
    /// A floating pane is shown without a show event of its own: the skipped update runs once it is on screen.
    void OnIdle(wxIdleEvent& event);

    HistogramCtrl* m_histogram = nullptr;
    wxChoice* m_channelCombo = nullptr;
    wxRadioButton* m_sliceRadio = nullptr;
    wxRadioButton* m_volumeRadio = nullptr;
    wxTextCtrl* m_widthEdit = nullptr;
    wxTextCtrl* m_centreEdit = nullptr;
    wxStaticText* m_statistics = nullptr;
    wxTimer m_timer;
    /// The user's choice: the whole volume, not the slice.
    bool m_wholeVolume = false;
    /// Whether the histogram on show came from the volume.
    bool m_shownVolume = false;
    boost::intrusive_ptr<const LxImageHandler> m_image;
    int m_channel = 0;
    /// Above 0 while the pane writes the edits itself.
    int m_editGuard = 0;
    /// The edits' last texts written or accepted: a refused text gives way to them.
    wxString m_widthText;
    wxString m_centreText;
    /// The slice on show in slice mode.
    LxSliceLoc m_slice;
    /// An update was skipped while the pane was hidden.
    bool m_updatePending = false;
};
