#pragma once
#include <chrono>

#include <wx/string.h>

#include "LxFormat.h"

/// Scope tracer: traces "{ // text - entering" when built and
/// "} // text - leaving (took N ms)" when destroyed, and indents every line
/// logged in between by one more ". ". Inactive (writes and indents nothing)
/// when its level is above the log's trace level. Not copyable: a copy would
/// leave the scope twice.
class LxLogBlock
{
public:
    template <class... Args>
    LxLogBlock(int level, const wchar_t* format, Args... args)
    {
        LxCheckFormatArgs<Args...>();
        if (_IsTraced(level))
            _Enter(level, LxFormat(format, args...));
    }
    ~LxLogBlock();
    LxLogBlock(const LxLogBlock&) = delete;
    LxLogBlock& operator=(const LxLogBlock&) = delete;

private:
    static bool _IsTraced(int level);
    void _Enter(int level, const wxString& text);

    bool m_active = false;
    std::chrono::steady_clock::time_point m_start;
    int m_level = 0;
    wxString m_text;
};
