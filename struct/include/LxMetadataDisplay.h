#pragma once
#include <array>
#include <memory>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <wx/string.h>

#include "LxDicomTag.h"
#include "LxMetadataView.h"

class LxMetadataDoc;
class LxSliceLoc;
class TiXmlElement;
class ViewParams;

/// Which DICOM attributes the slice views print in the corners: four areas,
/// each a list of lines, each line a list of items, each item a tag between
/// a prefix and a suffix. The document fills its layout once (from the
/// element "MetadataDisplay" of "Settings.xml", or the standard layout) and
/// only reads it afterwards, so render threads may render from it while
/// nobody changes it. Copies are deep: no two layouts share a line.
class LxMetadataDisplay
{
public:
    /// Most lines of an area and items of a line that a layout element gives:
    /// the counts come from a file, and a larger one is cut (with a log line).
    static constexpr int MAX_COUNT = 64;

    using MetadataPtr = boost::intrusive_ptr<const LxMetadataDoc>;

    /// One attribute between a prefix and a suffix.
    class Item
    {
    public:
        /// Empty prefix and suffix, tag (FFFF,FFFF).
        Item() = default;

        const wxString& GetPrefix() const { return m_prefix; }
        void SetPrefix(const wxString& prefix) { m_prefix = prefix; }
        const wxString& GetSuffix() const { return m_suffix; }
        void SetSuffix(const wxString& suffix) { m_suffix = suffix; }
        const DcmTagKey& GetTag() const { return m_tag; }
        void SetTag(const DcmTagKey& tag) { m_tag = tag; }
        /// Nothing for null.
        void CopyFrom(const Item* other);

        /// Appends prefix, value and suffix; prefix and suffix also when no
        /// value is found. Either metadata may be null. Instance Number shows
        /// `number` (the 1-based image item number), Window Width
        /// and Window Center the window on screen (truncated); any other tag
        /// the formatted value of its first node in the image-level, else the
        /// slice-level metadata. Always true.
        bool CreateRepresentation(const MetadataPtr& imageMetadata, const MetadataPtr& sliceMetadata, wxString& text,
                                  int number, const ViewParams& params) const;

        /// "Item" with "prefix", "suffix", "group" and "element" (lower-case
        /// hexadecimal); the caller adds "index".
        std::unique_ptr<TiXmlElement> ToXML() const;
        /// Prefix and suffix (empty when absent), group and element
        /// (hexadecimal, 0 when absent or unreadable). True, also for null.
        bool FromXML(const TiXmlElement* element);

    private:
        wxString m_prefix;
        wxString m_suffix;
        DcmTagKey m_tag{0xFFFF, 0xFFFF};
    };

    /// Items printed one after another, with nothing between them.
    class Line
    {
    public:
        int GetItemCount() const { return int(m_items.size()); }
        /// Null for an index outside the line.
        const Item* GetItem(int index) const;
        /// Appends new items or drops items from the end until there are n (0 for a negative n).
        void SetItemCount(int n);
        void Reset() { m_items.clear(); }
        /// Nothing for null.
        void CopyFrom(const Line* other);

        /// Appends the texts of the items. Always true.
        bool CreateRepresentation(const MetadataPtr& imageMetadata, const MetadataPtr& sliceMetadata, wxString& text,
                                  int number, const ViewParams& params) const;

        /// "Line" with "items"; the caller adds "index".
        std::unique_ptr<TiXmlElement> ToXML() const;
        /// "items" below 1 empties the line; otherwise the line gets that many
        /// (at most MAX_COUNT) and each "Item" child whose "index" (0 when
        /// absent) lies inside reads its values. True, also for null.
        bool FromXML(const TiXmlElement* element);

    private:
        friend class LxMetadataDisplay;

        std::vector<Item> m_items;
    };

    /// The lines of one corner; the area owns them.
    class Area
    {
    public:
        Area() = default;
        Area(const Area& other) { CopyFrom(other); }
        Area& operator=(const Area& other);

        int GetLineCount() const { return int(m_lines.size()); }
        /// Null for an index outside the area.
        const Line* GetLine(int index) const;
        /// Appends empty lines or deletes lines from the end until there are n (0 for a negative n).
        void SetLineCount(int n);
        /// Deletes every line.
        void Reset() { m_lines.clear(); }
        void CopyFrom(const Area& other);

        /// Appends each line's text to `text`, a line feed before it once
        /// `text` is not empty: empty lines at the start add nothing, an
        /// empty line after a text adds a line feed. Always true.
        bool CreateRepresentation(const MetadataPtr& imageMetadata, const MetadataPtr& sliceMetadata, wxString& text,
                                  int number, const ViewParams& params) const;

        /// "Area" with "lines"; the caller adds "index".
        std::unique_ptr<TiXmlElement> ToXML() const;
        /// "lines" of 0 or less empties the area; otherwise the area gets
        /// that many (at most MAX_COUNT) and each "Line" child whose "index"
        /// (0 when absent) lies inside reads its items. True, also for null.
        bool FromXML(const TiXmlElement* element);

    private:
        friend class LxMetadataDisplay;

        std::vector<std::unique_ptr<Line>> m_lines;
    };

    /// Four empty areas.
    LxMetadataDisplay() = default;
    LxMetadataDisplay(const LxMetadataDisplay& other) { CopyFrom(other); }
    LxMetadataDisplay& operator=(const LxMetadataDisplay& other);

    int GetAreaCount() const { return LxMetadataView::AREA_COUNT; }
    /// Null for a location outside 0 to 3.
    const Area* GetArea(LxMetadataView::AreaLocation location) const;
    static LxMetadataView::AreaLocation IndexToType(int index) { return LxMetadataView::AreaLocation(index); }
    static int TypeToIndex(LxMetadataView::AreaLocation location) { return int(location); }
    void CopyFrom(const LxMetadataDisplay& other);

    /// Area 0 becomes four lines: Patient's Name followed by Patient's Sex in
    /// "[" "]", Patient's Birth Date, Modality, and an empty line. The other
    /// areas keep their content.
    void CreateStandard();

    /// The four texts of the slice at `loc` into `view`: on the XY plane with
    /// the slice's own metadata and its item number, on XZ and YZ with the
    /// image-level metadata only and the number of the image's first item.
    /// A location without image leaves the view as it is. Always true. Any
    /// thread, while nobody changes the layout.
    bool CreateRepresentation(const LxSliceLoc& loc, const ViewParams& params, LxMetadataView& view) const;

    /// "MetadataDisplay" with the four areas in order, each "Area" with
    /// "lines" then "index", each "Line" with "items" then "index", each
    /// "Item" with "prefix", "suffix", "group", "element" then "index".
    /// Texts are UTF-8, as TinyXML keeps them.
    std::unique_ptr<TiXmlElement> ToXML() const;
    /// Each child "Area" whose "index" is 0 to 3 is read by that area; areas
    /// not named keep their content. True, also for null.
    bool FromXML(const TiXmlElement* element);

private:
    std::array<Area, LxMetadataView::AREA_COUNT> m_areas;
};
