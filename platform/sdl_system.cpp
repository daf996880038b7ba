// The system of the real game on SDL2: a borderless desktop-fullscreen window
// that the 800 x 600 picture is scaled into, an OpenGL 3.3 core context, the
// mouse in relative mode behind a virtual cursor, and a frame wait that sleeps
// most of the time instead of spinning.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/gl_executor.h"
#include "platform/pacing.h"
#include "platform/sound.h"
#include "platform/system.h"

namespace platform {

namespace {

// The last moments before a frame's deadline are spun, because a sleep may
// overshoot by a millisecond or two.
constexpr uint32_t kSpinMs = 2;

struct KeyBinding {
    Key key;
    SDL_Scancode scancode;  // a position on the keyboard, whatever its layout
};

constexpr KeyBinding kKeys[] = {
    {Key::Escape, SDL_SCANCODE_ESCAPE}, {Key::Left, SDL_SCANCODE_LEFT}, {Key::Up, SDL_SCANCODE_UP},
    {Key::Right, SDL_SCANCODE_RIGHT},   {Key::Down, SDL_SCANCODE_DOWN}, {Key::A, SDL_SCANCODE_A},
    {Key::D, SDL_SCANCODE_D},           {Key::S, SDL_SCANCODE_S},       {Key::W, SDL_SCANCODE_W},
};

class SdlSystem : public System {
  public:
    explicit SdlSystem(const WindowOptions& window) : windowOptions_(window) {}
    ~SdlSystem() override { Close(); }

    bool CreateMainWindow(const char* title, int width, int height) override;
    void ShowMainWindow() override;
    const std::string& Error() const override { return error_; }
    bool PeekEvent(Event* event) override;
    FrameInput ReadFrameInput() override;
    void SetCursorPos(int x, int y) override {
        cursorX_ = x;
        cursorY_ = y;
    }
    uint32_t TickCount() override { return SDL_GetTicks(); }
    void WaitFrameEnd(uint32_t start, uint32_t period) override {
        PaceFrame(
            start, period, kSpinMs, [] { return static_cast<uint32_t>(SDL_GetTicks()); },
            [](uint32_t ms) { SDL_Delay(ms); });
    }
    int64_t CalendarTime() override { return static_cast<int64_t>(std::time(nullptr)); }
    void DebugOutput(const char* text) override { std::fputs(text, stderr); }
    std::unique_ptr<GraphicsSystem> CreateGraphics() override {
        if (executor_ == nullptr) return nullptr;
        return std::make_unique<GraphicsSystem>(executor_->QueryMultisampleSupport(),
                                                executor_.get());
    }
    std::unique_ptr<SoundDevice> CreateSound() override { return CreateSdlSoundDevice(); }

  private:
    bool Fail(const std::string& what) {
        // One line, whatever the driver's message holds.
        error_ = "velmarond: " + what;
        std::replace(error_.begin(), error_.end(), '\n', ' ');
        while (!error_.empty() && error_.back() == ' ') error_.pop_back();
        Close();
        return false;
    }
    void Capture(bool on) {
        // Relative mode hides the cursor and keeps it in the window; off, the
        // user can take the mouse elsewhere.
        SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
        captured_ = on;
    }
    void Close();
    // Closing the window brings SDL's close request and then its quit: the
    // game is told once, as the window is destroyed only once.
    EventKind Destroy() {
        if (destroyed_) return EventKind::Other;
        destroyed_ = true;
        return EventKind::Destroy;
    }

