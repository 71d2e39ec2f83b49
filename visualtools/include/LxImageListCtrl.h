#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <wx/string.h>
#include <wx/window.h>

#include "LxGeometry.h"
#include "LxMemDC.h"
#include "LxWindowCapture.h"

class wxMouseEvent;
class wxPaintEvent;
class wxScrollWinEvent;

/// A window that lays captioned pictures out in rows, left to right and top
/// to bottom, draws them once into one strip surface and shows the strip
/// centred and scrolled vertically, so scrolling and repainting never draw
/// the items again. Every cell takes the first item's picture size; a caption
/// goes under its picture, centred and broken between words. The active item
/// has a red frame and caption, the others white frames and yellow captions,
/// on RGB(64, 64, 64). A press on a picture or its caption calls OnItemClick
/// with that item.
///
/// The scroll bar runs from 0 to kScrollMaximum with a page of the visible
/// part; it is shown only while the strip is higher than the client area.
///
/// UI thread only, apart from LockUpdate, UnlockUpdate(false) and
/// IsUpdateLocked, which any thread may call (only the UI thread draws).
class LxImageListCtrl : public wxWindow, public LxPrintClient
{
public:
    /// What callers pass and get back: a picture (shared with the caller), a
    /// caption and a number of the caller's.
    struct ITEM
    {
        std::shared_ptr<const LxMemDC> bitmap;
        wxString text;
        std::uint32_t data = 0;
    };

    /// One entry: the picture with its size, the caption, the data, and
    /// where the layout put the picture's top-left corner and the caption
    /// (strip pixels).
    class Item
    {
    public:
        Item() = default;
        explicit Item(const ITEM& item) { Assign(item); }
        /// Takes the item's picture (the previous one is let go), text and data.
        void Assign(const ITEM& item);
        Item& operator=(const ITEM& item)
        {
            Assign(item);
            return *this;
        }
        void GetItem(ITEM& item) const;
        const wxString& GetText() const { return m_text; }
        const LxMemDC* GetBitmap() const { return m_bitmap.get(); }
        /// The picture's size; (−1, −1) without a picture.
        LxSize GetBitmapSize() const { return m_size; }
        void SetPos(const LxPoint& pos) { m_pos = pos; }
        const LxPoint& GetPos() const { return m_pos; }
        void SetTextRect(const LxRect& rect) { m_textRect = rect; }
        const LxRect& GetTextRect() const { return m_textRect; }
        /// The point lies in the caption's rectangle or on the picture.
        bool HitTest(const LxPoint& point) const;

    private:
        std::shared_ptr<const LxMemDC> m_bitmap;
        LxSize m_size{-1, -1};
        wxString m_text;
        std::uint32_t m_data = 0;
        LxPoint m_pos;
        LxRect m_textRect;
    };

    /// The layout's spacing in pixels: margins beside and between the cells,
    /// and the gap above and below a caption.
    struct Spacing
    {
        int marginX = 0;
        int marginY = 0;
        int textGap = 0;
    };
    /// Where the layout puts one item, in strip pixels.
    struct Placement
    {
        LxPoint pos;
        LxRect textRect; ///< empty for an item without a caption
    };
    struct Layout
    {
        std::vector<Placement> items;
        /// The strip: right of the rightmost cell's margin, bottom of the lowest caption.
        LxSize strip;
    };
    /// The size of a caption laid out centred, broken between words, in `width` pixels.
    using TextMeasurer = std::function<LxSize(const wxString& text, int width)>;

    /// Lays out cells of `cell` size with `texts` as captions, in rows that
    /// end where the next cell and its margin would reach `clientWidth`; the
    /// first cell of a row always fits.
    static Layout LayOut(const LxSize& cell, const std::vector<wxString>& texts, int clientWidth,
                         const Spacing& spacing, const TextMeasurer& measure);

