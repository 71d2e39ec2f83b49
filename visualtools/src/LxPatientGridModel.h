#pragma once
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <wx/bmpbndl.h>
#include <wx/dataview.h>
#include <wx/string.h>

/// The rows of the patient grid: a tree of rows, each with an image, five
/// column texts and a key of the grid's node table. A hidden row keeps its
/// place, texts and children; it is only left out of what the control is
/// told (GetChildren), so showing it again brings it back as it was.
/// A row's item is its address; the null item is the invisible root.
/// Rows at the first two levels (patients, studies) are containers.
/// UI thread.
class LxPatientGridModel : public wxDataViewModel
{
public:
    static constexpr unsigned kColumns = 5;
    using Texts = std::array<wxString, kColumns>;
    /// Orders the rows of two keys in one column: negative, 0 or positive.
    using KeyCompare = std::function<int(unsigned long first, unsigned long second)>;

    /// `images` are the row images by index.
    explicit LxPatientGridModel(std::vector<wxBitmapBundle> images);
    ~LxPatientGridModel() override;

    /// Appends a row under `parent` (the null item: a top-level row).
    wxDataViewItem InsertItem(const wxDataViewItem& parent, unsigned long key, int image, const Texts& texts);
    /// Removes the row with its children.
    void DeleteItem(const wxDataViewItem& item);
    void SetItemText(const wxDataViewItem& item, unsigned column, const wxString& text);
    wxString GetItemText(const wxDataViewItem& item, unsigned column) const;
    int GetItemImage(const wxDataViewItem& item) const;
    unsigned long GetItemData(const wxDataViewItem& item) const;
    void HideItem(const wxDataViewItem& item, bool hide);
    bool IsItemHidden(const wxDataViewItem& item) const;
    /// Every child row, hidden ones too, in insertion order.
    std::vector<wxDataViewItem> GetChildItems(const wxDataViewItem& parent) const;
    /// The row that carries the key; the null item when none does.
    wxDataViewItem FindItem(unsigned long key) const;
    /// Sorts the column by `compare` instead of by text (ignoring case).
    void SetColumnCompareFunction(unsigned column, KeyCompare compare);

    unsigned int GetColumnCount() const override { return kColumns; }
    wxString GetColumnType(unsigned int column) const override;
    void GetValue(wxVariant& value, const wxDataViewItem& item, unsigned int column) const override;
    bool SetValue(const wxVariant&, const wxDataViewItem&, unsigned int) override { return false; }
    wxDataViewItem GetParent(const wxDataViewItem& item) const override;
    bool IsContainer(const wxDataViewItem& item) const override;
    bool HasContainerColumns(const wxDataViewItem&) const override { return true; }
    unsigned int GetChildren(const wxDataViewItem& item, wxDataViewItemArray& children) const override;
    /// Equal rows keep the order in which they were inserted.
    int Compare(const wxDataViewItem& first, const wxDataViewItem& second, unsigned int column,
                bool ascending) const override;

private:
    struct Row
    {
        Row* parent = nullptr;
        std::vector<std::unique_ptr<Row>> children;
        unsigned long key = 0;
        int image = 0;
        Texts texts;
        bool hidden = false;
    };

    static Row* RowOf(const wxDataViewItem& item) { return static_cast<Row*>(item.GetID()); }
    static wxDataViewItem ItemOf(const Row* row);
    const Row& RowOrRoot(const wxDataViewItem& item) const;
    /// Neither the row nor any of its ancestors is hidden.
    static bool IsShown(const Row* row);
    void Forget(const Row& row);

    std::vector<wxBitmapBundle> m_images;
    Row m_root;
    std::map<unsigned long, Row*> m_rows; // every row by key
    std::map<unsigned, KeyCompare> m_compare;
};
