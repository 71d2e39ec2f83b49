#include "LxMetadataNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <wx/datetime.h>
#include <wx/intl.h>

#include "LxDataTestSupport.h"

namespace
{
// First and Next answer false once no child is left, so the vector holds the children in the
// iterator's order.
std::vector<DcmTagKey> ChildTags(const LxMetadataNode& node)
{
    std::vector<DcmTagKey> tags;
    LxMetadataNodes::ConstItr child(node.GetChildren());
    for (bool more = child.First(); more; more = child.Next())
        tags.push_back(child.Current()->GetCode());
    return tags;
}

std::unique_ptr<LxMetadataNode> Node(LxMetadataNode::Type type, const wxString& value)
{
    auto node = std::make_unique<LxMetadataNode>();
    node->Init(DCM_ContentDate, type, L"Name", value);
    return node;
}
} // namespace

TEST(LxMetadataNode, NewNodeIsEmpty)
{
    LxMetadataNode node;
    // A new node has the tag (FFFF, FFFF), no child list at all and a count of 0; an iterator made
    // over a null list is empty and invalid.
    EXPECT_EQ(node.GetCode(), DcmTagKey(0xFFFF, 0xFFFF));
    EXPECT_EQ(node.GetChildren(), nullptr);
    EXPECT_FALSE(node.HasChildren());
    EXPECT_EQ(node.GetChildCount(), 0);
    EXPECT_EQ(node.FindChild(DCM_Rows, true), nullptr);
    LxMetadataNodes::Itr none(nullptr);
    EXPECT_FALSE(none.First());
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(none.Current(), nullptr);
}

TEST(LxMetadataNode, ChildrenComeInTagOrderAndKeepTheirFirstNode)
{
    LxMetadataNode root;
    // Group first, then element, as unsigned numbers.
    root.AddChild(DCM_Rows, LxMetadataNode::MT_TEXT, L"Rows", L"512");
    root.AddChild(DcmTagKey(0x7FE0, 0x0010), LxMetadataNode::MT_TEXT, L"PixelData", L"");
    root.AddChild(DCM_StudyDate, LxMetadataNode::MT_DATE, L"StudyDate", L"2007/12/31");
    root.AddChild(DCM_PatientName, LxMetadataNode::MT_TEXT, L"PatientName", L"Doe^J");
    root.AddChild(DCM_SOPInstanceUID, LxMetadataNode::MT_TEXT, L"SOPInstanceUID", L"1.2");
    LxMetadataNode* first = root.FindChild(DCM_PatientName, false);
    // A second child with a tag already present is not added: AddChild answers the first node,
    // whose value stays "Doe^J".
    EXPECT_EQ(root.AddChild(DCM_PatientName, LxMetadataNode::MT_TEXT, L"PatientName", L"Other"), first);

    // Tags compare by group, then by element: (0008,0018), (0008,0020), (0010,0010), (0028,0010),
    // (7FE0,0010), whatever order the children were added in.
    const std::vector<DcmTagKey> expected = {DCM_SOPInstanceUID, DCM_StudyDate, DCM_PatientName, DCM_Rows,
                                             DcmTagKey(0x7FE0, 0x0010)};
    EXPECT_EQ(ChildTags(root), expected);
    EXPECT_EQ(root.GetChildCount(), 5);
    EXPECT_TRUE(root.HasChildren());
    EXPECT_EQ(first->GetValue(), L"Doe^J");

    LxMetadataNodes::Itr walk(root.GetChildren());
    ASSERT_TRUE(walk.First());
    EXPECT_EQ(walk.Current()->GetName(), L"SOPInstanceUID");
    // Four steps reach the fifth child; one more runs past the end, after which the iterator is
    // invalid and Current answers null.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(walk.Next());
    EXPECT_FALSE(walk.Next());
    EXPECT_FALSE(walk.IsValid());
    EXPECT_EQ(walk.Current(), nullptr);

    // The list is emptied through the pointer GetChildren answers, and the node's own queries see
    // the change at once.
    root.GetChildren()->delete_all();
    EXPECT_FALSE(root.HasChildren());
    EXPECT_EQ(root.FindChild(DCM_Rows, true), nullptr);
}

