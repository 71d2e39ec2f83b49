/*
 * Tests the metadata display layout: four corner areas, each holding lines of items, and each item
 * a prefix, a DICOM tag and a suffix. FromXmlText parses a layout element, optionally laid over
 * the standard layout. Describe flattens a layout into a compact string, so whole layouts compare
 * as one value. The fixture writes small DICOM test series, opens them as projects and renders a
 * layout for one slice location through CreateRepresentation into an LxMetadataView, whose four
 * area texts are checked. Further tests cover the limits and defaults of reading, warnings for
 * clipped counts, the written attribute order, deep copies and the view's bounds checks.
 */
#include "LxMetadataDisplay.h"

#include <optional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>
#include <tinyxml.h>

#include "LxMetadataDoc.h"
#include "LxSliceLoc.h"
#include "LxStructTestSupport.h"
#include "LxTestLocale.h"
#include "LxTestLog.h"
#include "LxTestSeries.h"
#include "LxTools.h"
#include "ViewParams.h"

namespace
{
using Area = LxMetadataView::AreaLocation;

/// A layout read from the text of a "MetadataDisplay" element, over the
/// standard layout when `standard` is set. Fails the test when the text does not parse.
LxMetadataDisplay FromXmlText(const std::string& xml, bool standard = false)
{
    LxMetadataDisplay display;
    // The standard layout goes in first so that tests can see which parts FromXML replaces and
    // which it keeps.
    if (standard)
        display.CreateStandard();
    TiXmlDocument doc;
    doc.Parse(xml.c_str(), nullptr, TIXML_ENCODING_UTF8);
    EXPECT_FALSE(doc.Error()) << doc.ErrorDesc() << " in " << xml;
    // EXPECT instead of ASSERT because the helper returns a value; the layout read so far is still
    // returned.
    EXPECT_TRUE(display.FromXML(doc.RootElement()));
    return display;
}

std::string Print(const TiXmlElement& element)
{
    TiXmlPrinter printer;
    // Stream printing writes no indentation or line breaks, so a written layout compares as a
    // single line.
    printer.SetStreamPrinting();
    element.Accept(&printer);
    return printer.Str();
}

/// The layout as text: per area "<lines>:" and its lines separated by "|",
/// each item prefix{group,element}suffix; areas separated by "; ".
std::string Describe(const LxMetadataDisplay& display)
{
    std::string out;
    // Tags print as hexadecimal without leading zeros: Patient's Name (0010,0010) becomes {10,10},
    // and an item without a tag shows {ffff,ffff}.
    for (int a = 0; a < display.GetAreaCount(); ++a)
    {
        const LxMetadataDisplay::Area* area = display.GetArea(LxMetadataDisplay::IndexToType(a));
        out += (a > 0 ? "; " : "") + std::to_string(area->GetLineCount()) + ":";
        for (int l = 0; l < area->GetLineCount(); ++l)
        {
            const LxMetadataDisplay::Line* line = area->GetLine(l);
            out += l > 0 ? "|" : "";
            for (int i = 0; i < line->GetItemCount(); ++i)
            {
                const LxMetadataDisplay::Item* item = line->GetItem(i);
                out += item->GetPrefix().utf8_string() + "{" + LxTools::ToIntString16(item->GetTag().getGroup()).utf8_string() +
                       "," + LxTools::ToIntString16(item->GetTag().getElement()).utf8_string() + "}" +
                       item->GetSuffix().utf8_string();
            }
        }
    }
    return out;
}

// In the standard layout the top-left area holds Patient's Name with Patient's Sex in brackets,
// Birth Date, Modality and an empty fourth line; the other three areas are empty.
const std::string kStandard = "4:{10,10}[{10,40}]|{10,30}|{8,60}|; 0:; 0:; 0:";

std::string AreaText(const LxMetadataView& view, Area area)
{
    wxString text;
    // GetArea fails only for a location outside the four areas; the failure is recorded and an
    // empty string comes back.
    EXPECT_TRUE(view.GetArea(area, text));
    return text.utf8_string();
}

class LxMetadataDisplayTest : public LxProjectTestBase
{
protected:
    /// A CT volume of `slices` slices whose files all say Instance Number 17
    /// and window 2000/500, with Patient's Sex when given.
    ProjectPtr OpenCt(int slices, std::optional<std::string> sex)
    {
        LxTestSeries series;
        series.slices = slices;
        // The lambda captures sex by value because it runs later, once for each file written; the
        // slice index is unused.
        series.edit = [sex](LxTestDicom& file, int) {
            file.Set(DCM_PatientName, "Doe^Jane").Set(DCM_PatientBirthDate, "19610507").Set(DCM_InstanceNumber, "17");
            file.Set(DCM_WindowWidth, "2000").Set(DCM_WindowCenter, "500");
            if (sex)
                file.Set(DCM_PatientSex, *sex);
        };
        return Open(LxWriteTestSeries(m_folder / "ct", series));
    }

