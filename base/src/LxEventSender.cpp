/*
 * A process-wide sender passes the begin and end notices of events to registered receivers and
 * records each thread's current event. Notices raised on the thread that first called Instance run
 * the receivers at once. Notices from other threads are sent as registered messages to the main
 * window, and that thread waits for them. SendBeginIntrnl and SendEndIntrnl run the receivers on
 * the calling thread without the thread check. Receivers join the list when constructed and leave
 * it when destroyed.
 */
#include "LxEventSender.h"

#include <algorithm>
#include <utility>

#include "LxMessages.h"

const unsigned WM_LX_SEND_BEGIN_EVENT = LxRegisterWindowMessage(L"WM_LX_SEND_BEGIN_EVENT");
const unsigned WM_LX_SEND_END_EVENT = LxRegisterWindowMessage(L"WM_LX_SEND_END_EVENT");

namespace
{
std::mutex g_senderMutex;
LxEventSender* g_sender = nullptr;
} // namespace

LxEventSender::LxEventSender() : m_uiThread(pthread_self())
{
}

LxEventSender* LxEventSender::Instance()
{
    std::lock_guard lock(g_senderMutex);
    if (g_sender == nullptr)
        g_sender = new LxEventSender;
    return g_sender;
}

LxEventSender* LxEventSender::Existing()
{
    std::lock_guard lock(g_senderMutex);
    return g_sender;
}

// The sender is taken out of the global under its mutex, so a later Instance call makes a new one
// and Existing returns null. The receiver list is then emptied before the sender is deleted.
void LxEventSender::Destroy()
{
    LxEventSender* sender = nullptr;
    {
        // Not held while the receiver mutex is taken below.
        std::lock_guard lock(g_senderMutex);
        sender = std::exchange(g_sender, nullptr);
    }
    if (sender == nullptr)
        return;
    sender->RemoveAllReceivers();
    delete sender;
}

void LxEventSender::SendBegin(LxEvent* event)
{
    Send(event, true);
}

void LxEventSender::SendEnd(LxEvent* event)
{
    Send(event, false);
}

void LxEventSender::Send(LxEvent* event, bool begin)
{
    // While m_stopped is set, no receiver hears any begin or end.
    if (event == nullptr || m_stopped.load())
        return;
    if (pthread_equal(pthread_self(), m_uiThread))
    {
        Notify(event, begin);
        return;
    }
    // Waits until the UI thread has run the receivers; returns at once when
    // there is no main window (or it closes meanwhile).
    LxSendMessage(LxGetMainWindow(), begin ? WM_LX_SEND_BEGIN_EVENT : WM_LX_SEND_END_EVENT, 0,
                  reinterpret_cast<LxLPARAM>(event));
}

void LxEventSender::SendBeginIntrnl(LxEvent* event)
{
    Notify(event, true);
}

void LxEventSender::SendEndIntrnl(LxEvent* event)
{
    Notify(event, false);
}

void LxEventSender::Notify(LxEvent* event, bool begin)
{
    std::lock_guard lock(m_receiverMutex);
    // By index, as the list may grow during the pass; removed entries are
    // nulled and compacted once the outermost pass is over.
    struct Pass
    {
        LxEventSender& sender;
        explicit Pass(LxEventSender& s) : sender(s) { ++sender.m_passDepth; }
        ~Pass()
        {
            if (--sender.m_passDepth == 0)
                std::erase(sender.m_receivers, nullptr);
        }
    } pass(*this);
    // size() is read on each turn, so receivers appended during the pass are also notified in this
    // same pass.
    for (std::size_t i = 0; i < m_receivers.size(); ++i)
    {
        LxEventReceiver* receiver = m_receivers[i];
        if (receiver == nullptr)
            continue;
        if (begin)
            receiver->OnBegin(event);
        else
            receiver->OnEnd(event);
    }
}

void LxEventSender::AddReceiver(LxEventReceiver* receiver)
{
    std::lock_guard lock(m_receiverMutex);
    m_receivers.push_back(receiver);
}

void LxEventSender::RemoveReceiver(LxEventReceiver* receiver)
{
    std::lock_guard lock(m_receiverMutex);
    // Outside a pass, the entry is erased. During a pass it is nulled, so the running loops keep
    // valid indices, and the Pass guard erases it later. Every occurrence of a receiver added
    // twice goes.
    if (m_passDepth == 0)
        std::erase(m_receivers, receiver);
    else
        std::replace(m_receivers.begin(), m_receivers.end(), receiver, static_cast<LxEventReceiver*>(nullptr));
}

void LxEventSender::RemoveAllReceivers()
{
    std::lock_guard lock(m_receiverMutex);
    if (m_passDepth == 0)
        m_receivers.clear();
    else
        std::fill(m_receivers.begin(), m_receivers.end(), nullptr);
}

// This does by hand what LxEvent's constructor does: it links the event under its thread's current
// event and makes it current. UnregisterEvent undoes this.
void LxEventSender::RegisterEvent(LxEvent* event)
{
    if (event == nullptr)
        return;
    event->SetParent(GetCurrentEvent(event->GetThreadId()));
    SetCurrentEvent(event->GetThreadId(), event);
}

void LxEventSender::UnregisterEvent(LxEvent* event)
{
    if (event == nullptr)
        return;
    SetCurrentEvent(event->GetThreadId(), event->GetParent());
    event->SetParent(nullptr);
}

const LxEvent* LxEventSender::GetCurrentEvent(LxThreadId threadId) const
{
    std::lock_guard lock(m_eventMutex);
    const auto it = m_currentEvents.find(threadId);
    return it != m_currentEvents.end() ? it->second : nullptr;
}

// A null event removes the thread's entry, so the map holds only threads with an event under way.
void LxEventSender::SetCurrentEvent(LxThreadId threadId, const LxEvent* event)
{
    std::lock_guard lock(m_eventMutex);
    if (event == nullptr)
        m_currentEvents.erase(threadId);
    else
        m_currentEvents[threadId] = event;
}

// Each receiver registers when constructed, and this creates the sender if none exists yet.
LxEventReceiver::LxEventReceiver()
{
    LxEventSender::Instance()->AddReceiver(this);
}

LxEventReceiver::~LxEventReceiver()
{
    // A receiver outliving the sender must not make a new one at exit.
    if (LxEventSender* sender = LxEventSender::Existing())
        sender->RemoveReceiver(this);
}
