#pragma once
#include <chrono>
#include <thread>

/// Polls pred until it holds or ms pass; answers pred(). For headless tests
/// waiting on worker threads; the bound only keeps a broken build from hanging.
template <class Pred>
bool LxWaitUntil(Pred pred, int ms = 30000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return pred();
}
