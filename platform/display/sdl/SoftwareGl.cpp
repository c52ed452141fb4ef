/*
 * Looks for known CPU renderer names anywhere in the GL_RENDERER string, matching case, so details
 * a driver adds around the name do no harm.
 */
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

bool currentContextIsSoftware(GlFunctionLookup lookup) {
    using GetStringFn = const unsigned char* (*)(unsigned);
    constexpr unsigned kGlRenderer = 0x1F01;
    const auto getString = reinterpret_cast<GetStringFn>(lookup("glGetString"));
    // A failed lookup gives false before the null pointer could be called.
    return getString && isSoftwareRenderer(reinterpret_cast<const char*>(getString(kGlRenderer)));
}

}  // namespace platform