    /// The formatted value of the tag in the image-level metadata of the project's first image.
    static std::string ImageValue(const ProjectPtr& project, const DcmTagKey& tag)
    {
        const LxMetadataNode* node = project->GetImage(0)->GetImageMetadata()->FindNode(tag);
        // A missing node yields a visible marker, so later comparisons fail with a readable value
        // instead of crashing.
        return node != nullptr ? node->GetFormatedValue(false).utf8_string() : std::string("<missing>");
    }

    static LxSliceLoc ItemLoc(const ProjectPtr& project, int item)
    {
        LxSliceLoc loc;
        EXPECT_TRUE(project->GetImageItemLoc(item, loc));
        return loc;
    }

    // Holds the window width and level the rendering reads for the window tags.
    ViewParams m_params;
};
} // namespace

// ---------------------------------------------------------------------------------------------
// Rendering the corners of a slice

TEST_F(LxMetadataDisplayTest, StandardLayoutPrintsNameSexBirthDateAndModalityInAreaZero)
{
    struct Case
    {
        std::optional<std::string> sex;
        std::string shown;
    };
    // Without Patient's Sex the brackets still print, because prefix and suffix do not depend on
    // the value.
    for (const Case& c : {Case{"M", "[M]"}, Case{std::nullopt, "[]"}})
    {
        SCOPED_TRACE(c.shown);
        const ProjectPtr project = OpenCt(3, c.sex);
        ASSERT_TRUE(project);
        // Read from the metadata rather than written out, since its formatting follows the locale.
        const std::string birthDate = ImageValue(project, DCM_PatientBirthDate);
        ASSERT_FALSE(birthDate.empty());

        LxMetadataDisplay display;
        display.CreateStandard();
        LxMetadataView view;
        ASSERT_TRUE(display.CreateRepresentation(ItemLoc(project, 1), m_params, view));
        // The trailing line feed comes from the standard layout's empty fourth line.
        EXPECT_EQ(AreaText(view, LxMetadataView::AREA_TOP_LEFT), "Doe^Jane" + c.shown + "\n" + birthDate + "\nCT\n");
        for (const Area other : {LxMetadataView::AREA_TOP_RIGHT, LxMetadataView::AREA_BOTTOM_RIGHT,
                                 LxMetadataView::AREA_BOTTOM_LEFT})
            EXPECT_EQ(AreaText(view, other), "");
    }
}

