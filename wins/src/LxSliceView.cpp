// LxSliceView: display, update, navigation and the metadata corners.
#include "LxSliceView.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

#include <wx/app.h>
#include <wx/arrstr.h>
#include <wx/menu.h>

#include "LxDocument.h"
#include "LxEvent.h"
#include "LxFrameWnd.h"
#include "LxGraphics.h"
#include "LxImageHandler.h"
#include "LxImageOrientation.h"
#include "LxImageProperties.h"
#include "LxMessages.h"
#include "LxMouseModes.h"
#include "LxPaintSurface.h"
#include "LxProject.h"
#include "LxTools.h"
#include "LxViewCursors.h"
#include "ViewParams.h"

wxIMPLEMENT_DYNAMIC_CLASS(LxSliceView, LxRenderView);

const LxSliceLoc LxSliceView::m_locInvalidSlice;

namespace
{
constexpr double kZoomInFactor = 0.5;
constexpr double kZoomOutFactor = 2.0;

/// The margins the renderer keeps, in twips.
constexpr int kMarginTwips = 300;
/// From this client height on the corners use the large font.
constexpr int kLargeFontHeight = 400;
/// The orientation letters keep this far from the edges and need more room than kLetterRoom inside.
constexpr int kLetterInset = 5;
constexpr int kLetterRoom = 50;
/// Corner texts keep this far from an orientation letter.
constexpr int kLetterClearance = 3;
/// How often a view whose window is a slice's range asks whether the image's statistics are complete.
constexpr int kImageWindowPollMs = 100;

LxTuple4D<double> Normalised(const LxTuple4D<double>& v)
{
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + v.t * v.t);
    if (length == 0.0)
        return v;
    return LxTuple4D<double>(v.x / length, v.y / length, v.z / length, v.t / length);
}

LxTuple4D<double> Negated(const LxTuple4D<double>& v)
{
    return LxTuple4D<double>(-v.x, -v.y, -v.z, -v.t);
}

/// One line in the corner texts' colour and font, centred in a surface of width × height.
void DrawCentred(LxMemDC* dc, const wxString& text, int width, int height)
{
    const LxColor formerColor = dc->SetTextColor(LxSliceView::kMetadataColor);
    const LxBkMode formerMode = dc->SetBkMode(LxBkMode::Transparent);
    const LxFont formerFont = dc->SelectFont(height - 1 >= kLargeFontHeight ? LxSliceView::GetMetadataFont()
                                                                             : LxSliceView::GetMetadataFontSmall());
    // Each line centred, the lines together in the middle; a long line breaks at its words.
    LxRect measured(0, 0, width - 1, height - 1);
    dc->DrawText(text, measured, LX_DT_CENTER | LX_DT_WORDBREAK | LX_DT_CALCRECT);
    const int top = std::max(0, (height - 1 - measured.Height()) / 2);
    LxRect rect(0, top, width - 1, height - 1);
    dc->DrawText(text, rect, LX_DT_CENTER | LX_DT_WORDBREAK);
    dc->SelectFont(formerFont);
    dc->SetBkMode(formerMode);
    dc->SetTextColor(formerColor);
}

/// The size of `text` drawn with `format`; through DrawText, which keeps the
/// layouts of texts drawn again and again.
LxSize Measured(LxMemDC* dc, const wxString& text, unsigned format)
{
    LxRect rect;
    dc->DrawText(text, rect, format | LX_DT_CALCRECT);
    return rect.Size();
}

/// An orientation letter: its text, its DrawText format in the letters' box,
/// and the room around it that corner texts keep clear of.
struct Letter
{
    wxString text;
    unsigned format = 0;
    LxRect clear;
};

/// The letters naming the patient's sides at the middle of each edge of a
/// surface of width × height; none when the surface is too small for them.
std::vector<Letter> PlaceLetters(LxMemDC* dc, const LxImageOrientation& orientation, int width, int height)
{
    LxRect box(0, 0, width - 1, height - 1);
    box.DeflateRect(kLetterInset, kLetterInset);
    if (box.Width() <= kLetterRoom || box.Height() <= kLetterRoom)
        return {};
    const LxTuple4D<double>& row = orientation.GetOrientationVectorX();
    const LxTuple4D<double>& column = orientation.GetOrientationVectorY();
    const std::array<std::pair<LxTuple4D<double>, unsigned>, 4> sides{{
        {row, LX_DT_RIGHT | LX_DT_VCENTER},
        {column, LX_DT_BOTTOM | LX_DT_CENTER},
        {Negated(row), LX_DT_LEFT | LX_DT_VCENTER},
        {Negated(column), LX_DT_TOP | LX_DT_CENTER},
    }};
    std::vector<Letter> letters;
    for (const auto& [direction, format] : sides)
    {
        const wxString text = LxImageOrientation::GetOrientationDesc(direction);
        if (text.empty())
            continue;
        const LxSize size = Measured(dc, text, format | LX_DT_SINGLELINE);
        LxRect clear(LxMemDC::AlignText(size, box, format | LX_DT_SINGLELINE), size);
        clear.InflateRect(kLetterClearance, kLetterClearance);
        letters.push_back({text, format, clear});
    }
    return letters;
}

