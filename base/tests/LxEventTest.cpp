/*
 * Tests LxEvent as a scoped object. Construction makes the event the thread's current event and
 * begins it on receivers; destruction ends it and makes the parent current again. Each thread
 * keeps its own chain. Quiet events join the chain without notifying anyone. The event deletes its
 * payload unless SetObj(nullptr) hands it back. A receiver that throws at begin leaves no dangling
 * current event behind.
 */
#include "LxEvent.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "LxEventTestSupport.h"

namespace
{
/// A payload that tells when it is deleted.
class Payload : public LxEvObj
{
public:
    // Holds a reference to the test's flag, so the flag must outlive the payload.
    explicit Payload(bool& deleted) : m_deleted(deleted) {}
    ~Payload() override { m_deleted = true; }

private:
    bool& m_deleted;
};
} // namespace

class LxEventTest : public LxEventFixture
{
};

TEST_F(LxEventTest, AnEventWithoutCurrentEventHasNoParent)
{
    LxEvent event(LxEvent::EV_OPEN_FILES, nullptr, 0, false);
    EXPECT_EQ(event.GetParent(), nullptr);
    EXPECT_EQ(event.FindParent(LxEvent::EV_OPEN_FILES), nullptr); // the event itself is not examined
    EXPECT_FALSE(event.HasParent(LxEvent::EV_LOAD_PROJECT));
    EXPECT_TRUE(pthread_equal(event.GetThreadId(), pthread_self()));
    EXPECT_FALSE(event.IsReturnFlag());
}

TEST_F(LxEventTest, NestedEventsOnTheUiThreadBeginAndEndInStackOrder)
{
    LxRecordingReceiver receiver(m_log, "view", m_uiThread);
    bool innerSawLoad = false;
    receiver.onBegin = [&](LxEvent* event) {
        if (event->GetType() == LxEvent::EV_VIEW_CHANGED)
            innerSawLoad = event->HasParent(LxEvent::EV_LOAD_PROJECT);
    };
    {
        LxEvent load(LxEvent::EV_LOAD_PROJECT, nullptr, 0, false);
        {
            LxEvent view(LxEvent::EV_VIEW_CHANGED, nullptr, 0, false);
            EXPECT_EQ(view.GetParent(), &load);
            EXPECT_EQ(view.FindParent(LxEvent::EV_LOAD_PROJECT), &load);
        }
        // The outer event is current again: a new one nests in it.
        LxEvent again(LxEvent::EV_ACTIVE_PANE_CHANGED, nullptr, 0, true);
        EXPECT_EQ(again.GetParent(), &load);
    }
    EXPECT_TRUE(innerSawLoad);
    EXPECT_EQ(m_log.Taken(), (std::vector<LxSeen>{Saw("view", true, LxEvent::EV_LOAD_PROJECT),
                                                  Saw("view", true, LxEvent::EV_VIEW_CHANGED),
                                                  Saw("view", false, LxEvent::EV_VIEW_CHANGED),
                                                  Saw("view", false, LxEvent::EV_LOAD_PROJECT)}));
    // With both events gone the thread has no current event, so a new one starts a fresh chain.
    LxEvent after(LxEvent::EV_VIEW_CHANGED, nullptr, 0, true);
    EXPECT_EQ(after.GetParent(), nullptr);
}

TEST_F(LxEventTest, AQuietEventNestsButNobodySeesIt)
{
    LxRecordingReceiver receiver(m_log, "pane", m_uiThread);
    {
        // Quiet only stops notification for this event: inner is not quiet, still reaches the
        // receiver and still has quiet as its parent.
        LxEvent quiet(LxEvent::EV_OPEN_DIRECTORY, nullptr, 0, true);
        LxEvent inner(LxEvent::EV_VIEW_CHANGED, nullptr, 0, false);
        EXPECT_EQ(inner.GetParent(), &quiet);
        EXPECT_TRUE(inner.HasParent(LxEvent::EV_OPEN_DIRECTORY));
    }
    EXPECT_EQ(m_log.Taken(), (std::vector<LxSeen>{Saw("pane", true, LxEvent::EV_VIEW_CHANGED),
                                                  Saw("pane", false, LxEvent::EV_VIEW_CHANGED)}));
}