    /// The scroll bar's maximum.
    static constexpr int kScrollMaximum = 100;
    /// How the scroll bar was moved (the wxEVT_SCROLLWIN_* events).
    enum class ScrollCode
    {
        LineUp,
        LineDown,
        PageUp,
        PageDown,
        ThumbPosition,
        ThumbTrack,
        Top,
        Bottom,
        EndScroll,
    };
    /// The scroll bar's page for a strip higher than the client area.
    static int ScrollPage(int clientHeight, int stripHeight);
    /// The position after a move from `position`: a page step is 80 % of the
    /// page and a line step a twentieth of that (each at least 1); clamped to
    /// 0 … kScrollMaximum − page.
    static int ScrollPosition(ScrollCode code, int position, int page, int trackPosition);
    /// The strip row shown at the top at `position`; `current` when the
    /// strip is lower than the client area or the bar cannot move.
    static int ScrollOffset(int position, int page, int stripHeight, int clientHeight, int current);

    static constexpr LxColor kBackground{64, 64, 64};
    static constexpr LxColor kFrame{255, 255, 255};
    static constexpr LxColor kCaption{255, 255, 0};
    static constexpr LxColor kActive{255, 0, 0};
    /// "Arial" bold, 12 pixels.
    static LxFont CaptionFont();

    LxImageListCtrl();
    ~LxImageListCtrl() override;

    /// Creates the window (with its vertical scroll bar, hidden) and
    /// measures the spacing: 150 twips beside and between the cells, 50
    /// above and below captions.
    virtual bool Create(long style, const LxRect& rect, wxWindow* parent, wxWindowID id);

    /// Inserts before `index`, or appends when `index` is outside
    /// 0 … count − 1; the list shares the picture. Answers the index used,
    /// −1 for a null item. Then Update.
    int InsertItem(int index, const ITEM* item);
    /// Removes every item, then Update.
    void RemoveAllItems();
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    /// False for a null `item` or an index outside 0 … count − 1.
    bool GetItem(int index, ITEM* item) const;
    /// The item drawn as active (−1: none); the caller redraws with Update.
    void SetActiveItem(int index) { m_activeItem = index; }
    int GetActiveItem() const { return m_activeItem; }

    /// While locked (counted), Update does nothing.
    void LockUpdate() { ++m_updateLock; }
    /// Counts down, then calls Update when `update` is set (UI thread then).
    void UnlockUpdate(bool update);
    bool IsUpdateLocked() const { return m_updateLock.load() > 0; }

    /// Lays the items out for the client width, draws them into a new strip,
    /// sets the scroll bar and repaints at once; nothing before Create. Also
    /// what wx's own Update reaches, and what a change of the window's size runs.
    void Update() override;

    /// The strip row at the top of the client area.
    int GetScrollOffset() const { return m_scrollOffset; }
    /// The strip's size; (0, 0) without a strip.
    LxSize GetStripSize() const { return m_stripSize; }
    /// Where the strip's left edge lies in the client area: centred.
    int GetHorzOffset() const;
    const Spacing& GetSpacing() const { return m_spacing; }

    /// Paints the client area as a paint shows it.
    bool PrintClient(LxMemDC& dc) override;

protected:
    /// A press on an item; nothing here.
    virtual void OnItemClick(const ITEM& item);

    /// Draws one item at its place in `dc`: its picture, a one-pixel frame
    /// along the picture's outer pixels and its caption.
    void DrawItem(LxMemDC& dc, const Item& item, bool active) const;

private:
    friend class LxImageListCtrlTestAccess;

    void OnPaint(wxPaintEvent& event);
    void OnScroll(wxScrollWinEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnLeftDown(wxMouseEvent& event);

    /// Draws the client area (the size of `dc`): the background and the
    /// visible part of the strip.
    void _Compose(LxMemDC& dc) const;
    /// Shows or hides the scroll bar for the strip; the offset follows.
    void _UpdateScrollBar(int clientHeight);

    std::atomic<long> m_updateLock{0};
    bool m_created = false;
    std::vector<std::shared_ptr<Item>> m_items;
    Spacing m_spacing;
    std::unique_ptr<LxMemDC> m_strip;
    LxSize m_stripSize;
    wxSize m_laidOutFor; // the client size of the last layout
    mutable LxMemDC m_textDC; // measures captions; holds no pixels
    LxMemDC m_paintDC;        // the composition of the last paint
    int m_scrollOffset = 0;
    int m_activeItem = -1;
};
