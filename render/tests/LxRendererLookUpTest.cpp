#include "LxRenderer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "LxColorScheme.h"
#include "LxImageCache.h"
#include "LxImageTestSupport.h"
#include "ViewParams.h"

namespace
{
using CachePtr = boost::intrusive_ptr<LxImageCache>;

/// Gives the look-up application a plane whose channel ranges are known.
class LookUpRenderer : public LxRenderer
{
public:
    using LxRenderer::ApplyLUT;

    void SetChannelRange(double minimum, double maximum)
    {
        ChannelMinimums().Resize(1)[0] = minimum;
        ChannelMaximums().Resize(1)[0] = maximum;
    }
    void ForgetChannelRanges()
    {
        ChannelMinimums().Clear();
        ChannelMaximums().Clear();
    }
};

ViewParams Params(double level, double width, LxColorSchemeType scheme = LxColorSchemeBlackWhite)
{
    ViewParams params;
    params.SetWL(level);
    params.SetWW(width);
    params.SetColorScheme(LxColorScheme(scheme));
    return params;
}

/// A grey plane of one row holding `values`.
template <class T>
CachePtr Row(LxTypesEnum type, const std::vector<long>& values, double slope = 1.0, double intercept = 0.0)
{
    CachePtr cache = MakeCache(type, LxTuple4D<int>(int(values.size()), 1, 1, 1));
    cache->GetFormat().SetSlope(slope);
    cache->GetFormat().SetIntercept(intercept);
    Fill<T>(*cache, [&](int x, int, int, int, int) { return values[std::size_t(x)]; });
    return cache;
}

std::vector<std::uint8_t> Bytes(const LxImageCache& cache)
{
    const auto* first = static_cast<const std::uint8_t*>(cache.GetRawDataPtr());
    return std::vector<std::uint8_t>(first, first + cache.GetBufferSize());
}

void ExpectBgrPicture(const LxImageCache& cache, int pixels)
{
    EXPECT_EQ(cache.GetFormat().GetDataType(), Lxuint8Type);
    EXPECT_EQ(cache.GetFormat().GetChannelFormat(), LxInterleavedChannels);
    EXPECT_EQ(cache.GetFormat().GetChannelCount(), 3);
    EXPECT_GE(cache.GetBufferSize(), std::uint64_t(pixels) * 3);
}

/// The grey level of each pixel of a picture whose three channels agree.
std::vector<int> GreyLevels(const LxImageCache& cache)
{
    const std::vector<std::uint8_t> bytes = Bytes(cache);
    std::vector<int> levels;
    for (std::size_t i = 0; i + 2 < bytes.size(); i += 3)
    {
        EXPECT_EQ(bytes[i], bytes[i + 1]);
        EXPECT_EQ(bytes[i], bytes[i + 2]);
        levels.push_back(bytes[i]);
    }
    return levels;
}
} // namespace

// Intercept −1024, window 40/400: stored 864 to 1264 span the ramp; between
// them 255·(v − 864)/400 truncated (1064 → 127.5 → 127, 1263 → 254.4 → 254).
TEST(LxRendererLookUp, SixteenBitWindowIsAppliedInStoredValues)
{
    LookUpRenderer renderer;
    renderer.SetChannelRange(-1024, 976);
    CachePtr cache = Row<std::uint16_t>(Lxuint16Type, {0, 863, 864, 1064, 1263, 1264, 2000}, 1.0, -1024.0);
    const ViewParams params = Params(40, 400);
    ASSERT_TRUE(renderer.ApplyLUT(cache, &params, LxMonochrome2));
    ExpectBgrPicture(*cache, 7);
    EXPECT_EQ(GreyLevels(*cache), (std::vector<int>{0, 0, 0, 127, 254, 255, 255}));
}

// "Hot Iron" is red at the window's centre: the picture's bytes are blue, green, red.
TEST(LxRendererLookUp, ColourPicturesAreBlueGreenRed)
{
    LookUpRenderer renderer;
    renderer.SetChannelRange(0, 2000);
    CachePtr cache = Row<std::uint16_t>(Lxuint16Type, {1064}, 1.0, -1024.0);
    const ViewParams params = Params(40, 400, LxColorSchemeHotIron);
    ASSERT_TRUE(renderer.ApplyLUT(cache, &params, LxMonochrome2));
    EXPECT_EQ(Bytes(*cache), (std::vector<std::uint8_t>{0, 0, 255}));

    // An 8-bit colour plane keeps its colours and changes byte order only.
    CachePtr rgb = MakeCache(Lxuint8Type, LxTuple4D<int>(2, 1, 1, 1), 3, LxInterleavedChannels);
    const std::uint8_t pixels[] = {10, 20, 30, 40, 50, 60};
    std::copy(std::begin(pixels), std::end(pixels), static_cast<std::uint8_t*>(rgb->GetRawDataPtr()));
    ASSERT_TRUE(renderer.ApplyLUT(rgb, &params, LxRGB));
    EXPECT_EQ(Bytes(*rgb), (std::vector<std::uint8_t>{30, 20, 10, 60, 50, 40}));
}