TEST(LxMetadataNode, DeepSearchFindsTheFirstMatchInTagOrder)
{
    LxMetadataNode root;
    LxMetadataNode* late = root.AddChild(DcmTagKey(0x0040, 0x0275), LxMetadataNode::MT_TEXT, L"Late", L"");
    LxMetadataNode* early = root.AddChild(DcmTagKey(0x0008, 0x1140), LxMetadataNode::MT_TEXT, L"Early", L"");
    late->AddChild(DCM_StudyID, LxMetadataNode::MT_TEXT, L"StudyID", L"late");
    LxMetadataNode* nested = early->AddChild(DCM_ReferencedSOPInstanceUID, LxMetadataNode::MT_TEXT, L"", L"");
    nested->AddChild(DCM_StudyID, LxMetadataNode::MT_TEXT, L"StudyID", L"early, nested");

    // A shallow search sees only the two direct children, and neither of them is StudyID.
    EXPECT_EQ(root.FindChild(DCM_StudyID, false), nullptr);
    ASSERT_NE(root.FindChild(DCM_StudyID, true), nullptr);
    // The deep search goes through the children in tag order and into each one before the next:
    // (0008,1140) comes first, so the StudyID three levels down under it wins over the one two
    // levels down under (0040,0275).
    EXPECT_EQ(root.FindChild(DCM_StudyID, true)->GetValue(), L"early, nested");
    // Nodes on the way down are found as well.
    EXPECT_EQ(root.FindChild(DCM_ReferencedSOPInstanceUID, true), nested);
    EXPECT_EQ(root.FindChild(DCM_Rows, true), nullptr);
}

TEST(LxMetadataNode, NumbersReadTheLeadingValueWhateverTheLocale)
{
    LX_ENTER_COMMA_LOCALE();
    struct Case
    {
        const wchar_t* value;
        int integer;
        double number;
    };
    const std::vector<Case> cases = {
        {L"40\\400", 40, 40.0}, {L"12.5", 12, 12.5}, {L"-3.25e1", -3, -32.5}, {L"abc", 0, 0.0}, {L"", 0, 0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(wxString(c.value).utf8_str().data());
        const auto node = Node(LxMetadataNode::MT_DECIMALS, c.value);
        EXPECT_EQ(node->ToInt(), c.integer);
        EXPECT_DOUBLE_EQ(node->ToDouble(), c.number);
    }
}

TEST(LxMetadataNode, FormattedValues)
{
    const LxLocaleScope plain("C");
    const wxDateTime newYearsEve(31, wxDateTime::Dec, 2007);
    const wxString shortDate = L"12/31/2007"; // the year whole, where the locale's short form has two digits
    // The long form is built from the locale's own long date format, so the test does not fix its
    // text.
    const wxString longDate = newYearsEve.Format(wxLocale::GetInfo(wxLOCALE_LONG_DATE_FMT, wxLOCALE_CAT_DATE));
    EXPECT_EQ(Node(LxMetadataNode::MT_DATE, L"2007/12/31")->GetFormatedValue(false), shortDate);
    EXPECT_EQ(Node(LxMetadataNode::MT_DATE, L"2007/12/31")->GetFormatedValue(true), longDate);
    EXPECT_NE(shortDate, longDate);
    // Month 13, 30 February, empty text, a date without separators and letters all format to an
    // empty string.
    for (const wchar_t* invalid : {L"2007/13/01", L"2007/02/30", L"", L"20071231", L"abc"})
        EXPECT_EQ(Node(LxMetadataNode::MT_DATE, invalid)->GetFormatedValue(false), L"") << invalid;

    // Time, text and decimals values come back unchanged.
    EXPECT_EQ(Node(LxMetadataNode::MT_TIME, L"14:25")->GetFormatedValue(true), L"14:25");
    EXPECT_EQ(Node(LxMetadataNode::MT_TEXT, L"Doe^J")->GetFormatedValue(false), L"Doe^J");
    EXPECT_EQ(Node(LxMetadataNode::MT_DECIMALS, L"40\\400")->GetFormatedValue(false), L"40\\400");
    // A number gets two decimals; only the end is compared, so any digit grouping before it stays
    // unchecked.
    EXPECT_TRUE(Node(LxMetadataNode::MT_NUMBER, L"1234.5")->GetFormatedValue(false).EndsWith(L"234.50"));

    // The locale decides the form.
    LX_ENTER_COMMA_LOCALE();
    // Under the locale the macro enters, the same date reads day.month.year and the number takes a
    // decimal comma.
    EXPECT_EQ(Node(LxMetadataNode::MT_DATE, L"2007/12/31")->GetFormatedValue(false), L"31.12.2007");
    EXPECT_TRUE(Node(LxMetadataNode::MT_NUMBER, L"1234.5")->GetFormatedValue(false).EndsWith(L"234,50"));
}
