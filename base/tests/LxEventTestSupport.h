#pragma once
// What the event tests share: a console application with an event loop, a
// main window that hands worker events to the sender as the application's
// main frame does, and receivers that record what reaches them.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/utils.h>

#include "LxBaseLibrary.h"
#include "LxEvent.h"
#include "LxEventSender.h"
#include "LxMessages.h"
#include "LxTestPump.h"

class LxConsoleAppEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (wxAppConsole::GetInstance() != nullptr)
            return;
        static char name[] = "LxBaseTests";
        static char* argv[] = {name, nullptr};
        int argc = 1;
        wxApp::SetInstance(new wxAppConsole);
        ASSERT_TRUE(wxEntryStart(argc, argv));
    }
};
inline ::testing::Environment* const g_lxConsoleApp =
    ::testing::AddGlobalTestEnvironment(new LxConsoleAppEnvironment);

/// The main window's part in events: its handlers pass worker events to the sender.
class LxTestMainWindow : public LxMessageTarget
{
public:
    LxTestMainWindow() : m_handle(LxRegisterWindow(this)) { LxSetMainWindow(m_handle); }
    ~LxTestMainWindow() { LxUnregisterWindow(m_handle); }
    LxHWND Handle() const { return m_handle; }

    LxLRESULT OnLxMessage(unsigned message, LxWPARAM, LxLPARAM lParam) override
    {
        auto* event = reinterpret_cast<LxEvent*>(lParam);
        if (message == WM_LX_SEND_BEGIN_EVENT)
            LxEventSender::Instance()->SendBegin(event);
        else if (message == WM_LX_SEND_END_EVENT && event != nullptr)
            LxEventSender::Instance()->SendEnd(event);
        return 0;
    }

private:
    const LxHWND m_handle;
};

/// One notification as a receiver saw it.
struct LxSeen
{
    std::string receiver;
    bool begin = false;
    int type = 0;
    bool onUiThread = false;

    bool operator==(const LxSeen&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const LxSeen& seen)
{
    return out << seen.receiver << (seen.begin ? " begin " : " end ") << seen.type
               << (seen.onUiThread ? "" : " (off the UI thread)");
}

/// A log of notifications, written by receivers and read by the test.
class LxSeenLog
{
public:
    void Add(LxSeen seen)
    {
        std::lock_guard lock(m_mutex);
        m_seen.push_back(std::move(seen));
    }
    std::vector<LxSeen> Taken()
    {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_seen, {});
    }
    std::size_t Size()
    {
        std::lock_guard lock(m_mutex);
        return m_seen.size();
    }

private:
    std::mutex m_mutex;
    std::vector<LxSeen> m_seen;
};

/// Records into a log; optional hooks run after recording.
class LxRecordingReceiver : public LxEventReceiver
{
public:
    LxRecordingReceiver(LxSeenLog& log, std::string name, std::thread::id uiThread) :
        m_log(log), m_name(std::move(name)), m_uiThread(uiThread)
    {
    }

    void OnBegin(LxEvent* event) override
    {
        m_log.Add({m_name, true, event->GetType(), std::this_thread::get_id() == m_uiThread});
        if (onBegin)
            onBegin(event);
    }
    void OnEnd(LxEvent* event) override
    {
        m_log.Add({m_name, false, event->GetType(), std::this_thread::get_id() == m_uiThread});
        if (onEnd)
            onEnd(event);
    }

    std::function<void(LxEvent*)> onBegin;
    std::function<void(LxEvent*)> onEnd;

private:
    LxSeenLog& m_log;
    std::string m_name;
    std::thread::id m_uiThread;
};

/// A fresh sender made on the test's thread (the UI thread), with the wait
/// hook and a main window in place.
class LxEventFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LxBaseInitialize(); // another test may have replaced the wait hook
        LxEventSender::Destroy();
        LxEventSender::Instance();
        m_mainWindow = std::make_unique<LxTestMainWindow>();
    }
    void TearDown() override
    {
        m_mainWindow.reset();
        LxEventSender::Destroy();
    }

    LxSeen Saw(const char* receiver, bool begin, LxEvent::Type type) const { return {receiver, begin, type, true}; }

    const std::thread::id m_uiThread = std::this_thread::get_id();
    LxSeenLog m_log;
    std::unique_ptr<LxTestMainWindow> m_mainWindow;
};
