#pragma once
#include <atomic>
#include <map>
#include <mutex>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <wx/string.h>

#include "LxBuffer.h"
#include "LxGeometry.h"
#include "LxMemDC.h"
#include "LxRenderer.h"

class LxImageCache;
class LxImageHandler;
class LxProject;
class LxSliceLoc;

/// Draws a vertical strip with one captioned thumbnail for every image item
/// (2-D frame) of the project, one below the other. The thumbnail view shows
/// and scrolls a window onto the strip, tells the renderer which rows it shows
/// (SetViewTop) and asks which thumbnail lies under a point.
///
/// A thumbnail is as wide as the window less the margins, and at most
/// kMaxThumbAspect times as high as wide: a taller item is drawn narrower,
/// centred. Only the part of the strip near the rows shown is held, in tiles
/// of kTileRows rows: a pass draws the tiles that hold the rows shown and one
/// window's height above and below them, those shown first, and frees tiles
/// further away; the others are drawn when they come near the rows shown
/// (NeedsDrawing tells the view when a pass is needed).
///
/// Threads: the UI thread sets the inputs, reads the layout (GetSlice,
/// GetSlicePos, GetSliceCount, GetStripHeight), sets the rows shown and copies
/// the strip (DrawROI); a pass runs on the pass thread, or synchronously on the
/// caller's. A pass lays the strip out aside and publishes the positions
/// whole under a short lock of their own, so a reader sees the old layout or
/// the new one, never half of one. Each slot is drawn on a surface of its own
/// and put into the tiles under the DC mutex: the mutex is held for one slot
/// at a time, never for a whole pass, so the view copies the strip while it
/// fills. The callback is called after each thumbnail drawn and once at the
/// end of an asynchronous pass, on the pass thread.
class LxThumbRenderer : public LxRenderer
{
public:
    /// Rows of one tile of the strip.
    static constexpr int kTileRows = 4096;
    /// A thumbnail is at most this many times as high as it is wide.
    static constexpr int kMaxThumbAspect = 4;

    LxThumbRenderer();
    /// Cancels and joins a running pass first.
    ~LxThumbRenderer() override;

    /// The left and right margins of the thumbnails (10 and 10 by default).
    void SetThumbLayout(int left, int right);
    /// The strip runs top to bottom; always true.
    bool IsVertical() const { return m_vertical; }
    /// Slots laid out by the last pass that computed positions.
    int GetSliceCount() const;
    /// Top edge of slot i in strip pixels; −1 outside [0, count).
    int GetSlicePos(int i) const;
    /// Height of the strip in pixels; 0 before the first layout.
    int GetStripHeight() const;
    /// The item whose slot holds the strip row point.y (x is not looked at). A
    /// point on a slot's top edge belongs to the slot above; −1 on the first
    /// slot's top edge, past the strip, without a project or without slots.
    int GetSlice(const LxPoint& point) const;

    /// The strip row shown at the top of the window (0 at first). Any thread.
    void SetViewTop(int y);
    /// A pass is needed: the strip was laid out for another window width, or
    /// part of it near the rows shown is not drawn and no running pass will
    /// draw it. False before the first layout and without image items.
    bool NeedsDrawing();
    /// Rows of strip surface held (whole tiles).
    int GetHeldRows();

    /// Copies the window-sized block at (x, y) of the strip into `dc`; what
    /// lies outside the strip, or is not drawn, shows the background. UI thread.
    void DrawROI(LxMemDC* dc, double x, double y) override;
    /// No picture and no slots.
    void Reset() override;


protected:
    const char* GetThreadName() const override { return "ThumbRender"; }
    /// One pass: a reset, or the strip; the flags of a cancelled pass are kept
    /// for the next one.
    bool UpdateRenderer() override;

