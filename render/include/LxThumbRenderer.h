#pragma once
#include <atomic>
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
/// and scrolls a window onto the strip and asks which thumbnail lies under a
/// point.
///
/// Threads: the UI thread sets the inputs, reads the layout (GetSlice,
/// GetSlicePos, GetSliceCount, GetStripHeight) and copies the strip
/// (DrawROI); a pass runs on the pass thread, or synchronously on the
/// caller's. A pass lays the strip out aside and publishes the positions
/// whole under a short lock of their own, so a reader sees the old layout or
/// the new one, never half of one.
///
/// The strip is kept in tiles of at most kTileRows rows (a surface holds at
/// most 32,767), which DrawROI composes. Each slot is drawn on a surface of its
/// own and put into the tiles under the DC mutex: the mutex is held for one
/// slot at a time, never for a whole pass, so the view copies the strip while
/// it fills. The callback is called after each thumbnail drawn and once at the
/// end of an asynchronous pass, on the pass thread.
class LxThumbRenderer : public LxRenderer
{
public:
    /// Rows of one tile of the strip.
    static constexpr int kTileRows = 4096;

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

    /// Copies the window-sized block at (x, y) of the strip into `dc`; what
    /// lies outside the strip shows the background. UI thread.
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
    /// Lays out and draws the whole strip. Traces "UpdateThumbs started" and
    /// "UpdateThumbs stopped" (and "UpdateThumbs error" when it ends early);
    /// errors other than a cancel are reported to the user.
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
        int stripHeight = 0;
        /// The thumbnails' width they were laid out for.
        int thumbWidth = 0;
    };
    /// What one thumbnail shows and where.
    struct Slot
    {
        int top = 0;
        int bottom = 0; // one past the slot's last row
        int width = 0;  // the thumbnail's
        int height = 0;
        wxString caption;
    };

    Inputs _TakeInputs() const;
    Layout _GetLayout() const;
    bool _NeedsPositions(unsigned long flags, const Inputs& inputs) const;
    /// New background tiles for a strip of width × height unless those held fit.
    bool _PrepareStrip(int width, int height);
    void _DestroyStrip();
    /// Draws every item's slot; stops at the first item without a size or an image.
    void _DrawThumbs(unsigned long flags, const Inputs& inputs, const Layout& layout, ProgressScope& progress);
    /// The item's plane windowed and scaled to the slot's thumbnail; null when
    /// any step fails.
    boost::intrusive_ptr<LxImageCache> _MakeThumbnail(const LxImageHandler& image, const LxSliceLoc& location,
                                                      const Slot& slot);
    /// Draws the slot aside, then puts it into the tiles under the DC mutex.
    bool _DrawSlot(const Slot& slot, int stripWidth, int left, const LxImageCache& thumbnail);

    const bool m_vertical = true;
    static constexpr int kSpacing = 2;

    // Inputs, under the input lock.
    int m_left = 10;
    int m_right = 10;

    std::atomic<int> m_captionHeight{0};

    mutable std::mutex m_layoutLock; // guards m_layout; nothing else is taken while it is held
    Layout m_layout;

    // The strip, under the DC mutex.
    std::vector<LxMemDC> m_tiles;
    int m_stripWidth = 0;
    int m_stripRows = 0;

    // The pass's own, under the update lock.
    LxMemDC m_slotDC;
    LxBuffer<unsigned char> m_header;
};
