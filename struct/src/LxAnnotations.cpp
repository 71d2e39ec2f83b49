/*
 * Saves and loads a collection of annotations as an "Annotations" element with one "Annotation"
 * child per annotation. Each loaded annotation is made by the type factory and then fills itself
 * from its child.
 */
#include "LxAnnotations.h"

#include <tinyxml.h>

#include "LxAnnAngle.h"
#include "LxAnnArrow.h"
#include "LxAnnDistance.h"
#include "LxTextAnn.h"
#include "LxXmlText.h"

namespace
{
/// A new empty annotation of the type; null for an unknown one.
boost::intrusive_ptr<LxAnnotation> NewOfType(int type)
{
    switch (type)
    {
    case LxAnnotation::ANN_TEXT:
        return LxTextAnn::New();
    case LxAnnotation::ANN_DISTANCE:
        return LxAnnDistance::New();
    case LxAnnotation::ANN_ANGLE:
        return LxAnnAngle::New();
    case LxAnnotation::ANN_ARROW:
        return LxAnnArrow::New();
    default:
        return nullptr;
    }
}
} // namespace

std::unique_ptr<TiXmlElement> LxAnnotations::ToXML() const
{
    auto element = std::make_unique<TiXmlElement>("Annotations");
    WriteInto(element.get());
    return element;
}

void LxAnnotations::WriteInto(TiXmlElement* element) const
{
    if (element == nullptr)
        return;
    // The element is cleared first, so writing into an existing one replaces its children; null
    // entries are skipped.
    element->Clear();
    for (const boost::intrusive_ptr<LxAnnotation>& annotation : *this)
        if (annotation)
            if (std::unique_ptr<TiXmlElement> child = annotation->ToXML())
                element->LinkEndChild(child.release());
}

bool LxAnnotations::FromXML(const TiXmlElement* element)
{
    if (element == nullptr)
        return true;
    // Loading appends to what the collection already holds. Children with no readable type, an
    // unknown type or a failing FromXML are dropped, and the result is true even then.
    for (const TiXmlElement* child = element->FirstChildElement("Annotation"); child != nullptr;
         child = child->NextSiblingElement("Annotation"))
    {
        int type = 0;
        if (!LxXmlIntAttribute(*child, "type", type))
            continue;
        boost::intrusive_ptr<LxAnnotation> annotation = NewOfType(type);
        if (annotation && annotation->FromXML(child))
            push_back(annotation);
    }
    return true;
}
