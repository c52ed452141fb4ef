// The span kernels on AVX2, eight pixels a step; built with AVX2 enabled and reached only
// where the CPU reports it (everything here has internal linkage, so no AVX2 code can stand
// in for a shared inline function elsewhere).
#include "platform/render/soft/SimdSpans.h"

#if defined(__x86_64__) && defined(__AVX2__)
#include <immintrin.h>

#include <utility>

namespace platform::render::soft {

namespace {

#include "platform/render/soft/Sse2Vector.inl"

// The vector operations kernelFor is instantiated with for eight pixels. AVX2's unpack, pack and
// shuffle instructions work inside each 128-bit half, so widening pixels 0 ... 7 gives 0, 1, 4, 5
// as the low part and 2, 3, 6, 7 as the high part, not 0 ... 3 and 4 ... 7. pairs and quarterLanes
// arrange their data to match that split.
struct Avx2 {
    using I = __m256i;
    using F = __m256;
    static constexpr int N = 8;
    using Narrow = Sse2;

    static F fset(float v) { return _mm256_set1_ps(v); }
    static F fload(const float* p) { return _mm256_loadu_ps(p); }
    static void fstore(float* p, F v) { _mm256_storeu_ps(p, v); }
    static F fadd(F a, F b) { return _mm256_add_ps(a, b); }
    static F fsub(F a, F b) { return _mm256_sub_ps(a, b); }
    static F fmul(F a, F b) { return _mm256_mul_ps(a, b); }
    static F fmin(F a, F b) { return _mm256_min_ps(a, b); }
    static F fmax(F a, F b) { return _mm256_max_ps(a, b); }
    // Comparisons answer all ones or all zeros per lane, kept as integers so they combine with
    // andBits and orBits. They are ordered: a NaN on either side gives zeros.
    static I fge(F a, F b) { return _mm256_castps_si256(_mm256_cmp_ps(a, b, _CMP_GE_OQ)); }
    static I flt(F a, F b) { return _mm256_castps_si256(_mm256_cmp_ps(a, b, _CMP_LT_OQ)); }
    static F lanes() { return _mm256_set_ps(7, 6, 5, 4, 3, 2, 1, 0); }
    // Quarter groups: pixels 0 ... 3 in lanes 0, 1, 4, 5, which the kernel's low half holds.
    static constexpr bool kQuarters = true;
    // In memory order the lanes hold 0, 1, 4, 5, 2, 3, 6, 7. An unpack low then picks lanes 0, 1
    // and 4, 5, which are pixels 0 ... 3 in sequence.
    static F quarterLanes() { return _mm256_set_ps(7, 6, 3, 2, 5, 4, 1, 0); }
    // Lanes 0, 1, 4, 5 as four pixels in order, and back (to lanes 0, 1 and 4, 5 again).
    static __m128i quarterOf(I a) { return _mm256_castsi256_si128(_mm256_permute4x64_epi64(a, 0x08)); }
    // 0x50 repeats the lower two pixels through the low half and the upper two through the high
    // half, so lanes 2, 3, 6, 7 hold copies as well.
    static I spreadQuarter(__m128i a) { return _mm256_permute4x64_epi64(_mm256_castsi128_si256(a), 0x50); }
    // Rounds by the thread's current SSE rounding mode; under the default, ties go to even, so 2.5
    // gives 2 and 3.5 gives 4.
    static I round(F v) { return _mm256_cvtps_epi32(v); }
    static int first32(I a) { return _mm_cvtsi128_si32(_mm256_castsi256_si128(a)); }
    // The blend takes its second operand where the mask's sign bit is set, hence b before a: the
    // result is a where the mask is ones.
    static F fselect(I mask, F a, F b) { return _mm256_blendv_ps(b, a, _mm256_castsi256_ps(mask)); }

    static I zero() { return _mm256_setzero_si256(); }
    static I set32(int v) { return _mm256_set1_epi32(v); }
    static I set16(int v) { return _mm256_set1_epi16(static_cast<short>(v)); }
    // With a pixel widened to four 16-bit channels, alpha is the topmost, so the mask covers the
    // upper 16 bits of each 64.
    static I alphaLanes() { return _mm256_set1_epi64x(static_cast<long long>(0xFFFF000000000000ull)); }
    // Ones in lanes 0 ... n - 1: n = 3 sets lanes 0, 1 and 2, n = 0 sets none and n >= 8 sets all.
    static I lanesBelow(int n) {
        return _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_set_epi32(7, 6, 5, 4, 3, 2, 1, 0));
    }
    static bool none(I m) { return _mm256_movemask_epi8(m) == 0; }
    // The mask has one bit per byte, 32 in all, so every bit set reads as the int -1.
    static bool all(I m) { return _mm256_movemask_epi8(m) == -1; }

