#include "platform/sdl/offscreen_gl.h"

#include <SDL.h>

#include "platform/system/loaded_libraries.h"

namespace platform {

std::unique_ptr<OffscreenGl> OffscreenGl::Create(std::string* error, int depthBits) {
    std::unique_ptr<OffscreenGl> gl(new OffscreenGl());
    auto fail = [&](const std::string& what) {
        if (error != nullptr) *error = "offscreen OpenGL: " + what;
        return nullptr;
    };
    // Overrides SDL_VIDEODRIVER too: the harness never opens a real window.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return fail(std::string("SDL video: ") + SDL_GetError());
    gl->videoStarted_ = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || SDL_strcmp(driver, "offscreen") != 0)
        return fail(std::string("SDL runs the video driver ") + (driver ? driver : "(none)") +
                    ", not offscreen");
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    // The executor draws into its own framebuffer; the surface is not used
    // unless asked for.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depthBits);
    gl->window_ = SDL_CreateWindow("Velmarond", 0, 0, FRAME_WIDTH, FRAME_HEIGHT,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (gl->window_ == nullptr) return fail(std::string("no surface: ") + SDL_GetError());
    gl->context_ = SDL_GL_CreateContext(gl->window_);
    if (gl->context_ == nullptr) return fail(std::string("no 3.3 core context: ") + SDL_GetError());
    if (SDL_GL_MakeCurrent(gl->window_, gl->context_) != 0)
        return fail(std::string("context not current: ") + SDL_GetError());
    std::string message;
    gl->executor_ = GlExecutor::Create(&message);
    if (gl->executor_ == nullptr) return fail(message);
    RendererThreadPlacement* threads = &gl->threads_;
    gl->executor_->SetThreadHooks({[threads](bool handingOver) { threads->Place(handingOver); },
                                   [threads] { threads->Spread(); }});
    return gl;
}

OffscreenGl::~OffscreenGl() {
    // The GL driver stays loaded past SDL's end, so that what it keeps at
    // exit is reported under its own name (the game does the same).
    if (videoStarted_) KeepLoadedLibraries();
    executor_.reset();  // its GL objects go while the context is current
    if (context_ != nullptr) SDL_GL_DeleteContext(context_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace platform
