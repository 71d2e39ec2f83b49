/*
 * Checks the per-channel statistics holder and the set that indexes channels. A fresh channel has
 * index -1 and reports no statistics or histogram. AddStats merges slice statistics while SetStats
 * replaces them, SetHistogram accepts only level and value lists of equal length, and Copy takes
 * statistics and index but not the histogram. The LxStatistics cases show that channels exist only
 * after SetChannelCount, that out-of-range indices give null or false, and that resizing makes new
 * channel objects.
 */
#include "LxChannelStatistics.h"

#include <thread>

#include <gtest/gtest.h>

#include "LxStatistics.h"

namespace
{
// Compares only pixel count, minimum and maximum; the sum is checked separately where it matters.
void ExpectStats(const LxRasterStats& s, std::int64_t count, double min, double max)
{
    EXPECT_EQ(s.Pixels(), count);
    EXPECT_EQ(s.Min(), min);
    EXPECT_EQ(s.Max(), max);
}
} // namespace

TEST(LxChannelStatistics, NewChannelHasNothing)
{
    const auto channel = LxChannelStatistics::New();
    EXPECT_EQ(channel->GetChannelIndex(), -1);
    // Filled with non-default values so the checks below show that a failing GetStats leaves the
    // output untouched: count stays 3, min 1 and max 2.
    LxRasterStats out(3, 1, 2, 3, 4);
    EXPECT_FALSE(channel->GetStats(out));
    ExpectStats(out, 3, 1, 2);
    // Likewise a two-level histogram keeps its levels when GetHistogram fails.
    LxHistogram histogram(2);
    EXPECT_FALSE(channel->GetHistogram(histogram));
    EXPECT_EQ(histogram.GetLevelCount(), 2);
    EXPECT_FALSE(channel->IsHistogramReady());
    EXPECT_STREQ(channel->GetNameOfClass(), L"LxChannelStatistics");
}

TEST(LxChannelStatistics, AddStatsMergesSlices)
{
    const auto channel = LxChannelStatistics::New();
    // Arguments are pixel count, minimum, maximum, sum and a fifth value. Merging 4 pixels in
    // [5,10] with sum 30 and 6 pixels in [2,7] with sum 24 gives 10 pixels in [2,10] with sum 54.
    channel->AddStats(LxRasterStats(4, 5, 10, 30, 250));
    channel->AddStats(LxRasterStats(6, 2, 7, 24, 110));
    LxRasterStats out;
    ASSERT_TRUE(channel->GetStats(out));
    ExpectStats(out, 10, 2, 10);
    EXPECT_TRUE(out.IsInitialised());
    EXPECT_EQ(out.Sum(), 54);
}

TEST(LxChannelStatistics, SetStatsReplaces)
{
    const auto channel = LxChannelStatistics::New();
    channel->AddStats(LxRasterStats(4, 5, 10, 30, 250));
    // Replaces rather than merges: the earlier 4-pixel slice leaves no trace, so the count is 1
    // and both bounds are -3.
    channel->SetStats(LxRasterStats(1, -3, -3, -3, 9));
    LxRasterStats out;
    ASSERT_TRUE(channel->GetStats(out));
    ExpectStats(out, 1, -3, -3);
}

TEST(LxChannelStatistics, HistogramNeedsEqualLengths)
{
    const auto channel = LxChannelStatistics::New();
    // Two levels with one value is refused, so no histogram becomes ready.
    channel->SetHistogram({0, 10}, {1});
    EXPECT_FALSE(channel->IsHistogramReady());
    channel->SetHistogram({0, 10}, {1, 2});
    EXPECT_TRUE(channel->IsHistogramReady());
    // Three levels with two values is refused and leaves the previous histogram in place, so the
    // two-level one is still read back, with value 2 at level 1.
    channel->SetHistogram({0, 10, 20}, {1, 2});
    LxHistogram out;
    ASSERT_TRUE(channel->GetHistogram(out));
    EXPECT_EQ(out.GetLevelCount(), 2);
    EXPECT_EQ(out.GetValue(1), 2u);
    // The LxHistogram overload replaces the whole histogram, so level 0 becomes 5.
    channel->SetHistogram(LxHistogram({5}, {7}));
    ASSERT_TRUE(channel->GetHistogram(out));
    EXPECT_EQ(out.GetLevel(0), 5.0);
}

