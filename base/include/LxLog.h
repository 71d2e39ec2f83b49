#pragma once
#include <atomic>
#include <cstdarg>
#include <mutex>
#include <vector>

#include <wx/string.h>

#include "LxFormat.h"
#include "LxLogger.h"

/// The process-wide log: fans every message out to its sinks when the
/// message's level is not above the trace level. Errors, warnings and user
/// messages have level 0.
///
/// Any thread may log; the log takes no lock of its own. AddLogger,
/// RemoveLogger, SetTraceLevel, StopLog and Destroy belong to the UI thread
/// while no other thread logs (start-up, options dialog, exit).
///
/// Formats follow LxFormat (%s is wide text). Outside text (paths, DICOM
/// values) is always an argument, never the format:
///     LxLog::Instance()->ReportError(L"%s", text.wc_str());
/// Passing a wxString itself as an argument does not compile.
class LxLog
{
public:
    /// The log, created on first use.
    static LxLog* Instance();
    /// Deletes every sink whose IsAutoDelete answers true, then the log; the
    /// next Instance creates a fresh one. Also runs when the library unloads.
    static void Destroy();

    LxLog(const LxLog& other);
    LxLog& operator=(const LxLog& other);
    virtual ~LxLog() = default;

    /// Appends a sink (null is ignored; the same sink may be added twice).
    /// The log does not own sinks until Destroy, which deletes auto-delete ones.
    void AddLogger(LxLogger* logger);
    /// Removes every occurrence of the sink (null is ignored).
    void RemoveLogger(LxLogger* logger);

    void SetTraceLevel(int level) { m_traceLevel.store(level, std::memory_order_relaxed); }
    int GetTraceLevel() const { return m_traceLevel.load(std::memory_order_relaxed); }
    /// While true every message is dropped.
    void StopLog(bool stop) { m_stopped.store(stop, std::memory_order_relaxed); }

    /// Raises the nesting level by one; returns the new level.
    int IncIndent();
    /// Lowers the nesting level by one, never below 0; returns the new level.
    int DecIndent();

    /// Sends the message to every sink, in the order they were added, when
    /// level ≤ trace level and the log is not stopped.
    virtual void LogMessage(LxLogger::Type type, int level, const wchar_t* format, va_list args);

    template <class... Args>
    void LogMessage(LxLogger::Type type, int level, const wchar_t* format, Args... args)
    {
        LxCheckFormatArgs<Args...>();
        _Log(type, level, format, args...);
    }
    /// LOG_ERROR at level 0.
    template <class... Args>
    void ReportError(const wchar_t* format, Args... args)
    {
        LxCheckFormatArgs<Args...>();
        _Log(LxLogger::LOG_ERROR, 0, format, args...);
    }
    /// LOG_WARNING at level 0.
    template <class... Args>
    void ReportWarning(const wchar_t* format, Args... args)
    {
        LxCheckFormatArgs<Args...>();
        _Log(LxLogger::LOG_WARNING, 0, format, args...);
    }
    /// LOG_USER_MESSAGE at level 0.
    template <class... Args>
    void ReportUserMessage(const wchar_t* format, Args... args)
    {
        LxCheckFormatArgs<Args...>();
        _Log(LxLogger::LOG_USER_MESSAGE, 0, format, args...);
    }
    /// LOG_TRACE at the given level.
    template <class... Args>
    void Trace(int level, const wchar_t* format, Args... args)
    {
        LxCheckFormatArgs<Args...>();
        _Log(LxLogger::LOG_TRACE, level, format, args...);
    }

    /// Does nothing.
    void DebugMessage(int, const wchar_t*) {}

    /// The start of a line: local time as "[dd.mm.yy hh:mm:ss.mmm]" and the
    /// type's tag (" ", " WARNING:", " ERROR:", " DEBUG:"; none for the others).
    /// The last argument is not used.
    static void GetMessagePrefix(LxLogger::Type type, wxString& out, unsigned long unused = 0);

protected:
    LxLog() = default;

private:
    /// A copy of the sink list, taken under its lock.
    std::vector<LxLogger*> Loggers() const;
    void _Log(LxLogger::Type type, int level, const wchar_t* format, ...);

    // Sinks are added and removed while workers log: a message reaches each
    // sink under the lock, so a removed sink is no longer called once
    // RemoveLogger returns. Recursive: a sink may log.
    mutable std::recursive_mutex m_loggersLock;
    // Taken by AddLogger and RemoveLogger while they wait for the sink list,
    // and passed through by a message before it takes the list: the mutexes
    // are not fair, and a worker logging without pause would otherwise take
    // the list again and again ahead of a waiting RemoveLogger.
    std::mutex m_turnstile;
    std::vector<LxLogger*> m_loggers;
    std::atomic<int> m_traceLevel{1};
    std::atomic<long> m_indent{0};
    std::atomic<bool> m_stopped{false};
};
