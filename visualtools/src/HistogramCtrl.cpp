/*
 * Draws a histogram of levels above a black-to-white ramp with a value scale into an off-screen
 * bitmap, then paints that bitmap with two optional vertical markers for the lower and upper
 * bounds of a window. The setters only store data; Update rebuilds the bitmap and records the
 * plot's position. ValToPix and PixToVal use that position to map between values and columns over
 * the statistics' range. Dragging a marker with the left button captures the mouse, moves the
 * bound through LxHistogramDragTo and reports the new width and centre to m_owner. _Paint serves
 * both the screen and PrintClient, so a printed copy shows the markers too.
 */
#include "HistogramCtrl.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/settings.h>

#include "LxFormat.h"
#include "LxHistogramMath.h"
#include "LxMemDC.h"
#include "LxTools.h"

namespace
{
/// The markers' grab tolerance and the margin around the parts, in twips.
constexpr int kGrabTwips = 35;
// The margin and the ramp height are measured vertically, the grab tolerance horizontally.
constexpr int kHistogramMarginTwips = 35;
constexpr int kRampTwips = 300;
constexpr int kHistogramHorizontal = 0;
constexpr int kHistogramVertical = 1;
/// The widest label the scale is spaced for.
constexpr double kWidestLabelValue = 65535.0;

wxRect ToWxRect(const LxRect& rect)
{
    return wxRect(rect.left, rect.top, rect.Width(), rect.Height());
}
} // namespace

HistogramCtrl::HistogramCtrl() = default;

HistogramCtrl::~HistogramCtrl()
{
    // The mouse is not left captured by a window that is going away.
    if (HasCapture())
        ReleaseMouse();
}

bool HistogramCtrl::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    // Set before the window is created, as wx asks; the paint handler clears the whole area
    // itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (!wxWindow::Create(parent, id, pos, size, style | wxFULL_REPAINT_ON_RESIZE))
        return false;
    m_font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    m_sizeWE = wxCursor(wxCURSOR_SIZEWE);
    wxClientDC dc(this);
    // Each measure is at least one pixel, whatever the screen's resolution.
    m_tolerance = std::max(1, LxTools::TwipsToPixels(&dc, kGrabTwips, kHistogramHorizontal));
    m_margin = std::max(1, LxTools::TwipsToPixels(&dc, kHistogramMarginTwips, kHistogramVertical));
    m_rampHeight = std::max(1, LxTools::TwipsToPixels(&dc, kRampTwips, kHistogramVertical));
    Bind(wxEVT_SIZE, &HistogramCtrl::OnSize, this);
    Bind(wxEVT_PAINT, &HistogramCtrl::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &HistogramCtrl::OnLeftDown, this);
    Bind(wxEVT_MOTION, &HistogramCtrl::OnMouseMove, this);
    Bind(wxEVT_LEFT_UP, &HistogramCtrl::OnLeftUp, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &HistogramCtrl::OnCaptureLost, this);
    Bind(wxEVT_SET_CURSOR, &HistogramCtrl::OnSetCursor, this);
    return true;
}

void HistogramCtrl::SetHistogram(const LxHistogram& histogram)
{
    // Stored only; nothing is drawn until Update is called.
    m_histogram = histogram;
}

void HistogramCtrl::SetStatistics(const LxRasterStats& stats)
{
    m_stats = stats;
    m_statsPresent = true;
}

void HistogramCtrl::SetBkColor(const wxColour& colour)
{
    m_background = wxBrush(colour);
}

void HistogramCtrl::Clear()
{
    m_mode = MODE_NO_DATA;
    Update();
}

void HistogramCtrl::Update()
{
    // Before Create there is no window to draw for.
    if (GetHandle() == nullptr)
        return;
    const wxSize client = GetClientSize();
    if (client.x > 0 && client.y > 0)
    {
        // The bitmap only grows: a larger one from an earlier size is kept, and only the client's
        // part of it is drawn.
        if (!m_bitmap.IsOk() || m_bitmap.GetWidth() < client.x || m_bitmap.GetHeight() < client.y)
            m_bitmap.Create(client.x, client.y);
        wxMemoryDC dc(m_bitmap);
        // The whole picture is drawn anew, so nothing of the previous one stays.
        dc.SetBackground(m_background);
        dc.Clear();
        DrawHistogram(dc, LxRect(0, 0, client.x, client.y));
    }
    Refresh(true);
}

void HistogramCtrl::SetWndSettings(double width, double centre)
{
    // Only the bounds change; the markers move on the next paint.
    const LxHistogramWindow window = LxHistogramWindowOf(width, centre, m_stats.Min(), m_stats.Max());
    m_lower = window.lower;
    m_upper = window.upper;
}

