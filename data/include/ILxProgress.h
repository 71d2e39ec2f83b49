#pragma once
#include <cstdint>

/// The id of one progress display, as InitProgress returns it.
using ILxProgressId = std::uint32_t;

/// Progress display of a long operation: frame windows implement it, and any
/// thread may call it (the frame carries calls made off the UI thread over
/// to it). Callers hold it without owning it.
class ILxProgress
{
public:
    /// Starts a display with a total and a caption (the caller keeps the
    /// text until the call returns); returns its id.
    virtual ILxProgressId InitProgress(long total, const wchar_t* text, int extra) = 0;
    virtual void SetProgressTotal(ILxProgressId id, long total) = 0;
    virtual void SetProgressCurrent(ILxProgressId id, long current) = 0;
    /// Ends the display.
    virtual void SetProgressStop(ILxProgressId id) = 0;

protected:
    ~ILxProgress() = default;
};
