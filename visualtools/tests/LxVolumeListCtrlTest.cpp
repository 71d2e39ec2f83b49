#include "LxVolumeListCtrl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LxImageListTestSupport.h"
#include "LxStructTestSupport.h"
#include "LxTestPump.h"
#include "LxTestSeries.h"
#include "LxTestShownFrame.h"
#include "LxTestVolumes.h"
#include "LxTestWait.h"
#include "LxTestWindowInput.h"

namespace
{
/// Where the thumbnails of a gated worker wait while the gate is closed,
/// and where its thread waits once its loop has ended while that is held.
/// Shared with the test, so it outlives the worker.
class Gate
{
public:
    /// Called by the worker before each thumbnail.
    template <class Canceled>
    void Pass(Canceled canceled)
    {
        std::unique_lock lock(m_mutex);
        ++m_waiting;
        m_changed.notify_all();
        _WaitUnless(lock, m_open, canceled);
        --m_waiting;
    }
    /// Called by the worker once its loop has ended; its thread still runs.
    template <class Canceled>
    void End(Canceled canceled)
    {
        std::unique_lock lock(m_mutex);
        m_atEnd = true;
        m_changed.notify_all();
        _WaitUnless(lock, m_endOpen, canceled);
        m_atEnd = false;
    }

    void Close() { _Set(m_open, false); }
    void Open() { _Set(m_open, true); }
    void HoldAtEnd() { _Set(m_endOpen, false); }
    void ReleaseEnd() { _Set(m_endOpen, true); }

    /// A thumbnail waits at the closed gate.
    bool WaitForThumbnail()
    {
        return _WaitFor([this] { return m_waiting > 0; });
    }
    /// The worker's thread waits at its end.
    bool WaitAtEnd()
    {
        return _WaitFor([this] { return m_atEnd; });
    }

    /// Thumbnails rendered to the end.
    std::atomic<int> rendered{0};

private:
    template <class Canceled>
    void _WaitUnless(std::unique_lock<std::mutex>& lock, const bool& open, Canceled canceled)
    {
        while (!open && !canceled())
            m_changed.wait_for(lock, std::chrono::milliseconds(5));
    }
    void _Set(bool& flag, bool value)
    {
        {
            std::lock_guard lock(m_mutex);
            flag = value;
        }
        m_changed.notify_all();
    }
    template <class Pred>
    bool _WaitFor(Pred pred)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(30), pred);
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_waiting = 0;
    bool m_open = true;
    bool m_endOpen = true;
    bool m_atEnd = false;
};

/// The list's own worker, whose thumbnails pass the gate first.
class GatedWorker : public LxVolumeListCtrl::Worker
{
public:
    explicit GatedWorker(std::shared_ptr<Gate> gate) : m_gate(std::move(gate)) {}
    ~GatedWorker() override { Cancel(LX_INFINITE); }

protected:
    void Run() override
    {
        Worker::Run();
        m_gate->End([this] { return IsCanceled(); });
    }
    std::unique_ptr<LxMemDC> RenderThumbnail(const boost::intrusive_ptr<LxProject>& project, int volume) override
    {
        m_gate->Pass([this] { return IsCanceled(); });
        std::unique_ptr<LxMemDC> bitmap = Worker::RenderThumbnail(project, volume);
        ++m_gate->rendered;
        return bitmap;
    }

private:
    std::shared_ptr<Gate> m_gate;
};

class GatedList : public LxVolumeListCtrl
{
public:
    explicit GatedList(std::unique_ptr<GatedWorker> worker) : LxVolumeListCtrl(std::move(worker)) {}
};

class RecordingReceiver : public LxVolumeListCtrl::LxVolumeListCtrlEvent
{
public:
    std::vector<int> picked;
    void OnVolumeSelected(int volume) override { picked.push_back(volume); }
};

/// One series of a test project: `slices` files of 8-bit pixels; two files
/// or more make a volume image, one file a single image.
struct Series
{
    std::string patient = "DOE^JOHN";
    std::string acquisitionDate;
    int slices = 2;
    /// Pixel Data of half an image: the files open (a header may promise up
    /// to twice what is stored), but no slice of them can be read.
    bool damaged = false;
};
} // namespace

