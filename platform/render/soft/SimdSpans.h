// The SIMD span kernels (AVX2 where the CPU has it, else SSE2 on x86-64), for the affine,
// bilinear rows of the states below; each gives the plain kernel's pixels bit for bit.
//
// Taken: a texture, each axis clamped or wrapped at a power-of-two size; colour Modulate
// (Texture, Diffuse or Current) or SelectArg1 (Texture); alpha SelectArg1 (Texture) or
// Modulate (Texture, Current or its Complement); coverage and specular either way; no
// blending or SrcAlpha / InvSrcAlpha.
#pragma once

#include "platform/render/soft/Shading.h"

namespace platform::render::soft {

// Null when the state is not one of those above or the CPU has no SIMD path; `specular`
// false gives the kernel that leaves the specular colour out.
SpanKernel simdSpan(const ShadeState& state, bool specular);

enum class SimdLevel { None, Sse2, Avx2 };
// The best level the CPU has, and the level simdSpan uses (at most that; tests lower it to
// compare the paths).
SimdLevel bestSimdLevel();
SimdLevel simdLevel();
void setSimdLevel(SimdLevel level);

// What the kernels are specialised on, and each instruction set's table of them.
enum class AlphaMode { Texture, Modulate, ModulateComplement };
struct SimdShape {
    bool select = false;  // colour is the texel, else texel times diffuse
    AlphaMode alpha = AlphaMode::Texture;
    bool specular = false, coverage = false, blend = false;
};
inline constexpr int kSimdKeys = 2 * 3 * 2 * 2 * 2;
static constexpr int simdKey(const SimdShape& s) {
    return (((int(s.select) * 3 + int(s.alpha)) * 2 + int(s.specular)) * 2 + int(s.coverage)) * 2 + int(s.blend);
}
SpanKernel sse2Kernel(const SimdShape& shape);
SpanKernel avx2Kernel(const SimdShape& shape);

}  // namespace platform::render::soft
