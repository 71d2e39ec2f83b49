#pragma once
#include <atomic>
#include <map>
#include <mutex>
#include <vector>

#include "LxEvent.h"

/// Message ids of the begin and end of an event raised on a worker, sent to
/// the main window (wParam 0, lParam the LxEvent*). Registered when LxBase is
/// loaded. The main window's handlers call LxEventSender::Instance()->SendBegin
/// or SendEnd with the event (ignoring a null one) and return 0.
extern const unsigned WM_LX_SEND_BEGIN_EVENT;
extern const unsigned WM_LX_SEND_END_EVENT;

class LxEventReceiver;

/// The process-wide dispatcher of begin/end events. Receivers are called on
/// the UI thread, the thread that created the sender (the application creates
/// it at start-up, before any worker runs); an event raised on another thread
/// is sent to the main window and its thread waits until the UI thread has
/// handled it. The UI thread therefore never waits for a worker without
/// pumping sent messages.
class LxEventSender
{
public:
    /// The sender, created on first use; the creating thread becomes the UI thread.
    static LxEventSender* Instance();
    /// Empties the receiver list and frees the sender; the next Instance
    /// makes a new one on its calling thread. UI thread, at exit.
    static void Destroy();

    /// Calls every receiver's OnBegin (OnEnd) on the UI thread: at once on the
    /// UI thread, else through the main window, waiting for it. Nothing after
    /// StopMessaging, and nothing from a worker while there is no main window.
    void SendBegin(LxEvent* event);
    void SendEnd(LxEvent* event);

    /// Appends (a receiver may be added twice; it is then called twice).
    /// Receivers added during a notification pass are reached in that pass.
    void AddReceiver(LxEventReceiver* receiver);
    /// Removes every occurrence. Safe during a notification pass: the pass
    /// skips the removed entries and reaches every other receiver.
    void RemoveReceiver(LxEventReceiver* receiver);
    void RemoveAllReceivers();

    /// Makes the event its thread's current event, with the former one as parent.
    void RegisterEvent(LxEvent* event);
    /// Gives the event's thread its parent event back and clears the parent.
    void UnregisterEvent(LxEvent* event);

    /// No receiver is called again; events still nest. Nothing clears it.
    void StopMessaging() { m_stopped.store(true); }

protected:
    /// One notification pass in registration order, under the receiver mutex.
    void SendBeginIntrnl(LxEvent* event);
    void SendEndIntrnl(LxEvent* event);
    /// The thread's current event, or null.
    const LxEvent* GetCurrentEvent(LxThreadId threadId) const;
    /// Stores the thread's current event; null erases the entry.
    void SetCurrentEvent(LxThreadId threadId, const LxEvent* event);

private:
    friend class LxEvent;
    friend class LxEventReceiver;

    LxEventSender();
    ~LxEventSender() = default;
    /// The sender when one exists; never creates one.
    static LxEventSender* Existing();
    void Notify(LxEvent* event, bool begin);
    void Send(LxEvent* event, bool begin);

    // Recursive: a callback may add or remove receivers. Held during a whole pass.
    std::recursive_mutex m_receiverMutex;
    mutable std::recursive_mutex m_eventMutex; // guards m_currentEvents
    const LxThreadId m_uiThread;
    std::vector<LxEventReceiver*> m_receivers; // null: removed during a pass
    int m_passDepth = 0;                       // passes running (they nest)
    std::map<LxThreadId, const LxEvent*> m_currentEvents;
    std::atomic<bool> m_stopped{false};
};

/// Receives begin/end events on the UI thread for its lifetime (registered
/// by its constructor, removed by its destructor). Views, panes and list
/// controls derive from it; made and destroyed on the UI thread.
class LxEventReceiver
{
public:
    LxEventReceiver();
    /// The copy is not registered.
    LxEventReceiver(const LxEventReceiver&) {}
    LxEventReceiver& operator=(const LxEventReceiver&) { return *this; }
    virtual ~LxEventReceiver();

    virtual void OnBegin(LxEvent*) {}
    virtual void OnEnd(LxEvent*) {}
};