// A 16-bit colour plane (RGB after the plane reader made it planar) takes each
// channel through the window by itself: red, green and blue stay apart.
TEST(LxRendererLookUp, SixteenBitColourKeepsEachChannel)
{
    LookUpRenderer renderer;
    renderer.SetChannelRange(0, 65535);
    // Red, green, blue, and (65535, 32768, 0).
    const long red[] = {65535, 0, 0, 65535};
    const long green[] = {0, 65535, 0, 32768};
    const long blue[] = {0, 0, 65535, 0};
    for (LxTypesEnum type : {Lxuint16Type, Lxint16Type})
    {
        SCOPED_TRACE(type);
        const long shift = type == Lxint16Type ? 32768 : 0;
        CachePtr rgb = MakeCache(type, LxTuple4D<int>(4, 1, 1, 1), 3, LxPlanarChannels);
        if (type == Lxint16Type)
            Fill<std::int16_t>(*rgb, [&](int x, int, int, int, int c) {
                return (c == 0 ? red : c == 1 ? green : blue)[x] - shift;
            });
        else
            Fill<std::uint16_t>(*rgb, [&](int x, int, int, int, int c) {
                return (c == 0 ? red : c == 1 ? green : blue)[x];
            });
        const ViewParams params = Params(32767.5 - shift, 65535);
        ASSERT_TRUE(renderer.ApplyLUT(rgb, &params, LxRGB));
        ExpectBgrPicture(*rgb, 4);
        // Blue, green, red bytes; 32768 is 127.5 of 255, truncated.
        EXPECT_EQ(Bytes(*rgb), (std::vector<std::uint8_t>{0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 127, 255}));
    }
}

// Eight-bit data takes the scheme over the whole stored range, not the window.
TEST(LxRendererLookUp, EightBitGreyTakesTheSchemeOverItsWholeRange)
{
    LookUpRenderer renderer;
    CachePtr cache = Row<std::uint8_t>(Lxuint8Type, {0, 100, 255});
    const ViewParams params = Params(10, 20, LxColorSchemeWhiteBlack);
    ASSERT_TRUE(renderer.ApplyLUT(cache, &params, LxMonochrome2));
    ExpectBgrPicture(*cache, 3);
    EXPECT_EQ(GreyLevels(*cache), (std::vector<int>{255, 155, 0}));
}

// Signed bytes are windowed as 16-bit values are: window 0/40 spans stored -20 to 20.
TEST(LxRendererLookUp, SignedEightBitWindowIsAppliedInStoredValues)
{
    LookUpRenderer renderer;
    renderer.SetChannelRange(-128, 127);
    CachePtr cache = Row<std::int8_t>(Lxint8Type, {-128, -21, -20, 0, 19, 20, 127});
    const ViewParams params = Params(0, 40);
    wxString why;
    ASSERT_TRUE(renderer.ApplyLUT(cache, &params, LxMonochrome2, &why));
    EXPECT_TRUE(why.empty());
    ExpectBgrPicture(*cache, 7);
    EXPECT_EQ(GreyLevels(*cache), (std::vector<int>{0, 0, 0, 127, 248, 255, 255}));
}

