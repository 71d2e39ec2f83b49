/*
 * Checks DCMTKUtils against DCMTK itself. The value-property table must agree with the data
 * dictionary, tag names must come from that dictionary, and ConvertValueToString must give fixed
 * display forms for dates, times, names, decimals and text. Each case builds a DcmDataset in
 * memory through Put and reads the element back through Display, which starts from kBefore so that
 * a conversion leaving the text unchanged can be seen. Later tests cover the process locale,
 * missing elements, and text converted from the Specific Character Set of the data set or of a
 * sequence item.
 */
#include "DCMTKUtils.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcdict.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcsequen.h>
#include <dcmtk/dcmdata/dctag.h>

#include "LxDataTestSupport.h"

namespace
{
// One display case: the tag, the string stored under it, and the wide text ConvertValueToString
// must give when it is called with false as its last argument.
struct DisplayCase
{
    DcmTagKey tag;
    const char* stored;
    const wchar_t* expected;
};

// Every display case starts from this text, so "left unchanged" is visible.
const wchar_t* const kBefore = L"before";

// Shared by DisplayForms and DisplayFormsIgnoreTheProcessLocale. Times keep only hours and
// minutes, so "07" becomes "07:00". A window centre with two values shows only the first, so
// "40\\400" gives "40". The "2007" row pins the output given for a date shorter than eight
// characters.
const std::vector<DisplayCase> kDisplayCases = {
    {DCM_StudyDate, "20071231", L"2007/12/31"},
    {DCM_PatientBirthDate, "19991231", L"1999/12/31"},
    {DCM_StudyDate, "1993.04.30", L"1993/04/30"}, // old form with separators
    {DCM_StudyDate, "2007", L"2007//07"},
    {DCM_StudyDate, "", kBefore}, // an empty date leaves the text
    {DCM_StudyTime, "142530", L"14:25"},
    {DCM_StudyTime, "14:25:30", L"14:25"}, // old form with colons
    {DCM_StudyTime, "142530.123456", L"14:25"},
    {DCM_AcquisitionTime, "0930", L"09:30"},
    {DCM_StudyTime, "07", L"07:00"},
    {DCM_StudyTime, "", kBefore},       // unparsable times leave the text
    {DCM_StudyTime, "256161", kBefore}, // hour 25
    {DCM_PatientName, "Doe^John", L"Doe^John"},
    {DCM_PatientName, "O'Neil^Mary^^Dr.", L"O'Neil^Mary^^Dr."},
    {DCM_WindowCenter, "40\\400", L"40"},
    {DCM_WindowWidth, "350.5", L"350.5"},
    {DCM_SeriesInstanceUID, "1.2.3.4", L"1.2.3.4"},
    {DCM_StudyDescription, "Chest  ", L"Chest"}, // not in the table: the value as stored, normalised
    {DCM_InstanceNumber, "7", L"7"},
};

// The call must return true in every case, including those where the expected text is kBefore. An
// empty date or the hour 25 therefore counts as converted while the text is left as it was.
wxString Display(DcmElement* element)
{
    wxString text = kBefore;
    EXPECT_TRUE(DCMTKUtils::ConvertValueToString(element, text, false));
    return text;
}

// Finds the element at the top level only (OFFalse turns off the deep search). The returned
// pointer belongs to the item and lives only as long as the item does.
DcmElement* Put(DcmItem& item, const DcmTagKey& tag, const char* value)
{
    EXPECT_TRUE(item.putAndInsertString(tag, value).good());
    DcmElement* element = nullptr;
    EXPECT_TRUE(item.findAndGetElement(tag, element, OFFalse).good());
    return element;
}
} // namespace

// Walks the table up to its VT_NONE sentinel row. For each row it checks that the key is unique,
// that the level is 0 or 1, that the tag is known to the dictionary, and that the type matches the
// dictionary VR. It also checks that both lookup functions return the row unchanged.
TEST(DCMTKUtils, TableRowsAgreeWithTheDictionary)
{
    std::set<uint32_t> keys;
    int rows = 0;
    for (const DCMTKUtils::ValueProps* row = DCMTKUtils::m_ValuePropsTable; row->type != DCMTKUtils::VT_NONE; ++row)
    {
        ++rows;
        const DcmTagKey key(row->group, row->element);
        SCOPED_TRACE(key.toString().c_str());
        // The group takes the upper 16 bits of the key and the element the lower 16; for example,
        // group 0x0010 and element 0x0010 give 0x00100010.
        EXPECT_TRUE(keys.insert(uint32_t(row->group) << 16 | row->element).second) << "listed twice";
        EXPECT_TRUE(row->imageLevel == 0 || row->imageLevel == 1);

        DcmTag tag(key);
        // The checks after this need the VR, so an unknown tag ends the row here.
        ASSERT_STRNE(tag.getTagName(), DcmTag_ERROR_TagName) << "not in the data dictionary";
        const DcmEVR vr = tag.getEVR();
        // The VR decides the type: DA gives a date, TM a time, DS decimals, and any other VR text.
        const DCMTKUtils::ValueType expected = vr == EVR_DA   ? DCMTKUtils::VT_DATE
                                               : vr == EVR_TM ? DCMTKUtils::VT_TIME
                                               : vr == EVR_DS ? DCMTKUtils::VT_DECIMALS
                                                              : DCMTKUtils::VT_TEXT;
        EXPECT_EQ(row->type, expected);

        DCMTKUtils::ValueProps props;
        ASSERT_TRUE(DCMTKUtils::GetValueProps(key, props));
        EXPECT_EQ(props.group, row->group);
        EXPECT_EQ(props.element, row->element);
        EXPECT_EQ(props.type, row->type);
        EXPECT_EQ(props.imageLevel, row->imageLevel);
        EXPECT_EQ(DCMTKUtils::GetValueType(key), row->type);
    }
    // A fixed count, so that a row added or lost shows up even when each remaining row is
    // consistent.
    EXPECT_EQ(rows, 62);

    // Nodes carry the installed dictionary's names.
    EXPECT_STREQ(DcmTag(DCM_PatientName).getTagName(), "PatientName");
    // A retired tag keeps its RETIRED_ prefix, so the test needs a dictionary that lists retired
    // entries.
    EXPECT_STREQ(DcmTag(DcmTagKey(0x0008, 0x0024)).getTagName(), "RETIRED_OverlayDate");
}

