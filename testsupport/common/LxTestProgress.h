#pragma once
#include <vector>

#include <wx/string.h>

#include "ILxProgress.h"
#include "LxFormat.h"

/// Records every progress call as a line ("init 100 Open Serie 0",
/// "total 7 100", "current 7 50", "stop 7"); InitProgress answers 7. For
/// tests of code that reports progress on the calling thread.
class LxRecordedProgress : public ILxProgress
{
public:
    static constexpr ILxProgressId kId = 7;

    ILxProgressId InitProgress(long total, const wchar_t* text, int extra) override
    {
        calls.push_back(LxFormat(L"init %ld %s %d", total, text, extra));
        return kId;
    }
    void SetProgressTotal(ILxProgressId id, long total) override
    {
        calls.push_back(LxFormat(L"total %d %ld", int(id), total));
    }
    void SetProgressCurrent(ILxProgressId id, long current) override
    {
        calls.push_back(LxFormat(L"current %d %ld", int(id), current));
    }
    void SetProgressStop(ILxProgressId id) override { calls.push_back(LxFormat(L"stop %d", int(id))); }

    std::vector<wxString> calls;
};
