/*
 * Tests that LxLUTConverter turns 8- and 16-bit grey or planar-colour image caches into 8-bit
 * interleaved RGB, or into 8-bit grey for a one-channel position, in place, and that it refuses
 * every other input without touching the cache. Each test builds a colour definition, either from
 * a colour scheme or from explicit steps, and wraps it in an LxLUTPosition over a window. It
 * renders the position, hands it to a fresh converter with SetLUT, then converts a cache built by
 * MakeCache through either Apply or the cache's ConvertData. The raw bytes are then compared with
 * the linear window formula, and ExpectPinned allows either rounding of a fractional value.
 * LxToByteConvertor is checked alongside as a converter whose target format is 8-bit grey but
 * which accepts no source.
 */
#include "LxLUTConverter.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LxColorScheme.h"
#include "LxImageCache.h"
#include "LxLUTPosition.h"
#include "LxToByteConvertor.h"

namespace
{
using Region = LxRegionTemplate<LxTuple2D<double>>;
using CachePtr = boost::intrusive_ptr<LxImageCache>;
using RgbDefinition = LxLUTDefinitionTyped<double, LxColor_RGB>;
using GreyDefinition = LxLUTDefinitionTyped<double, LxTuple<double, 1>>;

// As the tests use it, x runs over the stored values the position maps and y over the 0–255 output
// span, so the first corner pairs the low key with output 0.
Region Window(double x0, double y0, double x1, double y1)
{
    return Region(LxTuple2D<double>(x0, y0), LxTuple2D<double>(x1, y1));
}

/// An allocated single-slice cache holding `elements` as they lie in memory.
template <class T>
CachePtr MakeCache(LxTypesEnum type, int width, int height, int channels, LxChannelFormatEnum layout,
                   const std::vector<T>& elements, int slices = 1)
{
    // The format must be complete before SetDimensionPX and Allocate, because the buffer size
    // follows from type, channel count and dimensions. The bytes are copied raw, so a planar
    // vector must hold whole planes one after another.
    CachePtr cache = LxImageCache::New();
    cache->GetFormat().SetDataType(type);
    cache->GetFormat().SetChannelFormat(layout);
    cache->GetFormat().SetChannelCount(channels);
    cache->SetDimensionPX(LxTuple4D<int>(width, height, slices, 1));
    EXPECT_TRUE(cache->Allocate());
    // EXPECT rather than ASSERT, since gtest ASSERT macros need a void function. The size check
    // guards the memcpy, so a mismatch fails the test instead of overrunning the buffer.
    EXPECT_EQ(cache->GetBufferSize(), elements.size() * sizeof(T));
    if (cache->GetBufferSize() == elements.size() * sizeof(T))
        std::memcpy(cache->GetRawDataPtr(), elements.data(), cache->GetBufferSize());
    return cache;
}

std::vector<std::uint8_t> Bytes(const LxImageCache& cache)
{
    // Copies the buffer so later checks do not depend on the cache, and yields an empty vector
    // when there is no buffer.
    const auto* data = static_cast<const std::uint8_t*>(cache.GetRawDataPtr());
    return data ? std::vector<std::uint8_t>(data, data + cache.GetBufferSize()) : std::vector<std::uint8_t>();
}

/// A whole result is exact; a fractional one may round either way.
void ExpectPinned(int got, double exact)
{
    // Example: exact 63.75 accepts 63 or 64, and exact 255 demands 255.
    if (exact == std::floor(exact))
        EXPECT_EQ(got, exact);
    else
        EXPECT_TRUE(got == std::floor(exact) || got == std::ceil(exact)) << got << " for " << exact;
}

void ExpectRgb8Interleaved(const LxImageCache& cache, int pixels)
{
    // Checks the shape every RGB result must have: three bytes per pixel, one after another.
    EXPECT_EQ(cache.GetFormat().GetDataType(), Lxuint8Type);
    EXPECT_EQ(cache.GetFormat().GetChannelFormat(), LxInterleavedChannels);
    EXPECT_EQ(cache.GetFormat().GetChannelCount(), 3);
    EXPECT_EQ(cache.GetBufferSize(), std::uint64_t(pixels) * 3);
}

RgbDefinition SchemeDefinition(LxColorSchemeType id)
{
    RgbDefinition definition(LxLUTType::LxLUTRGB);
    LxColorScheme(id).FillLUT(definition);
    return definition;
}

struct Grey16Case
{
    // Held as int so one table serves both signed and unsigned 16-bit data; the tests cast it back
    // to the element type.
    int stored;
    double exact; // before rounding
};
} // namespace

