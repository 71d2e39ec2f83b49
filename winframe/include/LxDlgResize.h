#pragma once
#include <vector>

#include "LxGeometry.h"

/// One entry of a resize table: a control id with DLSZ_ flags; {-1, 0} ends
/// the table, {-1, DLSZ_BEGIN_GROUP} opens a group, {-1, DLSZ_END_GROUP} closes it.
struct DlgResizeMap
{
    int id;
    unsigned long flags;
};

/// Flags of a resize table entry.
enum LxDlgResizeFlags : unsigned long
{
    /// The control's width follows the dialog's width.
    DLSZ_SIZE_X = 0x01,
    /// The control's height follows the dialog's height.
    DLSZ_SIZE_Y = 0x02,
    /// The control moves with the dialog's right edge.
    DLSZ_MOVE_X = 0x04,
    /// The control moves with the dialog's bottom edge.
    DLSZ_MOVE_Y = 0x08,
    /// The control is repainted whenever the layout runs.
    DLSZ_REPAINT = 0x10,
    /// With id -1: a group starts. On a record: the group's first control,
    /// with the group's control count in bits 16-23.
    DLSZ_BEGIN_GROUP = 0x1000,
    /// With id -1: the group ends.
    DLSZ_END_GROUP = 0x2000,
};

/// One control of a resize layout: id, flags and its rectangle (client
/// coordinates, right and bottom exclusive) when the layout was set up.
struct DlgResizeData
{
    int id = 0;
    unsigned long flags = 0;
    LxRect rect;

    /// Controls in the group this record opens; 0 when it opens none.
    int GroupCount() const { return (flags & DLSZ_BEGIN_GROUP) != 0 ? int((flags >> 16) & 0xFF) : 0; }
};

/// The table-driven layout of a resizable dialog or pane: controls stretch
/// and move with the window by their flags, and the controls of a group
/// share the growth in proportion to their places in the group's rectangle.
/// It works on the controls through LxDlgResize::Controls, so it needs no
/// window of its own. UI thread, like the windows it lays out.
class LxDlgResize
{
public:
    /// The controls of the window being laid out.
    class Controls
    {
    public:
        /// The control's rectangle in client coordinates; false when there is no such control.
        virtual bool GetControlRect(int id, LxRect& rect) const = 0;
        /// Moves the control (without changing its Z order or activating it).
        virtual void MoveControl(int id, const LxRect& rect) = 0;
        /// Invalidates the control, with erasing.
        virtual void RepaintControl(int id) = 0;

    protected:
        ~Controls() = default;
    };

    /// Takes the table (ended by {-1, 0}) and the controls' rectangles now,
    /// for a client area of `clientSize`. A table entry for a missing
    /// control is skipped. Throws std::out_of_range for a group end without
    /// a group or a group without controls (a broken table).
    void Init(const DlgResizeMap* table, const Controls& controls, LxSize clientSize);
    /// Forgets every record.
    void Clear();

    /// Places every control for a client area of cx × cy.
    void UpdateLayout(int cx, int cy, Controls& controls) const;
    /// Places one control. `group` is the group's initial rectangle;
    /// `nextStart` holds the initial left (x) or top (y) of the next sizing
    /// control of the group when the two stand side by side along that axis,
    /// -1 otherwise. True.
    bool PositionControl(int cx, int cy, const LxRect& group, const DlgResizeData& data, bool inGroup,
                         LxPoint nextStart, Controls& controls) const;

    const std::vector<DlgResizeData>& GetRecords() const { return m_records; }
    /// The client size when Init ran.
    LxSize GetInitialSize() const { return m_initialSize; }

private:
    /// The union of the initial rectangles of records [first, first + count).
    LxRect _GroupRect(size_t first, size_t count) const;
    /// nextStart of record `index` of a group whose last record is `last`.
    LxPoint _NextStart(size_t index, size_t last, const Controls& controls) const;

    std::vector<DlgResizeData> m_records;
    LxSize m_initialSize;
};