// A birth in 1911 must not read like one in 2011: the corner's date has its year in four digits.
TEST_F(LxMetadataDisplayTest, ACornersDateShowsItsYearInFourDigits)
{
    LxTestSeries series;
    series.slices = 1;
    series.edit = [](LxTestDicom& file, int) {
        file.Set(DCM_PatientName, "Old^Man").Set(DCM_PatientBirthDate, "19111111").Set(DCM_PatientSex, "M");
    };
    const ProjectPtr project = Open(LxWriteTestSeries(m_folder / "ct", series));
    ASSERT_TRUE(project);
    LxMetadataDisplay display;
    display.CreateStandard();
    struct Case
    {
        const char* locale;
        const char* date;
    };
    for (const Case& c : {Case{"C", "11/11/1911"}, Case{"de_DE.UTF-8", "11.11.1911"}})
    {
        SCOPED_TRACE(c.locale);
        const LxLocaleScope locale(c.locale);
        // The German locale must be installed on the machine; the message names the script that
        // installs it.
        ASSERT_TRUE(locale.Active()) << "run scripts/install-deps.sh";
        LxMetadataView view;
        ASSERT_TRUE(display.CreateRepresentation(ItemLoc(project, 0), m_params, view));
        EXPECT_EQ(AreaText(view, LxMetadataView::AREA_TOP_LEFT), std::string("Old^Man[M]\n") + c.date + "\nCT\n");
    }
}

TEST_F(LxMetadataDisplayTest, InstanceNumberIsTheItemNumberAndTheWindowIsTheOneOnScreen)
{
    const ProjectPtr project = OpenCt(5, "F");
    ASSERT_TRUE(project);
    // Items are Instance Number (0020,0013), Window Width (0028,1051) and Window Center
    // (0028,1050).
    const LxMetadataDisplay display = FromXmlText(R"(<MetadataDisplay><Area index="2" lines="1"><Line items="3">
        <Item index="0" prefix="Im: " group="20" element="13"/>
        <Item index="1" prefix=" W: " group="28" element="1051"/>
        <Item index="2" prefix=" L: " group="28" element="1050"/></Line></Area></MetadataDisplay>)");
    m_params.SetWW(399.7);
    m_params.SetWL(-40.9);

    LxMetadataView view;
    // Item 3 is shown as Instance Number 4, its position plus one, not the files' 17. The window
    // comes from m_params rather than the files' 2000/500 and is cut toward zero: 399.7 gives 399
    // and -40.9 gives -40.
    ASSERT_TRUE(display.CreateRepresentation(ItemLoc(project, 3), m_params, view));
    // The files say Instance Number 17 and carry their own window.
    EXPECT_EQ(AreaText(view, LxMetadataView::AREA_BOTTOM_RIGHT), "Im: 4 W: 399 L: -40");
}

// A set merged from single images (radiographs of three sizes, each an image
// of its own) numbers them by the project's items, not each as its own first.
TEST_F(LxMetadataDisplayTest, InstanceNumberCountsTheItemsOfASetMergedFromSingleImages)
{
    LxTestSeries series;
    series.slices = 3;
    series.edit = [](LxTestDicom& file, int slice) {
        LxTestPixelFormat format;
        // The differing column counts (4, 5, 6) stop the files from stacking, so each becomes its
        // own image while the project keeps one volume.
        format.columns = 4 + slice;
        file.SetPixels(format).Set(DCM_Modality, "CR").Set(DCM_InstanceNumber, "17");
    };
    const ProjectPtr project = Open(LxWriteTestSeries(m_folder / "cr", series));
    ASSERT_TRUE(project);
    ASSERT_EQ(project->GetImageCount(), 3);
    ASSERT_EQ(project->GetVolumeCount(), 1);
    const LxMetadataDisplay display = FromXmlText(R"(<MetadataDisplay><Area index="0" lines="1"><Line items="1">
        <Item index="0" prefix="Im: " group="20" element="13"/></Line></Area></MetadataDisplay>)");
    for (int item = 0; item < 3; ++item)
    {
        LxMetadataView view;
        ASSERT_TRUE(display.CreateRepresentation(ItemLoc(project, item), m_params, view));
        EXPECT_EQ(AreaText(view, LxMetadataView::AREA_TOP_LEFT), "Im: " + std::to_string(item + 1));
    }
}

