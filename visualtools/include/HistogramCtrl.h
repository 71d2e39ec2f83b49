#pragma once
#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/cursor.h>
#include <wx/font.h>
#include <wx/pen.h>
#include <wx/window.h>

#include "LxGeometry.h"
#include "LxHistogram.h"
#include "LxRasterStats.h"
#include "LxWindowCapture.h"

class wxDC;
class wxMouseCaptureLostEvent;
class wxMouseEvent;
class wxPaintEvent;
class wxSetCursorEvent;
class wxSizeEvent;

/// The histogram and window control: the histogram of the current slice or
/// volume above a grey ramp labelled with the value range, and the display
/// window as two vertical markers (lower red, upper blue) that the user drags.
/// A drag reports the new window to the owner (IOwner). The picture is drawn
/// into a bitmap of the client size by Update; a paint copies it and draws
/// the markers on top.
///
/// The statistics' minimum and maximum give the range of the ramp, the
/// markers and the mouse; a drag keeps the bounds at least (maximum −
/// minimum) / 250 apart and inside that range. UI thread only.
class HistogramCtrl : public wxWindow, public LxPrintClient
{
public:
    /// Told of the window the user dragged. UI thread.
    class IOwner
    {
    public:
        virtual void OnWndSettingsChanged(double width, double centre) = 0;

    protected:
        ~IOwner() = default;
    };

    /// What the plot shows.
    enum EMode : int
    {
        MODE_NO_DATA = 0,   ///< "No Data Available"
        MODE_WAITING = 1,   ///< "Please Wait": the owner is computing
        MODE_HISTOGRAM = 2, ///< the histogram
    };
    /// What the left button is dragging.
    enum EOperation : int
    {
        OPERATION_NONE = 0,
        OPERATION_LOWER = 1,
        OPERATION_UPPER = 2,
    };

    /// The mode texts.
    static constexpr const wchar_t* kNoDataText = L"No Data Available";
    static constexpr const wchar_t* kWaitText = L"Please Wait";

    HistogramCtrl();
    ~HistogramCtrl() override;

    /// Creates the window: its fonts, cursors and the markers' grab tolerance.
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);

    /// Copies what is plotted.
    void SetHistogram(const LxHistogram& histogram);
    /// Copies the statistics (their range is the control's value range).
    void SetStatistics(const LxRasterStats& stats);

    EMode& Mode() { return m_mode; }
    EMode Mode() const { return m_mode; }
    EOperation& Operation() { return m_operation; }
    EOperation Operation() const { return m_operation; }
    /// Whether the markers are shown and can be dragged.
    bool& ShowMinMax() { return m_showMinMax; }
    bool ShowMinMax() const { return m_showMinMax; }
    /// Not owned; null for none.
    void SetOwner(IOwner* owner) { m_owner = owner; }
    void SetBkColor(const wxColour& colour);

    /// Mode "No Data Available", then Update.
    void Clear();
    /// Draws the picture again and invalidates the window; nothing before
    /// the window exists.
    void Update() override;
    /// The window centre ∓ width / 2, kept inside the statistics' range. Does not redraw.
    void SetWndSettings(double width, double centre);

    /// The client area as a paint shows it.
    bool PrintClient(LxMemDC& dc) override;

protected:
    /// The x of a value on the plot; −1 when the statistics' range is empty.
    int ValToPix(double value) const;
    /// The value at an x of the plot, inside the statistics' range.
    double PixToVal(int x) const;
    /// Tells the owner the window as width and centre.
    void OnWndSettingChanged();
    /// The ramp, the base line and the plot for a client area of `client`.
    void DrawHistogram(wxDC& dc, const LxRect& client);
    /// The histogram rescaled to one bin per column (`plotted`), or the mode's text.
    void DrawPlot(wxDC& dc, const LxRect& plot, const LxHistogram& plotted);
    void DrawBeam(wxDC& dc, const LxRect& ramp);
    void DrawMinMax(wxDC& dc);

private:
    friend class HistogramCtrlTestAccess;

    /// The background, the picture and the markers, as a paint draws them.
    void _Paint(wxDC& dc);

    void OnSize(wxSizeEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnSetCursor(wxSetCursorEvent& event);

    wxBrush m_background{wxColour(255, 255, 255)};
    LxHistogram m_histogram;
    EMode m_mode = MODE_NO_DATA;
    LxRasterStats m_stats;
    bool m_statsPresent = false;
    wxBitmap m_bitmap;
    wxFont m_font;
    // The plot geometry of the last drawing.
    int m_plotLeft = 0;
    int m_plotTop = 0;
    int m_plotWidth = 0;
    int m_plotHeight = 0;
    double m_lower = 0.0;
    double m_upper = 0.0;
    wxPen m_penLower{wxColour(255, 0, 0), 2, wxPENSTYLE_SOLID};
    wxPen m_penUpper{wxColour(0, 0, 255), 2, wxPENSTYLE_SOLID};
    wxCursor m_sizeWE;
    /// Pixels within which a press grabs a marker.
    int m_tolerance = 2;
    /// The margin around the parts and the ramp's height, in pixels.
    int m_margin = 2;
    int m_rampHeight = 20;
    EOperation m_operation = OPERATION_NONE;
    IOwner* m_owner = nullptr;
    bool m_showMinMax = false;
};