void DrawLetters(LxMemDC* dc, const std::vector<Letter>& letters, int width, int height)
{
    LxRect box(0, 0, width - 1, height - 1);
    box.DeflateRect(kLetterInset, kLetterInset);
    for (const Letter& letter : letters)
    {
        LxRect rect = box;
        dc->DrawText(letter.text, rect, letter.format | LX_DT_SINGLELINE);
    }
}

/// Whether a text lying in `rect` would touch a letter.
bool MeetsLetter(const LxRect& rect, const std::vector<Letter>& letters)
{
    LxRect common;
    return std::any_of(letters.begin(), letters.end(),
                       [&](const Letter& letter) { return common.IntersectRect(rect, letter.clear); });
}

/// The longest start of `line` that, ended by an ellipsis, is at most `room` wide;
/// empty when not even the ellipsis fits.
wxString Shortened(LxMemDC* dc, const wxString& line, int room)
{
    if (dc->GetTextExtent(line).cx <= room)
        return line;
    const wxString ellipsis(wxS("\u2026"));
    if (dc->GetTextExtent(ellipsis).cx > room)
        return wxString();
    std::size_t fits = 0;
    std::size_t tooLong = line.length();
    while (tooLong - fits > 1)
    {
        const std::size_t middle = (fits + tooLong) / 2;
        if (dc->GetTextExtent(line.Left(middle) + ellipsis).cx <= room)
            fits = middle;
        else
            tooLong = middle;
    }
    return line.Left(fits) + ellipsis;
}

/// Draws one line of a corner text between `top` and `bottom`, from its
/// corner's side towards the other, stopping short of the letters on its way:
/// a line that would run into a letter ends in an ellipsis, and one that
/// starts where a letter is begins beside it.
void DrawClearLine(LxMemDC* dc, const wxString& line, bool right, int top, int bottom, int width, int height,
                   const std::vector<Letter>& letters)
{
    // The span a line of the corner may take, as DrawArea gives it.
    int from = right ? -2 : 2;
    int to = right ? width - 3 : width + 1;
    std::vector<LxRect> beside;
    for (const Letter& letter : letters)
        if (letter.clear.top < bottom && top < letter.clear.bottom)
            beside.push_back(letter.clear);
    // Met from the corner's side: the nearest first.
    std::sort(beside.begin(), beside.end(), [right](const LxRect& a, const LxRect& b) {
        return right ? a.right > b.right : a.left < b.left;
    });
    for (const LxRect& clear : beside)
    {
        if (right)
        {
            if (clear.left >= to)
                continue;
            if (clear.right < to)
            {
                from = std::max(from, clear.right);
                break;
            }
            to = clear.left;
        }
        else
        {
            if (clear.right <= from)
                continue;
            if (clear.left > from)
            {
                to = std::min(to, clear.left);
                break;
            }
            from = clear.right;
        }
    }
    const wxString shown = Shortened(dc, line, to - from);
    if (shown.empty())
        return;
    LxRect rect(from, top, to, height - 1);
    dc->DrawText(shown, rect, right ? LX_DT_RIGHT : LX_DT_LEFT);
}

/// Draws one area's text: the top areas from 2 pixels below the top, the
/// bottom ones ending 2 pixels above the bottom; 2 pixels from the side. Text
/// that would meet an orientation letter is drawn line by line, clear of it.
void DrawArea(LxMemDC* dc, const wxString& text, LxMetadataView::AreaLocation area, int width, int height,
              const std::vector<Letter>& letters)
{
    const bool right = area == LxMetadataView::AREA_TOP_RIGHT || area == LxMetadataView::AREA_BOTTOM_RIGHT;
    const bool bottom = area == LxMetadataView::AREA_BOTTOM_RIGHT || area == LxMetadataView::AREA_BOTTOM_LEFT;
    const unsigned format = right ? LX_DT_RIGHT : LX_DT_LEFT;
    const LxSize measured = Measured(dc, text, format);
    LxRect rect(0, 2, width - 1, height - 1);
    if (bottom)
        rect = LxRect(0, (height - 1) - measured.cy - 2, width - 1, height - 1);
    rect.OffsetRect(right ? -2 : 2, 0);
    const LxRect covered(LxPoint(right ? rect.right - measured.cx : rect.left, rect.top), measured);
    if (!MeetsLetter(covered, letters))
    {
        dc->DrawText(text, rect, format);
        return;
    }
    // Each line lies where the whole text puts it: it ends where the text up to it ends.
    wxString upTo;
    const wxArrayString lines = wxSplit(text, wxS('\n'), wxS('\0'));
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        upTo += (i == 0 ? wxString() : wxString(wxS("\n"))) + lines[i];
        if (lines[i].empty())
            continue;
        const int lineBottom = rect.top + Measured(dc, upTo, format).cy;
        const int lineTop = lineBottom - Measured(dc, lines[i], format).cy;
        DrawClearLine(dc, lines[i], right, lineTop, lineBottom, width, height, letters);
    }
}

