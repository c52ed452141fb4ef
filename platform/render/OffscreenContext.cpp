/*
 * Pairs a hidden SDL window with an OpenGL 2.1 context under one owner. create fills the object
 * step by step, and window_ doubles as the record that the video subsystem must be quit again.
 * Once it is set, an early return leaves all cleanup to the destructor.
 */
#include "platform/render/OffscreenContext.h"

#include <SDL.h>

#include <cstdio>

namespace platform::render {

std::unique_ptr<OffscreenContext> OffscreenContext::create(int width, int height) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "render: no video: %s\n", SDL_GetError());
        return nullptr;
    }
    // SDL reads these attributes when it creates the window and context, so they must be set
    // first.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // as the display backend: the scene tests no depth
    std::unique_ptr<OffscreenContext> self(new OffscreenContext);
    self->width_ = width;
    self->height_ = height;
    SDL_Window* window = SDL_CreateWindow("offscreen", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window == nullptr) {
        std::fprintf(stderr, "render: no window: %s\n", SDL_GetError());
        // window_ is still null, so the destructor will skip its own quit; the successful init is
        // balanced here instead.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    self->window_ = window;
    self->context_ = SDL_GL_CreateContext(window);
    if (self->context_ == nullptr) {
        std::fprintf(stderr, "render: no GL context: %s\n", SDL_GetError());
        return nullptr;
    }
    // Applies to the current context, which SDL_GL_CreateContext has just set; 0 lets present swap
    // without waiting for the display's refresh.
    SDL_GL_SetSwapInterval(0);
    return self;
}

OffscreenContext::~OffscreenContext() {
    if (context_ != nullptr) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_ != nullptr) {
        SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

void OffscreenContext::makeCurrent() {
    SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), static_cast<SDL_GLContext>(context_));
}

void OffscreenContext::present() { SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_)); }

}  // namespace platform::render
