#include "platform/display/sdl/SoftwareGl.h"

#include <cstring>
#include <initializer_list>

namespace platform {

bool isSoftwareRenderer(const char* renderer) {
    if (renderer == nullptr) return false;
    for (const char* name : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR", "SwiftShader"})
        if (std::strstr(renderer, name) != nullptr) return true;
    return false;
}

}  // namespace platform