// GetTagName returns the dictionary name as a wide string, and an empty string when the dictionary
// does not know the tag.
TEST(DCMTKUtils, TagNamesComeFromTheDictionary)
{
    EXPECT_EQ(DCMTKUtils::GetTagName(DCM_PatientName), L"PatientName");
    EXPECT_EQ(DCMTKUtils::GetTagName(DcmTagKey(0x0032, 0x4000)), L"RETIRED_StudyComments");
    // A private element without its creator is in no dictionary.
    EXPECT_EQ(DCMTKUtils::GetTagName(DcmTagKey(0x7777, 0x1234)), L"");
}

// Spot checks that the table gives study dates the image level 1, while content time and window
// width have level 0.
TEST(DCMTKUtils, LevelsAndKindsOfSomeRows)
{
    DCMTKUtils::ValueProps props;
    ASSERT_TRUE(DCMTKUtils::GetValueProps(DCM_StudyDate, props));
    EXPECT_EQ(props.type, DCMTKUtils::VT_DATE);
    EXPECT_EQ(props.imageLevel, 1);
    ASSERT_TRUE(DCMTKUtils::GetValueProps(DCM_ContentTime, props));
    EXPECT_EQ(props.type, DCMTKUtils::VT_TIME);
    EXPECT_EQ(props.imageLevel, 0);
    ASSERT_TRUE(DCMTKUtils::GetValueProps(DCM_WindowWidth, props));
    EXPECT_EQ(props.type, DCMTKUtils::VT_DECIMALS);
    EXPECT_EQ(props.imageLevel, 0);
}

// A default ValueProps holds only sentinel values. A failed lookup leaves the caller's props
// untouched, which the group set to 0x1234 beforehand shows. The all-ones and all-zeros keys must
// not match the sentinel row.
TEST(DCMTKUtils, TagsOutsideTheTable)
{
    const DCMTKUtils::ValueProps fresh;
    EXPECT_EQ(fresh.group, 0xFFFF);
    EXPECT_EQ(fresh.element, 0xFFFF);
    EXPECT_EQ(fresh.type, -1);
    EXPECT_EQ(fresh.imageLevel, 0xFF);

    DCMTKUtils::ValueProps props;
    props.group = 0x1234;
    EXPECT_FALSE(DCMTKUtils::GetValueProps(DCM_Rows, props));
    EXPECT_EQ(props.group, 0x1234);
    EXPECT_EQ(props.type, -1);
    EXPECT_EQ(DCMTKUtils::GetValueType(DCM_Rows), DCMTKUtils::VT_NONE);
    EXPECT_EQ(DCMTKUtils::GetValueType(DcmTagKey(0xFFFF, 0xFFFF)), DCMTKUtils::VT_NONE);
    EXPECT_EQ(DCMTKUtils::GetValueType(DcmTagKey(0x0000, 0x0000)), DCMTKUtils::VT_NONE);
}

TEST(DCMTKUtils, DisplayForms)
{
    // Each case gets a fresh data set, so no earlier element or character set carries over.
    for (const DisplayCase& c : kDisplayCases)
    {
        SCOPED_TRACE(std::string(c.tag.toString().c_str()) + " [" + c.stored + "]");
        DcmDataset dataset;
        EXPECT_EQ(Display(Put(dataset, c.tag, c.stored)), c.expected);
    }

    // Rows is a binary unsigned 16-bit element that is not in the table, so this overload must
    // still give its number as text.
    DcmDataset dataset;
    ASSERT_TRUE(dataset.putAndInsertUint16(DCM_Rows, 512).good());
    wxString text;
    EXPECT_TRUE(DCMTKUtils::ConvertValueToString(DCM_Rows, &dataset, text, true));
    EXPECT_EQ(text, L"512");
}

