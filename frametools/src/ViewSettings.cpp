/*
 * Keeps a view's mode, last mode and display flags in one Values struct guarded by the mutex
 * m_lock, so each getter and setter reads or writes its one field under that lock. Snapshot copies
 * the whole struct under the lock. Copy and operator= use Snapshot to take the source's values
 * before locking this object, so no method here holds two of these locks at once.
 */
#include "ViewSettings.h"

#include <mutex>

// Returns by value, so the caller gets fields written together and holds no lock afterwards.
ViewSettings::Values ViewSettings::Snapshot() const
{
    std::lock_guard lock(m_lock);
    return m_values;
}

void ViewSettings::Copy(const ViewSettings& source)
{
    // Copying onto itself would change nothing, so it is skipped.
    if (&source == this)
        return;
    // DON'T hold this object's lock while taking the source's: two threads
    // copying in opposite directions would deadlock.
    const Values values = source.Snapshot();
    std::lock_guard lock(m_lock);
    m_values = values;
}

ViewSettings& ViewSettings::operator=(const ViewSettings& source)
{
    Copy(source);
    return *this;
}

OP_MODE ViewSettings::GetMode() const
{
    std::lock_guard lock(m_lock);
    return m_values.mode;
}

void ViewSettings::SetMode(OP_MODE mode)
{
    std::lock_guard lock(m_lock);
    m_values.mode = mode;
}

OP_MODE ViewSettings::GetLastMode() const
{
    std::lock_guard lock(m_lock);
    return m_values.lastMode;
}

void ViewSettings::SetLastMode(OP_MODE mode)
{
    std::lock_guard lock(m_lock);
    m_values.lastMode = mode;
}

bool ViewSettings::GetSharedWindowing() const
{
    std::lock_guard lock(m_lock);
    return m_values.sharedWindowing;
}

void ViewSettings::SetSharedWindowing(bool shared)
{
    std::lock_guard lock(m_lock);
    m_values.sharedWindowing = shared;
}

bool ViewSettings::GetShowAnnotation() const
{
    std::lock_guard lock(m_lock);
    return m_values.showAnnotation;
}

void ViewSettings::SetShowAnnotation(bool show)
{
    std::lock_guard lock(m_lock);
    m_values.showAnnotation = show;
}

bool ViewSettings::GetShowMetadata() const
{
    std::lock_guard lock(m_lock);
    return m_values.showMetadata;
}

void ViewSettings::SetShowMetadata(bool show)
{
    std::lock_guard lock(m_lock);
    m_values.showMetadata = show;
}

bool ViewSettings::GetShowCrosshair() const
{
    std::lock_guard lock(m_lock);
    return m_values.showCrosshair;
}

void ViewSettings::SetShowCrosshair(bool show)
{
    std::lock_guard lock(m_lock);
    m_values.showCrosshair = show;
}