// The suite is named after the class it tests.
namespace volumelist
{
class LxVolumeListCtrl : public LxProjectTestBase
{
protected:
    void TearDown() override
    {
        m_frame.reset();
        LxProjectTestBase::TearDown();
    }

    ProjectPtr OpenSets(const std::vector<Series>& sets, const std::string& name)
    {
        std::vector<LxTestSeries> series;
        for (const Series& set : sets)
        {
            LxTestSeries s;
            s.slices = set.slices;
            s.format.bitsAllocated = 8;
            s.pixels = [](int frame, int x, int y, int) { return long(20 * frame + 40 * y + 10 * x); };
            s.edit = [set](LxTestDicom& file, int) {
                file.Set(DCM_PatientName, set.patient);
                if (!set.acquisitionDate.empty())
                    file.Set(DCM_AcquisitionDate, set.acquisitionDate);
                if (set.damaged)
                    LxTestTruncatePixelData(file, 6); // of 4 × 3 bytes
            };
            series.push_back(s);
        }
        ProjectPtr project = Open(Join(LxWriteTestSeriesInOrder(m_folder / name, series)));
        EXPECT_TRUE(project);
        return project;
    }

    /// A created list of `client` size in a shown frame, telling m_receiver.
    GatedList* MakeList(const wxSize& client = wxSize(200, 600))
    {
        m_frame = std::make_unique<LxTestShownFrame>("LxVolumeListCtrl", client + wxSize(40, 80));
        m_gate = std::make_shared<Gate>();
        auto worker = std::make_unique<GatedWorker>(m_gate);
        m_worker = worker.get();
        auto* list = new GatedList(std::move(worker));
        EXPECT_TRUE(list->Create(0, LxRect(0, 0, client.x, client.y), m_frame->Get(), wxID_ANY));
        list->SetClientSize(client);
        list->SetReceiver(&m_receiver);
        LxPumpUntil([list, client] { return list->GetClientSize() == client; });
        return list;
    }

    /// Loads the project with the gate closed: its first thumbnail waits there.
    void LoadAtClosedGate(GatedList* list, const ProjectPtr& project) const
    {
        m_gate->Close();
        list->OnProjectLoaded(project.get());
        ASSERT_TRUE(m_gate->WaitForThumbnail());
    }

    /// Waits, without handling its notices, until the worker has ended.
    void WaitForWorker() const { ASSERT_TRUE(LxWaitUntil([this] { return !m_worker->IsRunning(); })); }

    /// Pumps until every notice the worker has posted so far is handled: a
    /// notice of the test's own, posted after them, arrives after them.
    static void Flush(LxImageListCtrl* list, LxHWND handle)
    {
        static const unsigned kFlushed = LxRegisterWindowMessage(L"LxTestVolumeListFlushed");
        bool flushed = false;
        auto seen = [&flushed](LxMessageEvent&) { flushed = true; };
        list->Bind(LX_EVT_MESSAGE, seen, static_cast<int>(kFlushed));
        ASSERT_TRUE(LxPostMessage(handle, kFlushed, 0, 0));
        EXPECT_TRUE(LxPumpUntil([&flushed] { return flushed; }));
        list->Unbind(LX_EVT_MESSAGE, seen, static_cast<int>(kFlushed));
    }

    /// Loads the project and waits until its thumbnails are shown.
    static void Load(GatedList* list, const ProjectPtr& project, int items)
    {
        list->OnProjectLoaded(project.get());
        ASSERT_TRUE(LxPumpUntil([list, items] { return list->GetItemCount() == items; }));
        Flush(list, list->GetMessageHandle());
    }

    static std::vector<wxString> Captions(const LxImageListCtrl& list)
    {
        std::vector<wxString> texts;
        LxImageListCtrl::ITEM item;
        for (int i = 0; list.GetItem(i, &item); ++i)
            texts.push_back(item.text);
        return texts;
    }
    static std::vector<std::uint32_t> Sets(const LxImageListCtrl& list)
    {
        std::vector<std::uint32_t> sets;
        LxImageListCtrl::ITEM item;
        for (int i = 0; list.GetItem(i, &item); ++i)
            sets.push_back(item.data);
        return sets;
    }

