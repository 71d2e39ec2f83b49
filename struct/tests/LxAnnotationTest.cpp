/*
 * Tests annotations: the text form of 4D points, the point-to-segment distance, the on-plane check
 * against a coordinate converter, and the XML each annotation kind writes and the list reads back.
 * The helpers in the anonymous namespace print a TinyXML node to text and parse text back into an
 * LxAnnotations list. RoundTrip therefore runs ToXML, then printing, then FromXML, the way a saved
 * project file is written and read. The tests build annotations with New and SetData, then set
 * their slice and orientation before comparing printed XML or read-back values. Warnings are
 * counted through LxCapturedLog.
 */
#include "LxAnnotation.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tinyxml.h>

#include "LxAnnAngle.h"
#include "LxAnnArrow.h"
#include "LxAnnDistance.h"
#include "LxAnnotations.h"
#include "LxStructTestSupport.h"
#include "LxTestLocale.h"
#include "LxTestLog.h"
#include "LxTextAnn.h"

namespace
{
// The printer's default indentation and line breaks are kept, so callers compare only prefixes or
// substrings of one element's line.
std::string PrintXml(const TiXmlNode& node)
{
    TiXmlPrinter printer;
    node.Accept(&printer);
    return printer.CStr();
}

/// The list read from the XML text of an "Annotations" element.
LxAnnotations Read(const std::string& xml)
{
    TiXmlDocument doc;
    // Parsed as UTF-8 so non-ASCII annotation text keeps its bytes through the round trip.
    doc.Parse(xml.c_str(), nullptr, TIXML_ENCODING_UTF8);
    // EXPECT rather than ASSERT, because a helper returning a value cannot use ASSERT; the failure
    // is recorded and whatever was read is still returned.
    EXPECT_FALSE(doc.Error()) << doc.ErrorDesc();
    LxAnnotations list;
    EXPECT_TRUE(list.FromXML(doc.RootElement()));
    return list;
}

/// Writes the annotations to XML text and reads them back.
LxAnnotations RoundTrip(const LxAnnotations& list)
{
    // ToXML hands back an owning pointer; the temporary lives until the end of this full
    // expression, so printing it is done before it is freed.
    return Read(PrintXml(*list.ToXML()));
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Point text

// The shortest C-form text that reads back as the very same doubles: a point on a
// tilted slice written with fewer digits came back on the neighbouring slice.
TEST(LxAnnotation, PointTextReadsBackAsTheSameDoublesWhateverTheLocale)
{
    // Under the comma locale the expected texts below prove that the writer ignores the locale's
    // decimal separator.
    LX_ENTER_COMMA_LOCALE();
    struct Case
    {
        LxTuple4D<double> point;
        const wchar_t* text;
    };
    // Cases without text check only that the value reads back exactly. The third needs all 17
    // significant digits, and the fourth covers values near the limits of double.
    const Case cases[] = {
        {{12.5, -3, 40, 0}, L"12.5,-3,40,0"},
        {{-0.000125, 1e10, 0.1, 2}, L"-0.000125,1e+10,0.1,2"},
        {{-180.31234567891234, 1.0 / 3.0, 412.98765432109876, 0}, nullptr},
        {{1e-300, -1.7976931348623157e308, 4.9406564584124654e-324, -0.0}, nullptr},
    };
    for (const Case& c : cases)
    {
        const wxString text = AnnPointToString(c.point);
        SCOPED_TRACE(text.utf8_string());
        if (c.text != nullptr)
        {
            EXPECT_EQ(text, c.text);
        }
        // Starting every slot at 99 makes a slot the reader did not write fail the exact
        // comparison.
        LxTuple4D<double> back(99.0);
        ASSERT_TRUE(AnnPointFromString(text, back));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(back[i], c.point[i]) << i;
    }
}

TEST(LxAnnotation, PointTextReaderAcceptsEveryWrittenForm)
{
    struct Case
    {
        const wchar_t* text;
        bool ok;
        LxTuple4D<double> point;
    };
    // The reader splits on any mix of ',', ';', '|' and spaces and skips empty fields. It takes
    // two- or three-digit exponents. Too few numbers return false with the read slots filled
    // (1,2,3 and 99 untouched). Too many return false with the first four kept. Empty text writes
    // nothing.
    const Case cases[] = {
        {L"1.5,2.5,3.5,0", true, {1.5, 2.5, 3.5, 0}},
        {L"1.5 ; 2.5|3.5 , 0", true, {1.5, 2.5, 3.5, 0}},
        {L"1.25000e+001,-3.00000e+000,4.00000e+001,0.00000e+000", true, {12.5, -3, 40, 0}},
        {L" 1.25000e+01,-3.00000e+00, 4.00000e+01, 0.00000e+00", true, {12.5, -3, 40, 0}},
        {L",,1|2;;3 4,", true, {1, 2, 3, 4}},
        {L"1,2,3", false, {1, 2, 3, 99}},
        {L"1,2,3,4,5", false, {1, 2, 3, 4}},
        {L"", false, {99, 99, 99, 99}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(wxString(c.text).utf8_string());
        LxTuple4D<double> point(99.0);
        EXPECT_EQ(AnnPointFromString(c.text, point), c.ok);
        EXPECT_EQ(point, c.point);
    }
}

TEST(LxAnnotation, DistanceToSegment)
{
    struct Case
    {
        LxTuple2D<double> a, p, b;
        double distance;
    };
    // The point under test is the middle argument. Examples: (13,4) lies past b=(10,0), so the
    // distance is to b: √(9+16)=5. (0,10) against (0,0)-(10,10) has its foot at (5,5): √50. A
    // segment only 1e-6 long is treated as the point b: (4,5) to (1,1.000001) is about 5.
    const Case cases[] = {
        {{0, 0}, {5, 3}, {10, 0}, 3.0},         // foot inside
        {{0, 0}, {13, 4}, {10, 0}, 5.0},        // beyond the second end
        {{0, 0}, {-3, -4}, {10, 0}, 5.0},       // beyond the first end
        {{2, 0}, {2, 7}, {2, 10}, 0.0},         // on a vertical segment
        {{0, 0}, {5, 5}, {10, 10}, 0.0},        // on a diagonal
        {{0, 0}, {0, 10}, {10, 10}, std::sqrt(50.0)},
        {{1, 1}, {4, 5}, {1, 1.000001}, 5.0},   // shorter than 1e-5: distance to b
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.p.x << ", " << c.p.y);
        EXPECT_NEAR(DistanceToSegment(c.a, c.p, c.b), c.distance, 1e-6);
    }
}

TEST(LxAnnotation, PointIsOnThePlaneOnlyWhenTheConverterCanConvert)
{
    auto distance = LxAnnDistance::New();
    // The fake converter maps onto the plane z=planeZ. Setting fails makes it refuse every
    // conversion.
    LxFakeConverter conv;
    conv.planeZ = 7.0;
    // z 7.0005 counts as on the plane and 7.002 does not, so the tolerance lies between the two;
    // the fourth coordinate plays no part.
    EXPECT_TRUE(distance->IsPointOnPlane(LxTuple4D<double>(3, 4, 7.0005, 9), conv));
    EXPECT_FALSE(distance->IsPointOnPlane(LxTuple4D<double>(3, 4, 7.002, 0), conv));
    distance->SetData(LxTuple4D<double>(0, 0, 7, 0), LxTuple4D<double>(5, 5, 7, 0));
    EXPECT_TRUE(distance->IsOnPlane(conv));
    // IsOnPlane needs both points on the plane; one point at z 8 is enough to fail.
    distance->SetData(LxTuple4D<double>(0, 0, 7, 0), LxTuple4D<double>(5, 5, 8, 0));
    EXPECT_FALSE(distance->IsOnPlane(conv));
    conv.fails = true;
    // A failing converter puts even an exact z of 7 off the plane.
    EXPECT_FALSE(distance->IsPointOnPlane(LxTuple4D<double>(3, 4, 7, 0), conv));
}

// ---------------------------------------------------------------------------------------------
// Elements of the project file

TEST(LxAnnotation, EachKindWritesItsAttributesInOrder)
{
    const LxTuple4D<double> a(1, 2, 3, 0);
    const LxTuple4D<double> b(4, 5, 6, 0);
    const LxTuple4D<double> c(7, 8, 9, 0);
    auto text = LxTextAnn::New();
    text->SetData(a, L"note");
    auto distance = LxAnnDistance::New();
    distance->SetData(a, b);
    auto angle = LxAnnAngle::New();
    angle->SetData(a, b, c);
    auto arrow = LxAnnArrow::New();
    arrow->SetData(a, b);

    const std::string pa = AnnPointToString(a).utf8_string();
    const std::string pb = AnnPointToString(b).utf8_string();
    const std::string pc = AnnPointToString(c).utf8_string();
    struct Case
    {
        boost::intrusive_ptr<LxAnnotation> annotation;
        std::string start;
    };
    // Types 1 to 4 are text, distance, angle and arrow. Attributes follow the order type, slice,
    // slice_type, then the points. XY is written as slice_type 1. Only the text kind opens a tag
    // with content; the others close themselves.
    const Case cases[] = {
        {text, "<Annotation type=\"1\" slice=\"1.2.3\" slice_type=\"1\" loc=\"" + pa + "\">"},
        {distance, "<Annotation type=\"2\" slice=\"1.2.3\" slice_type=\"1\" first=\"" + pa + "\" second=\"" + pb +
                       "\" />"},
        {angle, "<Annotation type=\"3\" slice=\"1.2.3\" slice_type=\"1\" first=\"" + pa + "\" second=\"" + pb +
                    "\" third=\"" + pc + "\" />"},
        {arrow, "<Annotation type=\"4\" slice=\"1.2.3\" slice_type=\"1\" first=\"" + pa + "\" second=\"" + pb +
                    "\" />"},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(wxString(k.annotation->GetNameOfClass()).utf8_string());
        k.annotation->SetSlice(L"1.2.3");
        k.annotation->SetSliceOrientation(XY);
        const std::string xml = PrintXml(*k.annotation->ToXML());
        // rfind with position 0 matches only at the start, which makes this a prefix test.
        EXPECT_EQ(xml.rfind(k.start, 0), 0u) << xml;
        EXPECT_EQ(xml.find("<![CDATA[note]]>") != std::string::npos, k.annotation == text) << xml;
    }
}

TEST(LxAnnotation, ListReadsTheGoodElementsAndSkipsTheRest)
{
    const std::string p = "1,2,3,0";
    LxAnnotations list;
    // FromXML appends to what the list holds rather than replacing it.
    list.push_back(LxAnnArrow::New()); // already there: stays in front
    // Of the eleven children only three survive. A missing slice_type defaults to XY. Unknown or
    // missing type, missing slice, a missing point, a point of three numbers, a text kind without
    // text and a foreign element name are all skipped. The list's FromXML still returns true.
    const LxAnnotations read = Read(
        "<Annotations>"
        "<Annotation type=\"7\" slice=\"1\" first=\"" + p + "\" second=\"" + p + "\"/>"   // unknown type
        "<Annotation slice=\"1\" first=\"" + p + "\" second=\"" + p + "\"/>"              // no type
        "<Annotation type=\"2\" slice=\"2.1\" first=\"" + p + "\" second=\"" + p + "\"/>" // good, no slice_type
        "<Annotation type=\"2\" first=\"" + p + "\" second=\"" + p + "\"/>"               // no slice
        "<Annotation type=\"2\" slice=\"1\" first=\"" + p + "\"/>"                        // no second point
        "<Annotation type=\"4\" slice=\"1\" first=\"1,2,3\" second=\"" + p + "\"/>"       // three numbers
        "<Annotation type=\"3\" slice=\"3.1\" slice_type=\"3\" first=\"" + p + "\" second=\"" + p + "\" third=\"" +
        p + "\"/>"                                                                        // good
        "<Annotation type=\"1\" slice=\"1\" loc=\"" + p + "\"/>"                          // text without text
        "<Other type=\"2\" slice=\"1\" first=\"" + p + "\" second=\"" + p + "\"/>"        // not an annotation
        "<Annotation type=\"1\" slice=\"4.1\" slice_type=\"2\" loc=\"" + p + "\">hello &amp; bye</Annotation>"
        "</Annotations>");
    ASSERT_EQ(read.size(), 3u);
    auto it = read.begin();
    EXPECT_EQ((*it)->GetType(), LxAnnotation::ANN_DISTANCE);
    EXPECT_EQ((*it)->GetSlice(), L"2.1");
    EXPECT_EQ((*it)->GetSliceOrientation(), XY);
    ++it;
    EXPECT_EQ((*it)->GetType(), LxAnnotation::ANN_ANGLE);
    EXPECT_EQ((*it)->GetSliceOrientation(), YZ);
    ++it;
    ASSERT_EQ((*it)->GetType(), LxAnnotation::ANN_TEXT);
    // The entity is decoded, and the text comes from the element's content.
    EXPECT_EQ(static_cast<const LxTextAnn&>(**it).GetText(), L"hello & bye");
    EXPECT_EQ(static_cast<const LxTextAnn&>(**it).GetPoint(0), LxTuple4D<double>(1, 2, 3, 0));

    TiXmlElement element("Annotations");
    // release passes ownership to the TinyXML tree, which deletes its linked children.
    element.LinkEndChild((*read.begin())->ToXML().release());
    ASSERT_TRUE(list.FromXML(&element));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.front()->GetType(), LxAnnotation::ANN_ARROW);
    // A null element is accepted by the list but refused by a single annotation.
    EXPECT_TRUE(list.FromXML(nullptr));
    EXPECT_FALSE(LxAnnDistance::New()->FromXML(nullptr));
}

// A damaged project file's numbers: a plane that is none, points that are
// no finite numbers. Each such annotation is skipped with a line saying why.
TEST(LxAnnotation, AnnotationWithNumbersOutOfRangeIsSkippedWithALogLine)
{
    const std::string p = "1,2,3,0";
    struct Case
    {
        std::string attributes;
        const wchar_t* line; // empty: read
    };
    const std::vector<Case> cases{
        {"type=\"2\" slice_type=\"99\" first=\"" + p + "\" second=\"" + p + "\"", L"slice_type 99 is no plane"},
        {"type=\"2\" slice_type=\"0\" first=\"" + p + "\" second=\"" + p + "\"", L"slice_type 0 is no plane"},
        {"type=\"4\" slice_type=\"-2\" first=\"" + p + "\" second=\"" + p + "\"", L"slice_type -2 is no plane"},
        {"type=\"2\" first=\"nan,2,3,0\" second=\"" + p + "\"", L"its point first=\"nan,2,3,0\" is not finite"},
        {"type=\"3\" first=\"" + p + "\" second=\"" + p + "\" third=\"1,inf,3,0\"",
         L"its point third=\"1,inf,3,0\" is not finite"},
        {"type=\"4\" first=\"" + p + "\" second=\"1,2,-1e999,0\"", L"its point second=\"1,2,-1e999,0\" is not finite"},
        {"type=\"2\" slice_type=\"2\" first=\"1e300,2,3,0\" second=\"" + p + "\"", L""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        const LxCapturedLog log;
        // The bad annotation comes first and a good one on slice 6.6 follows, showing that a
        // skipped element does not stop reading. 1e300 is finite and is read; -1e999 overflows to
        // infinity.
        const LxAnnotations read = Read("<Annotations><Annotation slice=\"5.5\" " + c.attributes +
                                        "/><Annotation type=\"2\" slice=\"6.6\" first=\"" + p + "\" second=\"" + p +
                                        "\"/></Annotations>");
        // An empty expected line marks a case that must be read, not skipped.
        const bool skipped = *c.line != L'\0';
        ASSERT_EQ(read.size(), skipped ? 1u : 2u);
        EXPECT_EQ(read.back()->GetSlice(), L"6.6");
        EXPECT_EQ(log.Count(LxLogger::LOG_WARNING, L"Annotation on slice \"5.5\" skipped: "), skipped ? 1 : 0);
        if (skipped)
        {
            EXPECT_EQ(log.Count(LxLogger::LOG_WARNING, c.line), 1);
        }
    }
}

// "]]>" inside a text would end the CDATA section early and corrupt the whole file.
TEST(LxAnnotation, TextComesBackUnchangedWhateverItHolds)
{
    // Each "]]>" placement, surrounding whitespace and line breaks, XML specials and non-ASCII
    // text must survive.
    const wchar_t* texts[] = {
        L"a]]>b", L"]]>", L"]]>]]>", L"x]]]>y", L"end]]", L"  two\n   lines  \n", L"<&\"'>", L"Größe 5 µm ✓", L"]",
    };
    for (const wchar_t* value : texts)
    {
        SCOPED_TRACE(wxString(value).utf8_string());
        auto text = LxTextAnn::New();
        text->SetData(LxTuple4D<double>(1, 2, 3, 0), value);
        text->SetSlice(L"1.2");
        LxAnnotations list;
        list.push_back(text);
        // The arrow after the text proves the text's element ended where it should and did not
        // swallow the next one.
        list.push_back(LxAnnArrow::New());
        const LxAnnotations back = RoundTrip(list);
        ASSERT_EQ(back.size(), 2u);
        ASSERT_EQ(back.front()->GetType(), LxAnnotation::ANN_TEXT);
        EXPECT_EQ(static_cast<const LxTextAnn&>(*back.front()).GetText(), value);
    }
}

TEST(LxAnnotation, IteratorsWalkTheListInOrder)
{
    LxAnnotations list;
    LxAnnotations::Itr none(nullptr);
    // With no list, First fails and Current gives null.
    EXPECT_FALSE(none.First());
    EXPECT_FALSE(none.IsValid());
    EXPECT_FALSE(none.Current());
    LxAnnotations::Itr empty(&list);
    EXPECT_FALSE(empty.IsValid());
    EXPECT_FALSE(empty.First());

    list.push_back(LxAnnDistance::New());
    list.push_back(LxAnnAngle::New());
    LxAnnotations::Itr it(&list);
    // A new iterator is not valid until First is called.
    EXPECT_FALSE(it.IsValid());
    ASSERT_TRUE(it.First());
    EXPECT_EQ((*it)->GetType(), LxAnnotation::ANN_DISTANCE);
    ASSERT_TRUE(it.Next());
    EXPECT_EQ(it.Current()->GetType(), LxAnnotation::ANN_ANGLE);
    EXPECT_FALSE(it.Next());
    // Once past the end, Next keeps returning false and Current gives null.
    EXPECT_FALSE(it.Next());
    EXPECT_FALSE(it.Current());

    // A copy shares the annotation objects.
    const LxAnnotations copy = list;
    std::vector<boost::intrusive_ptr<const LxAnnotation>> seen;
    LxAnnotations::ConstItr c(&copy);
    for (bool on = c.First(); on; on = c.Next())
        seen.push_back(c.Current());
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], list.front());
    EXPECT_EQ(seen[1], list.back());
}