TEST_F(LxEventTest, TheEventOwnsItsPayload)
{
    bool deleted = false;
    {
        // The payload given to the constructor belongs to the event, which deletes it when it
        // ends.
        LxEvent event(LxEvent::EV_LOAD_PROJECT, new Payload(deleted), 0, false);
        EXPECT_FALSE(deleted);
    }
    EXPECT_TRUE(deleted);

    bool kept = false;
    auto* payload = new Payload(kept);
    {
        LxEvent event(LxEvent::EV_CLOSE_PROJECT, payload, 0, false);
        EXPECT_EQ(event.GetObj(), payload);
        event.SetObj(nullptr); // handed back before the end
    }
    // SetObj(nullptr) released ownership, so the event did not delete the payload and the test
    // must.
    EXPECT_FALSE(kept);
    delete payload;
}

TEST_F(LxEventTest, ReceiversSeeParamAndPayloadAndMaySetTheReturnFlag)
{
    LxRecordingReceiver receiver(m_log, "r", m_uiThread);
    bool deleted = false;
    Payload* payload = new Payload(deleted);
    std::uintptr_t paramAtEnd = 0;
    receiver.onBegin = [&](LxEvent* event) {
        EXPECT_EQ(event->GetObj(), payload);
        event->SetReturnFlag();
    };
    receiver.onEnd = [&](LxEvent* event) { paramAtEnd = event->GetParam(); };
    const std::uintptr_t project = (std::uintptr_t{1} << 40) | 0x1234; // a pointer-sized parameter
    {
        LxEvent event(LxEvent::EV_OPEN_SERIES, payload, 0, false);
        // The receiver ran during construction, so the flag it set in begin is visible to the
        // raiser at once.
        EXPECT_TRUE(event.IsReturnFlag());
        event.SetParam(project); // set just before the end, as the document does
    }
    // End handlers read the param when the event is destroyed, so a value set after construction
    // still reaches them.
    EXPECT_EQ(paramAtEnd, project);
}

TEST_F(LxEventTest, EachThreadNestsItsOwnEvents)
{
    // Quiet events are used throughout, so only the chains are checked and no receiver is needed.
    LxEvent outer(LxEvent::EV_LOAD_PROJECT, nullptr, 0, true);
    const LxEvent* workerParent = &outer;
    const LxEvent* workerInnerParent = nullptr;
    std::thread([&] {
        LxEvent scan(LxEvent::EV_DIRECTORY_SCAN, nullptr, 0, true);
        workerParent = scan.GetParent();
        LxEvent added(LxEvent::EV_SERIES_ADDED, nullptr, 0, true);
        workerInnerParent = added.GetParent();
    }).join();
    // The worker's first event has no parent even though the UI thread has a current event: chains
    // are kept per thread.
    EXPECT_EQ(workerParent, nullptr);
    EXPECT_NE(workerInnerParent, nullptr);
    LxEvent inner(LxEvent::EV_VIEW_CHANGED, nullptr, 0, true);
    EXPECT_EQ(inner.GetParent(), &outer); // the worker left this thread's chain alone
}

TEST_F(LxEventTest, RegisterAndUnregisterKeepTheChainAsConstructionDoes)
{
    LxEventSender* sender = LxEventSender::Instance();
    LxEvent outer(LxEvent::EV_LOAD_PROJECT, nullptr, 0, true);
    LxEvent inner(LxEvent::EV_VIEW_CHANGED, nullptr, 0, true);
    // Unregistering inner clears its parent link; registering it again while outer is current
    // links it back to outer, as construction would.
    sender->UnregisterEvent(&inner);
    EXPECT_EQ(inner.GetParent(), nullptr);
    sender->RegisterEvent(&inner);
    EXPECT_EQ(inner.GetParent(), &outer);
    sender->RegisterEvent(nullptr); // ignored
    sender->UnregisterEvent(nullptr);
}

TEST_F(LxEventTest, AReceiverThatThrowsAtBeginLeavesTheChainIntact)
{
    LxRecordingReceiver receiver(m_log, "r", m_uiThread);
    receiver.onBegin = [](LxEvent* event) {
        if (event->GetType() == LxEvent::EV_ANNOTATION_ADDED)
            throw std::runtime_error("receiver failed");
    };
    bool deleted = false;
    // The constructor throws from the receiver's begin, yet the payload is deleted and the event
    // leaves the chain, so the temporary leaves nothing behind.
    EXPECT_THROW(LxEvent(LxEvent::EV_ANNOTATION_ADDED, new Payload(deleted), 0, false), std::runtime_error);
    EXPECT_TRUE(deleted);
    LxEvent next(LxEvent::EV_VIEW_CHANGED, nullptr, 0, true);
    EXPECT_EQ(next.GetParent(), nullptr); // no dangling current event
}