bool HistogramCtrl::PrintClient(LxMemDC& dc)
{
    const int width = dc.GetWidth();
    const int height = dc.GetHeight();
    if (width <= 0 || height <= 0)
        return false;
    // The same drawing as on screen, markers included, rendered into a 24-bit bitmap at the DC's
    // size.
    wxBitmap shot(width, height, 24);
    {
        wxMemoryDC memory(shot);
        _Paint(memory);
    }
    // The inner scope has already ended, so the memory DC let go of the bitmap before it is read
    // here.
    const wxImage image = shot.ConvertToImage();
    const unsigned char* rgb = image.GetData();
    std::vector<unsigned char> bgr(std::size_t(width) * height * 3);
    // wxImage keeps pixels as RGB triples row by row from the top; the copy swaps red and blue and
    // is handed over with three bytes per pixel and width * 3 bytes per row.
    for (std::size_t i = 0; i < bgr.size(); i += 3)
    {
        bgr[i] = rgb[i + 2];
        bgr[i + 1] = rgb[i + 1];
        bgr[i + 2] = rgb[i];
    }
    // Succeeds only when the call reports every row drawn.
    return dc.SetDIBitsToDevice(0, 0, width, height, bgr.data(), width * 3, 24) == height;
}

int HistogramCtrl::ValToPix(double value) const
{
    // Uses the plot left and width recorded by the last DrawHistogram, so the mapping holds only
    // after an Update.
    return LxHistogramValToPix({m_stats.Min(), m_stats.Max(), m_plotLeft, m_plotWidth}, value);
}

double HistogramCtrl::PixToVal(int x) const
{
    return LxHistogramPixToVal({m_stats.Min(), m_stats.Max(), m_plotLeft, m_plotWidth}, x);
}

void HistogramCtrl::OnWndSettingChanged()
{
    if (m_owner != nullptr)
        m_owner->OnWndSettingsChanged(m_upper - m_lower, (m_upper + m_lower) / 2.0);
}

void HistogramCtrl::DrawHistogram(wxDC& dc, const LxRect& client)
{
    dc.SetFont(m_font);
    const wxSize zero = dc.GetTextExtent(L"0");
    // The layout is derived from the size of one digit, the margin and the ramp height.
    const LxHistogramLayout layout = LxHistogramLayoutOf(client, zero.x, zero.y, m_margin, m_rampHeight);
    // Kept for ValToPix, PixToVal and DrawMinMax.
    m_plotLeft = layout.left;
    m_plotTop = layout.top;
    m_plotWidth = layout.width;
    m_plotHeight = layout.height;

    LxHistogram plotted;
    // Rebinned to one column per pixel of plot width; with no levels, no width or another mode,
    // `plotted` stays empty.
    if (m_mode == MODE_HISTOGRAM && m_histogram.GetLevelCount() > 0 && layout.width > 0)
        plotted = m_histogram.Rescale(LxHistogramColumnEdges(m_histogram, layout.width));

    DrawBeam(dc, layout.ramp);
    dc.SetPen(*wxBLACK_PEN);
    dc.DrawLine(layout.plot.left, layout.plot.bottom, layout.plot.right, layout.plot.bottom);
    DrawPlot(dc, layout.plot, plotted);
}

void HistogramCtrl::DrawPlot(wxDC& dc, const LxRect& plot, const LxHistogram& plotted)
{
    if (m_mode == MODE_HISTOGRAM)
    {
        // Bar heights scaled to the plot height; a bar of height 3 over a bottom of 100 fills rows
        // 98 to 100.
        const std::vector<int> heights = LxHistogramBarHeights(plotted, m_plotHeight);
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(*wxBLACK_BRUSH);
        // Bin j covers the rows from the plot's bottom up, as a line without its last pixel would.
        for (std::size_t j = 0; j < heights.size(); ++j)
            if (heights[j] > 0)
                dc.DrawRectangle(m_plotLeft + int(j), plot.bottom - heights[j] + 1, 1, heights[j]);
        return;
    }
    dc.SetFont(m_font);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetTextForeground(*wxBLACK);
    // The waiting and no-data modes show a message centred in the plot instead of bars.
    dc.DrawLabel(m_mode == MODE_WAITING ? kWaitText : kNoDataText, ToWxRect(plot), wxALIGN_CENTRE);
}

