#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

/// Holds DCMTK's data dictionary for writing, on a thread of its own, from
/// construction until Release: meanwhile every DICOM read in the process
/// waits, as on a file system that does not answer. After `limit` it lets go
/// by itself, so that a test whose release never comes fails instead of hanging.
class LxTestHeldDictionary
{
public:
    explicit LxTestHeldDictionary(std::chrono::milliseconds limit = std::chrono::seconds(60));
    /// Releases and waits for the holding thread.
    ~LxTestHeldDictionary();
    LxTestHeldDictionary(const LxTestHeldDictionary&) = delete;
    LxTestHeldDictionary& operator=(const LxTestHeldDictionary&) = delete;

    /// Lets the reads go on; any thread.
    void Release();

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_released = false;
    std::thread m_holder;
};
