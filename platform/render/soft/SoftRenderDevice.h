// The render device on the CPU: the GL device's fixed-function semantics drawn straight into
// memory, for machines whose GL driver would rasterise in software anyway.
//
// Contract:
// - Same geometry, same pixels as the GL device: the transform, the half-pixel shift to the
//   classic pixel centres, top-left fill, culling, stage 0's operations, filtering with GL's
//   texel centres, coverage, specular, blending, each 8-bit result within 1 of it.
// - There is no depth buffer: the scene draws with Z off on surfaces that have none, so
//   setZEnable and setZFunc are kept as state only and clear's z is ignored.
// - Triangles with a vertex behind the eye (or outside 0 <= z <= w) are clipped as GL does.
// - bindTarget draws into the target from then on, after finishing what was drawn before; its
//   size becomes the back buffer's. A target with null pixels means the device's own buffer
//   (the default). The memory must outlive its use; the device never frees it. The top byte
//   of each pixel is written with the drawn alpha.
// - Draws are recorded, their vertices and indices copied; a small pool of threads bins them by
//   row band and rasterises the bands at endScene, finish, readBack, bindTarget, or when a
//   texture a pending draw samples is uploaded or destroyed. Every call is made on one thread
//   (the caller's).
// - The pool starts with 2 threads (1 on one core) and takes more, up to the machine's cores,
//   while frames leave too little of their period (ThreadChoice); TESSALY_SOFT_THREADS fixes
//   the number instead (1 ... 16). The calling thread draws a share too.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/render/FixedFunctionDevice.h"

namespace platform::render {

class SoftRenderDevice : public FixedFunctionDevice {
public:
    // Null on failure (a size that cannot be allocated).
    static std::unique_ptr<SoftRenderDevice> create(const DeviceSize& size);
};

}  // namespace platform::render
