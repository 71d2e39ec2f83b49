#pragma once
#include <list>
#include <memory>

#include <boost/intrusive_ptr.hpp>

#include "LxAnnotation.h"

class TiXmlElement;

/// Walks an annotation list (which may be null); stands at the end until First.
template <class List, class Iterator, class Element>
class LxAnnotationsItrT
{
public:
    explicit LxAnnotationsItrT(List* list) : m_list(list) {}

    /// False for a null or empty list.
    bool First()
    {
        m_valid = m_list != nullptr && !m_list->empty();
        if (m_valid)
            m_position = m_list->begin();
        return m_valid;
    }
    /// False at the end, and it stays false.
    bool Next()
    {
        if (!m_valid)
            return false;
        ++m_position;
        m_valid = m_position != m_list->end();
        return m_valid;
    }
    bool IsValid() const { return m_valid; }
    /// Null when not on an element.
    boost::intrusive_ptr<Element> Current() const { return m_valid ? *m_position : nullptr; }
    boost::intrusive_ptr<Element> operator*() const { return Current(); }

private:
    List* m_list;
    Iterator m_position{};
    bool m_valid = false;
};

/// The annotations of a project in drawing and file order. The views use
/// the list operations directly; copies share the annotation objects.
/// Belongs to the UI thread; renderers draw from a copy.
class LxAnnotations : public std::list<boost::intrusive_ptr<LxAnnotation>>
{
public:
    using Itr = LxAnnotationsItrT<LxAnnotations, iterator, LxAnnotation>;
    using ConstItr = LxAnnotationsItrT<const LxAnnotations, const_iterator, const LxAnnotation>;

    /// A new element "Annotations" with one child per annotation, in list order.
    std::unique_ptr<TiXmlElement> ToXML() const;
    /// Appends the annotations that the "Annotation" children describe;
    /// children of unknown type or that do not read whole are skipped.
    /// True, also for null.
    bool FromXML(const TiXmlElement* element);
    /// Replaces the children of `element` by the annotations; nothing for null.
    void WriteInto(TiXmlElement* element) const;
};
