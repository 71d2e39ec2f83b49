/*
 * Lists the metadata of the active pane's image in three columns: name, tag and value. The image's
 * entries come first, then those of the shown slice and time frame when the view is an XY slice.
 * OnEnd refills after an opening, an active-pane change or a view change. The image, slice and
 * frame last shown are stored, so a refill for the same ones does nothing. The texts are kept in
 * m_rows, and each item's data is its row index, so CompareRows sorts items by column text after a
 * header click while m_rows stays in place.
 */
#include "InfoList.h"

#include <unistd.h>

#include "InfoRefill.h"
#include "LxClientUtils.h"
#include "LxDicomTag.h"
#include "LxEvent.h"
#include "LxFormat.h"
#include "LxImageHandler.h"
#include "LxLog.h"
#include "LxMetadataDoc.h"

namespace
{
int CountNodes(const LxMetadataDoc* document)
{
    // Counts only the root's direct children; a null document counts 0.
    return document != nullptr ? document->GetRoot()->GetChildCount() : 0;
}

/// The list's sort callback: the item data are the rows' indexes.
int wxCALLBACK CompareRows(wxIntPtr first, wxIntPtr second, wxIntPtr list)
{
    // The third argument carries the list itself, as SortItems passes it in.
    const auto* self = reinterpret_cast<const InfoList*>(list);
    int column = self->GetSortIndicator();
    const int order = self->OnCompareItems(long(first), long(second), column);
    // A descending indicator reverses each comparison.
    return self->IsAscendingSortIndicator() ? order : -order;
}
} // namespace

wxString InfoList::TagText(const DcmTagKey& tag)
{
    // Tag (FFFF,FFFF) is shown as question marks instead of hex.
    if (tag.getGroup() == 0xFFFF && tag.getElement() == 0xFFFF)
        return wxS("(\?\?\?\?,\?\?\?\?)"); // escaped: not a trigraph
    // Lowercase hex padded to four digits: group 0x10 with element 0x20 gives "(0010,0020)".
    return LxFormat(L"(%04x,%04x)", unsigned(tag.getGroup()), unsigned(tag.getElement()));
}

bool InfoList::Create(wxWindow* parent, wxWindowID id)
{
    if (!wxListCtrl::Create(parent, id, wxDefaultPosition, wxDefaultSize,
                            wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES))
        return false;
    AppendColumn(wxS("Name"), wxLIST_FORMAT_LEFT, FromDIP(100));
    AppendColumn(wxS("Tag"), wxLIST_FORMAT_LEFT, FromDIP(100));
    AppendColumn(wxS("Value"), wxLIST_FORMAT_LEFT, FromDIP(100));
    Bind(wxEVT_LIST_COL_CLICK, &InfoList::OnColumnClick, this);
    return true;
}

void InfoList::OnBegin(LxEvent* event)
{
    if (InfoRefill::IsMainProjectClosing(event))
        Clear();
}

void InfoList::OnEnd(LxEvent* event)
{
    const LxEvent::Type type = event->GetType();
    if (InfoRefill::IsOpening(event) || type == LxEvent::EV_ACTIVE_PANE_CHANGED || type == LxEvent::EV_VIEW_CHANGED)
        Refill();
}

void InfoList::Refill()
{
    LxView* pane = LxClientUtils::GetActivePane();
    if (pane != nullptr)
        InfoRefill::Guarded(L"InfoList", [this, pane] { DoRefill(pane); });
}