// The target format is fixed: 8-bit interleaved RGB with unit slope, zero intercept and no channel
// name, whatever the source.
TEST(LxLUTConverter, NamesAndFormats)
{
    const auto converter = LxLUTConverter::New();
    EXPECT_EQ(std::wstring(converter->GetNameOfClass()), L"LxLUTConverter");
    EXPECT_NE(dynamic_cast<LxLUTConverter*>(converter->CreateAnother().get()), nullptr);
    const LxImageFormat grey16(Lxint16Type, LxPlanarChannels, 1);
    // Passing null as well shows that GetTrgFormat does not read its argument.
    for (const LxImageFormat* source : {&grey16, static_cast<const LxImageFormat*>(nullptr)})
    {
        const LxImageFormat target = converter->GetTrgFormat(source);
        EXPECT_EQ(target.GetDataType(), Lxuint8Type);
        EXPECT_EQ(target.GetChannelFormat(), LxInterleavedChannels);
        EXPECT_EQ(target.GetChannelCount(), 3);
        EXPECT_EQ(target.GetSlope(), 1.0);
        EXPECT_EQ(target.GetIntercept(), 0.0);
        EXPECT_EQ(target.GetChannelName(0), wxString());
    }

    // LxToByteConvertor reports a single planar 8-bit channel as its target, even though its
    // conversion is refused below.
    const auto toByte = LxToByteConvertor::New();
    EXPECT_EQ(std::wstring(toByte->GetNameOfClass()), L"LxToByteConvertor");
    EXPECT_NE(dynamic_cast<LxToByteConvertor*>(toByte->CreateAnother().get()), nullptr);
    const LxImageFormat target = toByte->GetTrgFormat(&grey16);
    EXPECT_EQ(target.GetDataType(), Lxuint8Type);
    EXPECT_EQ(target.GetChannelFormat(), LxPlanarChannels);
    EXPECT_EQ(target.GetChannelCount(), 1);
}

TEST(LxLUTConverter, AcceptsOneThreeOrFourChannelsOf8Or16Bits)
{
    const auto converter = LxLUTConverter::New();
    // A null format is refused before any type or channel test.
    EXPECT_FALSE(converter->IsSrcFormatSupported(nullptr));
    for (int type = 0; type <= 9; ++type)
        for (int channels = 0; channels <= 5; ++channels)
        {
            SCOPED_TRACE(testing::Message() << "type " << type << ", channels " << channels);
            const LxImageFormat format(static_cast<LxTypesEnum>(type), LxPlanarChannels, channels);
            // Only type values 1 to 4 with 1, 3 or 4 channels pass; types 0 and 5–9, and 0, 2 or 5
            // channels, are refused.
            const bool expected = type >= 1 && type <= 4 && (channels == 1 || channels == 3 || channels == 4);
            EXPECT_EQ(converter->IsSrcFormatSupported(&format), expected);
        }
}

// Slope 2 and intercept −1024 are set, yet the expected bytes come from the stored numbers. The
// look-up therefore keys on raw stored values, and the test also checks that slope and intercept
// survive the conversion. Example: stored 1500 gives (1500 − 1000) × 255 / 2000 = 63.75. Stored 0
// and 999 clamp to 0, and 65535 clamps to 255.
TEST(LxLUTConverter, WindowsUnsigned16BitGreyIntoRgb)
{
    // Window (1000, 0)–(3000, 255), black to white: v = (s − 1000) × 255 / 2000 in between.
    const std::vector<Grey16Case> cases = {{0, 0},      {999, 0},         {1000, 0},   {1500, 63.75}, {2000, 127.5},
                                           {2999, 254.8725}, {3000, 255}, {65535, 255}};
    std::vector<std::uint16_t> stored;
    for (const Grey16Case& c : cases)
        stored.push_back(static_cast<std::uint16_t>(c.stored));
    const CachePtr cache = MakeCache(Lxuint16Type, int(cases.size()), 1, 1, LxPlanarChannels, stored);
    cache->GetFormat().SetSlope(2.0);
    cache->GetFormat().SetIntercept(-1024.0);
    RgbDefinition definition = SchemeDefinition(LxColorSchemeBlackWhite);
    LxLUTPosition<unsigned short, unsigned char> position(&definition, Window(1000, 0, 3000, 255));
    ASSERT_TRUE(position.Render());
    const auto converter = LxLUTConverter::New();
    converter->SetLUT(&position);

    ASSERT_TRUE(cache->ConvertData(converter.get()));
    ExpectRgb8Interleaved(*cache, int(cases.size()));
    EXPECT_EQ(cache->GetFormat().GetSlope(), 2.0);
    EXPECT_EQ(cache->GetFormat().GetIntercept(), -1024.0);
    // Converted channels are named by number, unlike the empty name GetTrgFormat reports.
    EXPECT_EQ(cache->GetFormat().GetChannelName(2), wxS("Channel 3"));
    const std::vector<std::uint8_t> rgb = Bytes(*cache);
    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE(cases[i].stored);
        ExpectPinned(rgb[3 * i], cases[i].exact);
        // A grey scheme gives equal red, green and blue, so only red is pinned to the formula.
        EXPECT_EQ(rgb[3 * i + 1], rgb[3 * i]);
        EXPECT_EQ(rgb[3 * i + 2], rgb[3 * i]);
    }
    // The cache addresses the converted pixels as interleaved ones.
    EXPECT_EQ(cache->GetVoxelAddrPX(LxTuple4D<int>(2, 0, 0, 0), 0),
              static_cast<std::uint8_t*>(cache->GetRawDataPtr()) + 6);
}

