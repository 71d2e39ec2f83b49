#pragma once
#include <array>
#include <map>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <wx/dataview.h>

#include "LxRepNode.h"

class LxPatientGridModel;
class LxProject;
class LxRepPatient;
class LxRepSerie;
class LxRepStudy;

/// The patient index as a tree grid: patients (name, ID, sex, birthday),
/// their studies ("Study <ID> / <comments> / <description>") and the
/// studies' series ("Series <n> / <acquisition date> (<count> images)",
/// comments, path). Columns "Patient Name", "Patient Id/Comments", "Sex",
/// "Birthday" and "Path"; dates are short dates of the user's locale.
///
/// Each row carries a key of the node table, which holds a reference to the
/// row's node for the grid's lifetime (keys are never reused, entries never
/// removed). A filter hides patients with their rows; hidden rows keep
/// their data. Several rows may be selected; a click on a column header
/// sorts by it, the "Birthday" column by CompareByBirthday. Double-click or
/// Return on a series row opens it in the document of the top window's
/// active view; expanding a patient expands its studies.
///
/// The column widths are kept under "LxPatientGrid" ("NameColumnWidth",
/// "IdColumnWidth", "SexColumnWidth", "BirthdayColumnWidth",
/// "PathColumnWidth"), loaded by OnSetup and saved by UpdateState with
/// flags 1. UI thread.
class LxPatientGrid : public wxDataViewCtrl
{
public:
    static constexpr int kColumnCount = 5;
    /// Row images: LxPatientGrid's own three.
    enum Image
    {
        IMAGE_PATIENT = 0,
        IMAGE_STUDY = 1,
        IMAGE_SERIE = 2,
    };

    LxPatientGrid();
    ~LxPatientGrid() override;

    /// Creates the control (several rows selectable); OnSetup fills it.
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);

    /// Loads the widths, makes the columns and a row for every patient,
    /// study and series of the patient index (LxRep::Instance).
    virtual void OnSetup();
    /// Shows the series: rewrites its row's text when the row exists and
    /// the series has a count of at least 1; otherwise adds the rows that
    /// are missing. False when any node is null.
    virtual bool UpdateGrid(const boost::intrusive_ptr<LxRepSerie>& serie, const boost::intrusive_ptr<LxRepStudy>& study,
                            const boost::intrusive_ptr<LxRepPatient>& patient);
    /// The same for a series under its study and patient; false for null or
    /// a series that is not under a study of a patient.
    virtual bool UpdateGrid(const boost::intrusive_ptr<LxRepSerie>& serie);
    /// The same for the series of the project's first image, when the index
    /// holds it (found as the index files it: "Unknown" for an empty patient's
    /// name, Study or Series Instance UID); true when there is nothing to do,
    /// false for null.
    virtual bool UpdateGrid(LxProject* project);
    /// Loads (flags 0) or saves (flags 1) the column widths under `section`
    /// ("LxPatientGrid" when null or empty).
    virtual void UpdateState(bool save, unsigned long flags, const wchar_t* section);

    /// The row's node; null when the row or the table entry is missing.
    boost::intrusive_ptr<LxRepNode> GetItemNode(const wxDataViewItem& item) const;
    /// A new key holding a reference to the node.
    unsigned long MakeRef(boost::intrusive_ptr<LxRepNode> node);
    /// Null when the table has no entry for the key.
    boost::intrusive_ptr<LxRepNode> GetRef(unsigned long key) const;
    void RemoveRef(unsigned long key);

    /// Shows the patients whose name or ID contains `text` (ignoring case),
    /// all when it is empty, and hides the others; patient rows added later
    /// are shown or hidden by the same text.
    void ApplyFilter(const wxString& text);
    /// Opens the row's series through the top window's active document
    /// (LxDocument::OpenSerie); false for any other row or without a document.
    bool ProcessOpenItem(const wxDataViewItem& item);

    /// The order of two rows' nodes in the "Birthday" column (-1, 0 or 1):
    /// patients by birthday, series by acquisition time, studies by Study ID
    /// ignoring case, earlier first; equal values, mixed pairs and nulls give 0.
    static int CompareByBirthday(const LxRepNode* first, const LxRepNode* second);

    /// Every child row of `parent` (the null item: the patients), hidden
    /// ones too, in insertion order.
    std::vector<wxDataViewItem> GetChildItems(const wxDataViewItem& parent) const;
    /// The parent row; the null item for a patient.
    wxDataViewItem GetParentItem(const wxDataViewItem& item) const;
    /// Removes the row and its children (their nodes stay in the table).
    void DeleteItem(const wxDataViewItem& item);
    /// The row's key of the node table; 0 for the null item.
    unsigned long GetItemData(const wxDataViewItem& item) const;
    /// The row that carries the key; the null item when none does.
    wxDataViewItem FindItem(unsigned long key) const;
    wxString GetItemText(const wxDataViewItem& item, int column) const;
    int GetItemImage(const wxDataViewItem& item) const;
    bool IsItemHidden(const wxDataViewItem& item) const;
    /// The selected rows without those that have a selected ancestor.
    std::vector<wxDataViewItem> GetSelectedTopmostItems() const;
    /// The selected row that Return opens: the current row when selected,
    /// else the first selected; the null item when none is.
    wxDataViewItem GetSelectedItem() const;

    /// The stored widths in pixels; -1 where none was stored.
    const std::array<int, kColumnCount>& GetStoredWidths() const { return m_widths; }

private:
    wxDataViewItem InsertPatientRow(const boost::intrusive_ptr<LxRepPatient>& patient);
    wxDataViewItem InsertStudyRow(const wxDataViewItem& patientRow, const boost::intrusive_ptr<LxRepStudy>& study);
    wxDataViewItem InsertSerieRow(const wxDataViewItem& studyRow, const boost::intrusive_ptr<LxRepSerie>& serie,
                                  int position);
    /// The child row of `parent` whose node is `node`, and its position.
    wxDataViewItem FindChildRow(const wxDataViewItem& parent, const LxRepNode* node, int* position = nullptr) const;
    /// Whether the patient row passes the filter.
    bool _PassesFilter(const wxDataViewItem& patientRow) const;
    void MakeColumns();
    void FillFromIndex();
    void OnItemExpanded(wxDataViewEvent& event);
    void OnItemActivated(wxDataViewEvent& event);
    void OnKeyDown(wxKeyEvent& event);

    LxPatientGridModel* m_model = nullptr; // owned by its reference count
    std::array<int, kColumnCount> m_widths{-1, -1, -1, -1, -1};
    std::map<unsigned long, boost::intrusive_ptr<LxRepNode>> m_refs;
    unsigned long m_nextRef = 1;
    wxString m_filter; // lower case
};
