// Picks each draw's span kernels: the SIMD kernels take the states the scene draws with
// (bilinear, clamped or power-of-two wrapped, the picture's operations), the plain kernel
// everything else.
#include "platform/render/soft/Shading.h"
#include "platform/render/soft/SimdSpans.h"

namespace platform::render::soft {

void chooseKernels(ShadeState& state) {
    state.affine[0] = plainSpan<false, false>;
    state.affine[1] = plainSpan<true, false>;
    state.perspective[0] = plainSpan<false, true>;
    state.perspective[1] = plainSpan<true, true>;
    if (SpanKernel simd = simdSpan(state)) state.affine[1] = simd;
}

}  // namespace platform::render::soft
