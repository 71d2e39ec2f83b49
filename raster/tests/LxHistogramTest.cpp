/*
 * Tests for LxHistogram: bins given by lower edges called levels, each with a 64-bit count, and a
 * last bin with no upper edge. Most tests start from Sample() and work on their own copy, so
 * writes in one test never reach another. The tests cover construction and Assign, index reads and
 * writes guarded against bad indices, and Range views of single bins. They also cover counts over
 * any interval weighted by overlap, Rescale onto new edges, and AddRange spreading one range's
 * count over bins from a given start index.
 */
#include "LxHistogram.h"

#include <numeric>

#include <gtest/gtest.h>

namespace
{
// Levels 0, 10, 20 with counts 4, 6, 8; the last bin is open above.
LxHistogram Sample() { return LxHistogram({0, 10, 20}, {4, 6, 8}); }
} // namespace

TEST(LxHistogram, Construction)
{
    EXPECT_EQ(LxHistogram().GetLevelCount(), 0);
    // An integer argument makes that many bins, each with level 0 and count 0. A negative count
    // gives an empty histogram.
    const LxHistogram zeros(3);
    EXPECT_EQ(zeros.GetRangeCount(), 3);
    EXPECT_EQ(zeros.GetLevel(2), 0.0);
    EXPECT_EQ(zeros.GetValue(2), 0u);
    EXPECT_EQ(LxHistogram(-1).GetLevelCount(), 0);
    // Levels given without counts get zero counts.
    const LxHistogram edges(std::vector<double>{1, 2});
    EXPECT_EQ(edges.GetLevel(1), 2.0);
    EXPECT_EQ(edges.GetValue(1), 0u);
    // Levels and counts of different lengths give an empty histogram, and neither list is cut to
    // fit.
    EXPECT_EQ(LxHistogram({1, 2}, {3}).GetLevelCount(), 0);
}

TEST(LxHistogram, AssignNeedsEqualLengths)
{
    LxHistogram h = Sample();
    // A rejected Assign leaves the earlier three bins in place, so bin 2 still reads 8.
    h.Assign({1, 2}, {5});
    EXPECT_EQ(h.GetLevelCount(), 3);
    EXPECT_EQ(h.GetValue(2), 8u);
    // Counts are 64-bit: 2^40 comes back unchanged.
    h.Assign({1, 2}, {5, std::uint64_t(1) << 40});
    EXPECT_EQ(h.GetLevelCount(), 2);
    EXPECT_EQ(h.GetValue(1), std::uint64_t(1) << 40);
}

TEST(LxHistogram, IndicesOutsideTheBinsReadZeroAndIgnoreWrites)
{
    LxHistogram h = Sample();
    // The indices are one below the first bin and one past the last bin. Reads give zero and
    // writes must be dropped.
    for (int i : {-1, 3})
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(h.GetLevel(i), 0.0);
        EXPECT_EQ(h.GetValue(i), 0u);
        h.SetValue(i, 99);
        h.AddValue(i, 99);
    }
    // Checks that the 99s went nowhere: SetValue replaces 4 with 1, AddValue turns 6 into 7, and
    // bin 2 stays 8.
    h.SetValue(0, 1);
    h.AddValue(1, 1);
    EXPECT_EQ(h.GetValue(0), 1u);
    EXPECT_EQ(h.GetValue(1), 7u);
    EXPECT_EQ(h.GetValue(2), 8u);
}

TEST(LxHistogram, RangesOfTheBins)
{
    const LxHistogram h = Sample();
    // A Range holds a bin's low and high edges, its count and whether it is the open last bin.
    const LxHistogram::Range first = h.GetRange(0);
    EXPECT_EQ(first.Low(), 0.0);
    EXPECT_EQ(first.High(), 10.0);
    EXPECT_EQ(first.Value(), 4u);
    EXPECT_FALSE(first.Last());
    // The last bin has no upper edge, so High reads 0.
    const LxHistogram::Range last = h.GetRange(2);
    EXPECT_EQ(last.Low(), 20.0);
    EXPECT_EQ(last.High(), 0.0);
    EXPECT_EQ(last.Value(), 8u);
    EXPECT_TRUE(last.Last());
    // An index past the bins gives an all-zero Range whose Last flag is false.
    const LxHistogram::Range none = h.GetRange(3);
    EXPECT_EQ(none.Low(), 0.0);
    EXPECT_EQ(none.High(), 0.0);
    EXPECT_EQ(none.Value(), 0u);
    EXPECT_FALSE(none.Last());
}

TEST(LxHistogram, OverlapWeightedCountOfAnInterval)
{
    struct Case
    {
        double low, high;
        std::uint64_t expected;
        const char* why;
    };
    // Each bin counts its value times the share of its width that the interval covers, cut to an
    // integer. For example, [2.5, 5) covers a quarter of bin 0, so 4 × 0.25 = 1. The open last bin
    // counts in full only when its edge 20 lies inside the interval, as in [15, 30): 3 + 8 = 11.
    const Case cases[] = {
        {5, 15, 5, "half of bin 0 (2) and half of bin 1 (3)"},
        {0, 20, 10, "bins 0 and 1; the last bin starts at the upper end"},
        {15, 30, 11, "half of bin 1 and the last bin, whose edge lies inside"},
        {0, 1000, 18, "everything"},
        {20, 25, 8, "the last bin's edge"},
        {25, 30, 0, "past the last edge: the open last bin counts only where its edge lies"},
        {-10, 0, 0, "below the first edge"},
        {2.5, 5, 1, "a quarter of 4"},
    };
    const LxHistogram h = Sample();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(h.GetValue(c.low, c.high), c.expected);
    }
}

