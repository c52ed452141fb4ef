// The GL device's shader programs: one per combination of stage 0's operations and
// arguments, texture, coverage and specular, each compiled on its first use with that state
// written into its source as constants. A software rasteriser runs the fragment code for
// every pixel of every draw, so it must not branch on state it already knows.
//
// Every program shares the vertex shader and attribute locations (kAttribute*). Programs
// live as long as the cache; the GL context must be current whenever it is called.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <map>

#include "platform/render/RenderDevice.h"

namespace platform::render {

inline constexpr GLuint kAttributePosition = 0, kAttributeTexCoord = 1, kAttributeDiffuse = 2, kAttributeSpecular = 3;

// What a fragment does, as the program is chosen by.
struct FragmentState : StageOperations {
    bool texture = false;
    bool coverage = false;  // draws only inside uCoverageRect; only with a texture
    bool specular = false;
};

struct GlProgram {
    GLuint name = 0;
    GLint transform = -1, pixelShift = -1, sampler = -1, coverageRect = -1;
};

class GlPrograms {
public:
    GlPrograms() = default;
    ~GlPrograms();
    GlPrograms(const GlPrograms&) = delete;
    GlPrograms& operator=(const GlPrograms&) = delete;

    // Compiles the vertex shader; false when the context cannot.
    bool init();
    // The program for state, made on first use; null when it does not compile or link.
    const GlProgram* get(const FragmentState& state);

private:
    GLuint vertexShader_ = 0;
    std::map<uint32_t, GlProgram> programs_;
};

}  // namespace platform::render
