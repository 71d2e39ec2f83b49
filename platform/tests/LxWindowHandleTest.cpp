#include "LxWindowHandle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/utils.h>
#include <wx/window.h>
#include "LxTestPump.h"

namespace
{
const unsigned kAnswered = LxRegisterWindowMessage(L"WM_LX_TEST_ANSWERED");
const unsigned kIgnored = LxRegisterWindowMessage(L"WM_LX_TEST_IGNORED");

// A child window that answers one registered message with wParam * 10.
class AnsweringWindow : public wxWindow
{
public:
    explicit AnsweringWindow(wxWindow* parent) : wxWindow(parent, wxID_ANY), m_handle(this)
    {
        Bind(
            LX_EVT_MESSAGE,
            [this](LxMessageEvent& event) {
                ++handled;
                event.SetResult(static_cast<LxLRESULT>(event.GetWParam()) * 10);
            },
            static_cast<int>(kAnswered));
    }
    LxHWND Handle() const { return m_handle.GetHandle(); }
    void Release() { m_handle.Release(); }

    int handled = 0;

private:
    LxWindowHandle m_handle;
};

/// A top-level frame for the windows of one test, destroyed at the end.
struct FrameScope
{
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "LxWindowHandle");
    ~FrameScope()
    {
        frame->Destroy();
        // The frame is deleted on the next idle turn; the address is only compared.
        LxPumpUntil([this] {
            wxTheApp->ProcessIdle();
            return !wxTheApp->IsScheduledForDestruction(frame);
        });
    }
};
} // namespace

TEST(LxWindowHandle, RoutesRegisteredMessagesToTheWindowsHandlers)
{
    FrameScope scope;
    auto* window = new AnsweringWindow(scope.frame);
    EXPECT_TRUE(LxIsWindow(window->Handle()));
    EXPECT_EQ(LxSendMessage(window->Handle(), kAnswered, 4, 0), 40);
    EXPECT_EQ(LxSendMessage(window->Handle(), kIgnored, 4, 0), 0); // no handler: 0

    std::atomic<LxLRESULT> fromWorker{0};
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        fromWorker = LxSendMessage(window->Handle(), kAnswered, 7, 0);
        finished = true;
    });
    ASSERT_TRUE(LxPumpUntil([&] { return finished.load(); }));
    worker.join();
    EXPECT_EQ(fromWorker, 70);
    EXPECT_EQ(window->handled, 2);
}

TEST(LxWindowHandle, DestroyingTheWindowUnregistersItButNotItsParent)
{
    FrameScope scope;
    auto* parent = new AnsweringWindow(scope.frame);
    auto* child = new AnsweringWindow(parent);
    const LxHWND parentHandle = parent->Handle();
    const LxHWND childHandle = child->Handle();
    child->Destroy();
    EXPECT_FALSE(LxIsWindow(childHandle));
    EXPECT_EQ(LxSendMessage(childHandle, kAnswered, 1, 0), 0);
    EXPECT_TRUE(LxIsWindow(parentHandle)); // the child's destroy event reached the parent too
    EXPECT_EQ(LxSendMessage(parentHandle, kAnswered, 1, 0), 10);
}

TEST(LxWindowHandle, ASendPendingWhenTheWindowIsDestroyedReturnsZero)
{
    FrameScope scope;
    auto* window = new AnsweringWindow(scope.frame);
    const LxHWND handle = window->Handle();
    std::atomic<bool> sending{false};
    std::atomic<LxLRESULT> result{-1};
    std::thread worker([&] {
        sending = true;
        result = LxSendMessage(handle, kAnswered, 3, 0);
    });
    // No pumping meanwhile: the send waits (or, when the window goes first, is refused).
    while (!sending.load())
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    window->Destroy();
    worker.join();
    EXPECT_EQ(result, 0);
}

TEST(LxWindowHandle, ReleaseUnregistersAtOnce)
{
    FrameScope scope;
    auto* window = new AnsweringWindow(scope.frame);
    const LxHWND handle = window->Handle();
    window->Release();
    EXPECT_FALSE(LxIsWindow(handle));
    EXPECT_EQ(window->Handle(), handle); // the number stays for callers that kept it
    EXPECT_EQ(LxSendMessage(handle, kAnswered, 1, 0), 0);
    EXPECT_EQ(window->handled, 0);
}