// The cache is one column high instead of one row wide, and Apply is called directly instead of
// ConvertData. Example: stored 500 gives (500 + 1000) × 255 / 2000 = 191.25, which white-to-black
// flips to 63.75. Stored −32768 lies below the window and becomes 255 after the flip.
TEST(LxLUTConverter, WindowsSigned16BitGreyIntoRgb)
{
    // Window (−1000, 0)–(1000, 255): v = (s + 1000) × 255 / 2000.
    const std::vector<Grey16Case> cases = {{-32768, 0}, {-1000, 0},        {0, 127.5},  {500, 191.25},
                                           {999, 254.8725}, {1000, 255}, {32767, 255}};
    std::vector<std::int16_t> stored;
    for (const Grey16Case& c : cases)
        stored.push_back(static_cast<std::int16_t>(c.stored));
    const CachePtr cache = MakeCache(Lxint16Type, 1, int(cases.size()), 1, LxPlanarChannels, stored);
    RgbDefinition definition = SchemeDefinition(LxColorSchemeWhiteBlack);
    LxLUTPosition<short, unsigned char> position(&definition, Window(-1000, 0, 1000, 255));
    ASSERT_TRUE(position.Render());
    const auto converter = LxLUTConverter::New();
    converter->SetLUT(&position);

    ASSERT_TRUE(converter->Apply(*cache));
    ExpectRgb8Interleaved(*cache, int(cases.size()));
    const std::vector<std::uint8_t> rgb = Bytes(*cache);
    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE(cases[i].stored);
        ExpectPinned(rgb[3 * i], 255 - cases[i].exact); // white to black
        EXPECT_EQ(rgb[3 * i + 1], rgb[3 * i]);
        EXPECT_EQ(rgb[3 * i + 2], rgb[3 * i]);
    }
}

// With a one-channel definition the output stays a single planar 8-bit channel, one byte per
// pixel, instead of becoming RGB. Stored 4000 lies beyond the window and gives 255.
TEST(LxLUTConverter, OneChannelPositionGivesGreyBytes)
{
    GreyDefinition definition(LxLUTType::LxLUTGrey);
    definition.AddStep(0.0, LxTuple<double, 1>{{0.0}});
    definition.AddStep(1.0, LxTuple<double, 1>{{1.0}});
    LxLUTPosition<unsigned short, unsigned char> position(&definition, Window(1000, 0, 3000, 255));
    ASSERT_TRUE(position.Render());
    const auto converter = LxLUTConverter::New();
    converter->SetLUT(&position);
    const CachePtr cache =
        MakeCache<std::uint16_t>(Lxuint16Type, 3, 2, 1, LxPlanarChannels, {0, 1000, 1500, 2000, 3000, 4000});

    ASSERT_TRUE(converter->Apply(*cache));
    EXPECT_EQ(cache->GetFormat().GetDataType(), Lxuint8Type);
    EXPECT_EQ(cache->GetFormat().GetChannelFormat(), LxPlanarChannels);
    EXPECT_EQ(cache->GetFormat().GetChannelCount(), 1);
    const std::vector<std::uint8_t> grey = Bytes(*cache);
    ASSERT_EQ(grey.size(), 6u);
    const double exact[] = {0, 0, 63.75, 127.5, 255, 255};
    for (int i = 0; i < 6; ++i)
        ExpectPinned(grey[i], exact[i]);
}

