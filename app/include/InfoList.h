#pragma once
#include <array>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <wx/listctrl.h>

#include "LxEventSender.h"
#include "LxImageHandler.h"

class DcmTagKey;
class LxMetadataDoc;
class LxView;

/// The "All" tab: every attribute of the image in the active slice pane,
/// then every attribute of its shown slice (XY panes only), as rows of name,
/// tag ("(0010,0010)") and value. Refilled at the end of an opening, of an
/// active-pane change and of a view change when the image, slice or time
/// frame differs from the one shown; the selected row index is kept and a
/// list sorted by a column header stays sorted. At the beginning of the main
/// document's project closing the rows go and the image is let go. A refill
/// that fails is reported (source "InfoList", line −1) and the rows stay.
/// UI thread only.
class InfoList : public wxListCtrl, public LxEventReceiver
{
public:
    /// Name, tag, value.
    using Row = std::array<wxString, 3>;

    InfoList() = default;
    /// Creates the report list with the columns "Name", "Tag" and "Value".
    bool Create(wxWindow* parent, wxWindowID id);

    void OnBegin(LxEvent* event) override;
    void OnEnd(LxEvent* event) override;

    /// Refills from the active pane, reporting a failure.
    void Refill();
    /// The rows' texts in `column` (0 name, 1 tag, 2 value) compared without
    /// case; 0 when either row is not stored.
    int OnCompareItems(long first, long second, int column) const;
    /// Sorts by the column (−1: unsorted) as its header click does.
    void SortBy(int column, bool ascending);

    /// A tag as "(%04x,%04x)", "(????,????)" for (FFFF,FFFF).
    static wxString TagText(const DcmTagKey& tag);

    const LxImageHandler* GetShownImage() const { return m_image.get(); }
    const std::vector<Row>& GetRows() const { return m_rows; }

protected:
    /// Refills from `pane` (null: none); may throw.
    virtual void DoRefill(LxView* pane);

private:
    /// Writes the documents' nodes into the rows and the list.
    void Fill(const LxMetadataDoc* image, const LxMetadataDoc* slice);
    void Clear();
    void Sort();
    void OnColumnClick(wxListEvent& event);

    boost::intrusive_ptr<const LxImageHandler> m_image;
    int m_slice = -1;
    int m_frame = -1;
    std::vector<Row> m_rows;
};
