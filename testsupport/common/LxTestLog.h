#pragma once
#include <algorithm>
#include <mutex>
#include <vector>

#include <wx/string.h>

#include "LxFormat.h"
#include "LxLog.h"
#include "LxLogger.h"

/// The log's trace level while it lives; the former level comes back after,
/// also when an assertion ends the test early.
class LxScopedTraceLevel
{
public:
    explicit LxScopedTraceLevel(int level) : m_former(LxLog::Instance()->GetTraceLevel())
    {
        LxLog::Instance()->SetTraceLevel(level);
    }
    ~LxScopedTraceLevel() { LxLog::Instance()->SetTraceLevel(m_former); }
    LxScopedTraceLevel(const LxScopedTraceLevel&) = delete;
    LxScopedTraceLevel& operator=(const LxScopedTraceLevel&) = delete;

private:
    int m_former;
};

/// Collects what reaches the log while it exists, from any thread.
/// Read the lines through Lines(): workers may still be writing.
class LxCapturedLog : public LxLogger
{
public:
    struct Line
    {
        Type type;
        wxString text;
        int level = 0;
        /// The log's nesting level at the message.
        int indent = 0;
    };

    LxCapturedLog() { LxLog::Instance()->AddLogger(this); }
    ~LxCapturedLog() override { LxLog::Instance()->RemoveLogger(this); }
    LxCapturedLog(const LxCapturedLog&) = delete;
    LxCapturedLog& operator=(const LxCapturedLog&) = delete;

    void LogMessage(Type type, int level, int indent, const wchar_t* format, va_list args) override
    {
        Line line{type, LxFormatV(format, args), level, indent};
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back(std::move(line));
    }
    bool IsAutoDelete() const override { return false; }

    /// A copy of the lines so far.
    std::vector<Line> Lines() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.clear();
    }
    /// Lines of `type` whose text contains `text`.
    int Count(Type type, const wxString& text) const
    {
        const std::vector<Line> lines = Lines();
        return int(std::count_if(lines.begin(), lines.end(),
                                 [&](const Line& line) { return line.type == type && line.text.Contains(text); }));
    }
    /// Lines of any type whose text contains `text`.
    int Count(const wxString& text) const
    {
        const std::vector<Line> lines = Lines();
        return int(std::count_if(lines.begin(), lines.end(), [&](const Line& line) { return line.text.Contains(text); }));
    }
    bool Contains(Type type, const wxString& text) const { return Count(type, text) > 0; }
    /// Some line satisfies pred(const Line&).
    template <class Pred>
    bool Any(Pred pred) const
    {
        const std::vector<Line> lines = Lines();
        return std::any_of(lines.begin(), lines.end(), pred);
    }
    bool Contains(const wxString& text) const { return Count(text) > 0; }

private:
    mutable std::mutex m_mutex;
    std::vector<Line> m_lines;
};
