// The SIMD span kernel, written once over a vector type V of N pixels and included by each
// instruction set's file (inside its anonymous namespace) after it defines V. Pixels are
// 32 bits in lanes; for the 16-bit channel arithmetic a vector of pixels is split into two
// halves (unpack low and high), which V's unpacks and packs keep in one order.
//
// Included only by SpansSse2.cpp and SpansAvx2.cpp; see SimdSpans.h for the states taken.

template <class V>
struct Halves {
    typename V::I low, high;
};

// Per pixel 32-bit values a (low 16 bits) and b (high) as four 16-bit channels a b c d.
template <class V>
Halves<V> channels(typename V::I ab, typename V::I cd) {
    return {V::unpackLow32(ab, cd), V::unpackHigh32(ab, cd)};
}

template <class V>
typename V::I fixedColour(typename V::F value) {
    const typename V::F scaled = V::fmin(V::fmax(value, V::fset(0.0f)), V::fset(32640.0f));
    return V::shiftLeft32(V::round(scaled), 1);
}

template <class V>
typename V::I modulate(typename V::I a, typename V::I b) {
    const typename V::I x = V::mulHigh16(a, b);
    return V::add16(x, V::shiftRight16(x, 8));
}

constexpr bool readsDiffuse(bool select, AlphaMode alpha) { return !(select && alpha == AlphaMode::Texture); }
// The diffuse alpha shows only where the alpha is modulated by it.
constexpr bool readsDiffuseAlpha(AlphaMode alpha) { return alpha != AlphaMode::Texture; }

// A group's attributes from one triangle's planes: at[k] + dx[k] * x per lane.
template <class V>
struct OnePlane {
    const float *at, *dx;
    typename V::F operator()(int k, typename V::F x) const {
        return V::fadd(V::fset(at[k]), V::fmul(V::fset(dx[k]), x));
    }
};

// A group crossing from one triangle to others: lanes in from[j] (and after) take planes j,
// the first the rest. A group meets at most one triangle per lane.
template <class V>
struct ManyPlanes {
    const float *at[V::N], *dx[V::N];
    typename V::I from[V::N];
    int count = 0;
    typename V::F operator()(int k, typename V::F x) const {
        typename V::F a = V::fset(at[0][k]), d = V::fset(dx[0][k]);
        for (int j = 1; j < count; ++j) {
            a = V::fselect(from[j], V::fset(at[j][k]), a);
            d = V::fselect(from[j], V::fset(dx[j][k]), d);
        }
        return V::fadd(a, V::fmul(d, x));
    }
};

// rowStart of attributes 0 ... count - 1 (at least) into at, V::N attributes a step with the
// same arithmetic lane by lane where more than half a step is used: a row's segments each
// need theirs.
template <class V, int count>
void rowStarts(const SpanPlanes& p, float centre, float* at) {
    int k = 0;
    for (; 2 * (count - k) > V::N && k + V::N <= kAttributes; k += V::N) {
        const typename V::F fromOrigin = V::fadd(V::fload(p.origin + k), V::fmul(V::fload(p.dy + k), V::fset(centre)));
        V::fstore(at + k, V::fadd(fromOrigin, V::fmul(V::fload(p.dx + k), V::fset(0.5f))));
    }
    for (; k < count; ++k) at[k] = rowStart(p, centre, k);
}

// Each lane's pixel from the group's first: in order, or a quarter group's (see below).
template <class V, bool quarter>
typename V::F lanesOf() {
    if constexpr (quarter)
        return V::quarterLanes();
    else
        return V::lanes();
}

// Texel rows ahead that a group asks the cache for: a band is drawn row by row, each row's
// texel reads missing the cache where the rows before did not touch them (a picture's tiles
// are short rows, which the hardware's prefetch does not run ahead along).
inline constexpr int kPrefetchRows = 4;