void InfoList::DoRefill(LxView* pane)
{
    LxLog::Instance()->Trace(3, L"Information window update started. Thread %d", int(gettid()));
    LxSliceLoc location;
    if (!InfoRefill::GetPaneLocation(pane, location))
        return;
    const bool xy = location.GetSliceType() == XY;
    // A slice that is not XY gets -1 for both, so only the image's metadata is listed.
    const int slice = xy ? location.GetImageSliceIndex() : -1;
    const int frame = xy ? location.GetTimeFrameIndex() : -1;
    const boost::intrusive_ptr<const LxImageHandler> image = location.GetImage();
    // This is the same image, slice and frame as last time, and the list already shows them.
    if (image == nullptr || (image == m_image && slice == m_slice && frame == m_frame))
        return;
    m_image = image;
    m_slice = slice;
    m_frame = frame;
    const boost::intrusive_ptr<const LxMetadataDoc> imageData = image->GetImageMetadata();
    boost::intrusive_ptr<const LxMetadataDoc> sliceData;
    if (slice >= 0 && frame >= 0)
        sliceData = image->GetSliceMetadata(slice, frame);
    // With neither document, the list keeps the rows it had.
    if (imageData != nullptr || sliceData != nullptr)
        Fill(imageData.get(), sliceData.get());
}

void InfoList::Fill(const LxMetadataDoc* image, const LxMetadataDoc* slice)
{
    // The selection is remembered by position and restored by position after the rows are
    // rewritten and sorted.
    const long selected = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    const size_t count = size_t(CountNodes(image) + CountNodes(slice));
    // One row per top-level node of both documents; the loop stops at count.
    m_rows.assign(count, Row());
    Freeze();
    size_t row = 0;
    for (const LxMetadataDoc* document : {image, slice})
    {
        if (document == nullptr)
            continue;
        LxMetadataNodes::ConstItr it(document->GetRoot()->GetChildren());
        for (bool more = it.First(); more && row < count; more = it.Next(), ++row)
        {
            const LxMetadataNode* node = it.Current();
            m_rows[row] = {node->GetName(), TagText(node->GetCode()), node->GetFormatedValue(false)};
            // Existing items are rewritten in place, and new ones are appended only past the end.
            // Surplus items are deleted after the loop.
            if (long(row) >= GetItemCount())
                InsertItem(long(row), wxEmptyString);
            for (int column = 0; column < 3; ++column)
                SetItem(long(row), column, m_rows[row][size_t(column)]);
            // The item data is the row index, which CompareRows looks up in m_rows even after
            // sorting has moved the items.
            SetItemData(long(row), long(row));
            // Each rewritten row is deselected.
            SetItemState(long(row), 0, wxLIST_STATE_SELECTED);
        }
    }
    while (GetItemCount() > long(count))
        DeleteItem(GetItemCount() - 1);
    // The previous sort is applied again to the new rows.
    if (GetSortIndicator() >= 0)
        SortItems(CompareRows, reinterpret_cast<wxIntPtr>(this));
    if (selected >= 0 && selected < GetItemCount())
        SetItemState(selected, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    Thaw();
}

int InfoList::OnCompareItems(long first, long second, int column) const
{
    // An index or column out of range compares equal.
    if (first < 0 || second < 0 || size_t(first) >= m_rows.size() || size_t(second) >= m_rows.size() || column < 0 ||
        column > 2)
        return 0;
    // Compares the column's text without regard to case.
    return m_rows[size_t(first)][size_t(column)].CmpNoCase(m_rows[size_t(second)][size_t(column)]);
}

void InfoList::SortBy(int column, bool ascending)
{
    // A negative column only removes the indicator, and the items keep their current order.
    if (column < 0)
    {
        RemoveSortIndicator();
        return;
    }
    ShowSortIndicator(column, ascending);
    SortItems(CompareRows, reinterpret_cast<wxIntPtr>(this));
}

void InfoList::OnColumnClick(wxListEvent& event)
{
    const int column = event.GetColumn();
    if (column < 0)
        return;
    // The same header again turns the order round.
    const bool ascending = GetSortIndicator() != column || !IsAscendingSortIndicator();
    SortBy(column, ascending);
}

void InfoList::Clear()
{
    m_image.reset();
    // -1 and a null image make the next refill fill the list again.
    m_slice = -1;
    m_frame = -1;
    m_rows.clear();
    DeleteAllItems();
}