// Example: stored 100 lies 37 of 64 steps between keys 63 and 127, so red = 127 + 128 × 37 / 64 =
// 201. Stored 223 lies 32 of 64 steps past key 191, so green = 127 + 64 = 191 and blue = 127.5.
TEST(LxLUTConverter, Grey8BitFollowsTheSchemeThroughEveryChannel)
{
    // "Hot Iron" on the window (0, 0)–(255, 255), truncated by the 8-bit position:
    // keys 0, 63, 127, 191, 255; red 0, 127, 255, 255, 255; green 0, 0, 0, 127, 255;
    // blue 0, 0, 0, 0, 255.
    struct Case
    {
        int stored;
        double r, g, b;
    };
    const std::vector<Case> cases = {
        {0, 0, 0, 0},
        {10, 127.0 * 10 / 63, 0, 0},
        {63, 127, 0, 0},
        {100, 127 + 128.0 * 37 / 64, 0, 0},
        {127, 255, 0, 0},
        {159, 255, 127.0 * 32 / 64, 0},
        {191, 255, 127, 0},
        {223, 255, 127 + 128.0 * 32 / 64, 255.0 * 32 / 64},
        {255, 255, 255, 255},
    };
    std::vector<std::uint8_t> stored;
    for (const Case& c : cases)
        stored.push_back(static_cast<std::uint8_t>(c.stored));
    const CachePtr cache = MakeCache(Lxuint8Type, int(cases.size()), 1, 1, LxPlanarChannels, stored);
    RgbDefinition definition = SchemeDefinition(LxColorSchemeHotIron);
    LxLUTPosition<unsigned char, unsigned char> position(&definition, Window(0, 0, 255, 255));
    ASSERT_TRUE(position.Render());
    const auto converter = LxLUTConverter::New();
    converter->SetLUT(&position);

    ASSERT_TRUE(cache->ConvertData(converter.get()));
    ExpectRgb8Interleaved(*cache, int(cases.size()));
    const std::vector<std::uint8_t> rgb = Bytes(*cache);
    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE(cases[i].stored);
        ExpectPinned(rgb[3 * i], cases[i].r);
        ExpectPinned(rgb[3 * i + 1], cases[i].g);
        ExpectPinned(rgb[3 * i + 2], cases[i].b);
    }
}

// Each plane is looked up on its own and only its own component is kept. Pixel 0 has planes 1000,
// 2000 and 3000, which give red 0, green halfway from 1 to 0 (127.5) and blue 255. Pixel 1 has
// 3000, 1500 and 1000, which give 255, 0.75 × 255 = 191.25 and 0.
TEST(LxLUTConverter, PlanarColour16BitTakesEachPlaneThroughItsChannel)
{
    // 0 → (0, 1, 0), 1 → (1, 0, 1) on the window (1000, 0)–(3000, 255); red reads plane 0,
    // green plane 1, blue plane 2.
    RgbDefinition definition(LxLUTType::LxLUTRGB);
    definition.AddStep(0.0, {0, 1, 0});
    definition.AddStep(1.0, {1, 0, 1});
    LxLUTPosition<unsigned short, unsigned char> position(&definition, Window(1000, 0, 3000, 255));
    ASSERT_TRUE(position.Render());
    const auto converter = LxLUTConverter::New();
    converter->SetLUT(&position);
    const CachePtr cache =
        MakeCache<std::uint16_t>(Lxuint16Type, 2, 1, 3, LxPlanarChannels, {1000, 3000, 2000, 1500, 3000, 1000});

    ASSERT_TRUE(converter->Apply(*cache));
    ExpectRgb8Interleaved(*cache, 2);
    const std::vector<std::uint8_t> rgb = Bytes(*cache);
    ASSERT_EQ(rgb.size(), 6u);
    EXPECT_EQ(rgb[0], 0);
    ExpectPinned(rgb[1], 127.5);
    EXPECT_EQ(rgb[2], 255);
    EXPECT_EQ(rgb[3], 255);
    ExpectPinned(rgb[4], 191.25);
    EXPECT_EQ(rgb[5], 0);
}