// One group of up to V::N pixels of a row, x <= pixel < x + n. A quarter group (where V has
// them) is up to V::N / 2 pixels in the lanes of one half, so only that half is shaded. With
// coverage, `test` false skips the test for a group whose triangles lie inside the rectangle.
template <class V, bool select, AlphaMode alphaMode, bool specular, bool coverage, bool blend, bool quarter,
          class Planes>
[[gnu::always_inline]] inline void drawGroup(const ShadeState& s, const Planes& planes, uint32_t* const pixelsOfRow,
                                             const int x, const int n, const int width, const bool test) {
    using I = typename V::I;
    using F = typename V::F;
    using Q = typename V::Narrow;  // a quarter group's pixels in memory order
    constexpr int N = quarter ? V::N / 2 : V::N;
    constexpr bool diffuseRead = readsDiffuse(select, alphaMode), diffuseAlphaRead = readsDiffuseAlpha(alphaMode);
    // Clamped texels continue from -1 (the frame) to width - 1, wrapped ones from 0.
    const I wrapU = V::set32(s.addressU == TextureAddress::Wrap ? s.texWidth - 1 : -1);
    const I wrapV = V::set32(s.addressV == TextureAddress::Wrap ? s.texHeight - 1 : -1);
    const I firstU = V::set32(s.addressU == TextureAddress::Wrap ? 0 : -1);
    const I firstV = V::set32(s.addressV == TextureAddress::Wrap ? 0 : -1);
    const I lastU = V::set32(s.texWidth - 1), lastV = V::set32(s.texHeight - 1);
    const int stride = s.texWidth + 2;
    // Texel (0, 0) of the framed copy, so a texel's offset from it is iy * stride + ix.
    const uint32_t* const origin = s.framed + stride + 1;
    const I byte = V::set32(0xFF), full = V::set16(256);
    const I alphaLanes = V::alphaLanes(), opaque = V::set16(65280), round = V::set16(128);
    const F fx = V::fadd(V::fset(static_cast<float>(x)), lanesOf<V, quarter>());
    const auto attribute = [&](int k) { return planes(k, fx); };
    const F u = attribute(kU), v = attribute(kV);
    I keep = V::flt(lanesOf<V, quarter>(), V::fset(static_cast<float>(n)));
    if (coverage && test) {
        const TexCoordRect& r = s.coverageRect;
        keep = V::andBits(keep, V::andBits(V::andBits(V::fge(u, V::fset(r.u0)), V::fge(v, V::fset(r.v0))),
                                           V::andBits(V::flt(u, V::fset(r.u1)), V::flt(v, V::fset(r.v1)))));
        if (V::none(keep)) return;
    }
    const I su = V::round(V::fsub(u, V::fset(128.0f)));
    const I sv = V::round(V::fsub(v, V::fset(128.0f)));
    const I ix = V::min32(V::max32(V::andBits(V::shiftRightSigned32(su, 8), wrapU), firstU), lastU);
    const I iy = V::min32(V::max32(V::andBits(V::shiftRightSigned32(sv, 8), wrapV), firstV), lastV);
    const I texel00 = V::add32(V::timesWidth(iy, stride), ix);
    // The rows below are drawn next and, near one texel a pixel, read the texel rows below.
    __builtin_prefetch(origin + V::first32(texel00) + kPrefetchRows * stride);
    const I wx = V::andBits(su, byte), wy = V::andBits(sv, byte);
    const I wx2 = V::orBits(wx, V::shiftLeft32(wx, 16)), wy2 = V::orBits(wy, V::shiftLeft32(wy, 16));

    I diffuseBg = V::zero(), diffuseRa = V::zero(), specularBg = V::zero(), specularR = V::zero();
    if constexpr (diffuseRead) {
        diffuseBg =
            V::orBits(fixedColour<V>(attribute(kDiffuse0)), V::shiftLeft32(fixedColour<V>(attribute(kDiffuse1)), 16));
        diffuseRa = fixedColour<V>(attribute(kDiffuse2));
        if constexpr (diffuseAlphaRead)
            diffuseRa = V::orBits(diffuseRa, V::shiftLeft32(fixedColour<V>(attribute(kDiffuse3)), 16));
    }
    if constexpr (specular) {
        specularBg =
            V::orBits(fixedColour<V>(attribute(kSpecular0)), V::shiftLeft32(fixedColour<V>(attribute(kSpecular1)), 16));
        specularR = fixedColour<V>(attribute(kSpecular2));
    }

    uint32_t* out = pixelsOfRow + x;
    // A group past the span's end but within the row reads and writes back the pixels
    // beyond it as they are: only this thread draws this row.
    const bool whole = x + N <= width;
    using Memory = std::conditional_t<quarter, Q, V>;
    const typename Memory::I keepInMemory = [&] {
        if constexpr (quarter)
            return V::quarterOf(keep);
        else
            return keep;
    }();
    const bool all = Memory::all(keepInMemory);
    const typename Memory::I oldInMemory = blend || !all ? (whole ? Memory::load(out) : Memory::loadFirst(out, n))
                                                         : Memory::zero();
    const I old = [&] {
        if constexpr (quarter)
            return V::spreadQuarter(oldInMemory);
        else
            return oldInMemory;
    }();

    const auto half = [&](bool high) {
        const auto pick = [&](I a, I b) { return high ? V::unpackHigh32(a, b) : V::unpackLow32(a, b); };
        const auto texel = [&](I t) { return high ? V::unpackHigh8(t) : V::unpackLow8(t); };
        const I weightX = pick(wx2, wx2), weightY = pick(wy2, wy2);
        const auto lerp = [&](I a, I b, I weight) {
            const I mixed = V::add16(V::mulLow16(a, V::sub16(full, weight)), V::mulLow16(b, weight));
            return V::shiftRight16(V::add16(mixed, round), 8);
        };
        // Each texel with its right neighbour, on this row and the next.
        const I above = V::pairs(origin, texel00, high), below = V::pairs(origin + stride, texel00, high);
        const I aboveLow = V::unpackLow8(above), aboveHigh = V::unpackHigh8(above);
        const I belowLow = V::unpackLow8(below), belowHigh = V::unpackHigh8(below);
        const I top = lerp(V::unpackLow64(aboveLow, aboveHigh), V::unpackHigh64(aboveLow, aboveHigh), weightX);
        const I bottom = lerp(V::unpackLow64(belowLow, belowHigh), V::unpackHigh64(belowLow, belowHigh), weightX);
        I tex = V::shiftLeft16(lerp(top, bottom, weightY), 8);
        if constexpr (coverage) tex = V::orBits(V::andNot(alphaLanes, tex), V::andBits(alphaLanes, opaque));
        const I diffuse = pick(diffuseBg, diffuseRa);
        const I colour = select ? tex : modulate<V>(tex, diffuse);
        I alpha = tex;
        if constexpr (alphaMode == AlphaMode::Modulate) alpha = modulate<V>(tex, diffuse);
        if constexpr (alphaMode == AlphaMode::ModulateComplement) alpha = modulate<V>(tex, V::sub16(opaque, diffuse));
        I result = V::orBits(V::andNot(alphaLanes, colour), V::andBits(alphaLanes, alpha));
        if constexpr (specular) result = V::addSaturate16(result, pick(specularBg, specularR));
        result = V::shiftRight16(V::addSaturate16(result, round), 8);
        if constexpr (blend) {
            const auto scale = [&](I x, I f) {
                const I t = V::mulLow16(x, f);
                return V::shiftRight16(V::add16(V::add16(t, V::shiftRight16(t, 8)), round), 8);
            };
            const I a = V::broadcastAlpha16(result);
            result = V::add16(scale(result, a), scale(texel(old), V::sub16(V::set16(255), a)));
        }
        return result;
    };
    typename Memory::I pixels;
    if constexpr (quarter) {
        const I low = half(false);
        pixels = V::quarterOf(V::pack16(low, low));
    } else {
        pixels = V::pack16(half(false), half(true));
    }
    if (!all) pixels = Memory::orBits(Memory::andBits(keepInMemory, pixels), Memory::andNot(keepInMemory, oldInMemory));
    if (!whole)
        Memory::storeFirst(out, pixels, n);
    else
        Memory::store(out, pixels);
}