    /// A point in the client area on item's thumbnail.
    static LxPoint OnThumbnail(const LxImageListCtrl& list, int item)
    {
        return LxImageListCtrlTestAccess::Pos(list, item) + LxPoint(list.GetHorzOffset() + 64, 64);
    }
    /// The colour of the top-left corner of item's frame, as shown.
    static LxColor FrameColour(LxImageListCtrl* list, int item)
    {
        const LxPoint corner = LxImageListCtrlTestAccess::Pos(*list, item) + LxPoint(list->GetHorzOffset(), 0);
        return LxPrinted(list).GetPixel(corner.x, corner.y);
    }

    std::unique_ptr<LxTestShownFrame> m_frame;
    std::shared_ptr<Gate> m_gate;
    GatedWorker* m_worker = nullptr; // the list's
    RecordingReceiver m_receiver;
};

TEST_F(LxVolumeListCtrl, CaptionsNameThePatientOrCountTheImages)
{
    struct Case
    {
        const char* name;
        std::vector<Series> sets;
        std::vector<wxString> captions;
    };
    const std::vector<Case> cases{
        {"a patient's volume with its acquisition date",
         {{"DOE^JOHN", "20071231", 2}},
         {L"Patient DOE^JOHN\n2007/12/31\n(vol.1)"}},
        {"a second volume of that patient",
         {{"DOE^JOHN", "20071231", 2}, {"DOE^JOHN", "20080102", 3}},
         {L"Patient DOE^JOHN\n2007/12/31\n(vol.1)", L"Patient DOE^JOHN\n2008/01/02\n(vol.2)"}},
        {"a patient without a name or a date", {{"", "", 2}}, {L"Patient Unknown\n(vol.1)"}},
        {"single images in a row form one image set",
         {{"DOE^JOHN", "", 1}, {"DOE^JOHN", "", 1}, {"DOE^JOHN", "", 1}},
         {L"Image set 1\n(3 images)"}},
        {"volumes and image sets are counted apart",
         {{"DOE^JOHN", "", 2}, {"ROE^JANE", "", 1}, {"ROE^JANE", "", 1}, {"", "", 2}, {"DOE^JOHN", "", 2},
          {"ROE^JANE", "", 1}},
         {L"Patient DOE^JOHN\n(vol.1)", L"Image set 1\n(2 images)", L"Patient Unknown\n(vol.1)",
          L"Patient DOE^JOHN\n(vol.2)", L"Image set 2\n(1 images)"}},
    };
    GatedList* list = MakeList();
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const ProjectPtr project = OpenSets(c.sets, "case" + std::to_string(i));
        ASSERT_TRUE(project);
        ASSERT_EQ(project->GetVolumeCount(), static_cast<int>(c.captions.size()));
        Load(list, project, static_cast<int>(c.captions.size()));
        EXPECT_EQ(Captions(*list), c.captions);
        std::vector<std::uint32_t> sets;
        for (std::size_t s = 0; s < c.captions.size(); ++s)
            sets.push_back(static_cast<std::uint32_t>(s));
        EXPECT_EQ(Sets(*list), sets);
        EXPECT_EQ(list->GetProject(), project);
    }
}

