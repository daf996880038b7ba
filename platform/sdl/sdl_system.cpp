// The system of the real game on SDL2: a borderless window over the whole
// screen (or an ordinary resizable one, and Alt+Enter between the two) that the
// 800 x 600 picture is scaled into, an OpenGL 3.3 core context, the mouse in
// relative mode behind a virtual cursor, and a frame wait that sleeps to its
// deadline instead of spinning.
#include <SDL.h>
#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <ctime>
#include <string>
#include <thread>

#include "platform/gl/gl_executor.h"
#include "platform/sdl/sdl_present.h"
#include "platform/system/thread_placement.h"
#include "platform/system/last_words.h"
#include "platform/system/loaded_libraries.h"
#include "platform/system/pacing.h"
#include "platform/audio/sound.h"
#include "platform/sdl/sdl.h"

// Last: they bring Xlib's headers and their macros.
#include <SDL_syswm.h>
#include <X11/Xatom.h>

namespace platform {

namespace {

// Milliseconds since the system was made, on the monotonic clock, and a
// sleep to the very moment a given millisecond begins: the frame wait sleeps
// to its deadline instead of spinning the last moments.
class MonotonicMs {
  public:
    MonotonicMs() : epoch_(NowNs()) {}
    uint32_t Now() const { return static_cast<uint32_t>(SinceEpochMs(NowNs())); }
    // Waits until Now() - start >= period, as an unsigned difference.
    void WaitUntil(uint32_t start, uint32_t period) const {
        for (;;) {
            const uint64_t ms = SinceEpochMs(NowNs());
            const uint32_t elapsed = ElapsedMs(static_cast<uint32_t>(ms), start);
            if (elapsed >= period) return;
            // `start` began `elapsed` whole milliseconds before this one.
            const uint64_t deadline = epoch_ + (ms - elapsed + period) * 1000000u;
            timespec at{};
            at.tv_sec = static_cast<time_t>(deadline / 1000000000u);
            at.tv_nsec = static_cast<long>(deadline % 1000000000u);
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);  // EINTR: look again
        }
    }

