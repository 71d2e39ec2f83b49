#pragma once
#include <cstdarg>

/// A sink of the log. Any thread may call LogMessage: each sink serialises
/// its own output.
class LxLogger
{
public:
    /// The type of a message; it picks the tag that starts the line. Any int
    /// is a value of the type; other values have no tag.
    enum Type : int
    {
        LOG_INFO = 1,
        LOG_WARNING = 2,
        LOG_ERROR = 3,
        LOG_DEBUG = 4,
        LOG_USER_MESSAGE = 5,
        LOG_TRACE = 6
    };

    /// Writes one message. `indent` is the log's nesting level at the call;
    /// `format` and `args` are the caller's (LxFormat conventions, %s wide).
    /// `args` may be read once; the log hands each sink its own copy.
    virtual void LogMessage(Type type, int level, int indent, const wchar_t* format, va_list args) = 0;
    /// Whether LxLog::Destroy deletes the sink; sinks owned elsewhere answer false.
    virtual bool IsAutoDelete() const { return true; }
    virtual ~LxLogger() = default;
};
