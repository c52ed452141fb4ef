// The span kernels on SSE2, four pixels a step (x86-64's baseline).
#include "platform/render/soft/SimdSpans.h"

#if defined(__x86_64__)
#include <emmintrin.h>

#include <utility>

namespace platform::render::soft {

namespace {

#include "platform/render/soft/Sse2Vector.inl"

#include "platform/render/soft/SimdKernel.inl"

}  // namespace

SpanKernel sse2Kernel(const SimdShape& shape) { return kernelFor<Sse2>(shape); }

}  // namespace platform::render::soft
#else
namespace platform::render::soft {
SpanKernel sse2Kernel(const SimdShape&) { return nullptr; }
}  // namespace platform::render::soft
#endif
