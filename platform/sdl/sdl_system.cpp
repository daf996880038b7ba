// The window of the real game on SDL2: a borderless window over the whole
// screen (or an ordinary resizable one, and Alt+Enter between the two) that the
// 800 x 600 picture is scaled into, an OpenGL 3.3 core context, and its events;
// and the desktop's system made of it, the monotonic clock and the player's
// keyboard, mouse and gamepads.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/audio/sound.h"
#include "platform/gl/gl_executor.h"
#include "platform/sdl/monotonic_clock.h"
#include "platform/sdl/sdl.h"
#include "platform/sdl/sdl_input.h"
#include "platform/sdl/sdl_present.h"
#include "platform/sdl/window_icon.h"
#include "platform/sdl/x11_watch.h"
#include "platform/system/loaded_libraries.h"
#include "platform/system/thread_placement.h"

namespace platform {

namespace {

// The player's controls around the game: pause and the volume. A held
// volume key steps on as the keyboard repeats it; pause and mute do not.
EventKind ControlOf(const SDL_KeyboardEvent& key) {
    if ((key.keysym.mod & (KMOD_ALT | KMOD_CTRL | KMOD_GUI)) != 0) return EventKind::Other;
    switch (key.keysym.scancode) {
        case SDL_SCANCODE_P:
        case SDL_SCANCODE_PAUSE:
            return key.repeat == 0 ? EventKind::Pause : EventKind::Other;
        case SDL_SCANCODE_M:
            return key.repeat == 0 ? EventKind::Mute : EventKind::Other;
        case SDL_SCANCODE_MINUS:
        case SDL_SCANCODE_KP_MINUS:
            return EventKind::VolumeDown;
        case SDL_SCANCODE_EQUALS:
        case SDL_SCANCODE_KP_PLUS:
            return EventKind::VolumeUp;
        default:
            return EventKind::Other;
    }
}

class SdlWindow : public MainWindow {
  public:
    SdlWindow(const WindowOptions& window, SdlInput& input)
        : windowOptions_(window), input_(input) {}
    ~SdlWindow() override { Close(); }

    bool CreateMainWindow(const char* title, int width, int height) override;
    void ShowMainWindow() override;
    const std::string& Error() const override { return error_; }
    bool PeekEvent(Event* event) override;

    // The window's drawing, once it is created.
    GlExecutor* executor() const { return executor_.get(); }
    // Makes the frame the executor has just drawn ready for the window;
    // ShowPresented shows it, from the frame wait.
    void Present() override {
        if (presenter_ != nullptr) presenter_->Present();
    }
    void GamePaused(bool paused) override {
        if (!paused) input_.Forget();
    }
    bool ShowPresented() { return presenter_ != nullptr && presenter_->Show(); }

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
    void SetFullscreen(bool on);
    // Closing the window brings SDL's close request and then its quit: the
    // game is told once, as the window is destroyed only once.
    EventKind Destroy() {
        if (destroyed_) return EventKind::Other;
        destroyed_ = true;
        return EventKind::Destroy;
    }

