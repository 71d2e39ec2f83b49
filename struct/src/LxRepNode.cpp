/*
 * Tree of index nodes: each node holds counted references to its children and a plain back pointer
 * to its parent, both guarded by the node's own mutex. Parent and child are locked parent first
 * whenever that back pointer is set or cleared, and the destructor clears it in every child. Two
 * static helpers write and read a text held as an XML child element.
 */
#include "LxRepNode.h"

#include <algorithm>
#include <mutex>

#include <tinyxml.h>

#include "LxXmlText.h"

LxRepNode::~LxRepNode()
{
    std::lock_guard lock(m_lock);
    for (const auto& child : m_children)
    {
        // A child kept elsewhere must not point at a freed parent.
        std::lock_guard childLock(child->m_lock);
        child->m_parent = nullptr;
    }
    m_children.clear();
}

int LxRepNode::GetChildCount() const
{
    std::lock_guard lock(m_lock);
    return int(m_children.size());
}

boost::intrusive_ptr<LxRepNode> LxRepNode::GetChild(int index) const
{
    std::lock_guard lock(m_lock);
    if (index < 0 || size_t(index) >= m_children.size())
        return nullptr;
    return m_children[size_t(index)];
}

boost::intrusive_ptr<LxRepNode> LxRepNode::GetParent() const
{
    std::lock_guard lock(m_lock);
    return m_parent;
}

int LxRepNode::AddChild(const boost::intrusive_ptr<LxRepNode>& child)
{
    // A null child gives -1; otherwise the result is the child's new index, 0 for the first one
    // added.
    if (child == nullptr)
        return -1;
    std::lock_guard lock(m_lock);
    {
        std::lock_guard childLock(child->m_lock);
        child->m_parent = this;
    }
    m_children.push_back(child);
    return int(m_children.size()) - 1;
}

void LxRepNode::StableSortChildren(ChildLess less)
{
    std::lock_guard lock(m_lock);
    // Stable, so children that the comparator ties keep their order.
    std::stable_sort(m_children.begin(), m_children.end(), less);
}

bool LxRepNode::RemoveChild(const boost::intrusive_ptr<LxRepNode>& node, bool deep)
{
    std::lock_guard lock(m_lock);
    for (auto it = m_children.begin(); it != m_children.end(); ++it)
    {
        if (*it == node)
        {
            {
                std::lock_guard childLock(node->m_lock);
                node->m_parent = nullptr;
            }
            m_children.erase(it);
            return true;
        }
        // With deep set, subtrees are searched depth first while this node stays locked, and only
        // the first match is removed.
        if (deep && (*it)->RemoveChild(node, true))
            return true;
    }
    return false;
}

bool LxRepNode::AddChldText(TiXmlElement* parent, const char* name, const wxString& text)
{
    // An empty text writes no element, so GetChldText later reports it absent.
    if (parent == nullptr || name == nullptr || text.empty())
        return false;
    auto* element = new TiXmlElement(name);
    element->LinkEndChild(new TiXmlText(LxXmlUtf8(LxXmlSafeText(text)).c_str()));
    parent->LinkEndChild(element);
    return true;
}

bool LxRepNode::GetChldText(const TiXmlElement* parent, const char* name, wxString& text)
{
    if (parent == nullptr || name == nullptr)
        return false;
    const TiXmlElement* element = parent->FirstChildElement(name);
    if (element == nullptr)
        return false;
    bool found = false;
    // With several text nodes the last one wins; with none, the result is false and text is
    // unchanged.
    for (const TiXmlNode* node = element->FirstChild(); node != nullptr; node = node->NextSibling())
    {
        if (const TiXmlText* textNode = node->ToText())
        {
            text = LxXmlSafeText(LxXmlText(textNode->Value()));
            found = true;
        }
    }
    return found;
}
