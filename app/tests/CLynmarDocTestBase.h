#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>

#include "CLynmarDoc.h"
#include "ILxNavigationControls.h"
#include "LxEvent.h"
#include "LxEventContext.h"
#include "LxEventSender.h"
#include "LxFrameEx.h"
#include "LxLog.h"
#include "LxRep.h"
#include "LxSliceView.h"
#include "LxStructTestSupport.h"
#include "LxTestApp.h"
#include "LxTestEvents.h"
#include "LxTestFrame.h"
#include "LxTestLog.h"
#include "LxTestPump.h"
#include "LxTestSeries.h"
#include "LxThumbView.h"

/// The main window's slice and time-frame controls as plain values: box
/// texts and slider positions by id, and the current image set.
class CLynmarDocTestControls : public ILxNavigationControls
{
public:
    std::map<int, wxString> boxes;
    std::map<int, int> sliders;
    int imageSet = 0;

    wxString GetBoxText(int box) const override
    {
        const auto found = boxes.find(box);
        return found != boxes.end() ? found->second : wxString();
    }
    void SetBoxText(int box, const wxString& text) override { boxes[box] = text; }
    void SetSliderPos(int slider, int position) override { sliders[slider] = position; }
    int GetCurrentImageSet() const override { return imageSet; }
};

/// The frame of the document tests: the frame base of the program's
/// windows, noting what the document asks of it beyond its panes, with the
/// main window's navigation controls.
class CLynmarDocTestFrame : public LxFrameEx
{
public:
    int imageSetsPaneShown = 0;
    CLynmarDocTestControls controls;
    /// Runs on the UI thread when a worker starts a progress display, while the worker waits for its id.
    std::function<void()> onInitProgress;

    void ShowImageSetsPane() override { ++imageSetsPaneShown; }
    ILxProgressId OnInitProgress(long total, const wchar_t* text, int extra) override
    {
        if (onInitProgress)
            onInitProgress();
        return LxFrameEx::OnInitProgress(total, text, extra);
    }
    ILxNavigationControls* GetNavigationControls() override { return &controls; }
};

/// One notice a receiver saw, with the event's parameter and, for events 4
/// and 5, what their context held.
struct Notice
{
    bool begin = false;
    int type = 0;
    std::uintptr_t param = 0;
    const LxDocument* document = nullptr;
    const LxProject* project = nullptr;

    bool operator==(const Notice&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Notice& n)
{
    return out << (n.begin ? "begin " : "end ") << n.type << " param " << n.param << " context " << n.document << " "
               << n.project;
}

inline Notice Begin(int type, const void* param, const LxDocument* document = nullptr, const LxProject* project = nullptr)
{
    return {true, type, reinterpret_cast<std::uintptr_t>(param), document, project};
}
inline Notice End(int type, const void* param, const LxDocument* document = nullptr, const LxProject* project = nullptr)
{
    return {false, type, reinterpret_cast<std::uintptr_t>(param), document, project};
}

/// A recording receiver that also keeps each notice's parameter and context;
/// only the events of the types given count, by default those of opening and
/// closing (1 to 5).
class Notices
{
public:
    explicit Notices(std::set<int> types = {1, 2, 3, 4, 5}) : m_types(std::move(types)), m_receiver(m_seen, "pane")
    {
        m_receiver.onBegin = [this](LxEvent* event) { Note(true, event); };
        m_receiver.onEnd = [this](LxEvent* event) { Note(false, event); };
    }
    const std::vector<Notice>& Get() const { return m_notices; }

private:
    void Note(bool begin, LxEvent* event)
    {
        if (m_types.count(event->GetType()) == 0)
            return;
        Notice notice{begin, event->GetType(), event->GetParam()};
        if (const auto* context = dynamic_cast<const LxEventContext*>(event->GetObj()))
        {
            notice.document = context->GetDocument();
            notice.project = context->GetProject();
        }
        m_notices.push_back(notice);
    }

    std::set<int> m_types;
    LxSeenLog m_seen;
    LxRecordingReceiver m_receiver;
    std::vector<Notice> m_notices;
};

/// A trace line: level and text.
struct Trace
{
    int level = 0;
    wxString text;

    bool operator==(const Trace&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Trace& t)
{
    return out << t.level << " " << t.text.utf8_string();
}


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

    /// The traces whose texts are among those of `wanted`, in order.
    std::vector<Trace> Traces(const std::vector<Trace>& wanted) const
    {
        std::set<wxString> texts;
        for (const Trace& trace : wanted)
            texts.insert(trace.text);
        std::vector<Trace> traces;
        for (const LxCapturedLog::Line& line : log.Lines())
            if (line.type == LxLogger::LOG_TRACE && texts.count(line.text) != 0)
                traces.push_back({line.level, line.text});
        return traces;
    }
    /// The texts logged as `type`, in order.
    std::vector<wxString> Logged(LxLogger::Type type) const
    {
        std::vector<wxString> messages;
        for (const LxCapturedLog::Line& line : log.Lines())
            if (line.type == type)
                messages.push_back(line.text);
        return messages;
    }
    std::vector<wxString> UserMessages() const { return Logged(LxLogger::LOG_USER_MESSAGE); }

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
