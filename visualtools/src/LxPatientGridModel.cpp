/*
 * Keeps the grid's rows in a tree of unique_ptr-owned Row objects under an invisible root and
 * reports them to wxDataViewCtrl through the wxDataViewModel overrides. Each change updates the
 * tree first and then notifies the control only when the row is under shown ancestors, because the
 * control never learned of rows beneath a hidden one. m_rows indexes every row by key for FindItem
 * and is kept in step on insert and delete. Sorting goes through Compare, which uses a per-column
 * key comparator when one is set and breaks ties by key.
 */
#include "LxPatientGridModel.h"

#include <algorithm>
#include <utility>

LxPatientGridModel::LxPatientGridModel(std::vector<wxBitmapBundle> images) : m_images(std::move(images))
{
}

LxPatientGridModel::~LxPatientGridModel() = default;

wxDataViewItem LxPatientGridModel::ItemOf(const Row* row)
{
    // wxDataViewItem holds a non-const pointer; the row stays owned by its parent's children
    // vector.
    return wxDataViewItem(const_cast<Row*>(row));
}

const LxPatientGridModel::Row& LxPatientGridModel::RowOrRoot(const wxDataViewItem& item) const
{
    // The null item stands for m_root, so top-level rows are handled like any other children.
    return item.IsOk() ? *RowOf(item) : m_root;
}

bool LxPatientGridModel::IsShown(const Row* row)
{
    for (; row != nullptr; row = row->parent)
        if (row->hidden)
            return false;
    return true;
}

wxDataViewItem LxPatientGridModel::InsertItem(const wxDataViewItem& parent, unsigned long key, int image,
                                              const Texts& texts)
{
    // RowOrRoot is const only to serve the const getters; the row it returns belongs to this
    // model.
    Row& parentRow = const_cast<Row&>(RowOrRoot(parent));
    auto row = std::make_unique<Row>();
    row->parent = &parentRow;
    row->key = key;
    row->image = image;
    row->texts = texts;
    // Taken before the move. Moving the unique_ptr leaves the row's address, and so the item,
    // unchanged.
    const wxDataViewItem item = ItemOf(row.get());
    // A duplicate key overwrites the earlier map entry, and FindItem then returns the newer row.
    m_rows[key] = row.get();
    parentRow.children.push_back(std::move(row));
    // Under a hidden ancestor the control is not told. It learns of the row from GetChildren once
    // that ancestor is shown again.
    if (IsShown(&parentRow))
        ItemAdded(parent, item);
    return item;
}

// Removes the row and, recursively, all its descendants from the key index.
void LxPatientGridModel::Forget(const Row& row)
{
    m_rows.erase(row.key);
    for (const auto& child : row.children)
        Forget(*child);
}

void LxPatientGridModel::DeleteItem(const wxDataViewItem& item)
{
    if (!item.IsOk())
        return;
    Row* row = RowOf(item);
    Row& parentRow = *row->parent;
    const auto it = std::find_if(parentRow.children.begin(), parentRow.children.end(),
                                 [row](const std::unique_ptr<Row>& child) { return child.get() == row; });
    // An item not found among its parent's children leaves the model untouched.
    if (it == parentRow.children.end())
        return;
    // The control is told once the model no longer lists the row; the row
    // itself lives until then.
    std::unique_ptr<Row> removed = std::move(*it);
    parentRow.children.erase(it);
    Forget(*removed);
    // The removed row still points at its parent, so this tests the visibility it had before
    // removal.
    if (IsShown(removed.get()))
        ItemDeleted(&parentRow == &m_root ? wxDataViewItem() : ItemOf(&parentRow), item);
}

void LxPatientGridModel::SetItemText(const wxDataViewItem& item, unsigned column, const wxString& text)
{
    if (!item.IsOk() || column >= kColumns)
        return;
    Row* row = RowOf(item);
    // Unchanged text sends no notification.
    if (row->texts[column] == text)
        return;
    row->texts[column] = text;
    if (IsShown(row))
        ValueChanged(item, column);
}

wxString LxPatientGridModel::GetItemText(const wxDataViewItem& item, unsigned column) const
{
    return item.IsOk() && column < kColumns ? RowOf(item)->texts[column] : wxString();
}

