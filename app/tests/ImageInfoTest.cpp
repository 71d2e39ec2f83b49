// The "Image" tab: geometry and pixel format of the image in the active pane.
#include "ImageInfo.h"

#include <gtest/gtest.h>

#include "PanesTestBase.h"

// The suite is named after the class it tests.
namespace imageinfo
{
using ImageInfo = InfoWndTestBase;

TEST_F(ImageInfo, ListsTheGeometryAndThePixelFormatOfTheImage)
{
    // 64 × 64 pixels of 0.5 mm, 4 slices 2.5 mm apart from z = 0, slope 0.25, intercept −1024,
    // uncompressed; the origin is the corner of the first voxel, half a voxel before its centre.
    document->OpenDirectory(LxPathText(WriteSummarySeries("mr", 4, "042Y")));
    Settle();
    const std::vector<std::vector<wxString>> expected = {
        {wxS("Image Size (pixels)"), wxS("64 x 64 x 4 x 1")},
        {wxS("Image Size (mm)"), wxS("32 x 32 x 10 x 1")},
        {wxS("Image Origin (mm)"), wxS("-0.25 x -0.25 x -1.25 x 0")},
        {wxS("Image Resolution (mm/pixels)"), wxS("0.5 x 0.5 x 2.5 x 1")},
        {wxS("Data Type"), wxS("16 bit, unsigned")},
        {wxS("Number of Channels"), wxS("1")},
        {wxS("Channel Format"), wxS("Planar")},
        {wxS("Slope"), wxS("0.25")},
        {wxS("Intercept"), wxS("-1024")},
        {wxS("Compression"), wxS("None")},
    };
    EXPECT_EQ(Shown(*pane->GetImageInfo()), expected);
}
} // namespace imageinfo
