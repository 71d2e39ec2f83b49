#pragma once
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "LxEvent.h"
#include "LxEventSender.h"
#include "LxMessages.h"

/// Hands a worker's begin or end event message to the event sender, as the main frame does (UI thread).
inline LxLRESULT LxRelayEventMessage(unsigned message, LxLPARAM lParam)
{
    auto* event = reinterpret_cast<LxEvent*>(lParam);
    if (message == WM_LX_SEND_BEGIN_EVENT)
        LxEventSender::Instance()->SendBegin(event);
    else if (message == WM_LX_SEND_END_EVENT && event != nullptr)
        LxEventSender::Instance()->SendEnd(event);
    return 0;
}

/// The message layer's main window for tests without a display: relays workers' events while it lives (UI thread).
class LxTestMainWindow : public LxMessageTarget
{
public:
    LxTestMainWindow() : m_handle(LxRegisterWindow(this)) { LxSetMainWindow(m_handle); }
    ~LxTestMainWindow() { LxUnregisterWindow(m_handle); }
    LxTestMainWindow(const LxTestMainWindow&) = delete;
    LxTestMainWindow& operator=(const LxTestMainWindow&) = delete;

    LxHWND Handle() const { return m_handle; }

    LxLRESULT OnLxMessage(unsigned message, LxWPARAM, LxLPARAM lParam) override
    {
        return LxRelayEventMessage(message, lParam);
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

/// The notifications that receivers saw, in order; written from any thread.
class LxSeenLog
{
public:
    void Add(LxSeen seen)
    {
        std::lock_guard lock(m_mutex);
        m_seen.push_back(std::move(seen));
    }
    /// The notifications so far; the log is empty afterwards.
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

/// A receiver, registered while it lives, that logs each begin and end under its name; then its hooks run.
class LxRecordingReceiver : public LxEventReceiver
{
public:
    /// `uiThread` counts as the UI thread in the log; the constructing thread by default.
    LxRecordingReceiver(LxSeenLog& log, std::string name, std::thread::id uiThread = std::this_thread::get_id()) :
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
