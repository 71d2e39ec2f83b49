/*
 * Builds the text shown in an image's corner areas from a layout of areas, each holding lines of
 * items, and saves and loads that layout as XML. An item is a prefix, the value of a DICOM tag and
 * a suffix. CreateRepresentation walks areas, lines and items, taking each value from image
 * metadata, then slice metadata, or from the caller for instance number and window. In XML each
 * level writes its child count and numbered children, and loading sizes each level from the count
 * and fills the slots the children name.
 */
#include "LxMetadataDisplay.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <tinyxml.h>

#include "LxImageHandler.h"
#include "LxLog.h"
#include "LxMetadataDoc.h"
#include "LxNumbers.h"
#include "LxProject.h"
#include "LxSliceLoc.h"
#include "LxTools.h"
#include "LxXmlText.h"
#include "ViewParams.h"

namespace
{
// A window value as the corner shows it: truncated, and kept inside int.
int TruncatedWindowValue(double value)
{
    if (std::isnan(value))
        return 0;
    // E.g. 1234.9 shows as 1234, −0.7 as 0, 1e12 as INT_MAX and NaN as 0.
    return int(std::clamp(std::trunc(value), double(INT_MIN), double(INT_MAX)));
}

// The count attribute of a layout element; 0 when absent or unreadable, at
// most MAX_COUNT: the count sizes what the layout allocates.
int ReadCount(const TiXmlElement& element, const char* name)
{
    int count = 0;
    LxXmlIntAttribute(element, name, count);
    // Negative counts pass through, and the callers treat anything below 1 as an empty level.
    if (count > LxMetadataDisplay::MAX_COUNT)
    {
        LxLog::Instance()->ReportWarning(L"Metadata display: %hs=\"%d\" in \"%hs\" cut to %d", name, count,
                                         element.Value(), LxMetadataDisplay::MAX_COUNT);
        count = LxMetadataDisplay::MAX_COUNT;
    }
    return count;
}

// The "index" attribute, 0 when absent.
int ReadIndex(const TiXmlElement& element)
{
    int index = 0;
    LxXmlIntAttribute(element, "index", index);
    return index;
}

void SetIntAttribute(TiXmlElement& element, const char* name, int value)
{
    element.SetAttribute(name, LxNumberToText(value).c_str());
}

void SetTextAttribute(TiXmlElement& element, const char* name, const wxString& value)
{
    element.SetAttribute(name, LxXmlUtf8(value).c_str());
}

// Calls read(index, child) for each child `name` whose "index" lies in [0, count).
template <class Read>
void ReadIndexedChildren(const TiXmlElement& element, const char* name, int count, Read read)
{
    for (const TiXmlElement* child = element.FirstChildElement(name); child != nullptr;
         child = child->NextSiblingElement(name))
    {
        // A child without "index" counts as 0, and a later child with the same index is read again
        // into the same slot.
        const int index = ReadIndex(*child);
        if (index >= 0 && index < count)
            read(index, *child);
    }
}

// Appends the child with its position as "index", after the child's own attributes.
void LinkIndexed(TiXmlElement& parent, std::unique_ptr<TiXmlElement> child, int index)
{
    SetIntAttribute(*child, "index", index);
    parent.LinkEndChild(child.release());
}

LxMetadataDisplay::Item MakeItem(const wchar_t* prefix, const DcmTagKey& tag, const wchar_t* suffix)
{
    LxMetadataDisplay::Item item;
    item.SetPrefix(prefix);
    item.SetTag(tag);
    item.SetSuffix(suffix);
    return item;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Item

void LxMetadataDisplay::Item::CopyFrom(const Item* other)
{
    if (other != nullptr)
        *this = *other;
}

bool LxMetadataDisplay::Item::CreateRepresentation(const MetadataPtr& imageMetadata, const MetadataPtr& sliceMetadata,
                                                   wxString& text, int number, const ViewParams& params) const
{
    wxString value;
    // Instance number, window width and window centre come from the arguments rather than the
    // metadata, so they follow the current view.
    if (m_tag == DCM_InstanceNumber)
        value = LxFormat(L"%d", number);
    else if (m_tag == DCM_WindowWidth)
        value = LxFormat(L"%d", TruncatedWindowValue(params.GetWW()));
    else if (m_tag == DCM_WindowCenter)
        value = LxFormat(L"%d", TruncatedWindowValue(params.GetWL()));
    else
    {
        // The image's metadata is searched before the slice's. A tag found in neither leaves the
        // value empty, yet prefix and suffix are still added, e.g. "[" and "]" give "[]".
        const LxMetadataNode* node = imageMetadata ? imageMetadata->FindNode(m_tag) : nullptr;
        if (node == nullptr && sliceMetadata)
            node = sliceMetadata->FindNode(m_tag);
        if (node != nullptr)
            value = node->GetFormatedValue(false);
    }
    text << m_prefix << value << m_suffix;
    return true;
}

std::unique_ptr<TiXmlElement> LxMetadataDisplay::Item::ToXML() const
{
    auto element = std::make_unique<TiXmlElement>("Item");
    SetTextAttribute(*element, "prefix", m_prefix);
    SetTextAttribute(*element, "suffix", m_suffix);
    SetTextAttribute(*element, "group", LxTools::ToIntString16(m_tag.getGroup()));
    SetTextAttribute(*element, "element", LxTools::ToIntString16(m_tag.getElement()));
    return element;
}

bool LxMetadataDisplay::Item::FromXML(const TiXmlElement* element)
{
    if (element == nullptr)
        return true;
    // Every field is overwritten, and a group or element that does not parse falls back to 0.
    m_prefix = LxXmlText(element->Attribute("prefix"));
    m_suffix = LxXmlText(element->Attribute("suffix"));
    const int group = LxTools::String16ToInt(LxXmlText(element->Attribute("group")), 0);
    const int tagElement = LxTools::String16ToInt(LxXmlText(element->Attribute("element")), 0);
    m_tag = DcmTagKey(Uint16(group), Uint16(tagElement));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Line

const LxMetadataDisplay::Item* LxMetadataDisplay::Line::GetItem(int index) const
{
    return index >= 0 && index < GetItemCount() ? &m_items[size_t(index)] : nullptr;
}

void LxMetadataDisplay::Line::SetItemCount(int n)
{
    // A negative n gives no items; items already present below n are kept.
    m_items.resize(size_t(std::max(n, 0)));
}

void LxMetadataDisplay::Line::CopyFrom(const Line* other)
{
    if (other != nullptr)
        m_items = other->m_items;
}

bool LxMetadataDisplay::Line::CreateRepresentation(const MetadataPtr& imageMetadata, const MetadataPtr& sliceMetadata,
                                                   wxString& text, int number, const ViewParams& params) const
{
    for (const Item& item : m_items)
        item.CreateRepresentation(imageMetadata, sliceMetadata, text, number, params);
    return true;
}

std::unique_ptr<TiXmlElement> LxMetadataDisplay::Line::ToXML() const
{
    auto element = std::make_unique<TiXmlElement>("Line");
    SetIntAttribute(*element, "items", GetItemCount());
    for (int i = 0; i < GetItemCount(); ++i)
        LinkIndexed(*element, m_items[size_t(i)].ToXML(), i);
    return element;
}

bool LxMetadataDisplay::Line::FromXML(const TiXmlElement* element)
{
    if (element == nullptr)
        return true;
    const int count = ReadCount(*element, "items");
    if (count < 1)
    {
        Reset();
        return true;
    }
    // Slots that no child names keep the items they held before loading.
    SetItemCount(count);
    ReadIndexedChildren(*element, "Item", count,
                        [this](int index, const TiXmlElement& child) { m_items[size_t(index)].FromXML(&child); });
    return true;
}

// ---------------------------------------------------------------------------------------------
// Area

LxMetadataDisplay::Area& LxMetadataDisplay::Area::operator=(const Area& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

const LxMetadataDisplay::Line* LxMetadataDisplay::Area::GetLine(int index) const
{
    return index >= 0 && index < GetLineCount() ? m_lines[size_t(index)].get() : nullptr;
}

void LxMetadataDisplay::Area::SetLineCount(int n)
{
    const size_t count = size_t(std::max(n, 0));
    // Lines past n are destroyed, existing ones below n are kept, and new ones start empty; each
    // line is owned by its unique_ptr.
    m_lines.resize(std::min(count, m_lines.size()));
    while (m_lines.size() < count)
        m_lines.push_back(std::make_unique<Line>());
}

void LxMetadataDisplay::Area::CopyFrom(const Area& other)
{
    if (this == &other)
        return;
    Reset();
    SetLineCount(other.GetLineCount());
    for (int i = 0; i < GetLineCount(); ++i)
        m_lines[size_t(i)]->CopyFrom(other.GetLine(i));
}

bool LxMetadataDisplay::Area::CreateRepresentation(const MetadataPtr& imageMetadata, const MetadataPtr& sliceMetadata,
                                                   wxString& text, int number, const ViewParams& params) const
{
    for (const auto& line : m_lines)
    {
        wxString lineText;
        line->CreateRepresentation(imageMetadata, sliceMetadata, lineText, number, params);
        // A newline goes in only once text is non-empty, so leading empty lines vanish: lines "",
        // "B" give "B", while "A", "", "B" give "A\n\nB".
        if (!text.empty())
            text << L'\n';
        text << lineText;
    }
    return true;
}

std::unique_ptr<TiXmlElement> LxMetadataDisplay::Area::ToXML() const
{
    auto element = std::make_unique<TiXmlElement>("Area");
    SetIntAttribute(*element, "lines", GetLineCount());
    for (int i = 0; i < GetLineCount(); ++i)
        LinkIndexed(*element, m_lines[size_t(i)]->ToXML(), i);
    return element;
}

bool LxMetadataDisplay::Area::FromXML(const TiXmlElement* element)
{
    if (element == nullptr)
        return true;
    const int count = ReadCount(*element, "lines");
    if (count <= 0)
    {
        Reset();
        return true;
    }
    SetLineCount(count);
    ReadIndexedChildren(*element, "Line", count,
                        [this](int index, const TiXmlElement& child) { m_lines[size_t(index)]->FromXML(&child); });
    return true;
}

// ---------------------------------------------------------------------------------------------
// Layout

LxMetadataDisplay& LxMetadataDisplay::operator=(const LxMetadataDisplay& other)
{
    // No self-check is needed here, because each Area::CopyFrom returns early when given itself.
    CopyFrom(other);
    return *this;
}

const LxMetadataDisplay::Area* LxMetadataDisplay::GetArea(LxMetadataView::AreaLocation location) const
{
    const int index = TypeToIndex(location);
    return index >= 0 && index < GetAreaCount() ? &m_areas[size_t(index)] : nullptr;
}

void LxMetadataDisplay::CopyFrom(const LxMetadataDisplay& other)
{
    for (size_t i = 0; i < m_areas.size(); ++i)
        m_areas[i].CopyFrom(other.m_areas[i]);
}

void LxMetadataDisplay::CreateStandard()
{
    Area& area = m_areas[0];
    area.SetLineCount(4);
    area.m_lines[0]->m_items = {MakeItem(L"", DCM_PatientName, L""), MakeItem(L"[", DCM_PatientSex, L"]")};
    area.m_lines[1]->m_items = {MakeItem(L"", DCM_PatientBirthDate, L"")};
    area.m_lines[2]->m_items = {MakeItem(L"", DCM_Modality, L"")};
    area.m_lines[3]->Reset();
}

bool LxMetadataDisplay::CreateRepresentation(const LxSliceLoc& loc, const ViewParams& params,
                                             LxMetadataView& view) const
{
    const boost::intrusive_ptr<const LxImageHandler> image = loc.GetImage();
    // With no image, nothing is written to the view and the call still succeeds.
    if (!image)
        return true;
    const MetadataPtr imageMetadata = image->GetImageMetadata();
    MetadataPtr sliceMetadata;
    // Slice and frame are known only on the XY plane; other planes use 0 for both and get no slice
    // metadata.
    const int slice = loc.IsPlaneXY() ? loc.GetImageSliceIndex() : 0;
    const int frame = loc.IsPlaneXY() ? loc.GetTimeFrameIndex() : 0;
    if (loc.IsPlaneXY())
        sliceMetadata = image->GetSliceMetadata(slice, frame);
    // The project's item number: of a set merged from single images, each is item 0 of its own image.
    const boost::intrusive_ptr<const LxProject> project = loc.GetProject();
    // The item index is 0-based and is shown 1-based, e.g. item 0 shows as 1.
    const int number = (project ? project->GetImageItemIndex(loc.GetImageIndex(), slice, frame)
                                : image->GetImageItemIndex(slice, frame)) +
                       1;

    for (int i = 0; i < GetAreaCount(); ++i)
    {
        wxString text;
        m_areas[size_t(i)].CreateRepresentation(imageMetadata, sliceMetadata, text, number, params);
        // Each area's text is built up from empty, so the view gets exactly that area's lines.
        view.SetArea(IndexToType(i), text);
    }
    return true;
}

std::unique_ptr<TiXmlElement> LxMetadataDisplay::ToXML() const
{
    auto element = std::make_unique<TiXmlElement>("MetadataDisplay");
    for (int i = 0; i < GetAreaCount(); ++i)
        LinkIndexed(*element, m_areas[size_t(i)].ToXML(), i);
    return element;
}

bool LxMetadataDisplay::FromXML(const TiXmlElement* element)
{
    if (element == nullptr)
        return true;
    for (const TiXmlElement* child = element->FirstChildElement("Area"); child != nullptr;
         child = child->NextSiblingElement("Area"))
    {
        // An area without "index" is not meant for any corner.
        int index = -1;
        // Areas that no child names keep their current layout, and a later child with the same
        // index is read over an earlier one.
        if (LxXmlIntAttribute(*child, "index", index) && index >= 0 && index < GetAreaCount())
            m_areas[size_t(index)].FromXML(child);
    }
    return true;
}
