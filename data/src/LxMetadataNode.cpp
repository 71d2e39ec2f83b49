/*
 * Holds a tree of metadata entries keyed by DICOM group/element tags. Each node owns an optional
 * collection of children, created on the first AddChild, and that collection deletes every node it
 * holds. Lookups use a 32-bit key built from the tag, and FindChild can search depth-first through
 * all descendants. Two iterator types walk one collection with First and then Next. Each node
 * formats its value for display by its type.
 */
#include "LxMetadataNode.h"

#include <wx/datetime.h>
#include <wx/numformatter.h>
#include <wx/tokenzr.h>

#include "DcmtkIncludes.h"
#include "LxDateTime.h"
#include "LxTools.h"

namespace
{
LxMetadataNodes::Key KeyOf(const DcmTagKey& tag)
{
    // The group goes in the upper 16 bits and the element in the lower 16, so tag (0x0020, 0x000E)
    // becomes key 0x0020000E; the shift binds tighter than the OR.
    return uint32_t(tag.getGroup()) << 16 | tag.getElement();
}

// "2007/12/31" (the display form of dates) in the locale's date form, with a four-digit year.
wxString FormatDate(const wxString& value, bool longForm)
{
    // wxTOKEN_RET_EMPTY_ALL keeps empty parts in place, so a missing month does not shift the day
    // into the month's position.
    wxStringTokenizer parts(value, L"/", wxTOKEN_RET_EMPTY_ALL);
    const int year = LxTools::FromString(parts.GetNextToken(), 0);
    const int month = LxTools::FromString(parts.GetNextToken(), 0);
    const int day = LxTools::FromString(parts.GetNextToken(), 0);
    // The day is checked against the month's real length, 29 for February of a leap year, so
    // wxDateTime is only ever built from a real date.
    if (year < 1 || month < 1 || month > 12 || day < 1 ||
        day > wxDateTime::GetNumberOfDays(wxDateTime::Month(month - 1), year))
        return wxString();
    // wxDateTime counts months from 0, hence month - 1.
    const wxDateTime date(wxDateTime::wxDateTime_t(day), wxDateTime::Month(month - 1), year);
    if (!date.IsValid())
        return wxString();
    return date.Format(LxDateFormat(longForm));
}
} // namespace

LxMetadataNodes::~LxMetadataNodes()
{
    delete_all();
}

void LxMetadataNodes::delete_all()
{
    for (auto& [key, node] : m_nodes)
        delete node;
    m_nodes.clear();
}

bool LxMetadataNodes::Insert(LxMetadataNode* node)
{
    // On a duplicate key the passed node is deleted and false is returned, so the caller must not
    // touch that node again unless true came back.
    if (!m_nodes.emplace(node->GetKey(), node).second)
    {
        delete node;
        return false;
    }
    return true;
}

LxMetadataNode* LxMetadataNodes::Find(Key key) const
{
    const auto found = m_nodes.find(key);
    return found != m_nodes.end() ? found->second : nullptr;
}

bool LxMetadataNodes::Itr::First()
{
    // An iterator over a null or empty collection is invalid from the start, and Current then
    // gives null.
    m_valid = m_nodes != nullptr && !m_nodes->m_nodes.empty();
    if (m_valid)
        m_position = m_nodes->m_nodes.begin();
    return m_valid;
}

bool LxMetadataNodes::Itr::Next()
{
    if (m_valid)
        m_valid = ++m_position != m_nodes->m_nodes.end();
    return m_valid;
}

bool LxMetadataNodes::Itr::IsValid() const
{
    return m_valid;
}

LxMetadataNode* LxMetadataNodes::Itr::Current() const
{
    return m_valid ? m_position->second : nullptr;
}

bool LxMetadataNodes::ConstItr::First()
{
    m_valid = m_nodes != nullptr && !m_nodes->m_nodes.empty();
    if (m_valid)
        m_position = m_nodes->m_nodes.begin();
    return m_valid;
}

bool LxMetadataNodes::ConstItr::Next()
{
    if (m_valid)
        m_valid = ++m_position != m_nodes->m_nodes.end();
    return m_valid;
}

bool LxMetadataNodes::ConstItr::IsValid() const
{
    return m_valid;
}

const LxMetadataNode* LxMetadataNodes::ConstItr::Current() const
{
    return m_valid ? m_position->second : nullptr;
}

LxMetadataNode::~LxMetadataNode()
{
    // Deleting the child collection deletes every child through delete_all, and so the whole
    // subtree below this node.
    delete m_children;
}

void LxMetadataNode::Init(DcmTagKey tag, Type type, const wxString& name, const wxString& value)
{
    m_group = tag.getGroup();
    m_element = tag.getElement();
    m_type = type;
    m_name = name;
    m_value = value;
}

DcmTagKey LxMetadataNode::GetCode() const
{
    return DcmTagKey(m_group, m_element);
}

int LxMetadataNode::ToInt() const
{
    return LxTools::FromString(m_value, 0);
}

double LxMetadataNode::ToDouble() const
{
    return LxTools::FromString(m_value, 0.0);
}

LxMetadataNode* LxMetadataNode::AddChild(DcmTagKey tag, Type type, const wxString& name, const wxString& value)
{
    if (m_children == nullptr)
        m_children = new LxMetadataNodes;
    // An existing child with the same tag comes back unchanged; the type, name and value passed in
    // are then ignored.
    if (LxMetadataNode* existing = m_children->Find(KeyOf(tag)))
        return existing;
    auto* node = new LxMetadataNode;
    node->Init(tag, type, name, value);
    // The key was just found absent, so this Insert keeps the node rather than deleting it.
    m_children->Insert(node);
    return node;
}

LxMetadataNode* LxMetadataNode::FindChild(DcmTagKey tag, bool deep) const
{
    return _FindChild(KeyOf(tag), deep);
}

LxMetadataNode* LxMetadataNode::_FindChild(LxMetadataNodes::Key key, bool deep) const
{
    if (m_children == nullptr)
        return nullptr;
    // Direct children are checked before any descent, so a match one level down wins over deeper
    // ones; among deeper matches, the first found in the iteration order wins.
    if (LxMetadataNode* found = m_children->Find(key))
        return found;
    if (!deep)
        return nullptr;
    LxMetadataNodes::ConstItr child(m_children);
    for (bool more = child.First(); more; more = child.Next())
        if (LxMetadataNode* found = child.Current()->_FindChild(key, true))
            return found;
    return nullptr;
}

wxString LxMetadataNode::GetFormatedValue(bool longForm) const
{
    switch (m_type)
    {
    case MT_DATE:
        return FormatDate(m_value, longForm);
    case MT_NUMBER:
        // A number shows two decimals with thousands separators, e.g. 1234.5 becomes 1,234.50 in
        // an English locale.
        return wxNumberFormatter::ToString(ToDouble(), 2, wxNumberFormatter::Style_WithThousandsSep);
    default:
        return m_value;
    }
}