TEST_F(LxMetadataDisplayTest, ASidePlaneHasNoSliceLevelValuesButKeepsPrefixAndSuffix)
{
    const ProjectPtr project = OpenCt(4, "M");
    ASSERT_TRUE(project);
    // Rows and Modality are slice-level attributes, Patient's Name image-level.
    const LxMetadataDisplay display = FromXmlText(R"(<MetadataDisplay><Area index="1" lines="1"><Line items="4">
        <Item index="0" prefix="rows&lt;" suffix="&gt;" group="28" element="10"/>
        <Item index="1" prefix=" " suffix="." group="8" element="60"/>
        <Item index="2" prefix=" " group="10" element="10"/>
        <Item index="3" prefix=" #" group="20" element="13"/></Line></Area></MetadataDisplay>)");

    LxMetadataView onSlice;
    ASSERT_TRUE(display.CreateRepresentation(ItemLoc(project, 2), m_params, onSlice));
    EXPECT_EQ(AreaText(onSlice, LxMetadataView::AREA_TOP_RIGHT), "rows<3> CT. Doe^Jane #3");

    LxSliceLoc side;
    // A side plane through the volume carries no single file's slice-level values, so Rows and
    // Modality render empty while their prefixes and suffixes remain.
    ASSERT_TRUE(project->GetSliceLoc(project->GetImage(0), XZ, 1, 0, side));
    LxMetadataView onSide;
    ASSERT_TRUE(display.CreateRepresentation(side, m_params, onSide));
    EXPECT_EQ(AreaText(onSide, LxMetadataView::AREA_TOP_RIGHT), "rows<> . Doe^Jane #1");
}

TEST_F(LxMetadataDisplayTest, ALocationWithoutImageLeavesTheViewAsItIs)
{
    LxMetadataDisplay display;
    display.CreateStandard();
    LxMetadataView view;
    view.SetArea(LxMetadataView::AREA_TOP_LEFT, L"before");
    // A default location has no image; rendering reports success and writes nothing.
    EXPECT_TRUE(display.CreateRepresentation(LxSliceLoc(), m_params, view));
    EXPECT_EQ(AreaText(view, LxMetadataView::AREA_TOP_LEFT), "before");
}

TEST_F(LxMetadataDisplayTest, AreaTextsJoinLinesWithLineFeedsButEmptyLinesAtTheStartAddNothing)
{
    // Prefix-only items print without any metadata.
    const LxMetadataDisplay display = FromXmlText(R"(<MetadataDisplay><Area index="3" lines="5">
        <Line index="2" items="2"><Item index="0" prefix="a"/><Item index="1" prefix="b"/></Line>
        <Line index="4" items="1"><Item prefix="c"/></Line></Area></MetadataDisplay>)");
    wxString text;
    ASSERT_TRUE(display.GetArea(LxMetadataView::AREA_BOTTOM_LEFT)->CreateRepresentation(nullptr, nullptr, text, 1, m_params));
    EXPECT_EQ(text, L"ab\n\nc");
}

// ---------------------------------------------------------------------------------------------
// Reading and writing the layout

