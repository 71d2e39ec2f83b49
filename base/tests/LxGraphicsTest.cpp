/*
 * Checks that LxGraphics::CreateMemDC sizes and fills a memory DC only when it has no pixels yet,
 * and that a failed bitmap is reported through the log. The fixture registers an ErrorSink with
 * the log singleton in SetUp and removes it in TearDown, so each test sees only the errors raised
 * in its own body.
 */
#include "LxGraphics.h"

#include <gtest/gtest.h>

#include <vector>

#include "LxFormat.h"
#include "LxLog.h"
#include "LxMemDC.h"

namespace
{
// Keeps the errors the log hands it; owned by the test.
class ErrorSink : public LxLogger
{
public:
    // Only LOG_ERROR messages are kept, formatted with their arguments; every other type is
    // dropped.
    void LogMessage(Type type, int, int, const wchar_t* format, va_list args) override
    {
        if (type == LOG_ERROR)
            errors.push_back(LxFormatV(format, args));
    }
    // Returning false keeps the log from deleting this sink, which lives inside the fixture.
    bool IsAutoDelete() const override { return false; }

    std::vector<wxString> errors;
};

class LxGraphicsLog : public ::testing::Test
{
protected:
    void SetUp() override { LxLog::Instance()->AddLogger(&m_sink); }
    // The sink dies with the fixture, so it must leave the singleton here or the log would keep a
    // dangling pointer.
    void TearDown() override { LxLog::Instance()->RemoveLogger(&m_sink); }

    ErrorSink m_sink;
};
} // namespace

TEST_F(LxGraphicsLog, CreateMemDCFillsWithTheBrushOnce)
{
    LxMemDC dc;
    const LxBrush grey(LxColor(64, 64, 64));
    ASSERT_TRUE(LxGraphics::CreateMemDC(&dc, 30, 20, &grey));
    EXPECT_EQ(dc.GetWidth(), 30);
    EXPECT_EQ(dc.GetHeight(), 20);
    EXPECT_EQ(dc.GetPixel(0, 0), LxColor(64, 64, 64));
    // (29, 19) is the last valid pixel of a 30 by 20 DC, so together with (0, 0) both opposite
    // corners are checked.
    EXPECT_EQ(dc.GetPixel(29, 19), LxColor(64, 64, 64));

    // A second call finds the pixels and neither resizes nor fills them.
    dc.FillSolidRect({0, 0, 1, 1}, LxColor(255, 0, 0));
    const LxBrush white(LxColor(255, 255, 255));
    // The call still succeeds even though it ignores the new size and brush.
    EXPECT_TRUE(LxGraphics::CreateMemDC(&dc, 50, 50, &white));
    EXPECT_EQ(dc.GetWidth(), 30);
    EXPECT_EQ(dc.GetPixel(0, 0), LxColor(255, 0, 0));
    // (1, 0) lies outside the 1 by 1 red square, so it still shows the first grey fill, proving
    // white was never applied.
    EXPECT_EQ(dc.GetPixel(1, 0), LxColor(64, 64, 64));

    // Without a brush the pixels start black.
    LxMemDC plain;
    ASSERT_TRUE(LxGraphics::CreateMemDC(&plain, 4, 4, nullptr));
    EXPECT_EQ(plain.GetPixel(3, 3), LxColor(0, 0, 0));
    // None of the successful calls may log an error.
    EXPECT_TRUE(m_sink.errors.empty());
}

TEST_F(LxGraphicsLog, CreateMemDCLogsAFailedBitmap)
{
    LxMemDC dc;
    // A zero width fails, and the message carries the requested width and height as "0x7".
    EXPECT_FALSE(LxGraphics::CreateMemDC(&dc, 0, 7, nullptr));
    EXPECT_FALSE(dc.IsOk());
    ASSERT_EQ(m_sink.errors.size(), 1u);
    EXPECT_EQ(m_sink.errors[0], wxString(L"LxGraphics::CreateMemDC: Failed to create bitmap 0x7"));
    EXPECT_FALSE(LxGraphics::CreateMemDC(nullptr, 5, 5, nullptr));
}
