/*
 * Holds DCMTK's global data dictionary write-locked from a helper thread, so tests can watch code
 * that must wait for it. The constructor returns only once the lock is held. Release, the
 * destructor or the time limit lets the thread unlock it, and the destructor joins the thread.
 */
#include "LxTestHeldDictionary.h"

#include <dcmtk/config/osconfig.h>

#include <dcmtk/dcmdata/dcdict.h>

LxTestHeldDictionary::LxTestHeldDictionary(std::chrono::milliseconds limit)
{
    m_holder = std::thread([this, limit] {
        // The lock is a reader-writer lock: taken and given back by this thread.
        dcmDataDict.wrlock();
        std::unique_lock lock(m_mutex);
        m_held = true;
        m_changed.notify_all();
        m_changed.wait_for(lock, limit, [this] { return m_released; });
        dcmDataDict.wrunlock();
    });
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_held; });
}

LxTestHeldDictionary::~LxTestHeldDictionary()
{
    Release();
    m_holder.join();
}

void LxTestHeldDictionary::Release()
{
    const std::lock_guard lock(m_mutex);
    m_released = true;
    m_changed.notify_all();
}