TEST_F(LxMetadataDisplayTest, ReadsTheLayoutElement)
{
    struct Case
    {
        const char* what;
        std::string xml;
        bool overStandard;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"an area with index 4 is ignored", R"(<M><Area index="4" lines="1"><Line items="1"/></Area></M>)", true,
         kStandard},
        {"an area without index is ignored", R"(<M><Area lines="1"><Line items="1"/></Area></M>)", true, kStandard},
        {"lines 0 empties the area", R"(<M><Area index="0" lines="0"/></M>)", true, "0:; 0:; 0:; 0:"},
        {"negative lines empty the area", R"(<M><Area index="0" lines="-3"/></M>)", true, "0:; 0:; 0:; 0:"},
        {"group 28 element 1050 is Window Center",
         R"(<M><Area index="1" lines="1"><Line index="0" items="1"><Item index="0" prefix="L=" group="28" element="1050"/></Line></Area></M>)",
         false, "0:; 1:L={28,1050}; 0:; 0:"},
        {"a missing index counts 0",
         R"(<M><Area index="2" lines="2"><Line items="2"><Item suffix="s" group="8" element="60"/></Line></Area></M>)",
         false, "0:; 0:; 2:{8,60}s{ffff,ffff}|; 0:"},
        {"children outside the counts are skipped",
         R"(<M><Area index="0" lines="1"><Line index="1" items="1"/><Line index="0" items="1"><Item index="1" group="8"/><Item index="-1" group="9"/></Line></Area></M>)",
         false, "1:{ffff,ffff}; 0:; 0:; 0:"},
        {"items 0 empties a line, lines already there stay",
         R"(<M><Area index="0" lines="2"><Line index="0" items="0"/></Area></M>)", true, "2:|{10,30}; 0:; 0:; 0:"},
        {"an unreadable tag is (0000,0000)",
         R"(<M><Area index="0" lines="1"><Line items="1"><Item group="xyz" prefix="p"/></Line></Area></M>)", false,
         "1:p{0,0}; 0:; 0:; 0:"},
        {"unnamed areas keep their content", R"(<M><Area index="1" lines="1"/></M>)", true,
         "4:{10,10}[{10,40}]|{10,30}|{8,60}|; 1:; 0:; 0:"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Describe(FromXmlText(c.xml, c.overStandard)), c.expected);
    }

    LxMetadataDisplay display;
    // A null element is accepted and leaves a fresh layout with four empty areas.
    EXPECT_TRUE(display.FromXML(nullptr));
    EXPECT_EQ(Describe(display), "0:; 0:; 0:; 0:");
}

TEST_F(LxMetadataDisplayTest, HugeCountsFromAFileAreCutWithALogLine)
{
    const LxCapturedLog log;
    const LxMetadataDisplay display = FromXmlText(
        R"(<M><Area index="0" lines="2000000000"><Line index="63" items="2000000000"/><Line index="64" items="1"/></Area></M>)");
    const LxMetadataDisplay::Area* area = display.GetArea(LxMetadataView::AREA_TOP_LEFT);
    ASSERT_EQ(area->GetLineCount(), LxMetadataDisplay::MAX_COUNT);
    EXPECT_EQ(area->GetLine(63)->GetItemCount(), LxMetadataDisplay::MAX_COUNT);
    EXPECT_EQ(area->GetLine(62)->GetItemCount(), 0);
    EXPECT_EQ(log.Count(LxLogger::LOG_WARNING, L"lines=\"2000000000\""), 1);
    EXPECT_EQ(log.Count(LxLogger::LOG_WARNING, L"items=\"2000000000\""), 1);
}

TEST_F(LxMetadataDisplayTest, WritesAttributesInTheirOrderAndReadsItsOwnOutputBack)
{
    const LxMetadataDisplay display = FromXmlText(
        R"(<M><Area index="1" lines="1"><Line items="2"><Item index="1" prefix="Größe: " suffix=" µm" group="28" element="30"/></Line></Area></M>)");
    const std::unique_ptr<TiXmlElement> element = display.ToXML();
    ASSERT_TRUE(element);
    // Every area is written, even an empty one. Index comes last in each element. Item 0, never
    // given in the input, is written with empty prefix and suffix and tag ffff.
    EXPECT_EQ(Print(*element),
              "<MetadataDisplay>"
              "<Area lines=\"0\" index=\"0\" />"
              "<Area lines=\"1\" index=\"1\"><Line items=\"2\" index=\"0\">"
              "<Item prefix=\"\" suffix=\"\" group=\"ffff\" element=\"ffff\" index=\"0\" />"
              "<Item prefix=\"Größe: \" suffix=\" µm\" group=\"28\" element=\"30\" index=\"1\" />"
              "</Line></Area>"
              "<Area lines=\"0\" index=\"2\" /><Area lines=\"0\" index=\"3\" />"
              "</MetadataDisplay>");

    const LxMetadataDisplay back = FromXmlText(Print(*element));
    // Reading the printed text rebuilds the same layout, non-ASCII prefix included.
    EXPECT_EQ(Describe(back), Describe(display));
    EXPECT_EQ(back.GetArea(LxMetadataView::AREA_TOP_RIGHT)->GetLine(0)->GetItem(1)->GetPrefix(), L"Größe: ");
}

