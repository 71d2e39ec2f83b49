#pragma once
// What the event tests of the headless libraries share: a console application
// with an event loop, and a fresh event sender with a main window per test.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/utils.h>

#include "LxBaseLibrary.h"
#include "LxEvent.h"
#include "LxEventSender.h"
#include "LxMessages.h"
#include "LxTestEvents.h"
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
