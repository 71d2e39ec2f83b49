/*
 * Shows a grid of bitmaps with optional captions, wrapped into rows by the client width and
 * scrolled vertically. Update lays every item out with LayOut and paints them all once into an
 * off-screen strip the size of the whole grid. It then sets the scroll bar, and painting copies
 * the visible slice of that strip, centred horizontally, starting at m_scrollOffset. The bar runs
 * over the fixed range kScrollMaximum with a thumb sized to the client's share of the strip, and
 * ScrollPosition and ScrollOffset turn bar events into that pixel offset. Every cell takes the
 * first item's bitmap size, and a click is mapped back into strip coordinates and handed to
 * OnItemClick.
 */
#include "LxImageListCtrl.h"

#include <algorithm>
#include <utility>

#include <wx/dcclient.h>

#include "LxGraphics.h"
#include "LxPaintSurface.h"
#include "LxTools.h"

namespace
{
// The margins and the caption gap are given in twips; Create turns them into pixels per axis, and
// kVertical or kHorizontal picks the axis passed to TwipsToPixels.
constexpr int kMarginTwips = 150;
constexpr int kTextGapTwips = 50;
constexpr int kVertical = 1;
constexpr int kHorizontal = 0;
// The one format both measures a caption in Update and draws it in DrawItem, so the measured
// rectangle and the drawn lines agree.
constexpr unsigned kCaptionFormat = LX_DT_CENTER | LX_DT_WORDBREAK;

/// The share of the page that a page step moves.
constexpr double kPageStep = 0.8;
/// Line steps in a page step.
constexpr int kLinesPerPage = 20;

// Any event type not in the table gives EndScroll, which ScrollPosition treats as no move; a thumb
// release counts as a final thumb position.
LxImageListCtrl::ScrollCode CodeOf(wxEventType type)
{
    using Code = LxImageListCtrl::ScrollCode;
    const std::pair<wxEventType, Code> codes[] = {
        {wxEVT_SCROLLWIN_LINEUP, Code::LineUp},          {wxEVT_SCROLLWIN_LINEDOWN, Code::LineDown},
        {wxEVT_SCROLLWIN_PAGEUP, Code::PageUp},          {wxEVT_SCROLLWIN_PAGEDOWN, Code::PageDown},
        {wxEVT_SCROLLWIN_THUMBRELEASE, Code::ThumbPosition}, {wxEVT_SCROLLWIN_THUMBTRACK, Code::ThumbTrack},
        {wxEVT_SCROLLWIN_TOP, Code::Top},                {wxEVT_SCROLLWIN_BOTTOM, Code::Bottom},
    };
    for (const auto& [eventType, code] : codes)
        if (eventType == type)
            return code;
    return Code::EndScroll;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Item

void LxImageListCtrl::Item::Assign(const ITEM& item)
{
    m_bitmap = item.bitmap;
    // A missing or invalid bitmap gives a size of −1 × −1: DrawItem then skips the item, and as
    // the first item it leaves the whole control unlaid out.
    m_size = m_bitmap && m_bitmap->IsOk() ? LxSize(m_bitmap->GetWidth(), m_bitmap->GetHeight()) : LxSize(-1, -1);
    m_text = item.text;
    m_data = item.data;
}

void LxImageListCtrl::Item::GetItem(ITEM& item) const
{
    item.bitmap = m_bitmap;
    item.text = m_text;
    item.data = m_data;
}

bool LxImageListCtrl::Item::HitTest(const LxPoint& point) const
{
    // Both rectangles are in strip coordinates, so the caller must undo the centring and the
    // scroll offset first.
    return m_textRect.PtInRect(point) || LxRect(m_pos, m_size).PtInRect(point);
}

// ---------------------------------------------------------------------------------------------
// Layout and scrolling arithmetic

LxImageListCtrl::Layout LxImageListCtrl::LayOut(const LxSize& cell, const std::vector<wxString>& texts,
                                                int clientWidth, const Spacing& spacing, const TextMeasurer& measure)
{
    const int mx = spacing.marginX;
    const int my = spacing.marginY;
    const int gap = spacing.textGap;
    Layout layout;
    int x = mx;
    int y = my;
    int rowText = 0;
    int right = 0;
    int bottom = 0;
    for (const wxString& text : texts)
    {
        Placement placement;
        placement.pos = LxPoint(x, y);
        if (!text.empty())
        {
            // A caption is measured in the cell width plus both margins, so it may be wider than
            // the bitmap; it is then centred with a negative offset and spreads into the margins.
            const LxSize measured = measure(text, cell.cx + 2 * mx);
            rowText = std::max(rowText, measured.cy) + 2 * gap;
            placement.textRect = LxRect(LxPoint(x + (cell.cx - measured.cx) / 2, y + cell.cy + gap), measured);
        }
        layout.items.push_back(placement);
        // The strip's right edge includes the right margin of the widest row.
        right = std::max(right, x + cell.cx + mx);
        bottom = std::max(bottom, y + cell.cy + rowText);
        x += mx + cell.cx;
        // Wraps when the next cell and its right margin would reach the client width. Example:
        // cell 100, margin 10, client 350: cells at x 10, 120 and 230, then x 340 + 110 ≥ 350
        // wraps. The first cell of a row is placed even when it is wider than the client.
        if (x + mx + cell.cx >= clientWidth)
        {
            x = mx;
            y += rowText + cell.cy + my;
            rowText = 0;
        }
    }
    // The strip ends at the bottom of the lowest cell plus the caption space of its row, with no
    // bottom margin.
    layout.strip = LxSize(right, bottom);
    return layout;
}

int LxImageListCtrl::ScrollPage(int clientHeight, int stripHeight)
{
    // The thumb is the client's share of the strip in scroll units: client 300 over a strip 1200
    // high gives a quarter of kScrollMaximum. The 64-bit product keeps a tall strip from
    // overflowing; an empty strip gives 0.
    return stripHeight > 0 ? static_cast<int>(static_cast<long long>(clientHeight) * kScrollMaximum / stripHeight)
                           : 0;
}

int LxImageListCtrl::ScrollPosition(ScrollCode code, int position, int page, int trackPosition)
{
    const int maxPosition = kScrollMaximum - page;
    // A page step is 80% of the thumb and a line step a twentieth of that, each at least 1: a
    // thumb of 250 steps 200 per page and 10 per line.
    const int pageStep = std::max(1, static_cast<int>(page * kPageStep));
    const int lineStep = std::max(1, pageStep / kLinesPerPage);
    switch (code)
    {
    case ScrollCode::LineUp: position -= lineStep; break;
    case ScrollCode::LineDown: position += lineStep; break;
    case ScrollCode::PageUp: position -= pageStep; break;
    case ScrollCode::PageDown: position += pageStep; break;
    case ScrollCode::Top: position = 0; break;
    case ScrollCode::Bottom: position = maxPosition; break;
    case ScrollCode::ThumbPosition:
    case ScrollCode::ThumbTrack: position = trackPosition; break;
    case ScrollCode::EndScroll: break;
    }
    // When the thumb covers the whole range, the only position is 0.
    return std::clamp(position, 0, std::max(0, maxPosition));
}

int LxImageListCtrl::ScrollOffset(int position, int page, int stripHeight, int clientHeight, int current)
{
    const int maxPosition = kScrollMaximum - page;
    // Without room to scroll the offset stays as the caller had it.
    if (maxPosition <= 0 || stripHeight < clientHeight)
        return current;
    // The position maps linearly onto 0 … stripHeight − clientHeight pixels, so the last position
    // shows the strip's bottom: strip 1200, client 300, halfway along gives 450.
    return static_cast<int>(static_cast<long long>(stripHeight - clientHeight) * position / maxPosition);
}

LxFont LxImageListCtrl::CaptionFont()
{
    LxFont font;
    font.face = L"Arial";
    font.weight = 700;
    font.height = -12;
    return font;
}

// ---------------------------------------------------------------------------------------------
// The window

LxImageListCtrl::LxImageListCtrl()
{
    // The measuring DC gets the caption font before any Update measures with it.
    m_textDC.SelectFont(CaptionFont());
    // The background is never erased: _Compose fills the whole client itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &LxImageListCtrl::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &LxImageListCtrl::OnLeftDown, this);
    Bind(wxEVT_SIZE, &LxImageListCtrl::OnSize, this);
    // Only window scroll events are bound; OnScroll passes the horizontal ones on.
    for (const auto& type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP,
                             wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN,
                             wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
        Bind(type, &LxImageListCtrl::OnScroll, this);
}

LxImageListCtrl::~LxImageListCtrl() = default;

bool LxImageListCtrl::Create(long style, const LxRect& rect, wxWindow* parent, wxWindowID id)
{
    // A full repaint on resize is needed because the strip is centred, so a new width moves
    // everything.
    if (!wxWindow::Create(parent, id, wxPoint(rect.left, rect.top), wxSize(rect.Width(), rect.Height()),
                          style | wxVSCROLL | wxFULL_REPAINT_ON_RESIZE))
        return false;
    // Update does nothing until this is set, so items inserted before Create are laid out at the
    // first Update after it.
    m_created = true;
    SetScrollbar(wxVERTICAL, 0, 0, 0);
    wxClientDC dc(this);
    // The spacing follows the window DC's resolution, separately for each axis.
    m_spacing.marginX = LxTools::TwipsToPixels(&dc, kMarginTwips, kHorizontal);
    m_spacing.marginY = LxTools::TwipsToPixels(&dc, kMarginTwips, kVertical);
    m_spacing.textGap = LxTools::TwipsToPixels(&dc, kTextGapTwips, kVertical);
    return true;
}

int LxImageListCtrl::InsertItem(int index, const ITEM* item)
{
    if (item == nullptr)
        return -1;
    const int count = GetItemCount();
    // An index below 0 or past the end appends; the index actually used is returned.
    if (index < 0 || index >= count)
        index = count;
    m_items.insert(m_items.begin() + index, std::make_shared<Item>(*item));
    Update();
    return index;
}

void LxImageListCtrl::RemoveAllItems()
{
    m_items.clear();
    Update();
}

bool LxImageListCtrl::GetItem(int index, ITEM* item) const
{
    if (item == nullptr || index < 0 || index >= GetItemCount())
        return false;
    m_items[std::size_t(index)]->GetItem(*item);
    return true;
}

void LxImageListCtrl::UnlockUpdate(bool update)
{
    // Update still returns early while IsUpdateLocked reports a lock, even when asked to update
    // here.
    --m_updateLock;
    if (update)
        Update();
}

void LxImageListCtrl::Update()
{
    // Before Create there is no window to lay out for.
    if (IsUpdateLocked() || !m_created)
        return;
    // The old strip goes first, so when no layout or memory DC comes about the control shows only
    // background instead of stale items.
    m_strip.reset();
    m_stripSize = LxSize();
    const wxSize client = GetClientSize();
    // Kept so OnSize can tell a new size from the re-sizing that showing or hiding the scroll bar
    // causes.
    m_laidOutFor = client;
    const LxSize cell = m_items.empty() ? LxSize(-1, -1) : m_items.front()->GetBitmapSize();
    // Nothing is laid out without a valid first bitmap or with an empty client area; the strip
    // size then stays 0 and the bar is hidden.
    if (cell.cx >= 0 && cell.cy >= 0 && client.x > 0 && client.y > 0)
    {
        std::vector<wxString> texts;
        for (const auto& item : m_items)
            texts.push_back(item->GetText());
        const Layout layout = LayOut(cell, texts, client.x, m_spacing, [this](const wxString& text, int width) {
            LxRect rect(0, 0, width, 0);
            // LX_DT_CALCRECT only fills in the rectangle the wrapped text needs at the given
            // width; nothing is drawn.
            m_textDC.DrawText(text, rect, kCaptionFormat | LX_DT_CALCRECT);
            return LxSize(rect.Width(), rect.Height());
        });
        for (std::size_t i = 0; i < m_items.size(); ++i)
        {
            m_items[i]->SetPos(layout.items[i].pos);
            m_items[i]->SetTextRect(layout.items[i].textRect);
        }
        if (layout.strip.cx > 0 && layout.strip.cy > 0)
        {
            auto strip = std::make_unique<LxMemDC>();
            const LxBrush background(kBackground);
            // When the memory DC cannot be made, m_strip stays empty but m_stripSize is still set
            // below, so the scroll bar matches the layout while nothing is drawn.
            if (LxGraphics::CreateMemDC(strip.get(), layout.strip.cx, layout.strip.cy, &background))
            {
                for (std::size_t i = 0; i < m_items.size(); ++i)
                    DrawItem(*strip, *m_items[i], static_cast<int>(i) == m_activeItem);
                m_strip = std::move(strip);
            }
        }
        m_stripSize = layout.strip;
    }
    // The bar is set before the repaint so that the offset is already clamped to the new strip.
    _UpdateScrollBar(client.y);
    Refresh(true);
    // Qualified to paint now through the base class, since this class's own Update lays everything
    // out again.
    wxWindow::Update();
}

void LxImageListCtrl::OnSize(wxSizeEvent& event)
{
    event.Skip();
    // Showing or hiding the scroll bar sizes the client area again: lay out only for a new size.
    if (GetClientSize() != m_laidOutFor)
        Update();
}

void LxImageListCtrl::DrawItem(LxMemDC& dc, const Item& item, bool active) const
{
    const LxSize size = item.GetBitmapSize();
    if (size.cx <= 0 || size.cy <= 0)
        return;
    const LxPoint pos = item.GetPos();
    dc.BitBlt(pos.x, pos.y, size.cx, size.cy, *item.GetBitmap(), 0, 0);
    dc.SelectPen(LxPen(LxPenStyle::Solid, 0, active ? kActive : kFrame));
    // The frame runs along the bitmap's own outermost pixels, hence the − 1.
    const int right = pos.x + size.cx - 1;
    const int bottom = pos.y + size.cy - 1;
    dc.MoveTo(pos.x, pos.y);
    dc.LineTo(right, pos.y);
    dc.LineTo(right, bottom);
    dc.LineTo(pos.x, bottom);
    dc.LineTo(pos.x, pos.y);
    if (item.GetText().empty())
        return;
    dc.SetBkMode(LxBkMode::Transparent);
    dc.SelectFont(CaptionFont());
    dc.SetTextColor(active ? kActive : kCaption);
    // Drawn in the width it was measured in, so its lines break the same way.
    const LxRect text = item.GetTextRect();
    // The box spans the bitmap plus both margins, the same width the caption was measured in when
    // the bitmap has the cell's size.
    LxRect box(pos.x - m_spacing.marginX, text.top, pos.x + size.cx + m_spacing.marginX, text.bottom);
    dc.DrawText(item.GetText(), box, kCaptionFormat);
}

// ---------------------------------------------------------------------------------------------
// Scrolling

void LxImageListCtrl::_UpdateScrollBar(int clientHeight)
{
    // The bar is shown only when the strip is taller than the client.
    if (m_stripSize.cy > clientHeight)
    {
        const int page = ScrollPage(clientHeight, m_stripSize.cy);
        // The bar's current position is kept, clamped into the range of the new thumb.
        const int position = std::clamp(GetScrollPos(wxVERTICAL), 0, std::max(0, kScrollMaximum - page));
        SetScrollbar(wxVERTICAL, position, page, kScrollMaximum, true);
        // The strip may have changed under the bar: the offset follows the bar.
        m_scrollOffset = ScrollOffset(position, page, m_stripSize.cy, clientHeight, 0);
    }
    else
    {
        SetScrollbar(wxVERTICAL, 0, 0, 0, true);
        m_scrollOffset = 0;
    }
}

void LxImageListCtrl::OnScroll(wxScrollWinEvent& event)
{
    if (event.GetOrientation() != wxVERTICAL)
    {
        event.Skip();
        return;
    }
    // The thumb set by _UpdateScrollBar is the page the steps are measured from.
    const int page = GetScrollThumb(wxVERTICAL);
    const int position =
        ScrollPosition(CodeOf(event.GetEventType()), GetScrollPos(wxVERTICAL), page, event.GetPosition());
    SetScrollPos(wxVERTICAL, position, true);
    const int clientHeight = GetClientSize().y;
    const int offset = ScrollOffset(position, page, m_stripSize.cy, clientHeight, m_scrollOffset);
    // A step that changes no pixel offset causes no repaint.
    if (offset == m_scrollOffset)
        return;
    m_scrollOffset = offset;
    // No erase is needed: _Compose covers the whole client.
    Refresh(false);
    wxWindow::Update();
}

// ---------------------------------------------------------------------------------------------
// Painting and the mouse

int LxImageListCtrl::GetHorzOffset() const
{
    // Centres a strip narrower than the client: client 500, strip 340 gives 80. A wider strip
    // starts at 0 and is cut off on the right.
    return std::max(0, GetClientSize().x - m_stripSize.cx) / 2;
}

void LxImageListCtrl::_Compose(LxMemDC& dc) const
{
    dc.FillSolidRect(LxRect(0, 0, dc.GetWidth(), dc.GetHeight()), kBackground);
    if (m_strip)
        dc.BitBlt(GetHorzOffset(), 0, m_stripSize.cx, dc.GetHeight(), *m_strip, 0, m_scrollOffset);
}

bool LxImageListCtrl::PrintClient(LxMemDC& dc)
{
    // Renders the same picture as the screen into a caller's memory DC.
    _Compose(dc);
    return true;
}

void LxImageListCtrl::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    LxPaintClientArea(*this, dc, m_paintDC, [this](LxMemDC& surface) { _Compose(surface); });
}

void LxImageListCtrl::OnLeftDown(wxMouseEvent& event)
{
    // Undoes the centring and adds the scroll offset to reach strip coordinates; the first item
    // hit in order wins.
    const LxPoint point(event.GetX() - GetHorzOffset(), event.GetY() + m_scrollOffset);
    const auto hit = std::find_if(m_items.begin(), m_items.end(),
                                  [&point](const std::shared_ptr<Item>& item) { return item->HitTest(point); });
    if (hit != m_items.end())
    {
        ITEM item;
        (*hit)->GetItem(item);
        OnItemClick(item);
    }
    event.Skip();
}

// Does nothing here; it gets a copy of the clicked item's bitmap, text and data.
void LxImageListCtrl::OnItemClick(const ITEM&)
{
}