TEST_F(LxMetadataDisplayTest, CopiesAreDeep)
{
    LxMetadataDisplay display;
    display.CreateStandard();
    const LxMetadataDisplay copy(display);
    LxMetadataDisplay assigned;
    assigned = display;
    // Emptying the original afterwards must leave the copy and the assigned layout at the standard
    // one.
    display.FromXML(nullptr);
    TiXmlElement empty("M");
    TiXmlElement area("Area");
    area.SetAttribute("index", "0");
    area.SetAttribute("lines", "0");
    empty.InsertEndChild(area);
    display.FromXML(&empty);

    EXPECT_EQ(Describe(display), "0:; 0:; 0:; 0:");
    EXPECT_EQ(Describe(copy), kStandard);
    EXPECT_EQ(Describe(assigned), kStandard);
    // Distinct line objects show that copying and assignment each made their own lines instead of
    // sharing them.
    EXPECT_NE(copy.GetArea(LxMetadataView::AREA_TOP_LEFT)->GetLine(0),
              assigned.GetArea(LxMetadataView::AREA_TOP_LEFT)->GetLine(0));
}

TEST_F(LxMetadataDisplayTest, StandardLayoutKeepsAtMostFourLinesAndLeavesOtherAreas)
{
    LxMetadataDisplay display = FromXmlText(
        R"(<M><Area index="0" lines="6"><Line index="5" items="1"/></Area><Area index="3" lines="1"/></M>)");
    // CreateStandard cuts area 0 to its four lines, even when it had six, and leaves area 3's line
    // alone.
    display.CreateStandard();
    EXPECT_EQ(Describe(display), "4:{10,10}[{10,40}]|{10,30}|{8,60}|; 0:; 0:; 1:");
    // Index 4 or -1 maps to no area, and GetArea then returns null.
    EXPECT_EQ(display.GetArea(LxMetadataDisplay::IndexToType(4)), nullptr);
    EXPECT_EQ(display.GetArea(LxMetadataDisplay::IndexToType(-1)), nullptr);
}

TEST_F(LxMetadataDisplayTest, ViewHoldsFourTextsAndRefusesOtherLocations)
{
    LxMetadataView view;
    view.SetArea(LxMetadataView::AREA_BOTTOM_LEFT, L"x");
    // A location past the last area is ignored on set and refused on get, leaving the text
    // unchanged; a negative one throws instead.
    view.SetArea(LxMetadataView::AreaLocation(4), L"ignored");
    wxString text = L"unchanged";
    EXPECT_FALSE(view.GetArea(LxMetadataView::AreaLocation(4), text));
    EXPECT_EQ(text, L"unchanged");
    EXPECT_TRUE(view.GetArea(LxMetadataView::AREA_BOTTOM_LEFT, text));
    EXPECT_EQ(text, L"x");
    EXPECT_THROW(view.GetArea(LxMetadataView::AreaLocation(-1), text), std::invalid_argument);
    EXPECT_THROW(view.SetArea(LxMetadataView::AreaLocation(-1), L"x"), std::invalid_argument);
    // Clear keeps all four areas readable but empties their texts.
    view.Clear();
    EXPECT_TRUE(view.GetArea(LxMetadataView::AREA_BOTTOM_LEFT, text));
    EXPECT_EQ(text, L"");
}