TEST(LxHistogram, RescaleKeepsEveryCountIncludingTheLastBin)
{
    const LxHistogram h = Sample();
    // Bins 0 and 1 merge into the new first bin (4 + 6 = 10), and the old last bin moves whole
    // into the new last one.
    const LxHistogram two = h.Rescale({0, 20});
    ASSERT_EQ(two.GetLevelCount(), 2);
    EXPECT_EQ(two.GetValue(0), 10u);
    EXPECT_EQ(two.GetValue(1), 8u);

    // The histogram control's edges: lo + i·step, step = (last level − lo) / width.
    std::vector<double> columns;
    // The edges are 0, 5, 10 and 15. Bins 0 and 1 split in halves (2, 2 and 3, 3), and the open
    // final column also takes the old last bin's 8, giving 11.
    for (int i = 0; i < 4; ++i)
        columns.push_back(0 + i * 5.0);
    const LxHistogram plotted = h.Rescale(columns);
    EXPECT_EQ(plotted.GetValue(0), 2u);
    EXPECT_EQ(plotted.GetValue(1), 2u);
    EXPECT_EQ(plotted.GetValue(2), 3u);
    EXPECT_EQ(plotted.GetValue(3), 3u + 8u);

    // With a single edge the one open bin reads zero, so the sample's 18 are not carried over.
    const LxHistogram one = h.Rescale({0});
    ASSERT_EQ(one.GetLevelCount(), 1);
    EXPECT_EQ(one.GetValue(0), 0u);
}

TEST(LxHistogram, IntervalsPastTheLastEdgeCountItsBinOnce)
{
    // Columns of a histogram control wider than the data: 20 … 40 in steps of 5.
    const LxHistogram h = Sample();
    // The old last bin lands only in the column starting at its edge 20, and the columns beyond it
    // stay empty.
    const LxHistogram plotted = h.Rescale({0, 10, 20, 25, 30, 35, 40});
    const std::vector<std::uint64_t> expected = {4, 6, 8, 0, 0, 0, 0};
    for (int i = 0; i < plotted.GetLevelCount(); ++i)
        EXPECT_EQ(plotted.GetValue(i), expected[std::size_t(i)]) << "column " << i;
    std::uint64_t pastTheEdge = 0;
    // The intervals tile 20 to 60, and only [20, 25) holds the edge, so the sum is exactly 8.
    for (double low = 20; low < 60; low += 5)
        pastTheEdge += h.GetValue(low, low + 5);
    EXPECT_EQ(pastTheEdge, 8u);
}

TEST(LxHistogram, RescaleOfAnEvenHistogramKeepsItsTotal)
{
    std::vector<double> levels;
    std::vector<std::uint64_t> counts;
    for (int i = 0; i < 2048; ++i)
    {
        // 2048 bins of width 2 from −1024, with counts cycling through 100 to 106.
        levels.push_back(-1024 + i * 2.0);
        counts.push_back(std::uint64_t(100 + i % 7));
    }
    const LxHistogram h(levels, counts);
    // Columns of four bins each, so no bin is split and truncated; the last column
    // holds the open last bin, where the maximum values are counted.
    std::vector<double> columns;
    // The columns start at −1024 + 8i. The last one, at 3064, covers bins 2044 to 2047, including
    // the open last bin at 3070.
    for (int i = 0; i < 512; ++i)
        columns.push_back(levels.front() + i * 8.0);
    const LxHistogram plotted = h.Rescale(columns);
    std::uint64_t total = 0;
    for (int i = 0; i < plotted.GetLevelCount(); ++i)
        total += plotted.GetValue(i);
    EXPECT_EQ(total, std::accumulate(counts.begin(), counts.end(), std::uint64_t(0)));
}

TEST(LxHistogram, AddRange)
{
    struct Case
    {
        const char* name;
        LxHistogram::Range range;
        int start;
        int returned;
        std::vector<std::uint64_t> counts;
    };
    // start is the bin index where AddRange begins, and returned is the index it gives back for
    // the next call.
    const std::vector<Case> cases = {
        {"inside one bin", LxHistogram::Range(12, 18, 6, false), 0, 1, {0, 6, 0}},
        {"from a later start: no match, all into the last bin", LxHistogram::Range(5, 8, 6, false), 1, 1, {0, 0, 6}},
        {"last range shared up to the last bin by width above its low (the last bin takes the first's)",
         LxHistogram::Range(15, 0, 10, true), 1, 2, {0, 5, 5}},
        {"bins wholly below the range's low get nothing", LxHistogram::Range(15, 0, 10, true), 0, 2, {0, 10, 0}},
        {"no positive width: nothing added", LxHistogram::Range(25, 0, 10, true), 0, 2, {0, 0, 0}},
        {"last range matching only the last bin", LxHistogram::Range(25, 0, 10, true), 2, 2, {0, 0, 10}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh zeroed histogram for each case, so counts never build up across cases.
        LxHistogram h({0, 10, 20}, {0, 0, 0});
        EXPECT_EQ(h.AddRange(c.range, c.start), c.returned);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(h.GetValue(i), c.counts[std::size_t(i)]) << "bin " << i;
    }
    LxHistogram empty;
    // An empty histogram adds nothing and hands back the given start index unchanged.
    EXPECT_EQ(empty.AddRange(LxHistogram::Range(1, 2, 3, false), 4), 4);
}
