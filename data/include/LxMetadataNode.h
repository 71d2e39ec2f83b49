#pragma once
#include <cstdint>
#include <map>

#include <wx/string.h>

class DcmTagKey;
class LxMetadataNode;

/// The children of a metadata node in tag order (group, then element), each
/// owned by the collection: destroying it deletes every node and subtree.
/// Not copyable. Read-only after loading, so it may be read from any thread.
class LxMetadataNodes
{
public:
    /// (group << 16 | element): its unsigned order is the tag order.
    using Key = uint32_t;

    /// Walks a collection (which may be null) in tag order.
    class Itr
    {
    public:
        explicit Itr(LxMetadataNodes* nodes) : m_nodes(nodes) {}
        /// Moves to the first child; false when there is none.
        bool First();
        /// Moves on; false at the end.
        bool Next();
        bool IsValid() const;
        /// The child the iterator stands on, or null.
        LxMetadataNode* Current() const;

    private:
        LxMetadataNodes* m_nodes;
        std::map<Key, LxMetadataNode*>::iterator m_position;
        bool m_valid = false;
    };

    /// Itr over a const collection.
    class ConstItr
    {
    public:
        explicit ConstItr(const LxMetadataNodes* nodes) : m_nodes(nodes) {}
        bool First();
        bool Next();
        bool IsValid() const;
        const LxMetadataNode* Current() const;

    private:
        const LxMetadataNodes* m_nodes;
        std::map<Key, LxMetadataNode*>::const_iterator m_position;
        bool m_valid = false;
    };

    LxMetadataNodes() = default;
    virtual ~LxMetadataNodes();
    LxMetadataNodes(const LxMetadataNodes&) = delete;
    LxMetadataNodes& operator=(const LxMetadataNodes&) = delete;

    /// Deletes every node and empties the collection.
    void delete_all();
    size_t size() const { return m_nodes.size(); }
    bool empty() const { return m_nodes.empty(); }

    /// Takes `node` under its tag; false (and `node` deleted) when the tag
    /// is there already: the first node stays.
    bool Insert(LxMetadataNode* node);
    /// The node under the tag, or null.
    LxMetadataNode* Find(Key key) const;

private:
    std::map<Key, LxMetadataNode*> m_nodes;
};

/// One attribute of a metadata document: tag, value kind, the data
/// dictionary's name and the display text, with children in tag order.
/// Not copyable (children would be shared).
class LxMetadataNode
{
public:
    /// Value kind of a node.
    enum Type
    {
        MT_TEXT = 1,
        MT_DECIMALS = 2,
        MT_NUMBER = 3,
        MT_DATE = 4,
        MT_TIME = 5
    };

    /// A node of tag (FFFF,FFFF), kind text, empty name and value.
    LxMetadataNode() = default;
    virtual ~LxMetadataNode();
    LxMetadataNode(const LxMetadataNode&) = delete;
    LxMetadataNode& operator=(const LxMetadataNode&) = delete;

    void Init(DcmTagKey tag, Type type, const wxString& name, const wxString& value);

    DcmTagKey GetCode() const;
    Type GetType() const { return m_type; }
    const wxString& GetName() const { return m_name; }
    const wxString& GetValue() const { return m_value; }
    /// The value's leading integer, 0 when there is none.
    int ToInt() const;
    /// The value's leading decimal number ('.' as the decimal point whatever
    /// the locale), 0 when there is none: "40\400" gives 40.
    double ToDouble() const;

    /// The children, null before the first one is added.
    LxMetadataNodes* GetChildren() const { return m_children; }
    bool HasChildren() const { return m_children != nullptr && !m_children->empty(); }
    int GetChildCount() const { return m_children != nullptr ? int(m_children->size()) : 0; }

    /// Adds a child and answers it; a tag that is there already keeps its
    /// first node, which is answered.
    LxMetadataNode* AddChild(DcmTagKey tag, Type type, const wxString& name, const wxString& value);
    /// The direct child with the tag; when there is none and `deep` is set,
    /// the first match in the children's subtrees (tag order, depth first).
    /// Null when nothing is found.
    LxMetadataNode* FindChild(DcmTagKey tag, bool deep) const;

    /// The value for people: dates in the short (or long) date form of the
    /// process locale, empty for a value that is no valid date; numbers with
    /// the locale's separators and two decimals; anything else as it is.
    wxString GetFormatedValue(bool longForm) const;

    /// The collection key of the node's tag.
    LxMetadataNodes::Key GetKey() const { return uint32_t(m_group) << 16 | m_element; }

private:
    LxMetadataNode* _FindChild(LxMetadataNodes::Key key, bool deep) const;

    LxMetadataNodes* m_children = nullptr;
    uint16_t m_group = 0xFFFF;
    uint16_t m_element = 0xFFFF;
    Type m_type = MT_TEXT;
    wxString m_value;
    wxString m_name;
};
