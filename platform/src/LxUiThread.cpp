/*
 * Tells whether the caller runs on the thread recorded by LxSetUiThread, falling back to the
 * wxWidgets main-thread test until a thread is recorded.
 */
#include "LxUiThread.h"

#include <atomic>
#include <thread>

#include <wx/thread.h>

namespace
{
std::atomic<bool> g_recorded{false};
std::atomic<std::thread::id> g_uiThread{};
} // namespace

void LxSetUiThread()
{
    g_uiThread.store(std::this_thread::get_id());
    g_recorded.store(true);
}

bool LxIsUiThread()
{
    if (g_recorded.load())
        return g_uiThread.load() == std::this_thread::get_id();
    return wxThread::IsMain();
}
