/*
 * Lays out a dialog's controls as its client area changes size. Init walks a resize map of control
 * ids with DLSZ flags, group markers and the end marker {-1, 0}, and records each found control's
 * initial rectangle along with the client size. UpdateLayout compares each new size with that one:
 * a control outside a group follows the full growth, while the controls of a group scale with the
 * group's bounding rectangle. Controls are read, moved and repainted only through the Controls
 * interface.
 */
#include "LxDlgResize.h"

#include <stdexcept>

#include "LxTools.h"

namespace
{
// A control with any of these flags is moved, even to an unchanged rectangle.
constexpr unsigned long kLayoutFlags = DLSZ_SIZE_X | DLSZ_SIZE_Y | DLSZ_MOVE_X | DLSZ_MOVE_Y | DLSZ_REPAINT;
constexpr unsigned long kSizing = DLSZ_SIZE_X | DLSZ_SIZE_Y;

/// A position inside a group scaled to the group's new extent.
int Scale(int position, int groupStart, int groupExtent, int growth)
{
    // A group starting at 10 and 100 wide that grows by 50 puts position 60 at 10 + MulDiv(50,
    // 150, 100) = 85.
    return groupStart + LxTools::MulDiv(position - groupStart, groupExtent + growth, groupExtent);
}

/// One axis of a control: its start and end, both kept or both computed.
struct Span
{
    int start;
    int end;
};

/// The axis of a control inside a group: positions scale with the group;
/// a sizing control keeps the gap to the next one beside it.
Span GroupSpan(Span current, Span initial, int groupStart, int groupExtent, int growth, bool sizes, int nextStart)
{
    current.start = Scale(initial.start, groupStart, groupExtent, growth);
    // A control that does not size keeps its extent; one that sizes next to another keeps the gap:
    // end 50, next start 60, group 0 to 100 grown by 100 gives 120 - 10 = 110.
    if (!sizes)
        current.end = current.start + (initial.end - initial.start);
    else if (nextStart == -1)
        current.end = Scale(initial.end, groupStart, groupExtent, growth);
    else
        current.end = Scale(nextStart, groupStart, groupExtent, growth) - (nextStart - initial.end);
    return current;
}

/// The axis of a control outside groups: its end follows the edge; a moving control keeps its extent.
Span FreeSpan(Span current, Span initial, int growth, bool moves)
{
    // Growth 20 moves the end from 200 to 220; a moving control's start goes from 100 to 120,
    // while a sizing one keeps its present start and stretches.
    current.end = initial.end + growth;
    if (moves)
        current.start = initial.start + growth;
    return current;
}
} // namespace

void LxDlgResize::Clear()
{
    m_records.clear();
    m_initialSize = LxSize();
}

void LxDlgResize::Init(const DlgResizeMap* table, const Controls& controls, LxSize clientSize)
{
    Clear();
    m_initialSize = clientSize;
    bool inGroup = false;
    size_t groupStart = 0;
    for (const DlgResizeMap* entry = table; entry != nullptr && !(entry->id == -1 && entry->flags == 0); ++entry)
    {
        // Markers are id -1 with exactly one of the group flags; an id -1 with other flags is
        // looked up as a control.
        if (entry->id == -1 && entry->flags == DLSZ_BEGIN_GROUP)
        {
            inGroup = true;
            groupStart = m_records.size();
        }
        else if (entry->id == -1 && entry->flags == DLSZ_END_GROUP)
        {
            // An end marker with no open group, or after a group whose controls were all missing,
            // throws std::out_of_range.
            if (!inGroup || m_records.size() == groupStart)
                throw std::out_of_range("resize table: a group ends that is not open or has no controls");
            const auto count = static_cast<unsigned long>(m_records.size() - groupStart);
            // The group's size goes into bits 16 to 23 of its first record's flags; only the low
            // eight bits of the count are kept.
            m_records[groupStart].flags |= (count & 0xFF) << 16;
            inGroup = false;
        }
        else
        {
            DlgResizeData data{entry->id, entry->flags, {}};
            // Ids the controls cannot find are left out of the records, so layouts never touch
            // them.
            if (!controls.GetControlRect(entry->id, data.rect))
                continue;
            if (inGroup && m_records.size() == groupStart)
                data.flags |= DLSZ_BEGIN_GROUP;
            m_records.push_back(data);
        }
    }
}