TEST_F(LxVolumeListCtrl, ADamagedImageSetLeavesTheOthersOnTheirOwnImageSets)
{
    GatedList* list = MakeList();
    const ProjectPtr project =
        OpenSets({{"ONE", "", 2}, {"TWO", "", 2, true}, {"THREE", "", 2}}, "damaged");
    ASSERT_EQ(project->GetVolumeCount(), 3);
    Load(list, project, 2);
    EXPECT_EQ(Sets(*list), (std::vector<std::uint32_t>{0, 2}));
    EXPECT_EQ(Captions(*list), (std::vector<wxString>{L"Patient ONE\n(vol.1)", L"Patient THREE\n(vol.1)"}));

    // A click on the third image set's thumbnail, then on the first one's caption.
    const LxPoint third = OnThumbnail(*list, 1);
    LxPress(list, third.x, third.y);
    const LxRect caption = LxImageListCtrlTestAccess::TextRect(*list, 0);
    LxPress(list, list->GetHorzOffset() + caption.left + 2, caption.top + 2);
    // Between the thumbnails: under the first caption, left of the picture.
    LxPress(list, list->GetHorzOffset() + 2, caption.bottom + 1);
    EXPECT_EQ(m_receiver.picked, (std::vector<int>{2, 0}));

    // The active image set is framed in red, wherever its thumbnail is.
    EXPECT_EQ(FrameColour(list, 0), LxImageListCtrl::kFrame);
    EXPECT_EQ(FrameColour(list, 1), LxImageListCtrl::kFrame);
    list->OnImageActivated(project->GetVolumeFirstImageIndex(2));
    EXPECT_EQ(list->GetActiveItem(), 1);
    EXPECT_EQ(FrameColour(list, 0), LxImageListCtrl::kFrame);
    EXPECT_EQ(FrameColour(list, 1), LxImageListCtrl::kActive);
    list->OnImageActivated(project->GetVolumeFirstImageIndex(0));
    EXPECT_EQ(FrameColour(list, 0), LxImageListCtrl::kActive);
    EXPECT_EQ(FrameColour(list, 1), LxImageListCtrl::kFrame);
    // The damaged set has no thumbnail to frame.
    list->OnVolumeActivated(1);
    EXPECT_EQ(list->GetActiveItem(), -1);
    EXPECT_EQ(FrameColour(list, 0), LxImageListCtrl::kFrame);
    EXPECT_EQ(FrameColour(list, 1), LxImageListCtrl::kFrame);
}

TEST_F(LxVolumeListCtrl, PaintsThumbnailsWithFramesAndCaptions)
{
    GatedList* list = MakeList(wxSize(200, 400));
    const ProjectPtr project = OpenSets({{"DOE^JOHN", "", 2}, {"ROE^JANE", "", 2}}, "painted");
    Load(list, project, 2);
    list->OnVolumeActivated(1);
    const LxMemDC shown = LxPrinted(list);
    const int x0 = list->GetHorzOffset();
    EXPECT_EQ(shown.GetPixel(x0 - 1, 0), LxImageListCtrl::kBackground);
    EXPECT_EQ(shown.GetPixel(x0 + 5, 5), LxImageListCtrl::kBackground); // the margin
    for (int item = 0; item < 2; ++item)
    {
        SCOPED_TRACE("item " + std::to_string(item));
        const bool active = item == 1;
        const LxPoint pos = LxImageListCtrlTestAccess::Pos(*list, item) + LxPoint(x0, 0);
        const LxColor frame = active ? LxImageListCtrl::kActive : LxImageListCtrl::kFrame;
        for (const LxPoint corner : {pos, pos + LxPoint(127, 0), pos + LxPoint(0, 127), pos + LxPoint(127, 127)})
            EXPECT_EQ(shown.GetPixel(corner.x, corner.y), frame);
        EXPECT_EQ(shown.GetPixel(pos.x - 1, pos.y), LxImageListCtrl::kBackground);
        LxRect caption = LxImageListCtrlTestAccess::TextRect(*list, item);
        caption.OffsetRect(x0, 0);
        const LxColor text = active ? LxImageListCtrl::kActive : LxImageListCtrl::kCaption;
        EXPECT_GT(LxCountColour(shown, caption, text), 0);
    }
}

