#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>

#include "CLynmarDoc.h"
#include "LxEventSender.h"
#include "LxFrameEx.h"
#include "LxLog.h"
#include "LxRep.h"
#include "LxSliceView.h"
#include "LxStructTestSupport.h"
#include "LxTestApp.h"
#include "LxTestFrame.h"
#include "LxTestLog.h"
#include "LxTestPump.h"
#include "LxTestSeries.h"
#include "LxThumbView.h"

/// The frame of the document tests: the frame base of the program's
/// windows, noting what the document asks of it beyond its panes.
class CLynmarDocTestFrame : public LxFrameEx
{
public:
    int imageSetsPaneShown = 0;

    void ShowImageSetsPane() override { ++imageSetsPaneShown; }
};

/// Tests of the program's document in real frames with real views: the
/// document of the test, its frame on request, the slice caches and the
/// per-user folders in the test's scratch folder, the trace level of the
/// program and every log line captured.
class CLynmarDocTestBase : public LxProjectTestBase
{
protected:
    void SetUp() override
    {
        LxProjectTestBase::SetUp();
        std::filesystem::create_directories(DataFolder());
        LxRep::Destroy();
        LxEventSender::Destroy();
        LxEventSender::Instance(); // on the UI thread
        LxLog::Instance()->SetTraceLevel(4);
    }
    void TearDown() override
    {
        LxTestFrame::DestroyAll();
        document.reset();
        LxEventSender::Destroy();
        LxRep::Destroy();
        LxProjectTestBase::TearDown();
    }

    /// The per-user data folder, where the project files go.
    static std::filesystem::path DataFolder() { return LxTestApp::DataHome() / "Velmora DICOM Viewer"; }

    /// A shown frame for the document in `layout`, with a centre panel of
    /// `client` pixels: the application's top window, the document its main one.
    CLynmarDocTestFrame* MakeFrame(int layout = 1, const wxSize& client = wxSize(640, 480))
    {
        document->SetMain(true);
        frame = new CLynmarDocTestFrame;
        EXPECT_TRUE(frame->Create(nullptr, wxID_ANY, L"Velmora DICOM Viewer", document.get()));
        frame->SetClientSize(client);
        wxTheApp->SetTopWindow(frame);
        EXPECT_TRUE(LxPumpUntil([this, client] { return frame->GetCentrePanel()->GetClientSize() == client; }));
        frame->SetLayout(layout);
        return frame;
    }

    /// An axial series of `slices` slices of 4 × 3 pixels at z = 2.5 · s
    /// (pixels 0.5 mm) in the folder `name` of the scratch folder; the folder.
    std::filesystem::path WriteSeries(const std::string& name, int slices, const std::string& seriesUid = {}) const
    {
        LxTestSeries series;
        series.slices = slices;
        series.seriesUid = seriesUid;
        LxWriteTestSeries(m_folder / name, series);
        return m_folder / name;
    }

    /// The document's slice views, in its order.
    std::vector<LxSliceView*> SliceViews() const
    {
        std::vector<LxSliceView*> views;
        for (LxView* view : document->GetViews())
            if (auto* slice = dynamic_cast<LxSliceView*>(view))
                views.push_back(slice);
        return views;
    }
    /// Where each slice view's slice lies in its image set, in the document's order.
    std::vector<int> ShownSlices() const
    {
        std::vector<int> slices;
        for (LxSliceView* view : SliceViews())
            slices.push_back(view->GetSlice().GetVolumeSliceIndex());
        return slices;
    }

    /// Pumps until every pane's render has finished with a picture.
    void Settle()
    {
        EXPECT_TRUE(LxPumpUntil([this] {
            for (LxView* view : document->GetViews())
            {
                const LxRenderer* renderer = nullptr;
                if (auto* slice = dynamic_cast<LxSliceView*>(view))
                    renderer = slice->GetRenderer();
                else if (auto* strip = dynamic_cast<LxThumbView*>(view))
                    renderer = strip->GetRenderer();
                if (renderer == nullptr || renderer->IsUpdating() || !renderer->IsValid())
                    return false;
            }
            return true;
        }));
        // A pass sends its notice before it counts itself done.
        LxPumpSentMessages();
        wxTheApp->ProcessPendingEvents();
    }

    std::unique_ptr<CLynmarDoc> document = std::make_unique<CLynmarDoc>();
    CLynmarDocTestFrame* frame = nullptr;
    LxCapturedLog log;
};
