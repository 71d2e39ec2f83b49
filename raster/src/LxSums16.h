#pragma once
// The vector sums of 16-bit statistics, for each instruction set the processor
// may have. Internal to the raster library and its tests.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace LxSums16
{
/// Exact sums of a run of 16-bit elements, min and max as stored.
struct Sums16
{
    std::uint16_t min = 0xFFFF, max = 0;
    std::uint64_t sum = 0;
    std::uint64_t sumQ = 0;
};

#if defined(__SSE2__)
#define LX_VECTOR_SUMS 1

namespace sse2
{
/// The integer vector operations of the 16-bit sums, 128 bits wide.
struct Ops
{
    using V = __m128i;
    static constexpr int kWidth = 8;
    static V Set(std::int16_t x) { return _mm_set1_epi16(x); }
    static V Zero() { return _mm_setzero_si128(); }
    static V Load(const std::uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
    static V Xor(V a, V b) { return _mm_xor_si128(a, b); }
    static V And(V a, V b) { return _mm_and_si128(a, b); }
    static V Min(V a, V b) { return _mm_min_epi16(a, b); }
    static V Max(V a, V b) { return _mm_max_epi16(a, b); }
    static V HighByte(V a) { return _mm_srli_epi16(a, 8); }
    static V MultiplyAdd(V a, V b) { return _mm_madd_epi16(a, b); }
    static V Add32(V a, V b) { return _mm_add_epi32(a, b); }
    static void Store(void* p, V a) { _mm_storeu_si128(reinterpret_cast<V*>(p), a); }
};
#include "LxSums16Kernel.inc"
} // namespace sse2

#if defined(__x86_64__) && defined(__GNUC__)
#pragma GCC push_options
#pragma GCC target("avx2")
namespace avx2
{
/// The same, 256 bits wide, for processors that have AVX2.
struct Ops
{
    using V = __m256i;
    static constexpr int kWidth = 16;
    static V Set(std::int16_t x) { return _mm256_set1_epi16(x); }
    static V Zero() { return _mm256_setzero_si256(); }
    static V Load(const std::uint16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
    static V Xor(V a, V b) { return _mm256_xor_si256(a, b); }
    static V And(V a, V b) { return _mm256_and_si256(a, b); }
    static V Min(V a, V b) { return _mm256_min_epi16(a, b); }
    static V Max(V a, V b) { return _mm256_max_epi16(a, b); }
    static V HighByte(V a) { return _mm256_srli_epi16(a, 8); }
    static V MultiplyAdd(V a, V b) { return _mm256_madd_epi16(a, b); }
    static V Add32(V a, V b) { return _mm256_add_epi32(a, b); }
    static void Store(void* p, V a) { _mm256_storeu_si256(reinterpret_cast<V*>(p), a); }
};
#include "LxSums16Kernel.inc"

inline std::ptrdiff_t Sums(const std::uint16_t* v, std::ptrdiff_t n, std::uint16_t bias, Sums16& out)
{
    return VectorSums16<Ops>(v, n, bias, out);
}
} // namespace avx2
#pragma GCC pop_options
#define LX_AVX2_SUMS 1

/// Whether the processor runs the AVX2 copy.
inline bool HasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif
#endif

} // namespace LxSums16