    /// What one pass works from: a copy of the inputs taken when it starts.
    struct Inputs
    {
        boost::intrusive_ptr<LxProject> project;
        LxSize window;
        int left = 0;
        int right = 0;
    };
    class ProgressScope;
    /// Lays the strip out when needed and draws its part near the rows shown.
    /// Traces "UpdateThumbs started" and "UpdateThumbs stopped" (and
    /// "UpdateThumbs error" when it ends early); errors other than a cancel
    /// are reported to the user.
    bool UpdateThumbs(unsigned long flags, const Inputs& inputs);
    /// Positions of the slots for the window width, published whole.
    bool ComputeThumbPositions(const Inputs& inputs);
    /// Measures the caption height once.
    void ComputeLayout();
    /// Raises a cancelled LxException when the pass is asked to stop.
    void CancelUpdateCheck() const;
    /// A caption height the pass will not measure; before the first pass.
    void SetCaptionHeight(int height) { m_captionHeight.store(height); }

private:
    /// The slots as the UI thread reads them.
    struct Layout
    {
        std::vector<int> positions;
        /// Each slot's place in its run of items of one image set, from 0.
        std::vector<int> indexInSet;
        int stripHeight = 0;
        /// The thumbnails' width they were laid out for.
        int thumbWidth = 0;
        bool laidOut = false;
    };
    /// What one thumbnail shows and where.
    struct Slot
    {
        int item = 0;
        int top = 0;
        int bottom = 0; // one past the slot's last row
        int left = 0;   // the thumbnail's left edge
        int width = 0;  // the thumbnail's
        int height = 0;
        int captionLeft = 0;
        int captionWidth = 0;
        wxString caption;
    };
    /// One tile of the strip: rows [index × kTileRows, + its height).
    struct Tile
    {
        LxMemDC dc;
        /// The first slot that reaches into the tile; done[i] is true once
        /// slot firstSlot + i has been drawn into it (or could not be).
        int firstSlot = 0;
        std::vector<char> done;
    };
    /// The next slot a pass draws, and the tiles it needs first.
    struct Plan
    {
        int item = -1;
        std::vector<int> newTiles;
        /// Slots near the rows shown still to draw, this one included.
        int remaining = 0;
    };

    Inputs _TakeInputs() const;
    Layout _GetLayout() const;
    bool _NeedsPositions(unsigned long flags, const Inputs& inputs) const;
    void _DestroyStrip();
    /// Draws the slots near the rows shown until none is missing; false when
    /// a tile could not be made.
    bool _DrawThumbs(unsigned long flags, const Inputs& inputs, const Layout& layout, ProgressScope& progress);
    /// Frees the tiles far from the rows shown and picks the next slot to
    /// draw; false when every slot near them is drawn, and then no longer
    /// looks at the rows shown for this pass.
    bool _PlanNext(const Layout& layout, Plan& plan);
    /// Makes tile `index` of the strip, filled with the background.
    bool _AddTile(int index, const Layout& layout, int width);
    /// Where item m's thumbnail and caption go.
    Slot _SlotOf(const LxProject& project, const Layout& layout, int m, const LxTuple4D<int>& size,
                 const Inputs& inputs) const;
    /// The item's plane windowed and scaled to the slot's thumbnail; null when
    /// any step fails.
    boost::intrusive_ptr<LxImageCache> _MakeThumbnail(const LxImageHandler& image, const LxSliceLoc& location,
                                                      const Slot& slot);
    /// Draws the slot aside, then puts it into the tiles that lack it, under
    /// the DC mutex.
    bool _DrawSlot(const Slot& slot, int stripWidth, const LxImageCache& thumbnail);
    /// Marks the slot done in the tiles that lack it, drawn or not. With the DC mutex held.
    void _MarkDoneLocked(int item, int top, int bottom);

    const bool m_vertical = true;
    static constexpr int kSpacing = 2;

    // Inputs, under the input lock.
    int m_left = 10;
    int m_right = 10;

    std::atomic<int> m_captionHeight{0};

    mutable std::mutex m_layoutLock; // guards m_layout; nothing else is taken while it is held
    Layout m_layout;

    // The rows shown. Taken before the DC mutex, never while it or the input lock is held.
    mutable std::mutex m_viewLock;
    int m_viewTop = 0;
    bool m_passDraws = false; // a running pass will still look at m_viewTop

    // The strip near the rows shown, under the DC mutex.
    std::map<int, Tile> m_tiles;

    // The pass's own, under the update lock.
    LxMemDC m_slotDC;
    LxBuffer<unsigned char> m_header;
};
