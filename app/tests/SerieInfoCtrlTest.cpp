// The "Info" tab: the summary of the image in the active pane.
#include "SerieInfoCtrl.h"

#include <gtest/gtest.h>

#include <wx/datetime.h>

#include "LxCommandIds.h"
#include "LxDateTime.h"
#include "PanesTestBase.h"

// The suite is named after the class it tests.
namespace serieinfoctrl
{
using SerieInfoCtrl = InfoWndTestBase;

TEST_F(SerieInfoCtrl, ListsEachLabelWithTheValueOfItsAttribute)
{
    // Two slices, age "042Y"; Settle lets the open finish and the pane refresh before the list is
    // read.
    document->OpenDirectory(LxPathText(WriteSummarySeries("mr", 2, "042Y")));
    Settle();
    // Expected dates are formatted with the program's own date format, so the test follows the
    // locale: "20240301" becomes 1 March 2024 in that format.
    const wxString dateFormat = LxDateFormat(false);
    // Label and the value of (0010,0010), (0010,1010), (0010,0040), (0010,0020), (0008,0022),
    // (0008,0032), (0008,0021), (0008,0031), (0008,103E), (0008,1030), (0008,0060).
    const std::vector<std::vector<wxString>> expected = {
        {wxS("Patients Name"), wxS("Doe^Jane")},
        {wxS("Patients Age"), wxS("042Y")},
        {wxS("Patients Sex"), wxS("F")},
        {wxS("Patient Id"), wxS("ID-7")},
        {wxS("Acquisition Date"), wxDateTime(1, wxDateTime::Mar, 2024).Format(dateFormat)},
        {wxS("Acquisition Time"), wxS("10:11")},
        {wxS("Series Date"), wxDateTime(2, wxDateTime::Mar, 2024).Format(dateFormat)},
        {wxS("Series Time"), wxS("13:14")},
        {wxS("Series Description"), wxS("Head axial")},
        {wxS("Study Description"), wxS("Brain study")},
        {wxS("Modality"), wxS("MR")},
    };
    // Times lose their seconds ("101112" shows as "10:11"), and the rescale slope and intercept
    // have no row.
    EXPECT_EQ(Shown(*pane->GetInfo()), expected);
}

TEST_F(SerieInfoCtrl, ASecondSeriesWithoutAnAgeShowsAnEmptyAge)
{
    document->OpenDirectory(LxPathText(WriteSummarySeries("first", 1, "042Y")));
    Settle();
    // Row 1 is the age, by the list's fixed order of labels.
    ASSERT_EQ(Values(*pane->GetInfo())[1], wxS("042Y"));

    // An empty age leaves out (0010,1010), and another patient name shows that the pane took the
    // new series.
    document->OpenDirectory(LxPathText(WriteSummarySeries("second", 1, "", "Roe^Richard")));
    Settle();

    EXPECT_EQ(Values(*pane->GetInfo())[0], wxS("Roe^Richard"));
    // The first series' "042Y" must not remain: a missing attribute gives an empty value.
    EXPECT_EQ(Values(*pane->GetInfo())[1], wxS(""));
}
} // namespace serieinfoctrl
