#pragma once
#include <atomic>

#include "ILxOperationCanceller.h"

/// A canceller that answers true from its `after`-th question on, and counts
/// the questions. Any thread.
class LxTestCancelAfter : public ILxOperationCanceller
{
public:
    explicit LxTestCancelAfter(int after) : m_after(after) {}
    bool WasOperationCancelled() override { return ++m_asked >= m_after; }
    int Asked() const { return m_asked.load(); }

private:
    const int m_after;
    std::atomic<int> m_asked{0};
};
