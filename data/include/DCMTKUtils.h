#pragma once
#include <cstdint>
#include <map>

#include <wx/string.h>

class DcmTagKey;
class DcmDataset;
class DcmElement;

/// The attribute table: how a DICOM value becomes display text, and whether
/// the attribute belongs to the image-level or the slice-level metadata.
/// All static. The table map is built by Initialize when the library loads
/// and only read afterwards, without a lock.
class DCMTKUtils
{
public:
    /// Value kind of a table row. VT_NUMBER is known to metadata nodes only.
    enum ValueType : int32_t
    {
        VT_NONE = 0,
        VT_TIME = 1,
        VT_DATE = 2,
        VT_TEXT = 3,
        VT_DECIMALS = 4,
        VT_NUMBER = 5
    };

    /// One row of the table; a default row is (FFFF,FFFF), kind -1, level 0xFF.
    struct ValueProps
    {
        uint16_t group = 0xFFFF;
        uint16_t element = 0xFFFF;
        ValueType type = static_cast<ValueType>(-1);
        /// 1 image-level, 0 slice-level.
        uint8_t imageLevel = 0xFF;
    };

    /// The 62 rows in order, ended by a row of kind VT_NONE.
    static const ValueProps m_ValuePropsTable[];

    /// Enters every row of the table into the map. Runs on the loader's thread.
    static void Initialize();

    /// The row's kind; VT_NONE when the tag is not in the table.
    static ValueType GetValueType(const DcmTagKey& tag);
    /// Copies the row; false, `props` unchanged, when the tag is not in the table.
    static bool GetValueProps(const DcmTagKey& tag, ValueProps& props);

    /// Display text of the top-level element `tag` of `dataset` (no search
    /// into sequences); false for a null data set or a missing element.
    /// Call with the owning file's lock held. `flag` has no effect.
    static bool ConvertValueToString(const DcmTagKey& tag, DcmDataset* dataset, wxString& text, bool flag);
    /// Display text of the element's first value: dates "2007/12/31", times
    /// "14:25", everything else the value as stored (UTF-8 from the file's
    /// character set). False, `text` unchanged, for a null or unreadable
    /// element; an empty date or an unparsable time also leaves `text`
    /// unchanged but answers true. Call with the owning file's lock held.
    static bool ConvertValueToString(DcmElement* element, wxString& text, bool flag);

    /// The tag's name in DCMTK's data dictionary ("PatientName", retired ones
    /// with "RETIRED_"); empty when the dictionary has none. Any thread.
    static wxString GetTagName(const DcmTagKey& tag);

private:
    static std::map<uint32_t, ValueProps>& ValuePropsMap();
};