  private:
    static uint64_t NowNs() {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
    }
    uint64_t SinceEpochMs(uint64_t ns) const { return (ns - epoch_) / 1000000u; }
    uint64_t epoch_;
};

struct KeyBinding {
    Key key;
    SDL_Scancode scancode;  // a position on the keyboard, whatever its layout
};

constexpr KeyBinding kKeys[] = {
    {Key::Escape, SDL_SCANCODE_ESCAPE}, {Key::Left, SDL_SCANCODE_LEFT}, {Key::Up, SDL_SCANCODE_UP},
    {Key::Right, SDL_SCANCODE_RIGHT},   {Key::Down, SDL_SCANCODE_DOWN}, {Key::A, SDL_SCANCODE_A},
    {Key::D, SDL_SCANCODE_D},           {Key::S, SDL_SCANCODE_S},       {Key::W, SDL_SCANCODE_W},
};

// What the game asks of Xlib itself, from the copy SDL has loaded: an X server
// that destroys the window (a window manager's kill, xdotool windowclose) makes
// every later drawing into it fail with an X error, and Xlib's own handler
// prints each error and exits with status 1. The handler below takes the errors
// about the game's window as the window's end, which the game then handles as a
// close; any other error goes on to the handler that was there before.
namespace x11 {

using ErrorHandler = int (*)(Display*, XErrorEvent*);
using IoErrorHandler = int (*)(Display*);

struct Calls {
    ErrorHandler (*setErrorHandler)(ErrorHandler) = nullptr;
    IoErrorHandler (*setIoErrorHandler)(IoErrorHandler) = nullptr;
    int (*sync)(Display*, Bool) = nullptr;
    // For asking a window manager for the whole screen without SDL's wait.
    Atom (*internAtom)(Display*, const char*, Bool) = nullptr;
    int (*changeProperty)(Display*, Window, Atom, Atom, int, int, const unsigned char*,
                          int) = nullptr;
    Status (*sendEvent)(Display*, Window, Bool, long, XEvent*) = nullptr;
    int (*flush)(Display*) = nullptr;
    // For SDL's wait on the window's unmapping as it is destroyed.
    int (*putBackEvent)(Display*, XEvent*) = nullptr;
};

// Xlib's handlers take no context of their own; there is one game window.
std::atomic<unsigned long> watched{0};
std::atomic<bool> gone{false};
ErrorHandler previous = nullptr;
IoErrorHandler previousIo = nullptr;
char displayName[256] = "";

int OnError(Display* display, XErrorEvent* error) {
    // A window or drawable that is not there, in the core protocol's words or
    // an extension's (GLX says GLXBadDrawable, a code of its own above 127).
    const bool aboutDrawable = error->error_code == BadDrawable || error->error_code == BadWindow ||
                               error->error_code >= 128;
    const unsigned long window = watched.load();
    // Once the window is gone, whatever still names it, or what SDL found out
    // about it, fails the same way as it is released.
    if (aboutDrawable && window != 0 && (error->resourceid == window || gone.load())) {
        gone = true;
        return 0;
    }
    return previous != nullptr ? previous(display, error) : 0;
}

// The connection itself is lost (the X server ended, or a client killed the
// game's connection): nothing can be released through it, so one line, the
// outputs finished, and out.
[[noreturn]] void ConnectionLost() {
    static std::atomic_flag said = ATOMIC_FLAG_INIT;
    if (!said.test_and_set()) {
        char line[400];
        const int n = std::snprintf(line, sizeof line,
                                    "velmarond: the connection to the X display \"%s\" was lost\n",
                                    displayName);
        if (n > 0) (void)!write(2, line, std::min<size_t>(static_cast<size_t>(n), sizeof line - 1));
    }
    // The recording and the dump are finished and put in place first.
    SayLastWords();
    _exit(1);
}

int OnIoError(Display*) {
    ConnectionLost();
}

// Xlib hears of a lost connection only when it next reads or writes, and the
// GL driver's own writes to a dead connection can loop for ever (Mesa's EGL
// cuts its picture into requests of the connection's maximum length, which a
// dead connection gives as 0). So a thread watches the connection for its
// end, whatever the game is doing, until told to stop through `stop`.
void WatchConnection(int connection, int stop) {
    pollfd fds[2] = {{connection, POLLRDHUP, 0}, {stop, POLLIN, 0}};
    for (;;) {
        if (poll(fds, 2, -1) < 0) continue;  // a signal
        if (fds[1].revents != 0) return;
        if ((fds[0].revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) ConnectionLost();
    }
}

// The raw X messages come to the game only through this filter, which looks
// for the window's destruction and keeps them all off SDL's queue: each event
// there would cost the frame loop a pass.
int FilterEvent(void*, SDL_Event* event) {
    if (event->type != SDL_SYSWMEVENT) return 1;
    const SDL_SysWMmsg* msg = event->syswm.msg;
    if (msg != nullptr && msg->subsystem == SDL_SYSWM_X11 &&
        msg->msg.x11.event.type == DestroyNotify &&
        msg->msg.x11.event.xdestroywindow.window == watched.load())
        gone = true;
    return 0;
}

}  // namespace x11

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
    uint32_t TickCount() override { return clock_.Now(); }
    void WaitFrameEnd(uint32_t start, uint32_t period) override { clock_.WaitUntil(start, period); }
    int64_t CalendarTime() override { return static_cast<int64_t>(std::time(nullptr)); }
    void DebugOutput(const char* text) override { std::fputs(text, stderr); }
    std::unique_ptr<GraphicsSystem> CreateGraphics() override {
        if (executor_ == nullptr) return nullptr;
        return std::make_unique<GraphicsSystem>(executor_->QueryMultisampleSupport(),
                                                executor_.get());
    }
    std::unique_ptr<SoundDevice> CreateSound() override { return CreateSdlSoundDevice(); }
    void Present() override {
        if (presenter_ != nullptr) presenter_->Present();
    }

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
    void ReleaseUnmapWait();
    void WatchX11Window();
    void UnwatchX11Window();
    void SetFullscreen(bool on);
    bool AskForWholeScreen();
    void LeaveAskedWholeScreen();
    // Closing the window brings SDL's close request and then its quit: the
    // game is told once, as the window is destroyed only once.
    EventKind Destroy() {
        if (destroyed_) return EventKind::Other;
        destroyed_ = true;
        return EventKind::Destroy;
    }