TEST(LxRendererLookUp, WhatCannotBecomeAPictureIsRefusedUnchangedSayingWhy)
{
    struct Case
    {
        const char* name;
        LxTypesEnum type;
        double width;
        bool ranges;
        bool result;
        const wchar_t* why;
    };
    const Case cases[] = {
        {"window width 0", Lxuint16Type, 0, true, false, L"the window width 0 is not above 0"},
        {"window width unset", Lxuint16Type, -1, true, false, L"the window width -1 is not above 0"},
        {"no statistics for the plane", Lxint16Type, 400, false, false, L"the range of its pixel values is not known"},
        {"signed 8-bit plane without statistics", Lxint8Type, 400, false, false,
         L"the range of its pixel values is not known"},
        {"32-bit plane", Lxint32Type, 400, true, true, L""},
        {"float plane", LxfloatType, 400, true, true, L""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LookUpRenderer renderer;
        if (c.ranges)
            renderer.SetChannelRange(0, 100);
        CachePtr cache = MakeCache(c.type, LxTuple4D<int>(3, 2, 1, 1));
        cache->FillWithZero();
        const CachePtr before = cache;
        const std::vector<std::uint8_t> bytes = Bytes(*cache);
        const ViewParams params = Params(50, c.width);
        wxString why;
        EXPECT_EQ(renderer.ApplyLUT(cache, &params, LxMonochrome2, &why), c.result);
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(cache, before);
        EXPECT_EQ(cache->GetFormat().GetDataType(), c.type);
        EXPECT_EQ(cache->GetFormat().GetChannelCount(), 1);
        EXPECT_EQ(Bytes(*cache), bytes);
    }
    LookUpRenderer renderer;
    CachePtr cache = Row<std::uint16_t>(Lxuint16Type, {1});
    EXPECT_FALSE(renderer.ApplyLUT(cache, nullptr, LxMonochrome2));
    CachePtr none;
    const ViewParams params = Params(50, 100);
    EXPECT_FALSE(renderer.ApplyLUT(none, &params, LxMonochrome2));
}

// A Rescale Slope of 0 would put the window at infinity: it counts as 1.
TEST(LxRendererLookUp, ZeroSlopeCountsAsOne)
{
    LookUpRenderer renderer;
    renderer.SetChannelRange(0, 255);
    const std::vector<long> values = {0, 64, 128, 255, 300};
    CachePtr zero = Row<std::uint16_t>(Lxuint16Type, values, 0.0, 0.0);
    CachePtr one = Row<std::uint16_t>(Lxuint16Type, values, 1.0, 0.0);
    const ViewParams params = Params(128, 256);
    ASSERT_TRUE(renderer.ApplyLUT(zero, &params, LxMonochrome2));
    ASSERT_TRUE(renderer.ApplyLUT(one, &params, LxMonochrome2));
    EXPECT_EQ(GreyLevels(*zero), GreyLevels(*one));
    EXPECT_EQ(GreyLevels(*one), (std::vector<int>{0, 63, 127, 254, 255}));
}

// A negative Rescale Slope (−1, intercept 4095) turns the stored order round:
// at window 2055/4080 (rescaled 15 … 4095) stored 0 … 4080 fall from white to
// black, 255·(4080 − s)/4080, as dcm2pnm shows them; colour schemes follow the
// rescaled values exactly as they do for the same values stored the other way.
TEST(LxRendererLookUp, NegativeSlopeRunsTheWindowAgainstTheStoredOrder)
{
    LookUpRenderer renderer;
    renderer.SetChannelRange(15, 4095);
    CachePtr falling = Row<std::uint16_t>(Lxuint16Type, {0, 816, 1632, 2448, 3264, 4080}, -1.0, 4095.0);
    const ViewParams full = Params(2055, 4080);
    ASSERT_TRUE(renderer.ApplyLUT(falling, &full, LxMonochrome2));
    EXPECT_EQ(GreyLevels(*falling), (std::vector<int>{255, 204, 153, 102, 51, 0}));

    const std::vector<long> rescaled = {-300, -160, -100, 0, 40, 150, 239, 240, 900};
    std::vector<long> up, down;
    for (const long r : rescaled)
    {
        up.push_back(r + 1000);  // slope 1, intercept −1000
        down.push_back(4095 - r); // slope −1, intercept 4095
    }
    for (const LxColorSchemeType scheme : {LxColorSchemeBlackWhite, LxColorSchemeHotIron, LxColorSchemeWhiteBlack})
    {
        SCOPED_TRACE(int(scheme));
        CachePtr rising = Row<std::uint16_t>(Lxuint16Type, up, 1.0, -1000.0);
        CachePtr turned = Row<std::uint16_t>(Lxuint16Type, down, -1.0, 4095.0);
        const ViewParams params = Params(40, 400, scheme);
        ASSERT_TRUE(renderer.ApplyLUT(rising, &params, LxMonochrome2));
        ASSERT_TRUE(renderer.ApplyLUT(turned, &params, LxMonochrome2));
        EXPECT_EQ(Bytes(*turned), Bytes(*rising));
    }
}

// MONOCHROME1 shows its lowest stored value white: every grey level is the
// reverse of the same data shown as MONOCHROME2, with either grey scheme and in
// 8 and 16 bits; colour schemes code stored values as for MONOCHROME2.
TEST(LxRendererLookUp, MonochromeOneReversesOnlyTheGreyRamp)
{
    struct Case
    {
        const char* name;
        LxTypesEnum type;
        LxColorSchemeType scheme;
        bool reversed;
    };
    const Case cases[] = {
        {"16-bit Black White", Lxuint16Type, LxColorSchemeBlackWhite, true},
        {"16-bit White Black", Lxuint16Type, LxColorSchemeWhiteBlack, true},
        {"8-bit Black White", Lxuint8Type, LxColorSchemeBlackWhite, true},
        {"16-bit Hot Iron", Lxuint16Type, LxColorSchemeHotIron, false},
        {"8-bit Spectrum", Lxuint8Type, LxColorSchemeSpectrum, false},
    };
    std::vector<long> values;
    for (long v = 0; v < 256; v += 3)
        values.push_back(v);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LookUpRenderer renderer;
        renderer.SetChannelRange(0, 255);
        const ViewParams params = Params(100, 150, c.scheme);
        auto row = [&] {
            return c.type == Lxuint16Type ? Row<std::uint16_t>(c.type, values) : Row<std::uint8_t>(c.type, values);
        };
        CachePtr two = row();
        CachePtr one = row();
        ASSERT_TRUE(renderer.ApplyLUT(two, &params, LxMonochrome2));
        ASSERT_TRUE(renderer.ApplyLUT(one, &params, LxMonochrome1));
        const std::vector<std::uint8_t> a = Bytes(*two);
        const std::vector<std::uint8_t> b = Bytes(*one);
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i)
            ASSERT_EQ(int(b[i]), c.reversed ? 255 - int(a[i]) : int(a[i])) << "byte " << i;
    }
}