// Plane 0 is {−32768, 32767}, plane 1 is {0, −1000} and plane 2 is {500, 1000}. Pixel 0 gives 0,
// 127.5 and 191.25; pixel 1 gives 255, 0 and 255, the ends clamping.
TEST(LxLUTConverter, PlanarSignedColourTakesEachPlaneThroughItsChannel)
{
    // Window (−1000, 0)–(1000, 255), black to white, on three signed planes.
    RgbDefinition definition = SchemeDefinition(LxColorSchemeBlackWhite);
    LxLUTPosition<short, unsigned char> position(&definition, Window(-1000, 0, 1000, 255));
    ASSERT_TRUE(position.Render());
    const auto converter = LxLUTConverter::New();
    converter->SetLUT(&position);
    const CachePtr cache =
        MakeCache<std::int16_t>(Lxint16Type, 2, 1, 3, LxPlanarChannels, {-32768, 32767, 0, -1000, 500, 1000});
    ASSERT_TRUE(converter->Apply(*cache));
    ExpectRgb8Interleaved(*cache, 2);
    const std::vector<std::uint8_t> rgb = Bytes(*cache);
    ASSERT_EQ(rgb.size(), 6u);
    EXPECT_EQ(rgb[0], 0);
    ExpectPinned(rgb[1], 127.5);
    ExpectPinned(rgb[2], 191.25);
    EXPECT_EQ(rgb[3], 255);
    EXPECT_EQ(rgb[4], 0);
    EXPECT_EQ(rgb[5], 255);
}

// Stored 999 stays black and stored 1000 is already white. A zero-width segment at the start must
// not push its second colour below the key, or drop it.
TEST(LxLUTConverter, KeysThatTieKeepTheFlatStart)
{
    // Points 0 and 0.0001 both land on key 1000: below it the first colour (black), from
    // it on the second (white).
    RgbDefinition definition(LxLUTType::LxLUTRGB);
    definition.AddStep(0.0, {0, 0, 0});
    definition.AddStep(0.0001, {1, 1, 1});
    definition.AddStep(1.0, {1, 1, 1});
    LxLUTPosition<unsigned short, unsigned char> position(&definition, Window(1000, 0, 3000, 255));
    ASSERT_TRUE(position.Render());
    const auto converter = LxLUTConverter::New();
    converter->SetLUT(&position);
    const CachePtr cache = MakeCache<std::uint16_t>(Lxuint16Type, 4, 1, 1, LxPlanarChannels, {0, 999, 1000, 2000});
    ASSERT_TRUE(converter->Apply(*cache));
    EXPECT_EQ(Bytes(*cache), (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 255, 255}));
}

// Example: −32768 gives (−32768 + 40000) × 255 / 80000 ≈ 23.05, and 32767 gives ≈ 231.94. Neither
// is clamped, so the conversion must not clip the keys to the int16 range.
TEST(LxLUTConverter, KeysBeyondTheElementRangeStillInterpolate)
{
    // A 32-bit position over −40000 … 40000 on signed 16-bit data: every stored value lies
    // inside the window, v = (s + 40000) × 255 / 80000.
    RgbDefinition definition = SchemeDefinition(LxColorSchemeBlackWhite);
    LxLUTPosition<int, int> position(&definition, Window(-40000, 0, 40000, 255));
    ASSERT_TRUE(position.Render());
    const auto converter = LxLUTConverter::New();
    converter->SetLUT(&position);
    const CachePtr cache = MakeCache<std::int16_t>(Lxint16Type, 3, 1, 1, LxPlanarChannels, {-32768, 0, 32767});
    ASSERT_TRUE(converter->Apply(*cache));
    const std::vector<std::uint8_t> rgb = Bytes(*cache);
    ASSERT_EQ(rgb.size(), 9u);
    ExpectPinned(rgb[0], 255.0 * 7232 / 80000);
    ExpectPinned(rgb[3], 127.5);
    ExpectPinned(rgb[6], 255.0 * 72767 / 80000);
}

