/*
 * Runs every vector sum kernel this build and processor offer over generated rows. Each call
 * returns how many leading values it took, and the check is limited to that prefix. Each value is
 * XORed with the bias before a scalar loop recomputes the minimum, maximum, sum and sum of
 * squares. These must match the kernel's results exactly.
 */
#include "LxSums16.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

// Every instruction set's copy of the 16-bit vector sums against plain sums, whatever
// the processor running the tests would choose: rows of every tail length, the extremes
// of both readings, and rows long enough to fill the 32-bit lanes of a block.
namespace
{
using Kernel = std::ptrdiff_t (*)(const std::uint16_t*, std::ptrdiff_t, std::uint16_t, LxSums16::Sums16&);

struct Named
{
    const char* name;
    Kernel kernel;
};

// Entries depend on the build macros, and AVX2 also on the processor, so the list may be empty.
std::vector<Named> Kernels()
{
    std::vector<Named> kernels;
#if defined(LX_VECTOR_SUMS)
    kernels.push_back({"SSE2", &LxSums16::sse2::VectorSums16<LxSums16::sse2::Ops>});
#endif
#if defined(LX_AVX2_SUMS)
    if (LxSums16::HasAvx2())
        kernels.push_back({"AVX2", &LxSums16::avx2::Sums});
#endif
    return kernels;
}
} // namespace

TEST(LxSums16, EveryVectorCopyGivesExactSums)
{
    const std::vector<Named> kernels = Kernels();
    if (kernels.empty())
        GTEST_SKIP() << "no vector copy on this processor";
    struct Case
    {
        std::ptrdiff_t n;
        std::uint16_t bias;
        int pattern; // 0 noise, 1 all 0xFFFF, 2 all 0
    };
    // The counts 7 and 8 sit around a short vector, 17 and 31 leave tails, and the long rows of
    // 0xFFFF push the sums high. Bias 0x8000 on all zeros makes every value 0x8000.
    const Case cases[] = {{0, 0, 0},      {7, 0, 0},      {8, 0, 0},      {17, 0x8000, 0}, {31, 0, 1},
                          {300007, 0, 1}, {300007, 0x8000, 2}, {131075, 0x8000, 0}, {65536, 0, 1}};
    std::uint32_t seed = 99;
    for (const Named& k : kernels)
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << k.name << ", " << c.n << " values, bias " << c.bias << ", pattern "
                                            << c.pattern);
            std::vector<std::uint16_t> v(std::size_t(c.n));
            for (auto& x : v)
            {
                // A fixed seed with a linear congruential step repeats the same noise on every
                // run; only its upper 16 bits are kept.
                seed = seed * 1664525u + 1013904223u;
                x = c.pattern == 1 ? 0xFFFF : c.pattern == 2 ? 0 : std::uint16_t(seed >> 16);
            }
            LxSums16::Sums16 got;
            const std::ptrdiff_t taken = k.kernel(v.data(), c.n, c.bias, got);
            ASSERT_GE(taken, 0);
            ASSERT_LE(taken, c.n);
            // The kernel may leave at most 15 trailing values, which the caller sums itself.
            EXPECT_LT(c.n - taken, 16) << "whole vectors left to the caller";
            LxSums16::Sums16 expected;
            for (std::ptrdiff_t i = 0; i < taken; ++i)
            {
                // XOR with 0x8000 flips the top bit, which is the same reading the kernel applies
                // to each value.
                const std::uint16_t u = std::uint16_t(v[std::size_t(i)] ^ c.bias);
                expected.min = std::min(expected.min, u);
                expected.max = std::max(expected.max, u);
                expected.sum += u;
                expected.sumQ += std::uint64_t(u) * u;
            }
            EXPECT_EQ(got.sum, expected.sum);
            EXPECT_EQ(got.sumQ, expected.sumQ);
            // With no value taken, the minimum and maximum have nothing to agree on.
            if (taken > 0)
            {
                EXPECT_EQ(got.min, expected.min);
                EXPECT_EQ(got.max, expected.max);
            }
        }
}