/// Fills a frame `width` pixels wide along the inside of `rect`.
void FillFrame(LxMemDC& dc, const LxRect& rect, int width, LxColor color)
{
    dc.FillSolidRect(LxRect(rect.left, rect.top, rect.right, rect.top + width), color);
    dc.FillSolidRect(LxRect(rect.left, rect.bottom - width, rect.right, rect.bottom), color);
    dc.FillSolidRect(LxRect(rect.left, rect.top, rect.left + width, rect.bottom), color);
    dc.FillSolidRect(LxRect(rect.right - width, rect.top, rect.right, rect.bottom), color);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Life and access

LxSliceView::LxSliceView()
{
    SetRendererClass(&LxRenderView::MakeRenderer<LxSliceRenderer>);
    Bind(wxEVT_SIZE, &LxSliceView::OnSize, this);
    Bind(wxEVT_MOUSEWHEEL, &LxSliceView::OnMouseWheel, this);
    m_imageWindowTimer.SetOwner(this);
    Bind(wxEVT_TIMER, &LxSliceView::OnImageWindowTimer, this, m_imageWindowTimer.GetId());
    for (const wxEventTypeTag<wxMouseEvent>& type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_MIDDLE_DOWN,
                                   wxEVT_MIDDLE_UP})
        Bind(type, &LxSliceView::OnMouseButton, this);
    Bind(wxEVT_MOTION, &LxSliceView::OnMouseMotion, this);
    Bind(wxEVT_ENTER_WINDOW, &LxSliceView::OnMouseCrossing, this);
    Bind(wxEVT_LEAVE_WINDOW, &LxSliceView::OnMouseCrossing, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &LxSliceView::OnMouseCaptureLost, this);
    // wxGTK raises the context menu event on the press; the menu opens on the release instead.
    Bind(wxEVT_CONTEXT_MENU, [](wxContextMenuEvent&) {});
    Bind(wxEVT_MENU, &LxSliceView::OnFitToWindow, this, LX_ID_FIT_TO_WINDOW);
    Bind(wxEVT_MENU, &LxSliceView::OnZoomIn, this, LX_ID_ZOOM_IN);
    Bind(wxEVT_MENU, &LxSliceView::OnZoomOut, this, LX_ID_ZOOM_OUT);
    Bind(wxEVT_MENU, &LxSliceView::OnShowNewFrame, this, LX_ID_SHOW_NEW_FRAME);
    Bind(wxEVT_MENU, &LxSliceView::OnPan, this, LX_ID_PAN);
    Bind(wxEVT_MENU, &LxSliceView::OnZoomRect, this, LX_ID_ZOOM_RECT);
    Bind(wxEVT_UPDATE_UI, &LxSliceView::OnUpdatePan, this, LX_ID_PAN);
    Bind(wxEVT_UPDATE_UI, &LxSliceView::OnUpdateZoomRect, this, LX_ID_ZOOM_RECT);
    Bind(wxEVT_LEFT_DCLICK, &LxSliceView::OnMouseDoubleClick, this);
    for (const int id : {LX_ID_MEASURE_DISTANCE, LX_ID_MEASURE_ANGLE, LX_ID_TEXT_ANN, LX_ID_DEL_ANN, LX_ID_MODIFY_ANN,
                         LX_ID_ARROW_ANN})
        Bind(wxEVT_MENU, &LxSliceView::OnAnnotationTool, this, id);
    Bind(wxEVT_MENU, &LxSliceView::OnClearAnn, this, LX_ID_CLEAR_ANN);
    Bind(wxEVT_MENU, &LxSliceView::OnClearAllAnn, this, LX_ID_CLEAR_ALL_ANN);
    Bind(wxEVT_UPDATE_UI, &LxSliceView::OnUpdateAnnotationCommand, this, LX_ID_MEASURE_DISTANCE, LX_ID_CLEAR_ALL_ANN);
    Bind(wxEVT_UPDATE_UI, &LxSliceView::OnUpdateViewCommand, this, LX_ID_FIT_TO_WINDOW, LX_ID_ZOOM_OUT);
}

LxSliceView::~LxSliceView()
{
    m_imageWindowTimer.Stop();
    StopRendering();
    ReleaseCapture();
}

ViewSettings* LxSliceView::GetViewSettings()
{
    LxDocument* document = GetDocument();
    return document != nullptr ? &document->GetViewSettings() : nullptr;
}

const ViewSettings* LxSliceView::GetViewSettings() const
{
    const LxDocument* document = GetDocument();
    return document != nullptr ? &document->GetViewSettings() : nullptr;
}

LxSliceLoc LxSliceView::GetSlice() const
{
    const LxSliceRenderer* renderer = GetRenderer();
    return renderer != nullptr ? renderer->GetSlice() : m_locInvalidSlice;
}

ViewParams* LxSliceView::GetViewParams()
{
    LxSliceRenderer* renderer = GetRenderer();
    return renderer != nullptr ? &renderer->GetViewParams() : nullptr;
}

bool LxSliceView::GetHistogram(int channel, LxHistogram& histogram)
{
    LxSliceRenderer* renderer = GetRenderer();
    return renderer != nullptr && renderer->GetHistogram(channel, histogram);
}

bool LxSliceView::GetStatistics(int channel, LxRasterStats& stats)
{
    LxSliceRenderer* renderer = GetRenderer();
    return renderer != nullptr && renderer->GetStatistics(channel, stats);
}

LxTuple2D<int> LxSliceView::GetSceneSize() const
{
    return IsSceneValid() ? GetRenderer()->GetSceneSize() : LxTuple2D<int>(0, 0);
}