TEST(LxLUTConverter, SmallAndLargePicturesGetTheSameColours)
{
    // Two pictures of half the 16-bit patterns each (32,768 pixels: looked up pixel by
    // pixel) and one of every pattern four times in another order (262,144 pixels: through
    // the map of all patterns). Plane c holds the pattern plus c × 7919, so the planes of
    // a colour image differ.
    constexpr int kSide = 256;
    constexpr std::uint32_t kPatterns = 65536;
    constexpr std::uint32_t kHalf = kPatterns / 2;
    // Builds a plane-major element vector: plane c fills indices pixels × c up to pixels × (c +
    // 1).
    auto planes = [&](int height, int channels, auto patternAt) {
        const size_t pixels = size_t(kSide) * height;
        std::vector<std::uint16_t> elements(pixels * channels);
        for (int c = 0; c < channels; ++c)
            for (size_t i = 0; i < pixels; ++i)
                elements[pixels * c + i] = std::uint16_t((patternAt(i) + 7919u * c) % kPatterns);
        return elements;
    };
    const auto lowerAt = [](size_t i) { return std::uint32_t(i); };
    const auto upperAt = [](size_t i) { return std::uint32_t(kHalf + i); };
    // The cast to 32 bits drops high bits of the product but keeps it modulo 65536, which is all
    // the planes and the comparison below use.
    const auto largeAt = [](size_t i) { return std::uint32_t(i * 40503u); }; // odd: every pattern per 65,536

    RgbDefinition hotIron = SchemeDefinition(LxColorSchemeHotIron);
    RgbDefinition spectrum = SchemeDefinition(LxColorSchemeSpectrum);
    LxLUTPosition<unsigned short, unsigned char> unsignedWindow(&hotIron, Window(1000, 0, 3000, 255));
    LxLUTPosition<short, unsigned char> signedWindow(&spectrum, Window(-1000, 0, 1000, 255));
    LxLUTPosition<int, int> wideWindow(&hotIron, Window(-40000, 0, 40000, 255));
    struct Case
    {
        const char* name;
        LxTypesEnum type;
        int channels;
        LxLUTPositionBase* position;
    };
    const Case cases[] = {
        {"unsigned grey", Lxuint16Type, 1, &unsignedWindow}, {"unsigned planes", Lxuint16Type, 3, &unsignedWindow},
        {"signed grey", Lxint16Type, 1, &signedWindow},      {"signed planes", Lxint16Type, 3, &signedWindow},
        {"wide window", Lxint16Type, 1, &wideWindow},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Two cases share each position, so each case renders again before SetLUT.
        ASSERT_TRUE(c.position->Render());
        const auto converter = LxLUTConverter::New();
        converter->SetLUT(c.position);
        const CachePtr lower = MakeCache(c.type, kSide, 128, c.channels, LxPlanarChannels, planes(128, c.channels, lowerAt));
        const CachePtr upper = MakeCache(c.type, kSide, 128, c.channels, LxPlanarChannels, planes(128, c.channels, upperAt));
        const CachePtr large =
            MakeCache(c.type, kSide, 1024, c.channels, LxPlanarChannels, planes(1024, c.channels, largeAt));
        ASSERT_TRUE(converter->Apply(*lower));
        ASSERT_TRUE(converter->Apply(*upper));
        ASSERT_TRUE(converter->Apply(*large));
        std::vector<std::uint8_t> byPixel = Bytes(*lower);
        const std::vector<std::uint8_t> upperBytes = Bytes(*upper);
        // Joining the two halves gives one buffer in which plane 0 of pixel p held pattern p. For
        // colour input, every plane of pixel p was also derived from p in the same way.
        byPixel.insert(byPixel.end(), upperBytes.begin(), upperBytes.end()); // pixel p has pattern p
        const std::vector<std::uint8_t> byMap = Bytes(*large);
        ASSERT_EQ(byPixel.size(), size_t(3) * kPatterns);
        // 262,144 pixels × 3 bytes = 12 × 65536.
        ASSERT_EQ(byMap.size(), size_t(12) * kPatterns);
        size_t differences = 0;
        for (size_t i = 0; i < byMap.size() / 3; ++i)
        {
            // The large picture's pixel i used pattern largeAt(i) in every plane, as did small
            // pixel largeAt(i) % 65536, so their three bytes must match.
            const size_t same = largeAt(i) % kPatterns; // the small pictures' pixel of the same patterns
            for (int k = 0; k < 3; ++k)
                differences += byMap[3 * i + k] != byPixel[3 * same + k];
        }
        EXPECT_EQ(differences, 0u);
    }
}

