/*
 * Tests LxRasterStats, a record of pixel count, minimum, maximum, sum and sum of squares. A record
 * that was never filled takes the first set merged into it whole; after that, merging adds the
 * counts and sums and widens the minimum and maximum. Mean and standard deviation come from the
 * moments alone. Init clears the record and Set fills it. ApplySlopeAndIntercept rewrites all five
 * moments for values mapped through a·v + b.
 */
#include "LxRasterStats.h"

#include <cmath>

#include <gtest/gtest.h>

namespace
{
// Compares all five moments. EXPECT_DOUBLE_EQ allows a few units in the last place, so sums built
// the same way must match.
void ExpectMoments(const LxRasterStats& s, std::int64_t count, double min, double max, double sum, double sumQ)
{
    EXPECT_EQ(s.Pixels(), count);
    EXPECT_DOUBLE_EQ(s.Min(), min);
    EXPECT_DOUBLE_EQ(s.Max(), max);
    EXPECT_DOUBLE_EQ(s.Sum(), sum);
    EXPECT_DOUBLE_EQ(s.SumQ(), sumQ);
}
} // namespace

TEST(LxRasterStats, FirstMergeTakesTheOtherSetThenMergesMoments)
{
    LxRasterStats s;
    EXPECT_FALSE(s.IsInitialised());
    s.Add(10, 2, 9, 50, 300);
    ExpectMoments(s, 10, 2, 9, 50, 300);
    EXPECT_TRUE(s.IsInitialised());
    s += LxRasterStats(5, 1, 4, 12, 34);
    // Traced: count 10 + 5 = 15, minimum min(2, 1) = 1, maximum max(9, 4) = 9, sum 50 + 12 = 62,
    // sum of squares 300 + 34 = 334.
    ExpectMoments(s, 15, 1, 9, 62, 334);
}

TEST(LxRasterStats, MergeKeepsNegativeMinimaAndMaximaOfAFreshRecord)
{
    // A fresh record must not take part with its zeros.
    LxRasterStats s;
    // The values -7 and -3 give sum -10 and squares 49 + 9 = 58. A zero maximum left over from the
    // fresh record would have beaten -3.
    s.Add(LxRasterStats(2, -7, -3, -10, 58));
    ExpectMoments(s, 2, -7, -3, -10, 58);
}

TEST(LxRasterStats, MergingAnEmptyRecordChangesNothing)
{
    LxRasterStats s(2, 3, 7, 10, 58);
    // Both merge forms are tried with an empty record; neither may pull the minimum down to 0 or
    // touch the counts.
    s.Add(LxRasterStats());
    s += LxRasterStats();
    ExpectMoments(s, 2, 3, 7, 10, 58);
    LxRasterStats fresh;
    fresh.Add(LxRasterStats());
    EXPECT_FALSE(fresh.IsInitialised());
}

TEST(LxRasterStats, MeanAndStdDev)
{
    // Sum of squares 1 + 4 + 9 + 16 = 30. Variance 30/4 − 2.5² = 7.5 − 6.25 = 1.25, the population
    // form (divided by n, not n − 1).
    const LxRasterStats s(4, 1, 4, 10, 30); // the values 1, 2, 3, 4
    EXPECT_DOUBLE_EQ(s.Mean(), 2.5);
    EXPECT_DOUBLE_EQ(s.StdDev(), std::sqrt(1.25));
    const LxRasterStats empty;
    EXPECT_EQ(empty.Mean(), 0.0);
    EXPECT_EQ(empty.StdDev(), 0.0);
    EXPECT_FALSE(empty.IsValid());
    EXPECT_TRUE(s.IsValid());
}

TEST(LxRasterStats, StdDevOfAConstantSetIsZeroNotNaN)
{
    // Three times 0.1 summed in double: the variance formula leaves about -1.2e-18.
    double sum = 0.0, sumQ = 0.0;
    for (int i = 0; i < 3; ++i)
    {
        sum += 0.1;
        sumQ += 0.1 * 0.1;
    }
    const LxRasterStats s(3, 0.1, 0.1, sum, sumQ);
    // An exact 0 means StdDev clamps the negative variance to zero before the square root, which
    // would otherwise give NaN.
    EXPECT_EQ(s.StdDev(), 0.0);
}

TEST(LxRasterStats, CopyingKeepsTheInitialisedFlag)
{
    const LxRasterStats empty;
    LxRasterStats copied(empty);
    LxRasterStats assigned(5, 1, 2, 3, 4);
    assigned = empty;
    LxRasterStats viaCopy;
    viaCopy.Copy(empty);
    for (LxRasterStats* s : {&copied, &assigned, &viaCopy})
    {
        EXPECT_FALSE(s->IsInitialised());
        EXPECT_FALSE(s->IsValid());
        // Still empty, so the next merge takes the other set whole (minimum 5, not 0).
        s->Add(1, 5, 5, 5, 25);
        ExpectMoments(*s, 1, 5, 5, 5, 25);
    }
    const LxRasterStats full(1, 5, 5, 5, 25);
    LxRasterStats target;
    target.Copy(full);
    EXPECT_TRUE(target.IsInitialised());
}

TEST(LxRasterStats, InitAndSet)
{
    LxRasterStats s(3, 1, 2, 3, 4);
    s.Init();
    // Init zeroes every moment and also clears the initialised flag, so the next merge takes the
    // other set whole.
    ExpectMoments(s, 0, 0, 0, 0, 0);
    EXPECT_FALSE(s.IsInitialised());
    s.Set(2, 1, 3, 4, 10);
    ExpectMoments(s, 2, 1, 3, 4, 10);
    EXPECT_TRUE(s.IsInitialised());
}

TEST(LxRasterStats, SlopeAndInterceptReexpressTheMoments)
{
    struct Case
    {
        const char* name;
        double a, b;
        double min, max, sum, sumQ; // the moments of a·1 + b and a·3 + b
    };
    const Case cases[] = {
        {"2v + 1", 2, 1, 3, 7, 10, 58},
        {"-v: minimum and maximum exchange", -1, 0, -3, -1, -4, 10},
        {"-2v + 100", -2, 100, 94, 98, 192, 18440},
        {"CT: v - 1024", 1, -1024, -1023, -1021, -2044, 2088970},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LxRasterStats s(2, 1, 3, 4, 10); // the values 1 and 3
        s.ApplySlopeAndIntercept(c.a, c.b);
        ExpectMoments(s, 2, c.min, c.max, c.sum, c.sumQ);
        // A negative slope swaps the mapped ends. With -v, 1 becomes the maximum -1 and 3 the
        // minimum -3.
        EXPECT_LE(s.Min(), s.Max());
    }
}