    WindowOptions windowOptions_;
    std::string error_;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::unique_ptr<GlExecutor> executor_;
    bool videoStarted_ = false;
    bool captured_ = false;
    bool destroyed_ = false;
    int width_ = FRAME_WIDTH, height_ = FRAME_HEIGHT;
    int cursorX_ = FRAME_WIDTH / 2, cursorY_ = FRAME_HEIGHT / 2;
};

bool SdlSystem::CreateMainWindow(const char* title, int width, int height) {
    // Without a display SDL would probe every driver (and the Wayland client
    // library prints its own complaints) before settling on an invisible one.
    const auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v != nullptr && v[0] != '\0';
    };
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);  // the hint, or SDL_VIDEODRIVER
    if ((asked == nullptr || asked[0] == '\0') && !set("DISPLAY") && !set("WAYLAND_DISPLAY"))
        return Fail("no display: neither DISPLAY nor WAYLAND_DISPLAY is set");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return Fail(std::string("no display: ") + SDL_GetError());
    videoStarted_ = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string driverName = driver != nullptr ? driver : "";
    if (driverName.empty() || driverName == "offscreen" || driverName == "dummy")
        return Fail("no display: SDL's video driver is " +
                    (driverName.empty() ? std::string("missing") : "\"" + driverName + "\""));

    // On Mesa's software renderer a thread per core draws a frame in 7 ms
    // instead of 10 ms, but costs about half a core more in hand-offs; two
    // threads keep the frame well inside its 24 ms. A value the user set
    // stands, and a GPU driver never reads it.
    setenv("LP_NUM_THREADS", "2", 0);
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The picture is drawn offscreen with its own depth buffer.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);

    // Desktop fullscreen instead of a display-mode change: nothing is left
    // switched if the game dies.
    width_ = width;
    height_ = height;
    window_ = SDL_CreateWindow(title, 0, 0, width, height,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS |
                                   SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_HIDDEN);
    if (window_ == nullptr) return Fail(std::string("no display: ") + SDL_GetError());
    context_ = SDL_GL_CreateContext(window_);
    if (context_ == nullptr) return Fail(std::string("no OpenGL 3.3: ") + SDL_GetError());
    if (SDL_GL_MakeCurrent(window_, context_) != 0)
        return Fail(std::string("no OpenGL 3.3: ") + SDL_GetError());
    // The frame loop paces itself at 24 ms; waiting for the display's refresh
    // as well would stretch frames to the next multiple of it.
    SDL_GL_SetSwapInterval(0);
    std::string message;
    executor_ = GlExecutor::Create(window_, &message);
    if (executor_ == nullptr) return Fail("no OpenGL 3.3: " + message);

    SDL_ShowCursor(SDL_DISABLE);
    cursorX_ = width / 2;
    cursorY_ = height / 2;
    return true;
}

void SdlSystem::ShowMainWindow() {
    if (window_ == nullptr) return;
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
    Capture(true);
}

bool SdlSystem::PeekEvent(Event* event) {
    SDL_Event e;
    if (SDL_PollEvent(&e) == 0) return false;
    event->kind = EventKind::Other;
    switch (e.type) {
        case SDL_QUIT:
            event->kind = Destroy();
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                event->kind = Destroy();
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                event->kind = EventKind::FocusGained;
                Capture(true);
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                event->kind = EventKind::FocusLost;
                Capture(false);
            }
            break;
        case SDL_MOUSEMOTION:
            // Only the captured mouse is the game's; the cursor stops at the
            // window's edges like a real one.
            if (captured_) {
                cursorX_ = std::clamp(cursorX_ + e.motion.xrel, 0, width_ - 1);
                cursorY_ = std::clamp(cursorY_ + e.motion.yrel, 0, height_ - 1);
            }
            break;
        default:
            break;
    }
    return true;
}

FrameInput SdlSystem::ReadFrameInput() {
    FrameInput in;
    in.focus = window_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0;
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    for (const KeyBinding& k : kKeys)
        if (keys[k.scancode] != 0) in.Hold(k.key);
    if ((SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) != 0) in.Hold(Key::LeftButton);
    in.mouseDx = cursorX_ - width_ / 2;
    in.mouseDy = cursorY_ - height_ / 2;
    return in;
}

void SdlSystem::Close() {
    executor_.reset();  // while its context is still current
    if (context_ != nullptr) SDL_GL_DeleteContext(context_);
    context_ = nullptr;
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoStarted_ = false;
}

}  // namespace

std::unique_ptr<System> CreateSdlSystem(const WindowOptions& window) {
    return std::make_unique<SdlSystem>(window);
}

}  // namespace platform
