#pragma once
#include <cmath>
#include <string>
#include <utility>

#include <wx/gdicmn.h>

#include "LxSliceView.h"
#include "LxStructTestSupport.h"
#include "LxTestDocument.h"
#include "LxTestFrame.h"
#include "LxTestPump.h"
#include "LxTestSeries.h"
#include "LxTestVolumes.h"
#include "LxWindowCapture.h"

constexpr int kCtSide = 256;
/// Stored values of the CT fixture: 0 is −1024 HU, the block holds 1064, 40 HU.
constexpr int kBlockValue = 1064;
constexpr int kBlockSide = 64;
/// The block's first column and row: in the middle unless a test moves it.
constexpr int kBlockMiddle = 96;

/// Slice views in test frames, shown, over projects written for the test, and
/// the document that holds them.
class LxSliceViewFixture : public LxProjectTestBase
{
protected:
    void TearDown() override
    {
        LxTestFrame::DestroyAll();
        m_document.SetProject(nullptr);
        LxProjectTestBase::TearDown();
    }

    /// A slice view made from its class, filling a frame of `size` client
    /// pixels, showing the project of the document, initialised, its renderer idle.
    LxSliceView* MakeView(const ProjectPtr& project, const wxSize& size)
    {
        LxView* made = LxTestFrame::MakeView(wxCLASSINFO(LxSliceView), m_document, project, size);
        auto* view = dynamic_cast<LxSliceView*>(made);
        EXPECT_NE(view, nullptr);
        if (view == nullptr)
            return nullptr;
        m_frame = static_cast<LxTestFrame*>(view->GetParent());
        // The initial update's pass ends first: a pass running later would
        // draw again while a test reads the picture.
        EXPECT_TRUE(LxPumpUntil([view] { return !view->GetRenderer()->IsUpdating(); }));
        return view;
    }

    /// The location of image item `item`.
    static LxSliceLoc ItemLoc(const ProjectPtr& project, int item)
    {
        LxSliceLoc location;
        EXPECT_TRUE(project->GetImageItemLoc(item, location));
        return location;
    }

    static LxMemDC Printed(LxSliceView* view)
    {
        LxMemDC dc;
        EXPECT_TRUE(LxPrintWindow(view, dc));
        return dc;
    }

    /// The files of a CT series of 256 × 256 slices in "name": the stored values
    /// `pixels` gives, at −1024 HU; one slice as a plain series, more laid out
    /// axially; without `orientation` no Image Orientation (Patient).
    Paths CtFiles(int slices, LxTestPixelFn pixels, const std::string& name = "ct", bool orientation = true)
    {
        LxTestSeries series;
        series.slices = slices;
        series.format.columns = kCtSide;
        series.format.rows = kCtSide;
        series.pixels = std::move(pixels);
        series.edit = [orientation](LxTestDicom& file, int) {
            file.Set(DCM_RescaleIntercept, "-1024").Set(DCM_RescaleSlope, "1").Set(DCM_Modality, "CT");
            if (!orientation)
                file.Remove(DCM_ImageOrientationPatient);
        };
        return slices > 1 ? LxWriteTestVolume(m_folder / name, series, LxTestAxial())
                          : LxWriteTestSeries(m_folder / name, series);
    }

    /// The stored value of a 64 × 64 block of 40 HU whose first column and
    /// row are `block`, and 0 (−1024 HU) around it.
    static LxTestPixelFn Block(LxPoint block = LxPoint(kBlockMiddle, kBlockMiddle))
    {
        return [block](int, int x, int y, int) -> long {
            const bool inBlock =
                x >= block.x && x < block.x + kBlockSide && y >= block.y && y < block.y + kBlockSide;
            return inBlock ? kBlockValue : 0;
        };
    }

    /// A 256 × 256 CT slice: −1024 HU with a 64 × 64 block of 40 HU whose
    /// first column and row are `block` (in the middle by default).
    ProjectPtr CtSlice(bool orientation = true, LxPoint block = LxPoint(kBlockMiddle, kBlockMiddle))
    {
        return Open(CtFiles(1, Block(block), "ct", orientation));
    }

    /// The window point of a slice point, rounded, and the world point of a window point.
    static wxPoint Wnd(LxSliceView* view, double sliceX, double sliceY)
    {
        LxTuple2D<double> wnd;
        view->SliceToWnd(LxTuple2D<double>(sliceX, sliceY), wnd);
        return wxPoint(int(std::lround(wnd.x)), int(std::lround(wnd.y)));
    }
    static LxTuple4D<double> World(LxSliceView* view, const wxPoint& p)
    {
        LxTuple4D<double> world;
        view->WndToWorld(LxTuple2D<double>(p.x, p.y), world);
        return world;
    }

    /// Three slices of 64 × 64 laid out by the geometry, all one value.
    ProjectPtr Volume(const LxTestGeometry& geometry, const std::string& name, int side = 64)
    {
        LxTestSeries series;
        series.slices = 3;
        series.format.columns = side;
        series.format.rows = side;
        series.pixels = [](int, int, int, int) -> long { return 100; };
        return Open(LxWriteTestVolume(m_folder / name, series, geometry));
    }

    LxTestDocument m_document;
    LxTestFrame* m_frame = nullptr;
};