TEST_F(LxVolumeListCtrl, TwoProjectsLoadedBackToBackShowOnlyTheSecond)
{
    GatedList* list = MakeList();
    const ProjectPtr first = OpenSets({{"FIRST", "", 2}, {"FIRST", "", 2}, {"FIRST", "", 2}}, "first");
    const ProjectPtr second = OpenSets({{"SECOND", "", 2}}, "second");

    // The first pass is still rendering when the second project comes.
    LoadAtClosedGate(list, first);
    list->OnProjectLoaded(second.get());
    m_gate->Open();
    ASSERT_TRUE(LxPumpUntil([list] { return list->GetItemCount() > 0; }));
    Flush(list, list->GetMessageHandle());
    EXPECT_EQ(Captions(*list), (std::vector<wxString>{L"Patient SECOND\n(vol.1)"}));

    // Both passes have ended and posted before the list sees either notice.
    list->OnProjectLoaded(first.get());
    WaitForWorker();
    list->OnProjectLoaded(second.get());
    WaitForWorker();
    Flush(list, list->GetMessageHandle());
    EXPECT_EQ(Captions(*list), (std::vector<wxString>{L"Patient SECOND\n(vol.1)"}));
    EXPECT_EQ(list->GetProject(), second);
}

TEST_F(LxVolumeListCtrl, RequestsWhileTheWorkerEndsAreNeverLost)
{
    GatedList* list = MakeList();
    const ProjectPtr one = OpenSets({{"ONE", "", 2}}, "one");
    const ProjectPtr two = OpenSets({{"TWO", "", 2}, {"TWO", "", 2}}, "two");
    static const unsigned kPing = LxRegisterWindowMessage(L"LxTestVolumeListPing");
    for (int i = 0; i < 10; ++i)
    {
        SCOPED_TRACE("round " + std::to_string(i));
        // The worker has found no request and ends, but its thread still runs.
        m_gate->HoldAtEnd();
        list->OnProjectLoaded(one.get());
        ASSERT_TRUE(m_gate->WaitAtEnd());
        // Lets the thread end once the UI thread handles sent messages:
        // in a wait, or back in its event loop.
        std::thread release([this, handle = list->GetMessageHandle()] {
            LxSendMessage(handle, kPing, 0, 0);
            m_gate->ReleaseEnd();
        });
        list->OnProjectLoaded(two.get());
        const bool shown = LxPumpUntil([list] { return list->GetItemCount() == 2; }, 10000);
        release.join();
        ASSERT_TRUE(shown);
        EXPECT_EQ(Captions(*list), (std::vector<wxString>{L"Patient TWO\n(vol.1)", L"Patient TWO\n(vol.2)"}));
    }
    // Requests as fast as the notices come.
    for (int i = 0; i < 100; ++i)
    {
        const int items = i % 2 != 0 ? 2 : 1;
        list->OnProjectLoaded((items == 2 ? two : one).get());
        ASSERT_TRUE(LxPumpUntil([list, items] { return list->GetItemCount() == items; }, 10000)) << "request " << i;
    }
}

TEST_F(LxVolumeListCtrl, AProjectClosedDuringAPassShowsNothing)
{
    GatedList* list = MakeList();
    const ProjectPtr project = OpenSets({{"ONE", "", 2}, {"TWO", "", 2}}, "closed");
    LoadAtClosedGate(list, project);
    list->OnProjectClosed(project.get());
    EXPECT_FALSE(list->GetProject());
    m_gate->Open();
    WaitForWorker();
    Flush(list, list->GetMessageHandle());
    EXPECT_EQ(list->GetItemCount(), 0);
}

TEST_F(LxVolumeListCtrl, AListDestroyedDuringAPassGetsNoResult)
{
    GatedList* list = MakeList();
    const ProjectPtr project = OpenSets({{"ONE", "", 2}, {"TWO", "", 2}}, "destroyed");
    LoadAtClosedGate(list, project);
    const LxHWND handle = list->GetMessageHandle();
    list->Destroy();
    // The destructor cancelled the pass and waited for it: the thumbnail at
    // the gate was finished, the next one never started.
    EXPECT_EQ(m_gate->rendered.load(), 1);
    EXPECT_FALSE(LxIsWindow(handle));
    EXPECT_FALSE(LxPostMessage(handle, WM_LX_VOLUME_ITEM_READY, 1, 0));
    // The project is the test's alone again.
    EXPECT_EQ(project->GetReferenceCount(), 1);
}
} // namespace volumelist
