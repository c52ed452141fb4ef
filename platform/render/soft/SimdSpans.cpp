/*
 * Turns a draw's state into the SIMD kernel that can draw it, or null. simdSpan first reduces the
 * state to a SimdShape, then hands that to the table of the current instruction set. That level is
 * shared by the process, starts at what the CPU offers and is read on each call, so a change
 * affects later choices and not kernels already returned.
 */
#include "platform/render/soft/SimdSpans.h"

#include <atomic>

namespace platform::render::soft {

namespace {

// 256 & 255 is 0 and passes; 100 & 99 is 96 and fails.
bool powerOfTwo(int n) { return (n & (n - 1)) == 0; }
bool isArg(TextureArg arg, TextureArg want) { return arg == want; }
// In stage 0 no earlier stage has produced a result, so Current is the diffuse colour.
bool isCurrent(TextureArg arg) { return arg == TextureArg::Diffuse || arg == TextureArg::Current; }

// The state as a kernel shape; false when no SIMD kernel draws it.
bool shapeOf(const ShadeState& s, SimdShape& shape) {
    // The framed copy is null when its allocation failed, so such a draw gets no SIMD kernel.
    if (s.texels == nullptr || s.framed == nullptr) return false;
    const bool wrapsU = s.addressU == TextureAddress::Wrap, wrapsV = s.addressV == TextureAddress::Wrap;
    if ((wrapsU && !powerOfTwo(s.texWidth)) || (wrapsV && !powerOfTwo(s.texHeight))) return false;
    if (s.colorOp == TextureOp::SelectArg1 && isArg(s.colorArg1, TextureArg::Texture))
        shape.select = true;
    else if (!(s.colorOp == TextureOp::Modulate && isArg(s.colorArg1, TextureArg::Texture) && isCurrent(s.colorArg2)))
        return false;
    if (s.alphaOp == TextureOp::SelectArg1 && isArg(s.alphaArg1, TextureArg::Texture))
        shape.alpha = AlphaMode::Texture;
    else if (s.alphaOp == TextureOp::Modulate && isArg(s.alphaArg1, TextureArg::Texture) && isCurrent(s.alphaArg2))
        shape.alpha = AlphaMode::Modulate;
    else if (s.alphaOp == TextureOp::Modulate && isArg(s.alphaArg1, TextureArg::Texture) &&
             (isArg(s.alphaArg2, TextureArg::Current | TextureArg::Complement) ||
              isArg(s.alphaArg2, TextureArg::Diffuse | TextureArg::Complement)))
        shape.alpha = AlphaMode::ModulateComplement;
    else
        return false;
    // The factors matter only while blending is on.
    if (s.blend && !(s.source == Blend::SrcAlpha && s.destination == Blend::InvSrcAlpha)) return false;
    shape.specular = s.specular;
    shape.coverage = s.coverage;
    shape.blend = s.blend;
    return true;
}

SimdLevel detect() {
#if defined(__x86_64__)
    __builtin_cpu_init();
    // SSE2 is part of x86-64 itself and needs no test.
    return __builtin_cpu_supports("avx2") ? SimdLevel::Avx2 : SimdLevel::Sse2;
#else
    return SimdLevel::None;
#endif
}

// Written by tests before drawing, read by the recording thread.
std::atomic<SimdLevel> level{detect()};

}  // namespace

SimdLevel bestSimdLevel() {
    static const SimdLevel best = detect();
    return best;
}

SimdLevel simdLevel() { return level.load(std::memory_order_relaxed); }

// The enum's order makes this a minimum: Avx2 asked of an SSE2 CPU stores Sse2.
void setSimdLevel(SimdLevel wanted) { level.store(wanted < bestSimdLevel() ? wanted : bestSimdLevel()); }

SpanKernel simdSpan(const ShadeState& state, bool specular) {
    SimdShape shape;
    if (!shapeOf(state, shape)) return nullptr;
    // Replaces the state's own flag, so one state can yield a kernel with specular and one
    // without.
    shape.specular = specular;
    switch (simdLevel()) {
    case SimdLevel::Avx2: return avx2Kernel(shape);
    case SimdLevel::Sse2: return sse2Kernel(shape);
    case SimdLevel::None: break;
    }
    return nullptr;
}

}  // namespace platform::render::soft
