#pragma once
#include <atomic>
#include <cstdint>

#include <wx/string.h>

/// A named code-section timer: accumulates ticks and calls; every profiler
/// is listed process-wide and reported at exit. Keep profilers as
/// function-local statics; the name is not copied and must outlive the
/// profiler. AddCall may be called from several threads at once.
///
///     static LxProfiler profiler(L"InitSlice");
///     const auto t0 = LxProfiler::ReadTicks();
///     ...
///     profiler.AddCall(LxProfiler::ReadTicks() - t0);
class LxProfiler
{
public:
    explicit LxProfiler(const wchar_t* name);
    /// A copy carries the same counts and name but is not listed.
    LxProfiler(const LxProfiler& other);
    LxProfiler& operator=(const LxProfiler& other);
    ~LxProfiler();

    void AddCall(std::uint64_t ticks)
    {
        m_ticks.fetch_add(ticks, std::memory_order_relaxed);
        m_calls.fetch_add(1, std::memory_order_relaxed);
    }
    std::uint64_t GetIntervals() const { return m_ticks.load(std::memory_order_relaxed); }
    int GetCallCount() const { return m_calls.load(std::memory_order_relaxed); }
    const wchar_t* GetName() const { return m_name; }

    /// The tick counter now (a steady clock; nanoseconds).
    static std::uint64_t ReadTicks();
    /// Ticks per second of ReadTicks.
    static double GetTickRate();

    /// Writes the report beside the executable, its path with ".prfl" appended.
    /// Call at exit, when no profiler is being created or destroyed.
    static void Report();
    /// Writes the table of every listed profiler, most ticks first, to `path`;
    /// nothing when no profiler is listed or the file cannot be written.
    /// Only the user's own regular file is written: a link at the name is not
    /// followed, a pipe not waited on, a file of another user not touched;
    /// the report then goes to the next name that is free or the user's own
    /// ("Velmora1.prfl", …), and stderr says so.
    static void ReportToFile(const wxString& path);

private:
    std::atomic<std::uint64_t> m_ticks{0};
    std::atomic<int> m_calls{0};
    const wchar_t* m_name = nullptr;
};
