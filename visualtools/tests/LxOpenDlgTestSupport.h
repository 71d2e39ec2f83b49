#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include <wx/listctrl.h>

#include "LxDicomTag.h"
#include "LxOpenDlgList.h"
#include "LxTestApp.h"
#include "LxTestDicom.h"
#include "LxTestPump.h"

/// The per-user "Recent Series" folder of the running test.
inline std::filesystem::path LxRecentSeriesFolder()
{
    return LxTestApp::DataHome() / "Velmora DICOM Viewer" / "Recent Series";
}

/// A small DICOM file of the series, written to `path`.
inline void LxWriteOpenTestFile(const std::filesystem::path& path, const std::string& seriesUid,
                                const std::string& patient = "Test^Patient")
{
    LxTestDicom file;
    file.Set(DCM_SeriesInstanceUID, seriesUid);
    file.Set(DCM_PatientName, patient);
    file.Set(DCM_StudyDescription, "Head");
    file.Set(DCM_SeriesDate, "20240116");
    file.Save(path);
}

/// The texts of every row, column by column.
inline std::vector<std::vector<wxString>> LxListRows(const wxListCtrl& list)
{
    std::vector<std::vector<wxString>> rows;
    for (long row = 0; row < list.GetItemCount(); ++row)
    {
        rows.emplace_back();
        for (int column = 0; column < list.GetColumnCount(); ++column)
            rows.back().push_back(list.GetItemText(row, column));
    }
    return rows;
}

/// The texts of one column, top to bottom.
inline std::vector<wxString> LxListColumn(const wxListCtrl& list, int column)
{
    std::vector<wxString> texts;
    for (long row = 0; row < list.GetItemCount(); ++row)
        texts.push_back(list.GetItemText(row, column));
    return texts;
}

struct LxListHeader
{
    wxString text;
    int width = 0;
    bool operator==(const LxListHeader&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const LxListHeader& header)
{
    return out << header.text.utf8_string() << " " << header.width;
}

inline std::vector<LxListHeader> LxListHeaders(wxListCtrl& list)
{
    std::vector<LxListHeader> headers;
    for (int column = 0; column < list.GetColumnCount(); ++column)
    {
        wxListItem item;
        item.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_WIDTH);
        list.GetColumn(column, item);
        headers.push_back({item.GetText(), list.GetColumnWidth(column)});
    }
    return headers;
}

/// The selected row, -1 with none.
inline long LxSelectedRow(const wxListCtrl& list)
{
    return list.GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

/// Pumps until the list's fill has ended and it shows `rows` rows.
inline bool LxWaitUntilFilled(LxOpenDlgList& list, int rows)
{
    return LxPumpUntil([&] { return !list.IsBusy() && list.GetItemCount() == rows; });
}

/// A click on the column's header, as the list control reports it.
inline void LxClickHeader(wxListCtrl& list, int column)
{
    wxListEvent click(wxEVT_LIST_COL_CLICK, list.GetId());
    click.SetEventObject(&list);
    click.m_col = column;
    list.GetEventHandler()->ProcessEvent(click);
}

/// A double-click (or Return) on the row, as the list control reports it.
inline void LxActivateRow(wxListCtrl& list, long row)
{
    wxListEvent activated(wxEVT_LIST_ITEM_ACTIVATED, list.GetId());
    activated.SetEventObject(&list);
    activated.m_itemIndex = row;
    list.GetEventHandler()->ProcessEvent(activated);
}