    WindowOptions windowOptions_;
    MonotonicMs clock_;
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
    x11::Calls x11_;
    Display* x11Display_ = nullptr;
    Window x11Window_ = 0;
    // The window is fullscreen by its own request to the window manager, of
    // which SDL knows nothing; the request's atoms, for taking it back.
    bool wholeScreenAsked_ = false;
    Atom netWmState_ = None, netWmFullscreen_ = None;
    bool x11Watching_ = false;
    std::thread connectionWatch_;
    int stopWatch_[2] = {-1, -1};  // a pipe: written to stop the watch
    int width_ = FRAME_WIDTH, height_ = FRAME_HEIGHT;
    int cursorX_ = FRAME_WIDTH / 2, cursorY_ = FRAME_HEIGHT / 2;
    // Pressed since the last frame read its input, by kKeys' order.
    bool keysPressed_[std::size(kKeys)] = {};
    bool buttonPressed_ = false;
};

bool SdlSystem::CreateMainWindow(const char* title, int width, int height) {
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
    // switched if the game dies. The window is made the screen's size and put
    // at its corner as well, since without a window manager nobody else
    // would: the fullscreen request alone leaves it at the size it was given.
    width_ = width;
    height_ = height;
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
    WatchX11Window();
    if (fullscreen_ && x11 && !AskForWholeScreen())
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    context_ = SDL_GL_CreateContext(window_);
    if (context_ == nullptr) return Fail(std::string("no OpenGL 3.3: ") + SDL_GetError());
    if (SDL_GL_MakeCurrent(window_, context_) != 0)
        return Fail(std::string("no OpenGL 3.3: ") + SDL_GetError());
    // The frame loop paces itself at 24 ms; waiting for the display's refresh
    // as well would stretch frames to the next multiple of it.
    SDL_GL_SetSwapInterval(0);
    std::string message;
    executor_ = GlExecutor::Create(&message);
    if (executor_ == nullptr) return Fail("no OpenGL 3.3: " + message);
    executor_->SetThreadHooks(
        {[this](bool handingOver) { threads_.Place(handingOver); }, [this] { threads_.Spread(); }});
    presenter_ = std::make_unique<SdlPresenter>(window_, executor_.get());

    SDL_ShowCursor(SDL_DISABLE);
    cursorX_ = width / 2;
    cursorY_ = height / 2;
    return true;
}

void SdlSystem::WatchX11Window() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (xlib == nullptr) return;
    x11_.setErrorHandler =
        reinterpret_cast<decltype(x11_.setErrorHandler)>(dlsym(xlib, "XSetErrorHandler"));
    x11_.setIoErrorHandler =
        reinterpret_cast<decltype(x11_.setIoErrorHandler)>(dlsym(xlib, "XSetIOErrorHandler"));
    x11_.sync = reinterpret_cast<decltype(x11_.sync)>(dlsym(xlib, "XSync"));
    x11_.internAtom = reinterpret_cast<decltype(x11_.internAtom)>(dlsym(xlib, "XInternAtom"));
    x11_.changeProperty =
        reinterpret_cast<decltype(x11_.changeProperty)>(dlsym(xlib, "XChangeProperty"));
    x11_.sendEvent = reinterpret_cast<decltype(x11_.sendEvent)>(dlsym(xlib, "XSendEvent"));
    x11_.flush = reinterpret_cast<decltype(x11_.flush)>(dlsym(xlib, "XFlush"));
    x11_.putBackEvent = reinterpret_cast<decltype(x11_.putBackEvent)>(dlsym(xlib, "XPutBackEvent"));
    // SDL keeps the library loaded while its video runs.
    dlclose(xlib);
    if (x11_.setErrorHandler == nullptr || x11_.setIoErrorHandler == nullptr ||
        x11_.sync == nullptr || x11_.putBackEvent == nullptr)
        return;
    x11Display_ = info.info.x11.display;
    const char* name = std::getenv("DISPLAY");
    std::snprintf(x11::displayName, sizeof x11::displayName, "%s", name != nullptr ? name : "");
    x11::gone = false;
    x11::watched = info.info.x11.window;
    x11Window_ = info.info.x11.window;
    x11::previous = x11_.setErrorHandler(x11::OnError);
    x11::previousIo = x11_.setIoErrorHandler(x11::OnIoError);
    SDL_SetEventFilter(x11::FilterEvent, nullptr);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    if (pipe(stopWatch_) == 0)
        connectionWatch_ =
            std::thread(x11::WatchConnection, ConnectionNumber(x11Display_), stopWatch_[0]);
    x11Watching_ = true;
}