LxTuple2D<int> LxSliceView::GetSliceSize() const
{
    return IsSceneValid() ? GetRenderer()->GetSliceSize() : LxTuple2D<int>(0, 0);
}

OP_MODE LxSliceView::GetMode() const
{
    const ViewSettings* settings = GetViewSettings();
    return settings != nullptr ? settings->GetMode() : OP_NONE;
}

void LxSliceView::SetMode(OP_MODE mode)
{
    if (ViewSettings* settings = GetViewSettings())
        settings->SetMode(mode);
    _CheckShapeMode();
    UpdateCursor();
}

OP_MODE LxSliceView::GetLastMode() const
{
    const ViewSettings* settings = GetViewSettings();
    return settings != nullptr ? settings->GetLastMode() : OP_NONE;
}

void LxSliceView::SetLastMode(OP_MODE mode)
{
    if (ViewSettings* settings = GetViewSettings())
        settings->SetLastMode(mode);
}

void LxSliceView::UpdateCursor()
{
    SetCursor(LxViewCursor(m_mute ? OP_NONE : GetMode()));
}

LxFrameWnd* LxSliceView::MainFrame()
{
    return wxTheApp != nullptr ? dynamic_cast<LxFrameWnd*>(wxTheApp->GetTopWindow()) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Conversions

void LxSliceView::WndToScene(const LxTuple2D<double>& wnd, LxTuple2D<double>& scene) const
{
    if (const LxSliceRenderer* renderer = GetRenderer())
        renderer->WndToScene(wnd, scene);
}

void LxSliceView::SceneToWnd(const LxTuple2D<double>& scene, LxTuple2D<double>& wnd) const
{
    if (const LxSliceRenderer* renderer = GetRenderer())
        renderer->SceneToWnd(scene, wnd);
}

void LxSliceView::WndToSlice(const LxTuple2D<double>& wnd, LxTuple2D<double>& slice) const
{
    if (const LxSliceRenderer* renderer = GetRenderer())
        renderer->WndToSlice(wnd, slice);
}

void LxSliceView::SliceToWnd(const LxTuple2D<double>& slice, LxTuple2D<double>& wnd) const
{
    if (const LxSliceRenderer* renderer = GetRenderer())
        renderer->SliceToWnd(slice, wnd);
}

void LxSliceView::WndToWorld(const LxTuple2D<double>& wnd, LxTuple4D<double>& world) const
{
    if (const LxSliceRenderer* renderer = GetRenderer())
        renderer->WndToWorld(wnd, world);
}

void LxSliceView::WorldToWnd(const LxTuple4D<double>& world, LxTuple2D<double>& wnd) const
{
    if (const LxSliceRenderer* renderer = GetRenderer())
        renderer->WorldToWnd(world, wnd);
}

bool LxSliceView::SliceToWorld(const LxTuple2D<double>& slice, LxTuple4D<double>& world) const
{
    const LxSliceRenderer* renderer = GetRenderer();
    return renderer != nullptr && renderer->SliceToWorld(slice, world);
}

bool LxSliceView::WorldToSlice(const LxTuple4D<double>& world, LxTuple2D<double>& slice) const
{
    const LxSliceRenderer* renderer = GetRenderer();
    return renderer != nullptr && renderer->WorldToSlice(world, slice);
}

bool LxSliceView::IsInClient(const LxPoint& point) const
{
    const wxSize client = GetClientSize();
    return point.x >= 0 && point.x <= client.x && point.y >= 0 && point.y <= client.y;
}

bool LxSliceView::GetImageRect(LxRect* rect) const
{
    if (rect == nullptr || !IsSceneValid())
        return false;
    const LxTuple2D<int> scene = GetRenderer()->GetSceneSize();
    LxTuple2D<double> a;
    LxTuple2D<double> b;
    SceneToWnd(LxTuple2D<double>(0, 0), a);
    SceneToWnd(LxTuple2D<double>(scene.x, scene.y), b);
    auto round = [](double v) { return static_cast<int>(std::floor(v + 0.5)); };
    *rect = LxRect(round(std::min(a.x, b.x)), round(std::min(a.y, b.y)), round(std::max(a.x, b.x)),
                   round(std::max(a.y, b.y)));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Update and navigation

void LxSliceView::OnInitialUpdate()
{
    if (IsInitialized())
        return;
    UpdateCursor();
    CreateRenderer();
    LxView::OnInitialUpdate();
    SetInitialized();
    if (LxSliceRenderer* renderer = GetRenderer())
    {
        renderer->SetProgress(GetProgress());
        renderer->SetMargins(LxTools::TwipsToPixels(&m_memDC, kMarginTwips, 0),
                             LxTools::TwipsToPixels(&m_memDC, kMarginTwips, 1));
    }
}

void LxSliceView::OnUpdate(LxView* sender, LxLPARAM hint, wxObject* object)
{
    LxSliceRenderer* renderer = GetRenderer();
    if (ViewSettings* settings = GetViewSettings())
    {
        if (renderer != nullptr)
            renderer->SetViewSettings(*settings);
        const OP_MODE mode = settings->GetMode();
        if (!settings->GetShowAnnotation() && mode >= OP_DISTANCE && mode <= OP_DELETE_ANN)
            SetMode(OP_NONE);
    }
    if ((hint & (HINT_PROJECT_CHANGED | HINT_SLICE_CHANGED)) != 0)
    {
        if ((hint & HINT_PROJECT_CHANGED) != 0 && renderer != nullptr)
        {
            renderer->Reset();
            FitToWnd();
        }
        UpdateAnnotation();
    }
    else if ((hint & HINT_ANNOTATIONS_CHANGED) != 0)
    {
        UpdateAnnotation();
    }
    if ((hint & HINT_PROJECT_CLOSED) != 0)
    {
        SetMode(OP_NONE);
        // Both: a spare kept would hold its shared memory until the next resize.
        m_memDC.Destroy();
        m_spareDC.Destroy();
    }
    LxRenderView::OnUpdate(sender, hint, object);
}

void LxSliceView::SetSlice(const LxSliceLoc& location, bool update, bool async)
{
    LxSliceRenderer* renderer = GetRenderer();
    if (renderer == nullptr)
        return;
    // Single images merged into one set differ in size: each is fitted, unless the user zoomed or panned.
    const LxSliceLoc current = renderer->GetSlice();
    if (current.IsValid() && location.IsValid() && current.GetProject() == location.GetProject() &&
        current.GetVolumeIndex() == location.GetVolumeIndex() && current.GetImageIndex() != location.GetImageIndex())
    {
        const boost::intrusive_ptr<const LxImageHandler> image = location.GetImage();
        if (image && !image->IsVolume() && renderer->IsFitted())
            renderer->FitToWnd();
    }
    renderer->SetSlice(location);
    if (!update)
        return;
    OnUpdate(nullptr, async ? HINT_SLICE_CHANGED : HINT_SLICE_CHANGED | HINT_SYNCHRONOUS, nullptr);
    // Steps faster than passes end update the controls once per pass, not once per step; the
    // pass may already have ended, and its end, still on its way here, tells them.
    if (async)
        m_navigationPending = true;
    else
        _TellNavigation();
}

void LxSliceView::_TellNavigation()
{
    m_navigationPending = false;
    if (LxFrameWnd* main = MainFrame())
        main->OnViewStateChanged(this);
}

void LxSliceView::SetSlice(const LxTuple4D<double>& world, bool update, bool async)
{
    if (GetRenderer() == nullptr)
        return;
    LxSliceLoc location = GetSlice();
    const boost::intrusive_ptr<const LxImageHandler> image = location.IsValid() ? location.GetImage() : nullptr;
    const LxImageProperties* properties = image ? image->GetImageProperties() : nullptr;
    int across = 0;
    if (properties == nullptr || !location.GetSliceIndexAt(world, across))
        return;
    // The slice whose extent holds the point; beyond the image, the nearest one.
    const LxTuple4D<int>& extent = properties->GetDimensionPX();
    const int count = location.GetSliceType() == XY ? extent.z : location.GetSliceType() == XZ ? extent.y : extent.x;
    across = std::clamp(across, 0, std::max(count - 1, 0));
    location.MoveTo(location.GetImageIndex(), across, location.GetTimeFrameIndex());
    SetSlice(location, update, async);
}

bool LxSliceView::RotateView(double radians, bool update, bool async)
{
    LxSliceRenderer* renderer = GetRenderer();
    if (renderer == nullptr)
        return false;
    renderer->RotateView(radians);
    if (update)
    {
        renderer->Update(async, this, 0);
        if (!async)
        {
            UpdateMemDC();
            Refresh(true);
        }
    }
    return true;
}

bool LxSliceView::FlipView(bool horizontal, bool update, bool async)
{
    LxSliceRenderer* renderer = GetRenderer();
    if (renderer == nullptr)
        return false;
    renderer->Flip(horizontal);
    if (update)
    {
        renderer->Update(async, this, 0);
        if (!async)
        {
            UpdateMemDC();
            Refresh(true);
        }
    }
    return true;
}

bool LxSliceView::ChangeZoomByFactor(double factor, bool update, bool async)
{
    LxSliceRenderer* renderer = GetRenderer();
    if (renderer == nullptr)
        return false;
    const LxROIT<double> roi = renderer->GetROI();
    LxROIT<double> zoomed;
    zoomed.width = roi.width * factor;
    zoomed.height = roi.height * factor;
    zoomed.x = roi.x + roi.width / 2 - zoomed.width / 2;
    zoomed.y = roi.y + roi.height / 2 - zoomed.height / 2;
    renderer->SetROI(zoomed);
    if (update)
        renderer->Update(async, this, 0);
    return true;
}

void LxSliceView::ResetZoom()
{
    if (HasScene())
        FitToWnd();
}

void LxSliceView::OnMouseWheel(wxMouseEvent& event)
{
    event.Skip();
    if (m_mute || event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL)
        return;
    LxSliceLoc location = GetSlice();
    const int image = location.GetImageIndex();
    const int rotation = event.GetWheelRotation();
    if (rotation >= 1)
        location.VolumeNext();
    else if (rotation < 0)
        location.VolumePrev();
    if (location.GetImageIndex() != image)
    {
        // Another image of a merged set: the panes that show the image's attributes follow.
        const LxEvent changed(LxEvent::EV_VIEW_CHANGED, nullptr,
                              reinterpret_cast<std::uintptr_t>(static_cast<LxView*>(this)), false);
        SetSlice(location, true, true);
    }
    else
    {
        SetSlice(location, true, true);
    }
    // Passes that ended while steps were queued are shown now, not after the last step.
    LxPumpSentMessages();
}

void LxSliceView::OnImageWindowTimer(wxTimerEvent&)
{
    LxSliceRenderer* renderer = GetRenderer();
    if (renderer == nullptr || !renderer->WaitsForImageWindow())
    {
        m_imageWindowTimer.Stop();
        return;
    }
    const boost::intrusive_ptr<const LxImageHandler> image = renderer->GetImage();
    if (!image || !image->IsHistogramReady(0) || renderer->IsUpdating())
        return;
    m_imageWindowTimer.Stop();
    // Now, not at the next step through the slices, where it would look as if the step changed it.
    renderer->Update(true, this, UPDATE_WINDOWING);
}

void LxSliceView::OnSize(wxSizeEvent& event)
{
    event.Skip();
    LxSliceRenderer* renderer = GetRenderer();
    if (renderer == nullptr)
        return;
    const wxSize client = GetClientSize();
    const bool resized = renderer->GetWndSize() != LxSize(client.x, client.y);
    renderer->SetWndSize(LxSize(client.x, client.y));
    renderer->RefineViewSizeFromWnd();
    if (m_mute)
    {
        renderer->FitToWnd();
        renderer->Update(true, this, UPDATE_WND_SIZE);
        return;
    }
    UpdateMemDC();
    Refresh(true);
    // The picture was made for the old size, or by a pass that ended before the size came.
    if (resized && GetSlice().IsValid())
        renderer->Update(true, this, UPDATE_WND_SIZE);
}

// ---------------------------------------------------------------------------------------------
// Commands

void LxSliceView::OnFitToWindow(wxCommandEvent&)
{
    if (!HasScene())
        return;
    FitToWnd();
    GetRenderer()->Update(true, this, 0);
}

void LxSliceView::OnZoomIn(wxCommandEvent&)
{
    if (HasScene())
        ChangeZoomByFactor(kZoomInFactor, true, true);
}

void LxSliceView::OnZoomOut(wxCommandEvent&)
{
    if (HasScene())
        ChangeZoomByFactor(kZoomOutFactor, true, true);
}

void LxSliceView::OnUpdateViewCommand(wxUpdateUIEvent& event)
{
    event.Enable(HasScene() && !m_mute);
}

void LxSliceView::OnShowNewFrame(wxCommandEvent&)
{
    wxWindow* main = wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
    if (main == nullptr)
        return;
    wxCommandEvent command(wxEVT_MENU, LX_ID_NEW_IMAGE_WINDOW);
    command.SetEventObject(this);
    main->GetEventHandler()->ProcessEvent(command);
}

void LxSliceView::ShowContextMenu(const LxPoint& point)
{
    const bool suppressed = m_suppressContextMenu;
    m_suppressContextMenu = false;
    if (suppressed)
        return;
    wxMenu menu;
    menu.Append(LX_ID_ZOOM_IN, wxS("Zoom In"));
    menu.Append(LX_ID_ZOOM_OUT, wxS("Zoom Out"));
    menu.Append(LX_ID_SHOW_NEW_FRAME, wxS("Show image in a separated window"));
    if (LxFrameWnd* frame = LxGetParentFrame())
    {
        const wxPoint screen = ClientToScreen(wxPoint(point.x, point.y));
        frame->LxShowPopupMenu(&menu, this, screen.x, screen.y, 0, 1);
    }
    SetFocus();
}

// ---------------------------------------------------------------------------------------------
// Double buffering

bool LxSliceView::UpdateMemDC()
{
    LxSliceRenderer* renderer = GetRenderer();
    if (renderer == nullptr)
        return false;
    std::lock_guard lock(renderer->GetDCMutex());
    const wxSize client = GetClientSize();
    // A surface once made follows the client's size, also while it shows why there is no picture.
    if ((renderer->IsValid() || m_memDC.IsOk()) &&
        !(m_memDC.IsOk() && m_memDC.GetWidth() >= client.x && m_memDC.GetHeight() >= client.y))
    {
        m_memDC.Destroy();
        m_spareDC.Destroy();
        // Painted without a copy on every show of a slice.
        const int width = std::max(client.x, 1);
        const int height = std::max(client.y, 1);
        const LxBrush background(kBackground);
        if (LxCreateScreenSurface(*this, m_memDC, width, height))
            m_memDC.FillRect(LxRect(0, 0, width, height), background);
        else
            LxGraphics::CreateMemDC(&m_memDC, width, height, &background);
        if (m_memDC.GetSharedSurface() != nullptr && LxCreateScreenSurface(*this, m_spareDC, width, height))
            m_spareDC.FillRect(LxRect(0, 0, width, height), background);
    }
    if (!m_memDC.IsOk())
        return false;
    // The display may still be reading the surface painted last: the other one is drawn without waiting.
    if (m_spareDC.IsOk())
        std::swap(m_memDC, m_spareDC);
    DrawClient(&m_memDC);
    return true;
}

void LxSliceView::DrawClient(LxMemDC* dc)
{
    const wxSize client = GetClientSize();
    if (!IsSceneValid())
    {
        dc->FillSolidRect(LxRect(0, 0, client.x, client.y), kBackground);
        const wxString failure = GetFailureMessage();
        if (!failure.empty())
            DrawCentred(dc, failure, client.x + 1, client.y + 1);
        return;
    }
    GetRenderer()->Draw(dc);
    if (const ViewSettings* settings = GetViewSettings(); settings != nullptr && settings->GetShowMetadata())
        DrawMetadata(dc);
    // The pen's two pixels centred on the client's edges light one row or column inside it:
    // filled, not stroked: stroking the four lines cost each shown slice about as much as its corner texts.
    const LxPen& pen = IsActiveView() ? kPenActive : kPenInActive;
    FillFrame(*dc, LxRect(0, 0, client.x, client.y), std::max(1, pen.width / 2), pen.color);
}

void LxSliceView::OnDraw(LxMemDC* dc)
{
    if (m_memDC.IsOk())
    {
        const wxSize client = GetClientSize();
        dc->BitBlt(0, 0, client.x, client.y, m_memDC, 0, 0);
    }
    else
    {
        DrawClient(dc);
    }
    DrawOverlay(dc);
}

void LxSliceView::DrawOverlay(LxMemDC* dc)
{
    _DrawShape(dc);
    if (m_dragFrame.IsRectEmpty())
        return;
    const LxRect& f = m_dragFrame;
    FillFrame(*dc, f, std::min(kDragFrameWidth, std::min(f.Width(), f.Height())), kDragFrameColor);
}

bool LxSliceView::HasOverlay() const
{
    return !m_dragFrame.IsRectEmpty() || m_pointCount > 0 || m_grabbed;
}

bool LxSliceView::_ShowsSurfaceAlone(const wxSize& client) const
{
    // Nothing over the picture: the memory surface is what the user sees.
    return m_memDC.IsOk() && !HasOverlay() && client.x > 0 && client.y > 0;
}

void LxSliceView::PaintClient(wxDC& dc)
{
    const wxSize client = GetClientSize();
    if (_ShowsSurfaceAlone(client))
        LxPaintSurface(dc, 0, 0, client.x, client.y, m_memDC, 0, 0);
    else
        LxRenderView::PaintClient(dc);
}

bool LxSliceView::PaintClientWithoutDC()
{
    const wxSize client = GetClientSize();
    return _ShowsSurfaceAlone(client) && LxPaintSurfaceInPaint(*this, 0, 0, client.x, client.y, m_memDC, 0, 0);
}

void LxSliceView::Redraw()
{
    UpdateMemDC();
    Refresh(true);
}

wxString LxSliceView::GetFailureText(LxSliceRenderer::Failure failure)
{
    switch (failure)
    {
    case LxSliceRenderer::Failure::Decode:
        return wxS("Cannot decode this image");
    case LxSliceRenderer::Failure::LookUp:
        return wxS("Cannot show the pixel values of this image");
    case LxSliceRenderer::Failure::Size:
        return wxS("The picture is too large for this window");
    case LxSliceRenderer::Failure::Error:
        return wxS("Cannot show this image");
    case LxSliceRenderer::Failure::None:
    case LxSliceRenderer::Failure::Nothing:
        break;
    }
    return wxString();
}

wxString LxSliceView::GetFailureMessage() const
{
    if (IsSceneValid())
        return wxString();
    const LxSliceRenderer* renderer = GetRenderer();
    if (renderer == nullptr)
        return wxString();
    const LxSliceRenderer::Failure failure = renderer->GetFailure();
    wxString text = GetFailureText(failure);
    const wxString reason = failure == LxSliceRenderer::Failure::Decode ? renderer->GetFailureReason() : wxString();
    if (!text.empty() && !reason.empty())
        text += wxS("\n") + reason;
    return text;
}

void LxSliceView::OnUpdateFinished(bool success, unsigned long flags)
{
    if (success)
        LxRenderView::OnUpdateFinished(success, flags);
    else
        LxSendNotifyMessage(GetSafeHwnd(), WM_VIEW_UPDATE_FINISHED, 0, flags);
}

void LxSliceView::OnViewUpdated(bool success, unsigned long)
{
    if (!success)
    {
        // A cancelled pass changed nothing: the pass that replaced it tells the controls with
        // its picture. A failed one cleared the picture.
        const LxSliceRenderer* renderer = GetRenderer();
        if (renderer == nullptr || renderer->GetFailure() == LxSliceRenderer::Failure::None)
            return;
        if (m_navigationPending)
            _TellNavigation();
        UpdateMemDC();
        Refresh(true);
        Update();
        return;
    }
    if (const LxSliceRenderer* renderer = GetRenderer();
        renderer != nullptr && renderer->WaitsForImageWindow() && !m_imageWindowTimer.IsRunning())
        m_imageWindowTimer.Start(kImageWindowPollMs);
    // The corner texts are made here, on the UI thread that paints them.
    LxDocument* document = GetDocument();
    if (document != nullptr && GetRenderer() != nullptr && document->GetProject())
        CreateMetadataRepresentation();
    LxFrameWnd* told = nullptr;
    if (m_navigationPending)
    {
        _TellNavigation();
        told = MainFrame();
    }
    if (UpdateMemDC() && GetRenderer() != nullptr)
    {
        if (LxFrameWnd* frame = LxGetParentFrame(); frame != nullptr && frame != told)
            frame->OnViewStateChanged(this);
    }
    Refresh(true);
    LxPaintNow(*this);
    // The slice or the picture under a pointer that stays where it is changed.
    _ReportPointer();
}

// ---------------------------------------------------------------------------------------------
// Metadata corners

const LxFont& LxSliceView::GetMetadataFont()
{
    static const LxFont font{wxS("Arial"), -14, 700, false, 0};
    return font;
}

const LxFont& LxSliceView::GetMetadataFontSmall()
{
    static const LxFont font{wxS("Arial"), -8, 700, false, 0};
    return font;
}

bool LxSliceView::CreateMetadataRepresentation()
{
    LxSliceRenderer* renderer = GetRenderer();
    const LxDocument* document = GetDocument();
    if (renderer == nullptr)
        return false;
    if (!renderer->GetImage() || document == nullptr)
        return false;
    return document->GetMetadataConfig().CreateRepresentation(renderer->GetSlice(), renderer->GetViewParams(),
                                                               MetadataView());
}

void LxSliceView::DrawMetadata(LxMemDC* dc)
{
    const LxSliceRenderer* renderer = GetRenderer();
    if (renderer == nullptr)
        return;
    LxImageOrientation shown;
    bool letters = false;
    const boost::intrusive_ptr<const LxImageHandler> image = renderer->GetImage();
    const LxImageProperties* properties = image ? image->GetImageProperties() : nullptr;
    if (properties != nullptr && !properties->GetOrientation().IsArtifitial())
    {
        // The directions of the window's x and y axes in the patient, as the picture lies now.
        LxTuple4D<double> origin;
        LxTuple4D<double> right;
        LxTuple4D<double> down;
        if (renderer->WndToWorld(LxTuple2D<double>(0, 0), origin) &&
            renderer->WndToWorld(LxTuple2D<double>(10, 0), right) &&
            renderer->WndToWorld(LxTuple2D<double>(0, 10), down))
        {
            shown.SetOrientationVectors(
                Normalised(LxTuple4D<double>(right.x - origin.x, right.y - origin.y, right.z - origin.z,
                                             right.t - origin.t)),
                Normalised(
                    LxTuple4D<double>(down.x - origin.x, down.y - origin.y, down.z - origin.z, down.t - origin.t)));
            letters = true;
        }
    }
    const wxSize client = GetClientSize();
    DrawMetadata(dc, MetadataView(), letters ? &shown : nullptr, client.x + 1, client.y + 1);
}

void LxSliceView::DrawMetadata(LxMemDC* dc, const LxMetadataView& view, const LxImageOrientation* orientation,
                               int width, int height)
{
    if (dc == nullptr)
        return;
    const LxColor formerColor = dc->SetTextColor(kMetadataColor);
    const LxBkMode formerMode = dc->SetBkMode(LxBkMode::Transparent);
    const LxFont formerFont =
        dc->SelectFont(height - 1 >= kLargeFontHeight ? GetMetadataFont() : GetMetadataFontSmall());
    std::vector<Letter> letters;
    if (orientation != nullptr && !orientation->IsArtifitial())
        letters = PlaceLetters(dc, *orientation, width, height);
    for (int a = 0; a < LxMetadataView::AREA_COUNT; ++a)
    {
        const auto area = static_cast<LxMetadataView::AreaLocation>(a);
        wxString text;
        if (view.GetArea(area, text) && !text.empty())
            DrawArea(dc, text, area, width, height, letters);
    }
    DrawLetters(dc, letters, width, height);
    dc->SelectFont(formerFont);
    dc->SetBkMode(formerMode);
    dc->SetTextColor(formerColor);
}

// ---------------------------------------------------------------------------------------------
// Annotations of the shown slice

bool LxSliceView::IsMyAnnotation(const boost::intrusive_ptr<const LxAnnotation>& annotation) const
{
    const LxSliceLoc location = GetSlice();
    const boost::intrusive_ptr<const LxProject> project = location.GetProject();
    if (!project || !annotation)
        return false;
    if (annotation->GetSliceOrientation() != location.GetSliceType())
        return false;
    if (location.GetSliceType() == XY &&
        annotation->GetSlice() !=
            project->GetSliceId(location.GetImageIndex(), location.GetImageSliceIndex(), location.GetTimeFrameIndex()))
        return false;
    return annotation->IsOnSlice(location);
}

void LxSliceView::UpdateAnnotation()
{
    LxSliceRenderer* renderer = GetRenderer();
    const LxSliceLoc location = GetSlice();
    const boost::intrusive_ptr<LxProject> project = GetProject();
    if (renderer == nullptr || !location.IsValid() || !project)
        return;
    renderer->ClearAnnotations();
    m_sliceAnnotations.clear();
    for (const boost::intrusive_ptr<LxAnnotation>& annotation : project->GetAnnotations())
        if (IsMyAnnotation(annotation))
            m_sliceAnnotations.push_back(annotation);
    renderer->SetAnnotations(m_sliceAnnotations);
}