    WindowOptions windowOptions_;
    SdlInput& input_;
    std::string error_;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    RendererThreadPlacement threads_;
    std::unique_ptr<GlExecutor> executor_;
    std::unique_ptr<SdlPresenter> presenter_;
    bool videoStarted_ = false;
    bool captured_ = false;
    bool destroyed_ = false;
    bool fullscreen_ = false;
    // The size an ordinary window goes back to when it leaves fullscreen.
    int windowedWidth_ = FRAME_WIDTH, windowedHeight_ = FRAME_HEIGHT;
    X11Watch x11Watch_;
};

bool SdlWindow::CreateMainWindow(const char* title, int width, int height) {
    // Without a display SDL would probe every driver (and the Wayland client
    // library prints its own complaints) before settling on an invisible one.
    const auto value = [](const char* name) {
        const char* v = std::getenv(name);
        return std::string(v != nullptr ? v : "");
    };
    const std::string xDisplay = value("DISPLAY"), waylandDisplay = value("WAYLAND_DISPLAY");
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);  // the hint, or SDL_VIDEODRIVER
    const bool driverAsked = asked != nullptr && asked[0] != '\0';
    if (!driverAsked && xDisplay.empty() && waylandDisplay.empty())
        return Fail("no display: neither DISPLAY nor WAYLAND_DISPLAY is set");
    // The display the environment names is tried by its own driver only: on a
    // failure SDL would go on through the others, down to an invisible one.
    std::string only;
    if (!driverAsked && !xDisplay.empty() && waylandDisplay.empty()) only = "x11";
    if (!driverAsked && xDisplay.empty() && !waylandDisplay.empty()) only = "wayland";
    // The Wayland client library would print its own line for this.
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    if (only == "wayland" && waylandDisplay[0] != '/' &&
        (runtimeDir == nullptr || runtimeDir[0] == '\0'))
        return Fail("no display: the Wayland display \"" + waylandDisplay +
                    "\" cannot be opened without XDG_RUNTIME_DIR");
    if (!only.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, only.c_str());
    // OpenGL through EGL on X11 as well, not GLX: Mesa's software GLX reads a
    // destroyed window's size from values it never set, and draws out of
    // bounds with them (a crash under AddressSanitizer), where its EGL takes
    // the size as empty. It also costs about a tenth less processor time.
    // SDL_VIDEO_X11_FORCE_EGL=0 in the environment still chooses GLX.
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_X11_FORCE_EGL, "1", SDL_HINT_DEFAULT);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (only == "x11")
            return Fail("no display: the X display \"" + xDisplay + "\" cannot be opened");
        if (only == "wayland")
            return Fail("no display: the Wayland display \"" + waylandDisplay +
                        "\" cannot be opened");
        return Fail(std::string("no display: ") + SDL_GetError());
    }
    videoStarted_ = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string driverName = driver != nullptr ? driver : "";
    if (driverName.empty() || driverName == "offscreen" || driverName == "dummy")
        return Fail("no display: SDL's video driver is " +
                    (driverName.empty() ? std::string("missing") : "\"" + driverName + "\""));

    // Mesa's software renderer takes its number of threads from the
    // environment, which main chose before any thread started
    // (ChooseRendererThreads in sdl.h).
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The picture is drawn offscreen with its own depth buffer.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);

    // Desktop fullscreen instead of a display-mode change: nothing is left
    // switched if the game dies. The window is made the screen's size and put
    // at its corner as well, since without a window manager nobody else
    // would: the fullscreen request alone leaves it at the size it was given.
    windowedWidth_ = windowOptions_.width;
    windowedHeight_ = windowOptions_.height;
    fullscreen_ = !windowOptions_.windowed;
    //
    // On X11, SDL makes a window it was told is fullscreen fullscreen again
    // as it is shown, and then waits up to 100 ms for a window manager to
    // move it twice and size it; nothing does that to a window that already
    // covers the screen, and without a window manager nothing at all, so the
    // wait is a tenth of a second more before the first frame. There the
    // window asks a window manager for the whole screen by itself, through
    // its state before it is mapped (what SDL would have done at creation),
    // and SDL is told of fullscreen only when Alt+Enter comes back to it.
    const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN;
    const bool x11 = driverName == "x11";
    if (fullscreen_) {
        SDL_Rect screen{0, 0, width, height};
        SDL_GetDisplayBounds(0, &screen);
        window_ = SDL_CreateWindow(
            title, screen.x, screen.y, screen.w, screen.h,
            flags | SDL_WINDOW_BORDERLESS | (x11 ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP));
    } else {
        window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   windowedWidth_, windowedHeight_, flags);
    }
    if (window_ == nullptr) return Fail(std::string("no display: ") + SDL_GetError());
    SetWindowIcon(window_);
    x11Watch_.Watch(window_);
    if (fullscreen_ && x11 && !x11Watch_.AskForWholeScreen())
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    context_ = SDL_GL_CreateContext(window_);
    if (context_ == nullptr) return Fail(std::string("no OpenGL 3.3: ") + SDL_GetError());
    if (SDL_GL_MakeCurrent(window_, context_) != 0)
        return Fail(std::string("no OpenGL 3.3: ") + SDL_GetError());
    // Shown at once until the presenter, if it swaps, says otherwise.
    SDL_GL_SetSwapInterval(0);
    std::string message;
    executor_ = GlExecutor::Create(&message);
    if (executor_ == nullptr) return Fail("no OpenGL 3.3: " + message);
    executor_->SetThreadHooks(
        {[this](bool handingOver) { threads_.Place(handingOver); }, [this] { threads_.Spread(); }});
    presenter_ = std::make_unique<SdlPresenter>(window_, executor_.get(), windowOptions_.vsync);

    SDL_ShowCursor(SDL_DISABLE);
    input_.Attach(window_, width, height);
    return true;
}

