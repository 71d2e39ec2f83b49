/*
 * Checks that LxCriticalSection lets its owner enter again but keeps other threads out: TryLock
 * returns nonzero on success and zero while another thread holds it, and the type works with
 * std::lock_guard.
 */
#include "LxCriticalSection.h"

#include <gtest/gtest.h>

#include <thread>

TEST(LxCriticalSection, TryLockFromAnotherThreadFailsWhileHeld)
{
    LxCriticalSection section;
    ASSERT_TRUE(section.Lock());
    EXPECT_NE(section.TryLock(), 0); // the owner enters again
    section.Unlock();

    int whileHeld = -1;
    std::thread([&] { whileHeld = section.TryLock(); }).join();
    EXPECT_EQ(whileHeld, 0);

    // This second Unlock balances the original Lock; only after it may another thread enter.
    section.Unlock();
    int afterUnlock = 0;
    std::thread([&] {
        afterUnlock = section.TryLock();
        if (afterUnlock != 0)
            section.Unlock();
    }).join();
    EXPECT_NE(afterUnlock, 0);
}

TEST(LxCriticalSection, GuardsWithStandardLocks)
{
    LxCriticalSection section;
    {
        std::lock_guard guard(section);
        int other = -1;
        std::thread([&] { other = section.TryLock(); }).join();
        EXPECT_EQ(other, 0);
    }
    EXPECT_NE(section.TryLock(), 0);
    section.Unlock();
}
