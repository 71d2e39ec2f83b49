/*
 * Keeps a process-wide list of live LxProfiler objects under one recursive mutex and writes their
 * totals as a text table. Each profiler adds itself to the list when it is constructed and leaves
 * it when it is destroyed. Report names the file after the running executable plus ".prfl".
 * ReportToFile sorts the list by accumulated ticks, largest first, and writes one row per
 * profiler. Ticks are steady-clock nanoseconds, which is why GetTickRate returns 1e9.
 */
#include "LxProfiler.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "LxFormat.h"
#include "LxOwnFileName.h"
#include "LxPathText.h"

namespace
{
struct Registry
{
    std::recursive_mutex mutex;
    std::vector<LxProfiler*> profilers;
};

Registry& GetRegistry()
{
    // A function-local static, so the registry exists before the first profiler adds itself,
    // whatever the order of static initialisation.
    static Registry registry;
    return registry;
}

void Write(std::FILE* file, const wxString& text)
{
    const std::string bytes = LxToFs(text);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
}

/// The report's file, emptied: at `path`, or the next name when that is not
/// the user's own regular file (the console says so). Null when none.
std::FILE* OpenReport(const wxString& path)
{
    const LxOwnFileOpening opening = LxOpenOwnFileOrNext(path, O_WRONLY | O_CREAT);
    if (!opening.passedOver.empty())
    {
        const wxString told =
            opening.fd >= 0
                ? LxFormat(L"The profiler report %s is not written there (%s): it goes to %s", path.wc_str(),
                           opening.passedOver.wc_str(), opening.path.wc_str())
                : LxFormat(L"The profiler report %s is not written (%s)", path.wc_str(), opening.passedOver.wc_str());
        std::fputs((LxToFs(told) + "\n").c_str(), stderr);
    }
    // On every failure after a descriptor was opened, that descriptor is closed before returning
    // null, so it does not leak.
    if (opening.fd < 0)
        return nullptr;
    // Emptied only now that it is known to be the user's own file.
    if (ftruncate(opening.fd, 0) != 0)
    {
        close(opening.fd);
        return nullptr;
    }
    std::FILE* file = fdopen(opening.fd, "w");
    if (file == nullptr)
        close(opening.fd);
    return file;
}
} // namespace

LxProfiler::LxProfiler(const wchar_t* name) : m_name(name)
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::recursive_mutex> lock(registry.mutex);
    registry.profilers.push_back(this);
}

// A copy takes the counts and the name but is not added to the registry, so it never appears in a
// report; its destructor's erase then finds nothing.
LxProfiler::LxProfiler(const LxProfiler& other)
    : m_ticks(other.GetIntervals()), m_calls(other.GetCallCount()), m_name(other.m_name)
{
}

LxProfiler& LxProfiler::operator=(const LxProfiler& other)
{
    m_ticks.store(other.GetIntervals(), std::memory_order_relaxed);
    m_calls.store(other.GetCallCount(), std::memory_order_relaxed);
    m_name = other.m_name;
    return *this;
}

LxProfiler::~LxProfiler()
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::recursive_mutex> lock(registry.mutex);
    auto& list = registry.profilers;
    // The erase-remove idiom drops every entry equal to this pointer and does nothing when none is
    // present.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

std::uint64_t LxProfiler::ReadTicks()
{
    // Nanoseconds since the steady clock's epoch; only the difference between two readings means
    // anything.
    return std::uint64_t(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

double LxProfiler::GetTickRate()
{
    return 1e9;
}

void LxProfiler::Report()
{
    const wxString exe = LxExecutablePath();
    if (!exe.empty())
        ReportToFile(exe + L".prfl");
}

void LxProfiler::ReportToFile(const wxString& path)
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::recursive_mutex> lock(registry.mutex);
    auto& list = registry.profilers;
    // With no profilers, no file is created or emptied.
    if (list.empty())
        return;
    std::FILE* file = OpenReport(path);
    if (file == nullptr)
        return;

    // A stable sort keeps registration order among equal totals, and it reorders the shared list
    // itself, which is why the lock is held.
    std::stable_sort(list.begin(), list.end(),
                     [](const LxProfiler* a, const LxProfiler* b) { return a->GetIntervals() > b->GetIntervals(); });

    // 98 dashes, the exact width of the header row below: 9 + 50 + 39 characters.
    const wxString rule = wxString(L'-', 98) + L"\n";
    Write(file, rule);
    // Each %23s pads one space to 23 columns, so "Name" sits centred in the 50-wide name column.
    Write(file, LxFormat(L"|Number| %23sName%23s | Calls  |  Total(ms)  | Average(ms) |\n", L" ", L" "));
    Write(file, rule);
    const double rate = GetTickRate();
    int number = 0;
    for (const LxProfiler* profiler : list)
    {
        // Ticks become milliseconds; for example, 2,500,000 ticks × 1000 / 1e9 gives 2.5 ms.
        const double total = double(profiler->GetIntervals()) * 1000.0 / rate;
        const int calls = profiler->GetCallCount();
        // A profiler that never ran averages 0, not 0/0.
        const double average = calls != 0 ? total / calls : 0.0;
        const wchar_t* name = profiler->GetName() != nullptr ? profiler->GetName() : L"";
        // Rows are numbered from 1 in the sorted order.
        Write(file, LxFormat(L"|%5d | %50s | %6d | %11.4lf | %11.4lf |\n", ++number, name, calls, total, average));
    }
    Write(file, rule);
    std::fclose(file);
}