// The conversions must give exactly the same text under the locale that LX_ENTER_COMMA_LOCALE
// enters as they give in DisplayForms.
TEST(DCMTKUtils, DisplayFormsIgnoreTheProcessLocale)
{
    LX_ENTER_COMMA_LOCALE();
    for (const DisplayCase& c : kDisplayCases)
    {
        SCOPED_TRACE(std::string(c.tag.toString().c_str()) + " [" + c.stored + "]");
        DcmDataset dataset;
        EXPECT_EQ(Display(Put(dataset, c.tag, c.stored)), c.expected);
    }
}

// Each failing call must return false and leave the text as it was, whether the data set is null,
// the tag is absent or the element is null.
TEST(DCMTKUtils, MissingElementsAndDataSets)
{
    DcmDataset dataset;
    wxString text = kBefore;
    EXPECT_FALSE(DCMTKUtils::ConvertValueToString(DCM_PatientName, nullptr, text, false));
    EXPECT_FALSE(DCMTKUtils::ConvertValueToString(DCM_PatientName, &dataset, text, false));
    EXPECT_FALSE(DCMTKUtils::ConvertValueToString(nullptr, text, false));
    EXPECT_EQ(text, kBefore);

    // Only the top level is searched.
    auto* item = new DcmItem;
    Put(*item, DCM_PatientName, "Nested^Name");
    // The data set takes ownership of the item, so it is not deleted here.
    ASSERT_TRUE(dataset.insertSequenceItem(DCM_OtherPatientIDsSequence, item).good());
    EXPECT_FALSE(DCMTKUtils::ConvertValueToString(DCM_PatientName, &dataset, text, false));
    EXPECT_EQ(text, kBefore);
}

// Each case optionally sets Specific Character Set and then stores a patient name. The last three
// cases give bytes that cannot be converted as declared: no set at all, bytes that are not UTF-8
// under ISO_IR 192, and an unknown set name.
TEST(DCMTKUtils, TextIsConvertedFromTheSpecificCharacterSet)
{
    struct Case
    {
        const char* charset; // null: no Specific Character Set
        const char* stored;
        const wchar_t* expected;
    };
    const std::vector<Case> cases = {
        {"ISO_IR 100", "Buc^J\xe9r\xf4me", L"Buc^Jérôme"},
        {"ISO_IR 192", "Buc^J\xc3\xa9r\xc3\xb4me", L"Buc^Jérôme"},
        {"ISO_IR 144", "\xbb\xee\xda\x63\x65\xdc\xd1\x79\x70\xd3", L"Люкceмбypг"},
        {"ISO_IR 126", "\xc4\xe9\xef\xed\xf5\xf3\xe9\xef\xf2", L"Διονυσιος"},
        {"GB18030", "Wang^XiaoDong=\xcd\xf5^\xd0\xa1\xb6\xab=", L"Wang^XiaoDong=王^小东="},
        {"ISO_IR 100", "Plain^Ascii", L"Plain^Ascii"},
        // What does not convert is read as Latin-1.
        {nullptr, "Buc^J\xe9r\xf4me", L"Buc^Jérôme"},
        {"ISO_IR 192", "Buc^J\xe9r\xf4me", L"Buc^Jérôme"},
        {"NO SUCH SET", "Buc^J\xe9r\xf4me", L"Buc^Jérôme"},
    };
    // Holds whatever the conversions log while the cases run.
    LxCapturedLog log;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.charset ? c.charset : "none");
        DcmDataset dataset;
        if (c.charset)
            Put(dataset, DCM_SpecificCharacterSet, c.charset);
        EXPECT_EQ(Display(Put(dataset, DCM_PatientName, c.stored)), c.expected);
    }
}

// The data set declares UTF-8. The first item declares its own set, and the second, appended after
// it, declares none. Display is given only the element, so the conversion must find the set that
// applies from the items that enclose it.
TEST(DCMTKUtils, SequenceItemsMayNameTheirOwnCharacterSet)
{
    DcmDataset dataset;
    Put(dataset, DCM_SpecificCharacterSet, "ISO_IR 192");
    auto* own = new DcmItem;
    Put(*own, DCM_SpecificCharacterSet, "ISO_IR 100");
    DcmElement* latin = Put(*own, DCM_PatientID, "J\xe9r\xf4me");
    auto* inherited = new DcmItem;
    DcmElement* utf8 = Put(*inherited, DCM_PatientID, "J\xc3\xa9r\xc3\xb4me");
    ASSERT_TRUE(dataset.insertSequenceItem(DCM_OtherPatientIDsSequence, own).good());
    // Both items are owned by the data set from here on, so the element pointers stay valid until
    // the end of the test.
    ASSERT_TRUE(dataset.insertSequenceItem(DCM_OtherPatientIDsSequence, inherited, -2).good());

    EXPECT_EQ(Display(latin), L"Jérôme");
    EXPECT_EQ(Display(utf8), L"Jérôme");
}
