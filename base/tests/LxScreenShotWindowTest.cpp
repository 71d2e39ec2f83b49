#include "LxScreenShot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "LxMemDC.h"
#include "LxPaintSurface.h"
#include "LxWindowCapture.h"
#include "LxTestClipboard.h"
#include "LxTestPump.h"

namespace
{
constexpr LxColor kRed{255, 0, 0};
constexpr LxColor kBlue{0, 0, 255};
constexpr LxColor kGreen{0, 255, 0};

// A view in miniature: left half red, right half blue, a green top row; it
// paints the same picture on screen and into a capture.
class PaintedView : public wxWindow, public LxPrintClient
{
public:
    explicit PaintedView(wxWindow* parent) : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE)
    {
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(this);
            LxMemDC picture;
            if (LxPrintWindow(this, picture))
                LxPaintSurface(dc, 0, 0, picture.GetWidth(), picture.GetHeight(), picture, 0, 0);
        });
    }

    bool PrintClient(LxMemDC& dc) override
    {
        const int w = dc.GetWidth();
        const int h = dc.GetHeight();
        dc.FillSolidRect({0, 0, w / 2, h}, kRed);
        dc.FillSolidRect({w / 2, 0, w, h}, kBlue);
        dc.SelectPen(LxPen(LxPenStyle::Solid, 1, kGreen));
        dc.MoveTo(0, 0);
        dc.LineTo(w, 0);
        return true;
    }
};

class LxScreenShotWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "capture", wxDefaultPosition, wxSize(400, 300));
        m_view = new PaintedView(m_frame);
        m_plain = new wxWindow(m_frame, wxID_ANY, wxPoint(0, 200), wxSize(50, 50));
        m_view->SetSize(0, 0, 201, 100);
        m_frame->Show();
        ASSERT_TRUE(LxPumpUntil([this] { return m_view->GetClientSize() == wxSize(201, 100); }));
    }
    void TearDown() override { m_frame->Destroy(); }

    wxFrame* m_frame = nullptr;
    PaintedView* m_view = nullptr;
    wxWindow* m_plain = nullptr;
};

wxString ClipboardText()
{
    wxClipboardLocker lock;
    wxTextDataObject text;
    if (!lock || !wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || !wxTheClipboard->GetData(text))
        return wxString();
    return text.GetText();
}
} // namespace

TEST_F(LxScreenShotWindow, CaptureIsExactlyTheClientSize)
{
    LxBitmapInfo info;
    LxBuffer<unsigned char> pixels;
    ASSERT_TRUE(LxScreenShot::MakeScreenShot(m_view, info, pixels));
    EXPECT_EQ(info.bmiHeader.biWidth, 201);
    EXPECT_EQ(info.bmiHeader.biHeight, 100);
    EXPECT_EQ(info.bmiHeader.biSizeImage, 604u * 100u); // 603 bytes a row, padded to 604
    ASSERT_EQ(pixels.GetSize(), 60400u);
    const unsigned char* p = pixels.GetData();
    // Bottom row first: red then blue, blue-green-red bytes.
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[2], 255);
    EXPECT_EQ(p[200 * 3 + 0], 255);
    EXPECT_EQ(p[200 * 3 + 2], 0);
    // The green top row is the last stored row.
    EXPECT_EQ(p[99 * 604 + 1], 255);
    EXPECT_EQ(p[99 * 604 + 0], 0);

    EXPECT_FALSE(LxScreenShot::MakeScreenShot(nullptr, info, pixels));
    EXPECT_FALSE(LxScreenShot::MakeScreenShot(m_plain, info, pixels)); // cannot paint itself
}

TEST_F(LxScreenShotWindow, CopiesTheViewToTheClipboard)
{
    {
        wxClipboardLocker lock;
        ASSERT_FALSE(!lock);
        ASSERT_TRUE(wxTheClipboard->SetData(new wxTextDataObject("kept")));
    }
    EXPECT_FALSE(LxScreenShot::CopyScreenShotToClipboard(nullptr));
    EXPECT_EQ(ClipboardText(), wxString("kept"));

    // Clipboard work belongs to the UI thread.
    bool fromWorker = true;
    std::thread([&] { fromWorker = LxScreenShot::CopyScreenShotToClipboard(m_view); }).join();
    EXPECT_FALSE(fromWorker);
    EXPECT_EQ(ClipboardText(), wxString("kept"));

    ASSERT_TRUE(LxScreenShot::CopyScreenShotToClipboard(m_view));
    const wxImage image = LxClipboardImage();
    ASSERT_TRUE(image.IsOk());
    EXPECT_EQ(image.GetWidth(), 201);
    EXPECT_EQ(image.GetHeight(), 100);
    EXPECT_EQ(image.GetRed(10, 50), 255);
    EXPECT_EQ(image.GetBlue(10, 50), 0);
    EXPECT_EQ(image.GetBlue(190, 50), 255);
    EXPECT_EQ(image.GetGreen(100, 0), 255);
}

TEST_F(LxScreenShotWindow, ScreenShowsWhatTheCaptureHolds)
{
    // What the view paints on screen goes through the same surface.
    LxMemDC picture;
    ASSERT_TRUE(LxPrintWindow(m_view, picture));
    wxBitmap screen(40, 20, 24);
    {
        wxMemoryDC dc(screen);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        // Columns 95..104 of the picture (red then blue) at (10, 5); rows past its
        // bottom paint black.
        LxPaintSurface(dc, 10, 5, 10, 15, picture, 95, 90);
    }
    const wxImage image = screen.ConvertToImage();
    ASSERT_TRUE(image.IsOk());
    EXPECT_EQ(image.GetRed(9, 5), 255); // left of the painted area: still white
    EXPECT_EQ(image.GetBlue(9, 5), 255);
    EXPECT_EQ(image.GetRed(10, 5), 255);  // picture column 95: red
    EXPECT_EQ(image.GetBlue(10, 5), 0);
    EXPECT_EQ(image.GetRed(19, 5), 0);    // picture column 104: blue
    EXPECT_EQ(image.GetBlue(19, 5), 255);
    EXPECT_EQ(image.GetRed(10, 15), 0);   // picture row 100: outside, black
    EXPECT_EQ(image.GetBlue(10, 15), 0);
    EXPECT_EQ(image.GetGreen(10, 15), 0);
}