TEST(LxLUTConverter, PlanarColour8BitBecomesInterleavedWithItsOwnColours)
{
    // The position is required but not applied: "Hot Iron" would change every colour.
    RgbDefinition definition = SchemeDefinition(LxColorSchemeHotIron);
    LxLUTPosition<unsigned char, unsigned char> position(&definition, Window(0, 0, 255, 255));
    ASSERT_TRUE(position.Render());
    const auto converter = LxLUTConverter::New();
    converter->SetLUT(&position);
    struct Case
    {
        const char* name;
        LxTypesEnum type;
        int channels;
    };
    for (const Case& c : {Case{"RGB", Lxuint8Type, 3}, Case{"RGBX", Lxuint8Type, 4}, Case{"signed RGB", Lxint8Type, 3}})
    {
        SCOPED_TRACE(c.name);
        // Pixels (10, 20, 30) and (40, 50, 60); a fourth plane of 99s.
        std::vector<std::uint8_t> planes = {10, 40, 20, 50, 30, 60};
        if (c.channels == 4)
            planes.insert(planes.end(), {99, 99});
        const CachePtr cache = MakeCache(c.type, 2, 1, c.channels, LxPlanarChannels, planes);
        ASSERT_TRUE(cache->ConvertData(converter.get()));
        ExpectRgb8Interleaved(*cache, 2);
        // Signed 8-bit input is copied bit for bit too, with no offset applied.
        EXPECT_EQ(Bytes(*cache), (std::vector<std::uint8_t>{10, 20, 30, 40, 50, 60}));
    }
}

TEST(LxLUTConverter, InterleavedRgbNeedsNothing)
{
    const auto converter = LxLUTConverter::New(); // no position needed
    const std::vector<std::uint8_t> pixels = {10, 20, 30, 40, 50, 60};
    const CachePtr cache = MakeCache(Lxuint8Type, 2, 1, 3, LxInterleavedChannels, pixels);
    // The source already has the target format, so conversion succeeds with no position and leaves
    // the bytes as they were.
    EXPECT_TRUE(cache->ConvertData(converter.get()));
    EXPECT_EQ(Bytes(*cache), pixels);
    EXPECT_EQ(cache->GetFormat().GetChannelFormat(), LxInterleavedChannels);
}

