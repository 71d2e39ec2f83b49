/*
 * Keeps one process-wide log, created on first use and torn down when the library unloads, that
 * hands every message to a list of sinks. The list is guarded by m_loggersLock, which is held
 * while messages go out. A change to the list takes m_turnstile first, and each message passes the
 * turnstile before locking, so a waiting change goes ahead of a stream of messages. A thread-local
 * depth marks calls made from inside a sink; these skip the turnstile, so a sink that logs or
 * edits the list does not wait on a change that is itself waiting for the list this thread holds.
 */
#include "LxLog.h"

#include <time.h>

#include <algorithm>
#include <mutex>

#include "LxFormat.h"
#include "LxLogPrefix.h"

namespace
{
// Read without a lock on Instance's fast path; it is written only under InstanceMutex.
std::atomic<LxLog*> g_instanceLog{nullptr};

/// How deep this thread is in calls of the sinks (a sink may log, or add or remove a sink).
thread_local int t_sinkDepth = 0;

struct SinkCall
{
    // The depth is raised for the lifetime of a sink call, and the destructor lowers it even when
    // a sink throws.
    SinkCall() { ++t_sinkDepth; }
    ~SinkCall() { --t_sinkDepth; }
    SinkCall(const SinkCall&) = delete;
    SinkCall& operator=(const SinkCall&) = delete;
};

/// The turnstile for a change of the sink list, unlocked: it is not taken
/// from within a sink, whose thread already holds the list that a waiting
/// change waits for.
std::unique_lock<std::mutex> Turnstile(std::mutex& turnstile)
{
    // Inside a sink the lock comes back deferred, so the caller holds nothing.
    return t_sinkDepth == 0 ? std::unique_lock(turnstile) : std::unique_lock(turnstile, std::defer_lock);
}

std::mutex& InstanceMutex()
{
    static std::mutex mutex;
    return mutex;
}

const wchar_t* TypeTag(LxLogger::Type type)
{
    switch (type)
    {
    case LxLogger::LOG_INFO:
        return L" ";
    case LxLogger::LOG_WARNING:
        return L" WARNING:";
    case LxLogger::LOG_ERROR:
        return L" ERROR:";
    case LxLogger::LOG_DEBUG:
        return L" DEBUG:";
    default:
        return L"";
    }
}

// Destroys the log when the library is unloaded.
struct LogUnloader
{
    ~LogUnloader() { LxLog::Destroy(); }
} g_unloader;
} // namespace

wxString LxFormatLogPrefix(LxLogger::Type type, int day, int month, int year, int hour, int minute, int second,
                           int millisecond)
{
    // The year is cut to two digits by subtracting 2000 and the milliseconds are padded to three
    // digits (7 gives "007"), then the type's tag follows; an unknown type gets no tag.
    return LxFormat(L"[%02d.%02d.%02d %02d:%02d:%02d.%03d]", day, month, year - 2000, hour, minute, second,
                    millisecond) +
           TypeTag(type);
}

LxLog* LxLog::Instance()
{
    // Double-checked creation: the acquire load pairs with the release store below, so a thread
    // that sees the pointer also sees the finished object. The second load under the lock keeps
    // two first callers from making two logs.
    LxLog* log = g_instanceLog.load(std::memory_order_acquire);
    if (log != nullptr)
        return log;
    std::lock_guard<std::mutex> lock(InstanceMutex());
    log = g_instanceLog.load(std::memory_order_acquire);
    if (log == nullptr)
    {
        log = new LxLog;
        g_instanceLog.store(log, std::memory_order_release);
    }
    return log;
}

void LxLog::Destroy()
{
    std::lock_guard<std::mutex> lock(InstanceMutex());
    // The pointer is cleared first under the instance lock, so a later Instance call makes a fresh
    // log instead of returning this one.
    LxLog* log = g_instanceLog.exchange(nullptr, std::memory_order_acq_rel);
    if (log == nullptr)
        return;
    // A sink added twice is deleted once.
    std::vector<LxLogger*> owned;
    std::unique_lock loggersLock(log->m_loggersLock, std::defer_lock);
    {
        // The turnstile is held only until the list lock is taken, as for any other list change.
        const auto turn = Turnstile(log->m_turnstile);
        loggersLock.lock();
    }
    // Only sinks marked auto-delete are deleted here; the others stay alive for whoever added
    // them.
    for (LxLogger* logger : log->m_loggers)
        if (logger->IsAutoDelete() && std::find(owned.begin(), owned.end(), logger) == owned.end())
            owned.push_back(logger);
    log->m_loggers.clear();
    loggersLock.unlock();
    // Sinks are deleted outside the list lock, and the log itself is deleted last.
    for (LxLogger* logger : owned)
        delete logger;
    delete log;
}