LxRect LxDlgResize::_GroupRect(size_t first, size_t count) const
{
    LxRect group = m_records[first].rect;
    for (size_t i = first + 1; i < first + count; ++i)
    {
        const LxRect& r = m_records[i].rect;
        group = LxRect(std::min(group.left, r.left), std::min(group.top, r.top), std::max(group.right, r.right),
                       std::max(group.bottom, r.bottom));
    }
    return group;
}

LxPoint LxDlgResize::_NextStart(size_t index, size_t last, const Controls& controls) const
{
    // Each axis keeps its own value: a gap measured along x says nothing about heights.
    constexpr LxPoint none(-1, -1);
    if (index == last)
        return none;
    const DlgResizeData& data = m_records[index];
    const DlgResizeData& next = m_records[index + 1];
    LxRect current;
    LxRect nextCurrent;
    // An axis gets a value only when both controls size, both are found, and the next one lies
    // after this one now; x is checked first, so at most one axis is set.
    if ((data.flags & kSizing) == 0 || (next.flags & kSizing) == 0 || !controls.GetControlRect(data.id, current) ||
        !controls.GetControlRect(next.id, nextCurrent))
        return none;
    if ((data.flags & DLSZ_SIZE_X) != 0 && (next.flags & DLSZ_SIZE_X) != 0 && nextCurrent.left >= current.right)
        return LxPoint(next.rect.left, -1);
    if ((data.flags & DLSZ_SIZE_Y) != 0 && (next.flags & DLSZ_SIZE_Y) != 0 && nextCurrent.top >= current.bottom)
        return LxPoint(-1, next.rect.top);
    return none;
}

void LxDlgResize::UpdateLayout(int cx, int cy, Controls& controls) const
{
    for (size_t i = 0; i < m_records.size();)
    {
        const int count = m_records[i].GroupCount();
        if (count == 0)
        {
            PositionControl(cx, cy, LxRect(), m_records[i], false, LxPoint(-1, -1), controls);
            ++i;
            continue;
        }
        // The count is capped at the records left, and the group's last control gets no next
        // start.
        const size_t end = std::min(m_records.size(), i + size_t(count));
        const LxRect group = _GroupRect(i, end - i);
        for (size_t j = i; j < end; ++j)
            PositionControl(cx, cy, group, m_records[j], true, _NextStart(j, end - 1, controls), controls);
        i = end;
    }
}

bool LxDlgResize::PositionControl(int cx, int cy, const LxRect& group, const DlgResizeData& data, bool inGroup,
                                  LxPoint nextStart, Controls& controls) const
{
    LxRect rect;
    if (!controls.GetControlRect(data.id, rect))
        return true;
    // Growth is measured from the size at Init: a client area recorded 400 wide and now 500 gives
    // dx 100.
    const int dx = cx - m_initialSize.cx;
    const int dy = cy - m_initialSize.cy;
    const unsigned long flags = data.flags;
    // One axis: [start, end) of the control, from its initial span, in a group from `groupStart` over `groupExtent`.
    const auto place = [&](int& start, int& end, Span initial, int groupStart, int groupExtent, int growth,
                           unsigned long sizeFlag, unsigned long moveFlag, int next) {
        // An axis with neither its size nor its move flag keeps the control's present span.
        if ((flags & (sizeFlag | moveFlag)) == 0)
            return;
        const Span current{start, end};
        const Span placed = inGroup ? GroupSpan(current, initial, groupStart, groupExtent, growth,
                                                (flags & sizeFlag) != 0, next)
                                    : FreeSpan(current, initial, growth, (flags & moveFlag) != 0);
        start = placed.start;
        end = placed.end;
    };
    const LxRect& initial = data.rect;
    place(rect.left, rect.right, {initial.left, initial.right}, group.left, group.Width(), dx, DLSZ_SIZE_X,
          DLSZ_MOVE_X, nextStart.x);
    place(rect.top, rect.bottom, {initial.top, initial.bottom}, group.top, group.Height(), dy, DLSZ_SIZE_Y,
          DLSZ_MOVE_Y, nextStart.y);
    if ((flags & DLSZ_REPAINT) != 0)
        controls.RepaintControl(data.id);
    if ((flags & kLayoutFlags) != 0)
        controls.MoveControl(data.id, rect);
    return true;
}