void SdlWindow::SetFullscreen(bool on) {
    if (window_ == nullptr || on == fullscreen_) return;
    const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
    if (on) {
        SDL_GetWindowSize(window_, &windowedWidth_, &windowedHeight_);
        SDL_Rect screen{0, 0, windowedWidth_, windowedHeight_};
        SDL_GetDisplayBounds(display, &screen);
        // The window covers the screen by itself first, for a desktop without
        // a window manager; the fullscreen request tells one that is there.
        SDL_SetWindowBordered(window_, SDL_FALSE);
        SDL_SetWindowPosition(window_, screen.x, screen.y);
        SDL_SetWindowSize(window_, screen.w, screen.h);
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        if (x11Watch_.WholeScreenAsked())
            x11Watch_.LeaveAskedWholeScreen();
        else
            SDL_SetWindowFullscreen(window_, 0);
        SDL_SetWindowBordered(window_, SDL_TRUE);
        SDL_SetWindowSize(window_, windowedWidth_, windowedHeight_);
        SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                              SDL_WINDOWPOS_CENTERED_DISPLAY(display));
    }
    fullscreen_ = on;
}

void SdlWindow::ShowMainWindow() {
    if (window_ == nullptr) return;
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
    Capture(true);
}

bool SdlWindow::PeekEvent(Event* event) {
    SDL_Event e;
    const bool got = SDL_PollEvent(&e) != 0;
    // A window the X server destroyed is closed, as if by its close button,
    // and before the next frame is drawn into it.
    if (X11Watch::WindowGone() && !destroyed_) {
        event->kind = Destroy();
        return true;
    }
    if (!got) return false;
    event->kind = EventKind::Other;
    // The keys, the button, the mouse's motion and the gamepads are the input's.
    input_.Take(e, captured_);
    if (SdlGamepads::IsPause(e)) event->kind = EventKind::Pause;
    switch (e.type) {
        case SDL_KEYDOWN:
            // Alt+Enter switches between the window and the whole screen; the
            // game itself reads neither key.
            if ((e.key.keysym.scancode == SDL_SCANCODE_RETURN ||
                 e.key.keysym.scancode == SDL_SCANCODE_KP_ENTER) &&
                (e.key.keysym.mod & KMOD_ALT) != 0 && e.key.repeat == 0)
                SetFullscreen(!fullscreen_);
            event->kind = ControlOf(e.key);
            break;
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
        default:
            break;
    }
    return true;
}

void SdlWindow::Close() {
    // Before SDL unloads the GL library with the last window.
    if (videoStarted_) KeepLoadedLibraries();
    presenter_.reset();
    executor_.reset();  // while its context is still current
    if (context_ != nullptr) SDL_GL_DeleteContext(context_);
    context_ = nullptr;
    if (window_ != nullptr) {
        x11Watch_.ReleaseUnmapWait();
        SDL_DestroyWindow(window_);
    }
    window_ = nullptr;
    input_.Detach();
    x11Watch_.Unwatch();
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoStarted_ = false;
}

// The desktop's system: the window and its events, the clock, the player's
// keyboard, mouse and gamepads; the graphics on the window's context, the
// sound on SDL's.
class SdlSystem : public System {
  public:
    SdlSystem(const WindowOptions& window, const InputOptions& input)
        : input_(input), window_(window, input_) {
        // The picture goes to the window just before the frame's deadline.
        clock_.ShowBeforeDeadline([this] { return window_.ShowPresented(); });
    }

    MainWindow& window() override { return window_; }
    Clock& clock() override { return clock_; }
    InputSource& player() override { return input_; }

    void DebugOutput(const char* text) override { std::fputs(text, stderr); }
    std::unique_ptr<GraphicsSystem> CreateGraphics() override {
        GlExecutor* executor = window_.executor();
        if (executor == nullptr) return nullptr;
        return std::make_unique<GraphicsSystem>(executor->QueryMultisampleSupport(), executor);
    }
    std::unique_ptr<SoundDevice> CreateSound() override { return CreateSdlSoundDevice(); }

  private:
    DesktopClock clock_;
    SdlInput input_;  // before the window, which feeds it its events
    SdlWindow window_;
};

}  // namespace

void ChooseRendererThreads() {
    // On Mesa's software renderer a thread per core draws a frame in 7 ms
    // instead of 10 ms, but costs about half a core more in hand-offs; two
    // threads keep the frame well inside its 24 ms. A value the user set
    // stands, and a GPU driver never reads it.
    setenv("LP_NUM_THREADS", "2", 0);
}

std::unique_ptr<System> CreateSdlSystem(const WindowOptions& window, const InputOptions& input) {
    return std::make_unique<SdlSystem>(window, input);
}

}  // namespace platform
