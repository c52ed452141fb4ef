// Picks each draw's span kernels: the SIMD kernels take the states the scene draws with
// (bilinear, clamped or power-of-two wrapped, the picture's operations), the plain kernel
// everything else.
#include "platform/render/soft/Shading.h"
#include "platform/render/soft/SimdSpans.h"

namespace platform::render::soft {

void chooseKernels(ShadeState& state) {
    state.affine[0][0] = state.affine[0][1] = plainSpan<false, false>;
    state.affine[1][0] = state.affine[1][1] = plainSpan<true, false>;
    state.perspective[0] = plainSpan<false, true>;
    state.perspective[1] = plainSpan<true, true>;
    if (simdSpan(state, false) == nullptr) return;
    // Neither filter is chosen with the SIMD kernels, which are bilinear only.
    if (state.minFilter != TextureFilter::Linear || state.magFilter != TextureFilter::Linear) return;
    state.affine[1][0] = simdSpan(state, false);
    state.affine[1][1] = simdSpan(state, state.specular);
}

}  // namespace platform::render::soft
