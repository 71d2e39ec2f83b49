/*
 * Scoped events that form a chain for each thread. Constructing one makes it the thread's current
 * event, with the former current event as its parent, and unless quiet it announces its begin to
 * the receivers. Destruction announces the end, restores the parent and deletes the payload the
 * event owns.
 */
#include "LxEvent.h"

#include "LxEventSender.h"

LxEvent::LxEvent(Type type, LxEvObj* payload, std::uintptr_t param, bool quiet) :
    m_type(type), m_payload(payload), m_quiet(quiet), m_threadId(pthread_self()), m_param(param)
{
    LxEventSender* sender = LxEventSender::Instance();
    m_parent = sender->GetCurrentEvent(m_threadId);
    sender->SetCurrentEvent(m_threadId, this);
    if (m_quiet)
        return;
    try
    {
        Begin();
    }
    catch (...)
    {
        // No destructor will run: leave no dangling current event behind.
        sender->SetCurrentEvent(m_threadId, m_parent);
        delete m_payload;
        throw;
    }
}

LxEvent::~LxEvent()
{
    LxEventSender* sender = LxEventSender::Instance();
    if (!m_quiet)
        End();
    sender->SetCurrentEvent(m_threadId, m_parent);
    m_parent = nullptr;
    delete m_payload;
}

void LxEvent::Begin()
{
    LxEventSender::Instance()->SendBegin(this);
}

void LxEvent::End()
{
    LxEventSender::Instance()->SendEnd(this);
}

// The search starts at the parent, not at this event, and returns the nearest ancestor of the
// type, or null.
const LxEvent* LxEvent::FindParent(Type type) const
{
    for (const LxEvent* event = m_parent; event != nullptr; event = event->m_parent)
        if (event->m_type == type)
            return event;
    return nullptr;
}
