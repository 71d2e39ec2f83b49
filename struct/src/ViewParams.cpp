/*
 * Keeps the window width, the window level and a color scheme behind one mutex, so each getter,
 * setter and copy holds that lock while it reads or writes. A width of -1 marks windowing as
 * unset: ResetWindowing writes it, and IsValid then reports false until a positive width is set.
 */
#include "ViewParams.h"

#include <mutex>

ViewParams::ViewParams(const ViewParams& other)
{
    Copy(other);
}

ViewParams& ViewParams::operator=(const ViewParams& other)
{
    // Self-assignment is skipped because Copy would otherwise lock the same mutex twice.
    if (this != &other)
        Copy(other);
    return *this;
}

void ViewParams::Copy(const ViewParams& other)
{
    // Both locks together: two threads copying two records into each other cannot deadlock.
    std::scoped_lock lock(m_lock, other.m_lock);
    m_width = other.m_width;
    m_level = other.m_level;
    m_colorScheme = other.m_colorScheme;
}

double ViewParams::_Read(const double& value) const
{
    // The referenced field is read while the lock is held, so a concurrent setter cannot change it
    // halfway through the read.
    std::lock_guard lock(m_lock);
    return value;
}

void ViewParams::_Write(double& target, double value)
{
    std::lock_guard lock(m_lock);
    target = value;
}

double ViewParams::GetWW() const
{
    return _Read(m_width);
}

void ViewParams::SetWW(double width)
{
    _Write(m_width, width);
}

double ViewParams::GetWL() const
{
    return _Read(m_level);
}

void ViewParams::SetWL(double level)
{
    _Write(m_level, level);
}

LxColorScheme ViewParams::GetColorScheme() const
{
    std::lock_guard lock(m_lock);
    return m_colorScheme;
}

void ViewParams::SetColorScheme(const LxColorScheme& scheme)
{
    std::lock_guard lock(m_lock);
    m_colorScheme = scheme;
}

void ViewParams::ResetWindowing()
{
    std::lock_guard lock(m_lock);
    m_width = -1.0;
    m_level = -1.0;
}

bool ViewParams::IsValid() const
{
    return _Read(m_width) > 0.0;
}