void HistogramCtrl::DrawBeam(wxDC& dc, const LxRect& ramp)
{
    // With no room for the ramp, neither the ramp nor the scale is drawn.
    if (ramp.IsRectEmpty())
        return;
    dc.GradientFillLinear(ToWxRect(ramp), *wxBLACK, *wxWHITE, wxEAST);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(*wxBLACK_PEN);
    dc.DrawRectangle(ToWxRect(ramp));

    dc.SetFont(m_font);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetTextForeground(*wxBLACK);
    // Measured once for the widest label, so the tick count does not depend on the labels actually
    // shown.
    const int labelWidth = dc.GetTextExtent(LxFormat(L"%g", kWidestLabelValue)).x;
    const int count = LxHistogramTickCount(ramp.Width(), labelWidth);
    const std::vector<LxHistogramTick> ticks =
        LxHistogramTicks(ramp.left, ramp.Width(), count, m_stats.Min(), m_stats.Max());
    // Tick marks reach a quarter of the ramp's height up from its bottom edge.
    const int tickLength = ramp.Height() / 4;
    for (std::size_t i = 0; i < ticks.size(); ++i)
    {
        const LxHistogramTick& tick = ticks[i];
        const int textWidth = dc.GetTextExtent(tick.label).x;
        dc.DrawText(tick.label, tick.x - textWidth / 2, ramp.bottom);
        // Every tick gets a label centred under it; the first and last ticks get no mark.
        if (i > 0 && i + 1 < ticks.size())
            dc.DrawLine(tick.x, ramp.bottom - 1, tick.x, ramp.bottom - tickLength);
    }
}

void HistogramCtrl::DrawMinMax(wxDC& dc)
{
    const int bottom = m_plotTop + m_plotHeight;
    for (const auto& [value, pen] : {std::pair{m_lower, &m_penLower}, std::pair{m_upper, &m_penUpper}})
    {
        const int x = ValToPix(value);
        // A value that ValToPix maps to a negative column draws no line.
        if (x < 0)
            continue;
        dc.SetPen(*pen);
        dc.DrawLine(x, m_plotTop, x, bottom);
    }
}

void HistogramCtrl::_Paint(wxDC& dc)
{
    dc.SetBackground(m_background);
    dc.Clear();
    // Drawn over a cleared background, so a client larger than the bitmap shows the background
    // colour beyond it.
    if (m_bitmap.IsOk())
        dc.DrawBitmap(m_bitmap, 0, 0);
    if (m_showMinMax)
        DrawMinMax(dc);
}

void HistogramCtrl::OnSize(wxSizeEvent& event)
{
    // Skip lets the default size handling run as well.
    event.Skip();
    Update();
}

void HistogramCtrl::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    _Paint(dc);
}

void HistogramCtrl::OnLeftDown(wxMouseEvent& event)
{
    // A press starts a drag only with the markers shown and no capture held; the helper also gets
    // whether the lower bound sits at or below the statistics' minimum.
    if (m_showMinMax && !HasCapture())
    {
        const LxHistogramGrab grab = LxHistogramGrabAt(event.GetX(), ValToPix(m_lower), ValToPix(m_upper),
                                                       m_tolerance, m_lower <= m_stats.Min());
        if (grab == LxHistogramGrab::Lower)
            m_operation = OPERATION_LOWER;
        else if (grab == LxHistogramGrab::Upper)
            m_operation = OPERATION_UPPER;
        // Capturing keeps motion and release events coming while the pointer is outside the
        // control.
        if (m_operation != OPERATION_NONE)
            CaptureMouse();
    }
    event.Skip();
}

void HistogramCtrl::OnMouseMove(wxMouseEvent& event)
{
    if (event.LeftIsDown() && m_operation != OPERATION_NONE)
    {
        LxHistogramWindow window{m_lower, m_upper};
        const LxHistogramDrag bound =
            m_operation == OPERATION_LOWER ? LxHistogramDrag::Lower : LxHistogramDrag::Upper;
        // The helper reports whether the window changed; otherwise nothing is redrawn.
        if (LxHistogramDragTo(bound, PixToVal(event.GetX()), m_stats.Min(), m_stats.Max(), window))
        {
            m_lower = window.lower;
            m_upper = window.upper;
            // Refresh without erasing plus wxWindow::Update repaint at once from the existing
            // bitmap; the class's own Update would rebuild the whole histogram on every move.
            Refresh(false);
            wxWindow::Update();
            OnWndSettingChanged();
        }
    }
    event.Skip();
}

void HistogramCtrl::OnLeftUp(wxMouseEvent& event)
{
    // Ends a drag even when the press started none.
    m_operation = OPERATION_NONE;
    if (HasCapture())
        ReleaseMouse();
    event.Skip();
}

void HistogramCtrl::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // The capture is already gone, so only the drag ends.
    m_operation = OPERATION_NONE;
}

void HistogramCtrl::OnSetCursor(wxSetCursorEvent& event)
{
    // Keeps the sizing cursor through the whole drag, even away from the marker.
    if (m_operation != OPERATION_NONE)
    {
        event.SetCursor(m_sizeWE);
        return;
    }
    if (m_showMinMax)
    {
        const int x = event.GetX();
        const int nearest = std::min(std::abs(x - ValToPix(m_lower)), std::abs(x - ValToPix(m_upper)));
        // Within the grab tolerance of either marker; otherwise Skip lets the default cursor show.
        if (nearest < m_tolerance)
        {
            event.SetCursor(m_sizeWE);
            return;
        }
    }
    event.Skip();
}
