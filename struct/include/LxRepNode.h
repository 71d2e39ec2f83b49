#pragma once
#include <mutex>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <wx/string.h>

#include "LxCriticalSection.h"
#include "LxObject.h"

class TiXmlElement;

/// The kind of a patient index node.
enum LxRepNodeType
{
    LxRepNodeRoot = 1,
    LxRepNodePatient = 2,
    LxRepNodeSerie = 3,
    LxRepNodeStudy = 4,
};

/// A node of the patient index: root, patient, study or series, with its
/// children in insertion order. Shared through boost::intrusive_ptr; the
/// parent is a plain pointer, cleared when the node is removed from its
/// parent or the parent goes.
///
/// Each node guards its children, parent and fields with its own recursive
/// lock. Locks nest only downwards (root, patient, study, series): never take
/// a node's lock while holding the lock of one of its descendants.
class LxRepNode : public LxObject
{
public:
    /// Releases the children under the node's lock.
    ~LxRepNode() override;
    LxRepNode(const LxRepNode&) = delete;
    LxRepNode& operator=(const LxRepNode&) = delete;

    LxRepNodeType GetNodeType() const { return m_type; }
    int GetChildCount() const;
    /// Null for an index outside the children.
    boost::intrusive_ptr<LxRepNode> GetChild(int index) const;
    /// Null for the root and for a node that is not attached.
    boost::intrusive_ptr<LxRepNode> GetParent() const;
    /// Removes `node` from the children (compared by identity); with `deep`
    /// also from the children's subtrees, stopping at the first hit. False
    /// when it was not found.
    bool RemoveChild(const boost::intrusive_ptr<LxRepNode>& node, bool deep);

    /// The node's own element with its attributes and text children; the
    /// caller owns it. Null when it cannot be made.
    virtual TiXmlElement* ToXML() const = 0;

    /// The node's lock, for walks that must see a consistent tree (hold it
    /// while reading the children, downwards only).
    LxCriticalSection& GetSynchObject() const { return m_lock; }

protected:
    explicit LxRepNode(LxRepNodeType type) : m_type(type) {}

    /// Makes this node the child's parent and appends it; its index, or -1
    /// for a null child.
    int AddChild(const boost::intrusive_ptr<LxRepNode>& child);
    using ChildLess = bool (*)(const boost::intrusive_ptr<LxRepNode>&, const boost::intrusive_ptr<LxRepNode>&);
    /// Orders the children by `less` under the node's lock, keeping the
    /// order of equal ones.
    void StableSortChildren(ChildLess less);

    /// Appends an element `name` holding `text` as UTF-8; false (nothing
    /// appended) for an empty text or a null parent or name.
    static bool AddChldText(TiXmlElement* parent, const char* name, const wxString& text);
    /// The text of the child element `name` (the last of its text nodes);
    /// false when the element is missing or holds no text.
    static bool GetChldText(const TiXmlElement* parent, const char* name, wxString& text);

    /// The first child of class Node for which pred(const Node&) holds; null when none.
    template <class Node, class Pred>
    boost::intrusive_ptr<Node> FindChild(Pred pred) const
    {
        std::lock_guard lock(m_lock);
        for (const auto& child : m_children)
            if (auto node = boost::dynamic_pointer_cast<Node>(child); node != nullptr && pred(*node))
                return node;
        return nullptr;
    }
    /// A copy of a field of the node, read under its lock.
    template <class T>
    T GetLocked(const T& field) const
    {
        std::lock_guard lock(m_lock);
        return field;
    }
    /// Sets a field of the node under its lock.
    template <class T>
    void SetLocked(T& field, const T& value)
    {
        std::lock_guard lock(m_lock);
        field = value;
    }

    mutable LxCriticalSection m_lock;

private:
    friend class LxRep;

    const LxRepNodeType m_type;
    std::vector<boost::intrusive_ptr<LxRepNode>> m_children;
    LxRepNode* m_parent = nullptr;
};
