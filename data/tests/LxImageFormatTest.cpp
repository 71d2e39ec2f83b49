/*
 * Checks LxImageFormat: its defaults, and how the channel count drives channel naming. It also
 * checks that Equal compares only the layout and leaves out rescale and names, that CopyFormatFrom
 * carries everything, and what ToString prints.
 */
#include "LxImageFormat.h"

#include <gtest/gtest.h>

TEST(LxImageFormat, DefaultAndConstructed)
{
    const LxImageFormat none;
    EXPECT_EQ(none.GetDataType(), LxundefType);
    EXPECT_EQ(none.GetChannelFormat(), LxPlanarChannels);
    EXPECT_EQ(none.GetChannelCount(), 0);
    EXPECT_EQ(none.GetSlope(), 1.0);
    EXPECT_EQ(none.GetIntercept(), 0.0);
    const LxImageFormat rgb(Lxuint8Type, LxInterleavedChannels, 3);
    EXPECT_EQ(rgb.GetChannelCount(), 3);
    EXPECT_EQ(rgb.GetVoxelSize(), 1u);
    // The constructor sets a count of 3 but leaves every name empty, unlike SetChannelCount.
    EXPECT_EQ(rgb.GetChannelName(0), wxString()); // the constructor names no channel
}

TEST(LxImageFormat, ChannelCountRenamesOnlyWhenItChanges)
{
    LxImageFormat f;
    f.SetChannelCount(3);
    EXPECT_EQ(f.GetChannelName(0), wxS("Channel 1"));
    EXPECT_EQ(f.GetChannelName(2), wxS("Channel 3"));
    f.SetChannelName(0, wxS("Red"));
    // Setting the same count again keeps custom names. A changed count regenerates them all as
    // "Channel N", which is why "Red" is lost at the next call.
    f.SetChannelCount(3);
    EXPECT_EQ(f.GetChannelName(0), wxS("Red"));
    f.SetChannelCount(1);
    EXPECT_EQ(f.GetChannelCount(), 1);
    EXPECT_EQ(f.GetChannelName(0), wxS("Channel 1"));
    EXPECT_EQ(f.GetChannelName(1), wxString());
    // A name for an index past the count is dropped.
    f.SetChannelName(5, wxS("ignored"));
    EXPECT_EQ(f.GetChannelName(5), wxString());
    // A negative count is ignored, and the previous count of 1 stays.
    f.SetChannelCount(-2);
    EXPECT_EQ(f.GetChannelCount(), 1);
}

TEST(LxImageFormat, EqualComparesLayoutOnly)
{
    LxImageFormat a(Lxint16Type, LxPlanarChannels, 1), b = a;
    b.SetSlope(2.5);
    b.SetIntercept(-1024);
    b.SetChannelCount(1);
    // Slope, intercept and names differ between a and b, yet Equal holds; a change of data type
    // makes them differ.
    EXPECT_TRUE(a.Equal(b));
    EXPECT_FALSE(a != b);
    b.SetDataType(Lxuint16Type);
    EXPECT_TRUE(a != b);
}

TEST(LxImageFormat, CopyKeepsNamesAndRescale)
{
    LxImageFormat a(Lxint16Type, LxPlanarChannels, 1);
    a.SetChannelCount(2);
    a.SetChannelName(1, wxS("Mask"));
    a.SetSlope(0.5);
    LxImageFormat b;
    // CopyFormatFrom carries names, count and slope, which Equal leaves out.
    b.CopyFormatFrom(a);
    EXPECT_EQ(b.GetChannelName(1), wxS("Mask"));
    EXPECT_EQ(b.GetSlope(), 0.5);
    EXPECT_EQ(b.GetChannelCount(), 2);
}

TEST(LxImageFormat, Text)
{
    EXPECT_EQ(LxImageFormat(Lxint16Type, LxPlanarChannels, 1).ToString(), wxS("type Lxint16Type, 2 bytes/voxel, 1 chnl"));
}