// Rows in groups of Wide::N pixels, a rest of up to Narrow::N in one quarter group where Wide
// has them, else in one narrow group.
template <class Wide, class Narrow, bool select, AlphaMode alphaMode, bool specular, bool coverage, bool blend>
[[gnu::flatten]] void simdSpanOf(const ShadeState& s, const SpanRows& rows) {
    // A copy the pixel stores cannot alias (they are 32-bit, as some of its fields are), so its
    // constants stay in registers across the groups.
    const ShadeState state = s;
    const int width = rows.width;
    constexpr bool diffuseRead = readsDiffuse(select, alphaMode), diffuseAlphaRead = readsDiffuseAlpha(alphaMode);
    // The attributes read are the first `readCount` (the rest stay unset: never read).
    constexpr int readCount = specular           ? kAttributes
                              : diffuseAlphaRead ? kDiffuse3 + 1
                              : diffuseRead      ? kDiffuse2 + 1
                                                 : kV + 1;
    float at[SpanRows::kMaxSegments][kAttributes];
    for (int i = 0; i < rows.count; ++i) {
        const int first = rows.first[i], last = first + rows.segments[i], x1 = rows.x1[i];
        for (int s = first; s < last; ++s)
            rowStarts<Wide, readCount>(rows.planes[rows.plane[s]], rows.centre[i], at[s]);
        int current = first;  // the segment of the group's first pixel, which ends at currentEnd
        int currentEnd = rows.segmentEnd(i, current);
        // The group's lanes x <= pixel < x + used, from the planes they lie in.
        const auto group = [&]<class G, bool quarterGroup>(int x, int used) {
            while (currentEnd <= x) currentEnd = rows.segmentEnd(i, ++current);
            const SpanPlanes& head = rows.planes[rows.plane[current]];
            if (currentEnd >= x + used) {
                drawGroup<G, select, alphaMode, specular, coverage, blend, quarterGroup>(
                    state, OnePlane<G>{at[current], head.dx}, rows.pixels[i], x, used, width, !head.insideCoverage);
                return;
            }
            ManyPlanes<G> planes;
            bool test = false;
            for (int s = current; s < last && rows.start[s] < x + used; ++s, ++planes.count) {
                const SpanPlanes& segment = rows.planes[rows.plane[s]];
                planes.at[planes.count] = at[s];
                planes.dx[planes.count] = segment.dx;
                planes.from[planes.count] = G::fge(lanesOf<G, quarterGroup>(), G::fset(float(rows.start[s] - x)));
                test = test || !segment.insideCoverage;
            }
            drawGroup<G, select, alphaMode, specular, coverage, blend, quarterGroup>(state, planes, rows.pixels[i], x,
                                                                                     used, width, test);
        };
        for (int x = rows.x0[i]; x < x1;) {
            const int n = x1 - x;
            if (n > Narrow::N) {
                group.template operator()<Wide, false>(x, n < Wide::N ? n : Wide::N);
                x += Wide::N;
            } else {
                if constexpr (Wide::kQuarters)
                    group.template operator()<Wide, true>(x, n);
                else
                    group.template operator()<Narrow, false>(x, n);
                x += Narrow::N;
            }
        }
    }
}

template <class V, int key>
constexpr SpanKernel kernelOf() {
    return simdSpanOf<V, typename V::Narrow, (key / 24) != 0, AlphaMode(key / 8 % 3), (key / 4 % 2) != 0,
                      (key / 2 % 2) != 0, (key % 2) != 0>;
}

template <class V, int... keys>
SpanKernel pickKernel(int key, std::integer_sequence<int, keys...>) {
    static constexpr SpanKernel table[] = {kernelOf<V, keys>()...};
    return table[key];
}

template <class V>
SpanKernel kernelFor(const SimdShape& shape) {
    return pickKernel<V>(simdKey(shape), std::make_integer_sequence<int, kSimdKeys>{});
}