TEST(LxChannelStatistics, CopyTakesStatisticsAndIndexButNotTheHistogram)
{
    const auto source = LxChannelStatistics::New();
    source->SetChannelIndex(2);
    source->SetStats(LxRasterStats(4, 1, 9, 20, 150));
    source->SetHistogram({0}, {4});
    const auto target = LxChannelStatistics::New();
    target->Copy(source);
    LxRasterStats out;
    ASSERT_TRUE(target->GetStats(out));
    ExpectStats(out, 4, 1, 9);
    EXPECT_EQ(target->GetChannelIndex(), 2);
    EXPECT_FALSE(target->IsHistogramReady());
    // A null source changes nothing; the index from the earlier copy remains.
    target->Copy(nullptr);
    EXPECT_EQ(target->GetChannelIndex(), 2);
}

TEST(LxChannelStatistics, CopyOfAnEmptyChannelStaysEmpty)
{
    const auto empty = LxChannelStatistics::New();
    const auto target = LxChannelStatistics::New();
    target->Copy(empty);
    LxRasterStats out;
    EXPECT_FALSE(target->GetStats(out));
    // The next slice's statistics are then taken whole, not merged with zeros.
    target->AddStats(LxRasterStats(2, 5, 6, 11, 61));
    ASSERT_TRUE(target->GetStats(out));
    ExpectStats(out, 2, 5, 6);
}

TEST(LxChannelStatistics, CopiesInOppositeDirectionsDoNotDeadlock)
{
    const auto a = LxChannelStatistics::New();
    const auto b = LxChannelStatistics::New();
    a->SetStats(LxRasterStats(1, 1, 1, 1, 1));
    b->SetStats(LxRasterStats(2, 2, 2, 4, 8));
    // Each thread copies one channel into the other 20000 times while the other thread copies the
    // reverse way; both joins returning is what this case checks.
    std::thread first([&] {
        for (int i = 0; i < 20000; ++i)
            a->Copy(b);
    });
    std::thread second([&] {
        for (int i = 0; i < 20000; ++i)
            b->Copy(a);
    });
    first.join();
    second.join();
    LxRasterStats x, y;
    ASSERT_TRUE(a->GetStats(x));
    ASSERT_TRUE(b->GetStats(y));
    // The first copy makes both channels equal and every later copy keeps them so, whichever order
    // the threads ran in.
    EXPECT_EQ(x.Pixels(), y.Pixels());
    a->Copy(a); // its own lock twice: recursive
}

TEST(LxStatistics, ChannelsByIndex)
{
    const auto set = LxStatistics::New();
    EXPECT_STREQ(set->GetNameOfClass(), L"LxStatistics");
    // Before SetChannelCount the set holds no channels, so even index 0 gives null.
    EXPECT_EQ(set->GetChannel(0), nullptr);
    set->SetChannelCount(3);
    const auto first = set->GetChannel(0);
    ASSERT_NE(first, nullptr);
    // New channels keep index -1; SetChannelCount does not number them.
    EXPECT_EQ(first->GetChannelIndex(), -1);
    EXPECT_EQ(set->GetChannel(-1), nullptr);
    EXPECT_EQ(set->GetChannel(3), nullptr);
    LxRasterStats out;
    EXPECT_FALSE(set->GetStats(3, out));
    // Channel 0 exists but has no statistics until something is added to it.
    EXPECT_FALSE(set->GetStats(0, out));
    // The set hands out the channel object itself, so statistics added through it are seen by
    // set->GetStats(0).
    first->AddStats(LxRasterStats(1, 4, 4, 4, 16));
    EXPECT_TRUE(set->GetStats(0, out));
    EXPECT_FALSE(set->IsHistogramReady(1));
    LxHistogram histogram;
    EXPECT_FALSE(set->GetHistogram(1, histogram));
    set->GetChannel(1)->SetHistogram({0}, {1});
    EXPECT_TRUE(set->IsHistogramReady(1));
    EXPECT_TRUE(set->GetHistogram(1, histogram));
    EXPECT_FALSE(set->IsHistogramReady(7));
}

TEST(LxStatistics, SetChannelCountReplacesEveryChannel)
{
    const auto set = LxStatistics::New();
    set->SetChannelCount(3);
    const auto old = set->GetChannel(1);
    old->SetStats(LxRasterStats(1, 1, 1, 1, 1));
    // Calling again with the same count still makes new channels, so the old channel's statistics
    // are gone.
    set->SetChannelCount(3);
    EXPECT_NE(set->GetChannel(1), old);
    LxRasterStats out;
    EXPECT_FALSE(set->GetStats(1, out));
    // A negative count leaves the channels as they were, while zero removes them all.
    set->SetChannelCount(-1);
    EXPECT_NE(set->GetChannel(2), nullptr);
    set->SetChannelCount(0);
    EXPECT_EQ(set->GetChannel(0), nullptr);
}
