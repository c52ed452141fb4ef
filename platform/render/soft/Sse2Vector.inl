// Four pixels in 128-bit SSE2 registers, as the SIMD kernel (SimdKernel.inl) uses them.
// Included inside an anonymous namespace by SpansSse2.cpp, and by SpansAvx2.cpp for the rests of
// rows too short for eight pixels (there built VEX-encoded).

struct Sse2 {
    using I = __m128i;
    using F = __m128;
    static constexpr int N = 4;
    using Narrow = Sse2;

    static F fset(float v) { return _mm_set1_ps(v); }
    static F fload(const float* p) { return _mm_loadu_ps(p); }
    static void fstore(float* p, F v) { _mm_storeu_ps(p, v); }
    static F fadd(F a, F b) { return _mm_add_ps(a, b); }
    static F fsub(F a, F b) { return _mm_sub_ps(a, b); }
    static F fmul(F a, F b) { return _mm_mul_ps(a, b); }
    static F fmin(F a, F b) { return _mm_min_ps(a, b); }
    static F fmax(F a, F b) { return _mm_max_ps(a, b); }
    static I fge(F a, F b) { return _mm_castps_si128(_mm_cmpge_ps(a, b)); }
    static I flt(F a, F b) { return _mm_castps_si128(_mm_cmplt_ps(a, b)); }
    static F lanes() { return _mm_set_ps(3, 2, 1, 0); }
    static constexpr bool kQuarters = false;
    static I round(F v) { return _mm_cvtps_epi32(v); }
    static int first32(I a) { return _mm_cvtsi128_si32(a); }
    static F fselect(I mask, F a, F b) {
        const F m = _mm_castsi128_ps(mask);
        return _mm_or_ps(_mm_and_ps(m, a), _mm_andnot_ps(m, b));
    }

    static I zero() { return _mm_setzero_si128(); }
    static I set32(int v) { return _mm_set1_epi32(v); }
    static I set16(int v) { return _mm_set1_epi16(static_cast<short>(v)); }
    static I alphaLanes() { return _mm_set1_epi64x(static_cast<long long>(0xFFFF000000000000ull)); }
    static I lanesBelow(int n) { return _mm_cmplt_epi32(_mm_set_epi32(3, 2, 1, 0), _mm_set1_epi32(n)); }
    static bool none(I m) { return _mm_movemask_epi8(m) == 0; }
    static bool all(I m) { return _mm_movemask_epi8(m) == 0xFFFF; }

    static I andBits(I a, I b) { return _mm_and_si128(a, b); }
    static I orBits(I a, I b) { return _mm_or_si128(a, b); }
    static I andNot(I mask, I b) { return _mm_andnot_si128(mask, b); }
    static I add32(I a, I b) { return _mm_add_epi32(a, b); }
    static I shiftLeft32(I a, int n) { return _mm_slli_epi32(a, n); }
    static I shiftRightSigned32(I a, int n) { return _mm_srai_epi32(a, n); }
    static I min32(I a, I b) {
        const I greater = _mm_cmpgt_epi32(a, b);
        return _mm_or_si128(_mm_and_si128(greater, b), _mm_andnot_si128(greater, a));
    }
    static I max32(I a, I b) {
        const I greater = _mm_cmpgt_epi32(a, b);
        return _mm_or_si128(_mm_and_si128(greater, a), _mm_andnot_si128(greater, b));
    }
    // Row offsets: exact in float, as rows and widths are at most 4096.
    static I timesWidth(I row, int width) {
        return _mm_cvttps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(row), _mm_set1_ps(static_cast<float>(width))));
    }
    // The 64 bits at base + index for pixels 0, 1 (low) or 2, 3 (high).
    static I pairs(const uint32_t* base, I index, bool high) {
        const I two = high ? _mm_unpackhi_epi64(index, index) : index;
        const int a = _mm_cvtsi128_si32(two), b = _mm_cvtsi128_si32(_mm_srli_si128(two, 4));
        const __m128i first = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + a));
        return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(first), reinterpret_cast<const double*>(base + b)));
    }
    static I unpackLow64(I a, I b) { return _mm_unpacklo_epi64(a, b); }
    static I unpackHigh64(I a, I b) { return _mm_unpackhi_epi64(a, b); }

    static I add16(I a, I b) { return _mm_add_epi16(a, b); }
    static I sub16(I a, I b) { return _mm_sub_epi16(a, b); }
    static I mulLow16(I a, I b) { return _mm_mullo_epi16(a, b); }
    static I mulHigh16(I a, I b) { return _mm_mulhi_epu16(a, b); }
    static I shiftLeft16(I a, int n) { return _mm_slli_epi16(a, n); }
    static I shiftRight16(I a, int n) { return _mm_srli_epi16(a, n); }
    static I addSaturate16(I a, I b) { return _mm_adds_epu16(a, b); }
    static I broadcastAlpha16(I a) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(a, 0xFF), 0xFF); }
    static I unpackLow8(I a) { return _mm_unpacklo_epi8(a, _mm_setzero_si128()); }
    static I unpackHigh8(I a) { return _mm_unpackhi_epi8(a, _mm_setzero_si128()); }
    static I unpackLow32(I a, I b) { return _mm_unpacklo_epi32(a, b); }
    static I unpackHigh32(I a, I b) { return _mm_unpackhi_epi32(a, b); }
    static I pack16(I low, I high) { return _mm_packus_epi16(low, high); }
    static I load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const I*>(p)); }
    static void store(uint32_t* p, I v) { _mm_storeu_si128(reinterpret_cast<I*>(p), v); }
    // The first n < 4 pixels only (the rest of the row may end there).
    static I loadFirst(const uint32_t* p, int n) {
        alignas(16) uint32_t local[4] = {};
        for (int i = 0; i < n; ++i) local[i] = p[i];
        return _mm_load_si128(reinterpret_cast<const I*>(local));
    }
    static void storeFirst(uint32_t* p, I v, int n) {
        alignas(16) uint32_t local[4];
        _mm_store_si128(reinterpret_cast<I*>(local), v);
        for (int i = 0; i < n; ++i) p[i] = local[i];
    }
};