// The window, not yet mapped, asks a window manager for the whole screen
// through its _NET_WM_STATE; without one it covers the screen by its size.
// False when Xlib's calls for it are not there.
bool SdlSystem::AskForWholeScreen() {
    if (!x11Watching_ || x11_.internAtom == nullptr || x11_.changeProperty == nullptr ||
        x11_.sendEvent == nullptr || x11_.flush == nullptr)
        return false;
    netWmState_ = x11_.internAtom(x11Display_, "_NET_WM_STATE", False);
    netWmFullscreen_ = x11_.internAtom(x11Display_, "_NET_WM_STATE_FULLSCREEN", False);
    if (netWmState_ == None || netWmFullscreen_ == None) return false;
    x11_.changeProperty(x11Display_, x11Window_, netWmState_, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&netWmFullscreen_), 1);
    x11_.flush(x11Display_);
    wholeScreenAsked_ = true;
    return true;
}

// Leaving the whole screen that the window asked for itself: the window
// manager is told as SDL would tell it, by a message to the root window.
void SdlSystem::LeaveAskedWholeScreen() {
    wholeScreenAsked_ = false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = x11Window_;
    e.xclient.message_type = netWmState_;
    e.xclient.format = 32;
    e.xclient.data.l[0] = 0;  // remove
    e.xclient.data.l[1] = static_cast<long>(netWmFullscreen_);
    e.xclient.data.l[3] = 1;  // from an application
    x11_.sendEvent(x11Display_, DefaultRootWindow(x11Display_), False,
                   SubstructureNotifyMask | SubstructureRedirectMask, &e);
    x11_.flush(x11Display_);
}

// SDL hides a shown window before it destroys it, and on X11 it then waits,
// with no time limit, for the X server's word that the window is unmapped.
// A window the server has destroyed sends that word never again (if SDL
// already read it) or not at all, and SDL may still take it for mapped: it
// asks for the window's attributes and reads them even when the request
// fails. So the word is put at the head of Xlib's queue beforehand: the wait
// finds it at once, whatever the server did and whichever of its events SDL
// has read. When SDL does not hide the window, the word stays unread and is
// dropped with the connection; the real one, if it comes, finds no window.
void SdlSystem::ReleaseUnmapWait() {
    if (!x11Watching_) return;
    XEvent unmapped{};
    unmapped.xunmap.type = UnmapNotify;
    unmapped.xunmap.send_event = True;
    unmapped.xunmap.display = x11Display_;
    unmapped.xunmap.event = x11Window_;
    unmapped.xunmap.window = x11Window_;
    x11_.putBackEvent(x11Display_, &unmapped);
}