// Only the sink pointers are copied, so the copy calls the same sink objects.
LxLog::LxLog(const LxLog& other)
    : m_loggers(other.Loggers()), m_traceLevel(other.GetTraceLevel()), m_indent(other.m_indent.load()),
      m_stopped(other.m_stopped.load())
{
}

LxLog& LxLog::operator=(const LxLog& other)
{
    if (this != &other)
    {
        // The other log's list is copied under its own lock before this one's lock is taken, so
        // the two locks are never held together.
        std::vector<LxLogger*> loggers = other.Loggers();
        {
            std::lock_guard lock(m_loggersLock);
            m_loggers = std::move(loggers);
        }
        m_traceLevel = other.GetTraceLevel();
        m_indent = other.m_indent.load();
        m_stopped = other.m_stopped.load();
    }
    return *this;
}

void LxLog::AddLogger(LxLogger* logger)
{
    if (logger == nullptr)
        return;
    const auto turn = Turnstile(m_turnstile);
    std::lock_guard lock(m_loggersLock);
    // A sink added twice is called twice for each message.
    m_loggers.push_back(logger);
}

std::vector<LxLogger*> LxLog::Loggers() const
{
    std::lock_guard lock(m_loggersLock);
    return m_loggers;
}

void LxLog::RemoveLogger(LxLogger* logger)
{
    if (logger == nullptr)
        return;
    const auto turn = Turnstile(m_turnstile);
    std::lock_guard lock(m_loggersLock);
    // Every entry for that sink is removed; the sink object itself is not deleted.
    m_loggers.erase(std::remove(m_loggers.begin(), m_loggers.end(), logger), m_loggers.end());
}

int LxLog::IncIndent()
{
    // Returns the depth after the change.
    return int(m_indent.fetch_add(1, std::memory_order_relaxed) + 1);
}

int LxLog::DecIndent()
{
    long current = m_indent.load(std::memory_order_relaxed);
    long next = 0;
    // Clamped at zero, so 0 stays 0 and 3 becomes 2; the loop retries when another thread changed
    // the depth in the meantime.
    do
        next = current > 0 ? current - 1 : 0;
    while (!m_indent.compare_exchange_weak(current, next, std::memory_order_relaxed));
    return int(next);
}

void LxLog::LogMessage(LxLogger::Type type, int level, const wchar_t* format, va_list args)
{
    // Messages above the trace level are dropped before any lock is taken; for example, level 3
    // with trace level 2 is not logged.
    if (m_stopped.load(std::memory_order_relaxed) || level > GetTraceLevel())
        return;
    // The indent is read once so every sink gets the same value.
    const int indent = int(m_indent.load(std::memory_order_relaxed));
    // A sink list change waiting goes first (not from within a sink: this
    // thread holds the list, which the change waits for).
    Turnstile(m_turnstile);
    std::lock_guard lock(m_loggersLock);
    const SinkCall inSink;
    for (LxLogger* logger : m_loggers)
    {
        // Each sink gets its own copy, because reading a va_list uses it up.
        va_list copy;
        va_copy(copy, args);
        logger->LogMessage(type, level, indent, format, copy);
        va_end(copy);
    }
}

void LxLog::_Log(LxLogger::Type type, int level, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    LogMessage(type, level, format, args);
    va_end(args);
}

void LxLog::GetMessagePrefix(LxLogger::Type type, wxString& out, unsigned long)
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm local;
    // localtime_r converts the same instant to local time on this thread, and nanoseconds become
    // milliseconds, so 123456789 gives 123.
    localtime_r(&now.tv_sec, &local);
    out = LxFormatLogPrefix(type, local.tm_mday, local.tm_mon + 1, local.tm_year + 1900, local.tm_hour, local.tm_min,
                            local.tm_sec, int(now.tv_nsec / 1000000));
}
