// Telling a GL driver that draws on the CPU from one that draws on a graphics processor, by
// the renderer's name (GL_RENDERER): Mesa's llvmpipe and softpipe (zink over lavapipe names
// llvmpipe too), its old swrast, OpenSWR and SwiftShader.
#pragma once

namespace platform {

// renderer may be null (no context current): not software, as nothing is known.
bool isSoftwareRenderer(const char* renderer);

// The current context's renderer, asked through the context's own function lookup (SDL's or
// GLX's): whether it draws on the CPU.
using GlFunctionLookup = void* (*)(const char* name);
bool currentContextIsSoftware(GlFunctionLookup lookup);

}  // namespace platform