// After the window is destroyed: what that still sends about it is answered
// while the game's handler listens, and then Xlib's handlers are as they were.
void SdlSystem::UnwatchX11Window() {
    if (!x11Watching_) return;
    x11_.sync(x11Display_, False);
    // Stopped before the connection is closed, which it would take for lost.
    if (connectionWatch_.joinable()) {
        (void)!write(stopWatch_[1], "", 1);
        connectionWatch_.join();
    }
    for (int& fd : stopWatch_) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
    SDL_SetEventFilter(nullptr, nullptr);
    x11_.setErrorHandler(x11::previous);
    x11_.setIoErrorHandler(x11::previousIo);
    x11::watched = 0;
    x11Watching_ = false;
}

void SdlSystem::SetFullscreen(bool on) {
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
        if (wholeScreenAsked_)
            LeaveAskedWholeScreen();
        else
            SDL_SetWindowFullscreen(window_, 0);
        SDL_SetWindowBordered(window_, SDL_TRUE);
        SDL_SetWindowSize(window_, windowedWidth_, windowedHeight_);
        SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                              SDL_WINDOWPOS_CENTERED_DISPLAY(display));
    }
    fullscreen_ = on;
}

void SdlSystem::ShowMainWindow() {
    if (window_ == nullptr) return;
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
    Capture(true);
}

bool SdlSystem::PeekEvent(Event* event) {
    SDL_Event e;
    const bool got = SDL_PollEvent(&e) != 0;
    // A window the X server destroyed is closed, as if by its close button,
    // and before the next frame is drawn into it.
    if (x11::gone.load() && !destroyed_) {
        event->kind = Destroy();
        return true;
    }
    if (!got) return false;
    event->kind = EventKind::Other;
    switch (e.type) {
        case SDL_KEYDOWN:
            // Alt+Enter switches between the window and the whole screen; the
            // game itself reads neither key.
            if ((e.key.keysym.scancode == SDL_SCANCODE_RETURN ||
                 e.key.keysym.scancode == SDL_SCANCODE_KP_ENTER) &&
                (e.key.keysym.mod & KMOD_ALT) != 0 && e.key.repeat == 0)
                SetFullscreen(!fullscreen_);
            for (size_t i = 0; i < std::size(kKeys); ++i)
                if (e.key.keysym.scancode == kKeys[i].scancode) keysPressed_[i] = true;
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT) buttonPressed_ = true;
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
    // What is held now, and what was pressed since the last frame though it
    // is up again: a tap shorter than a frame is a frame's press.
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    for (size_t i = 0; i < std::size(kKeys); ++i) {
        if (keys[kKeys[i].scancode] != 0 || keysPressed_[i]) in.Hold(kKeys[i].key);
        keysPressed_[i] = false;
    }
    if ((SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) != 0 || buttonPressed_)
        in.Hold(Key::LeftButton);
    buttonPressed_ = false;
    in.mouseDx = cursorX_ - width_ / 2;
    in.mouseDy = cursorY_ - height_ / 2;
    return in;
}

void SdlSystem::Close() {
    // Before SDL unloads the GL library with the last window.
    if (videoStarted_) KeepLoadedLibraries();
    presenter_.reset();
    executor_.reset();  // while its context is still current
    if (context_ != nullptr) SDL_GL_DeleteContext(context_);
    context_ = nullptr;
    if (window_ != nullptr) {
        ReleaseUnmapWait();
        SDL_DestroyWindow(window_);
    }
    window_ = nullptr;
    UnwatchX11Window();
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoStarted_ = false;
}

}  // namespace

std::unique_ptr<System> CreateSdlSystem(const WindowOptions& window) {
    return std::make_unique<SdlSystem>(window);
}

}  // namespace platform