    static I andBits(I a, I b) { return _mm256_and_si256(a, b); }
    static I orBits(I a, I b) { return _mm256_or_si256(a, b); }
    // The first operand is the one inverted: the result keeps b where mask is zero.
    static I andNot(I mask, I b) { return _mm256_andnot_si256(mask, b); }
    static I add32(I a, I b) { return _mm256_add_epi32(a, b); }
    static I shiftLeft32(I a, int n) { return _mm256_slli_epi32(a, n); }
    static I shiftRightSigned32(I a, int n) { return _mm256_srai_epi32(a, n); }
    static I min32(I a, I b) { return _mm256_min_epi32(a, b); }
    static I max32(I a, I b) { return _mm256_max_epi32(a, b); }
    static I timesWidth(I row, int width) { return _mm256_mullo_epi32(row, _mm256_set1_epi32(width)); }
    // The 64 bits at base + index for pixels 0, 1, 4, 5 (low) or 2, 3, 6, 7 (high).
    static I pairs(const uint32_t* base, I index, bool high) {
        const __m128i low = _mm256_castsi256_si128(index), upper = _mm256_extracti128_si256(index, 1);
        const auto two = [&](__m128i four) {
            const int a = high ? _mm_extract_epi32(four, 2) : _mm_cvtsi128_si32(four);
            const int b = high ? _mm_extract_epi32(four, 3) : _mm_extract_epi32(four, 1);
            // Each load takes two neighbouring texels, base[a] and base[a + 1], so the element
            // after every index must be readable too.
            const __m128i first = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + a));
            return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(first), reinterpret_cast<const double*>(base + b)));
        };
        return _mm256_inserti128_si256(_mm256_castsi128_si256(two(low)), two(upper), 1);
    }
    static I unpackLow64(I a, I b) { return _mm256_unpacklo_epi64(a, b); }
    static I unpackHigh64(I a, I b) { return _mm256_unpackhi_epi64(a, b); }

    static I add16(I a, I b) { return _mm256_add_epi16(a, b); }
    static I sub16(I a, I b) { return _mm256_sub_epi16(a, b); }
    static I mulLow16(I a, I b) { return _mm256_mullo_epi16(a, b); }
    // The upper 16 bits of the unsigned product, that is a * b / 65536 rounded down: 512 * 256
    // gives 2. mulLow16 keeps the lower 16 bits instead.
    static I mulHigh16(I a, I b) { return _mm256_mulhi_epu16(a, b); }
    static I shiftLeft16(I a, int n) { return _mm256_slli_epi16(a, n); }
    static I shiftRight16(I a, int n) { return _mm256_srli_epi16(a, n); }
    static I addSaturate16(I a, I b) { return _mm256_adds_epu16(a, b); }
    // 0xFF picks word 3 of each group of four, which copies every pixel's alpha over its own four
    // channels.
    static I broadcastAlpha16(I a) { return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(a, 0xFF), 0xFF); }
    static I unpackLow8(I a) { return _mm256_unpacklo_epi8(a, _mm256_setzero_si256()); }
    static I unpackHigh8(I a) { return _mm256_unpackhi_epi8(a, _mm256_setzero_si256()); }
    static I unpackLow32(I a, I b) { return _mm256_unpacklo_epi32(a, b); }
    static I unpackHigh32(I a, I b) { return _mm256_unpackhi_epi32(a, b); }
    // Undoes unpackLow8 and unpackHigh8, pixel order included. Words are read as signed and
    // clamped to 0 ... 255: 300 becomes 255, but 0x8000 and above count as negative and become 0.
    static I pack16(I low, I high) { return _mm256_packus_epi16(low, high); }
    static I load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const I*>(p)); }
    static void store(uint32_t* p, I v) { _mm256_storeu_si256(reinterpret_cast<I*>(p), v); }
    // The first n < 8 pixels only (masked: lanes past them are neither read nor written).
    static I loadFirst(const uint32_t* p, int n) {
        // Lanes from n on come back as zero.
        return _mm256_maskload_epi32(reinterpret_cast<const int*>(p), lanesBelow(n));
    }
    static void storeFirst(uint32_t* p, I v, int n) {
        _mm256_maskstore_epi32(reinterpret_cast<int*>(p), lanesBelow(n), v);
    }
};

#include "platform/render/soft/SimdKernel.inl"

}  // namespace

SpanKernel avx2Kernel(const SimdShape& shape) { return kernelFor<Avx2>(shape); }

}  // namespace platform::render::soft
#else
namespace platform::render::soft {
// Keeps the symbol defined in builds without AVX2; the null result has to be tested before it is
// called.
SpanKernel avx2Kernel(const SimdShape&) { return nullptr; }
}  // namespace platform::render::soft
#endif