int LxPatientGridModel::GetItemImage(const wxDataViewItem& item) const
{
    return item.IsOk() ? RowOf(item)->image : -1;
}

unsigned long LxPatientGridModel::GetItemData(const wxDataViewItem& item) const
{
    return item.IsOk() ? RowOf(item)->key : 0;
}

void LxPatientGridModel::HideItem(const wxDataViewItem& item, bool hide)
{
    if (!item.IsOk())
        return;
    Row* row = RowOf(item);
    // Re-hiding a hidden row, or showing a shown one, does nothing.
    if (row->hidden == hide)
        return;
    row->hidden = hide;
    // The row's flag is still updated, and it takes effect when GetChildren is next asked for this
    // parent.
    if (!IsShown(row->parent))
        return;
    const wxDataViewItem parent = row->parent == &m_root ? wxDataViewItem() : ItemOf(row->parent);
    if (hide)
        ItemDeleted(parent, item);
    else
        ItemAdded(parent, item);
}

bool LxPatientGridModel::IsItemHidden(const wxDataViewItem& item) const
{
    return item.IsOk() && RowOf(item)->hidden;
}

std::vector<wxDataViewItem> LxPatientGridModel::GetChildItems(const wxDataViewItem& parent) const
{
    std::vector<wxDataViewItem> items;
    for (const auto& child : RowOrRoot(parent).children)
        items.push_back(ItemOf(child.get()));
    return items;
}

wxDataViewItem LxPatientGridModel::FindItem(unsigned long key) const
{
    const auto it = m_rows.find(key);
    return it != m_rows.end() ? ItemOf(it->second) : wxDataViewItem();
}

void LxPatientGridModel::SetColumnCompareFunction(unsigned column, KeyCompare compare)
{
    m_compare[column] = std::move(compare);
}

wxString LxPatientGridModel::GetColumnType(unsigned int column) const
{
    return column == 0 ? wxString(wxS("wxDataViewIconText")) : wxString(wxS("string"));
}

void LxPatientGridModel::GetValue(wxVariant& value, const wxDataViewItem& item, unsigned int column) const
{
    if (!item.IsOk() || column >= kColumns)
        return;
    const Row* row = RowOf(item);
    if (column != 0)
    {
        value = row->texts[column];
        return;
    }
    // An image index outside m_images, such as -1, gives an empty bitmap.
    const bool hasImage = row->image >= 0 && row->image < int(m_images.size());
    value << wxDataViewIconText(row->texts[0], hasImage ? m_images[std::size_t(row->image)] : wxBitmapBundle());
}

wxDataViewItem LxPatientGridModel::GetParent(const wxDataViewItem& item) const
{
    if (!item.IsOk())
        return wxDataViewItem();
    const Row* parent = RowOf(item)->parent;
    return parent == &m_root ? wxDataViewItem() : ItemOf(parent);
}

bool LxPatientGridModel::IsContainer(const wxDataViewItem& item) const
{
    if (!item.IsOk())
        return true;
    const Row* parent = RowOf(item)->parent;
    // Rows whose parent is the root (patients) or one level below it (studies) are containers. A
    // series row's parent has a non-root parent, so it gives false.
    return parent == &m_root || parent->parent == &m_root;
}

unsigned int LxPatientGridModel::GetChildren(const wxDataViewItem& item, wxDataViewItemArray& children) const
{
    children.clear();
    for (const auto& child : RowOrRoot(item).children)
        if (!child->hidden)
            children.push_back(ItemOf(child.get()));
    return unsigned(children.size());
}

int LxPatientGridModel::Compare(const wxDataViewItem& first, const wxDataViewItem& second, unsigned int column,
                                bool ascending) const
{
    const Row* a = RowOf(first);
    const Row* b = RowOf(second);
    int order = 0;
    if (const auto it = m_compare.find(column); it != m_compare.end())
        order = it->second(a->key, b->key);
    else if (column < kColumns)
        order = a->texts[column].CmpNoCase(b->texts[column]);
    // Only the column order is flipped for descending. The key tie-break below always ascends, so
    // two rows with keys 4 and 9 and equal text put key 4 first in both directions.
    if (order != 0)
        return ascending ? order : -order;
    return a->key < b->key ? -1 : (a->key > b->key ? 1 : 0);
}