// Every case here must make both Apply and ConvertData return false and leave bytes, type, channel
// count and layout as they were. Some cases are close to accepted ones: 8-bit grey with a
// one-channel position is refused, though 16-bit grey with one is accepted. Three 16-bit planes
// are refused with a one-channel position, though accepted with an RGB one.
TEST(LxLUTConverter, RefusedCasesLeaveTheCacheUnchanged)
{
    RgbDefinition rgb = SchemeDefinition(LxColorSchemeBlackWhite);
    GreyDefinition grey(LxLUTType::LxLUTGrey);
    grey.AddStep(0.0, LxTuple<double, 1>{{0.0}});
    grey.AddStep(1.0, LxTuple<double, 1>{{1.0}});
    LxLUTDefinitionTyped<double, LxTuple<double, 2>> two(LxLUTType::LxLUTGreyAlpha);
    two.AddStep(0.0, LxTuple<double, 2>{{0.0, 1.0}});
    two.AddStep(1.0, LxTuple<double, 2>{{1.0, 1.0}});

    using Position = LxLUTPosition<unsigned short, unsigned char>;
    const Region window = Window(1000, 0, 3000, 255);
    // Returns ownership, so every position outlives the converters that receive it as a raw
    // pointer.
    auto rendered = [](std::unique_ptr<Position> p) {
        EXPECT_TRUE(p->Render());
        return p;
    };
    const auto rgbPosition = rendered(std::make_unique<Position>(&rgb, window));
    const auto greyPosition = rendered(std::make_unique<Position>(&grey, window));
    const auto twoPosition = rendered(std::make_unique<Position>(&two, window));
    // Never rendered; its refusal shows that SetLUT alone is not enough.
    const auto unrendered = std::make_unique<Position>(&rgb, window);
    // Keys 3000 before 1000: the look-up refuses descending levels.
    const auto descending = rendered(std::make_unique<Position>(&rgb, Window(3000, 0, 1000, 255)));

    struct Case
    {
        const char* name;
        LxTypesEnum type;
        int channels;
        LxChannelFormatEnum layout;
        const LxLUTPositionBase* position;
        int slices;
    };
    const std::vector<Case> cases = {
        {"two channels", Lxuint16Type, 2, LxPlanarChannels, rgbPosition.get(), 1},
        {"32-bit", Lxint32Type, 1, LxPlanarChannels, rgbPosition.get(), 1},
        {"signed 8-bit grey", Lxint8Type, 1, LxPlanarChannels, rgbPosition.get(), 1},
        {"8-bit grey, one-channel position", Lxuint8Type, 1, LxPlanarChannels, greyPosition.get(), 1},
        {"16-bit without position", Lxuint16Type, 1, LxPlanarChannels, nullptr, 1},
        {"8-bit without position", Lxuint8Type, 1, LxPlanarChannels, nullptr, 1},
        {"planar RGB without position", Lxuint8Type, 3, LxPlanarChannels, nullptr, 1},
        {"unrendered position", Lxuint16Type, 1, LxPlanarChannels, unrendered.get(), 1},
        {"two-channel position", Lxuint16Type, 1, LxPlanarChannels, twoPosition.get(), 1},
        {"four 16-bit planes", Lxuint16Type, 4, LxPlanarChannels, rgbPosition.get(), 1},
        {"three 16-bit planes, one-channel position", Lxuint16Type, 3, LxPlanarChannels, greyPosition.get(), 1},
        {"interleaved signed RGB", Lxint8Type, 3, LxInterleavedChannels, rgbPosition.get(), 1},
        {"interleaved 16-bit RGB", Lxuint16Type, 3, LxInterleavedChannels, rgbPosition.get(), 1},
        {"two slices", Lxuint16Type, 1, LxPlanarChannels, rgbPosition.get(), 2},
        {"descending keys", Lxuint16Type, 1, LxPlanarChannels, descending.get(), 1},
        {"descending keys, signed", Lxint16Type, 1, LxPlanarChannels, descending.get(), 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto converter = LxLUTConverter::New();
        // SetLUT takes a non-const pointer. The cases with a null position check refusal when
        // nothing is set.
        converter->SetLUT(const_cast<LxLUTPositionBase*>(c.position));
        // Counts bytes, not elements. Example: two slices of 16-bit grey need 2 × 2 × 1 × 2 × 2 =
        // 16 bytes.
        const int elements = 2 * 2 * c.channels * c.slices * int(LxGetTypeSizeFromType(c.type));
        std::vector<std::uint8_t> bytes(static_cast<size_t>(elements));
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(7 * i + 1);
        const CachePtr cache = MakeCache(c.type, 2, 2, c.channels, c.layout, bytes, c.slices);
        EXPECT_FALSE(converter->Apply(*cache));
        EXPECT_FALSE(cache->ConvertData(converter.get()));
        EXPECT_EQ(Bytes(*cache), bytes);
        EXPECT_EQ(cache->GetFormat().GetDataType(), c.type);
        EXPECT_EQ(cache->GetFormat().GetChannelCount(), c.channels);
        EXPECT_EQ(cache->GetFormat().GetChannelFormat(), c.layout);
    }
}

TEST(LxLUTConverter, CacheWhoseMemoryIsShorterThanItsFormatIsRefused)
{
    // A format widened after allocation: the look-up must not read past the pixels.
    RgbDefinition definition = SchemeDefinition(LxColorSchemeBlackWhite);
    LxLUTPosition<unsigned short, unsigned char> position(&definition, Window(1000, 0, 3000, 255));
    ASSERT_TRUE(position.Render());
    const auto converter = LxLUTConverter::New();
    converter->SetLUT(&position);
    // The buffer keeps its four bytes after the type change, as the final check through
    // GetBufferSize shows, while the format now describes eight.
    const CachePtr cache = MakeCache<std::uint8_t>(Lxuint8Type, 2, 2, 1, LxPlanarChannels, {1, 2, 3, 4});
    cache->GetFormat().SetDataType(Lxuint16Type);
    EXPECT_FALSE(converter->Apply(*cache));
    EXPECT_EQ(Bytes(*cache), (std::vector<std::uint8_t>{1, 2, 3, 4}));
}

TEST(LxLUTConverter, ToByteConvertorConvertsNothing)
{
    const auto convertor = LxToByteConvertor::New();
    const std::vector<std::uint16_t> pixels = {1000, 2000, 3000, 4000};
    const CachePtr cache = MakeCache(Lxuint16Type, 2, 2, 1, LxPlanarChannels, pixels);
    const std::vector<std::uint8_t> before = Bytes(*cache);
    const LxImageFormat grey16(Lxuint16Type, LxPlanarChannels, 1);
    // LxToByteConvertor refuses even 16-bit grey, though GetTrgFormat reports a target for it. Its
    // conversion must leave the cache unchanged.
    EXPECT_FALSE(convertor->IsSrcFormatSupported(&grey16));
    EXPECT_FALSE(convertor->Apply(*cache));
    EXPECT_FALSE(cache->ConvertData(convertor.get()));
    EXPECT_EQ(Bytes(*cache), before);
    EXPECT_EQ(cache->GetFormat().GetDataType(), Lxuint16Type);
}
