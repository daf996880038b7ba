// The X11 watch (see x11_watch.h): Xlib's error and I/O error handlers, the
// thread that watches the connection, the window's own whole-screen request
// and the word of its unmapping, through the Xlib that SDL has loaded.
#include "platform/sdl/x11_watch.h"

#include <SDL.h>
#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/system/last_words.h"

// Last: they bring Xlib's headers and their macros.
#include <SDL_syswm.h>
#include <X11/Xatom.h>

namespace platform {

namespace {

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

}  // namespace

struct X11Watch::State {
    Calls x11;
    Display* display = nullptr;
    Window window = 0;
    // The window is fullscreen by its own request to the window manager, of
    // which SDL knows nothing; the request's atoms, for taking it back.
    bool wholeScreenAsked = false;
    Atom netWmState = None, netWmFullscreen = None;
    bool watching = false;
    std::thread connectionWatch;
    int stopWatch[2] = {-1, -1};  // a pipe: written to stop the watch
};

X11Watch::X11Watch() : state_(std::make_unique<State>()) {}

X11Watch::~X11Watch() {
    Unwatch();
}

bool X11Watch::Watching() const {
    return state_->watching;
}

bool X11Watch::WindowGone() {
    return gone.load();
}

bool X11Watch::WholeScreenAsked() const {
    return state_->wholeScreenAsked;
}

void X11Watch::Watch(SDL_Window* sdlWindow) {
    State& s = *state_;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(sdlWindow, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return;
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (xlib == nullptr) return;
    s.x11.setErrorHandler =
        reinterpret_cast<decltype(s.x11.setErrorHandler)>(dlsym(xlib, "XSetErrorHandler"));
    s.x11.setIoErrorHandler =
        reinterpret_cast<decltype(s.x11.setIoErrorHandler)>(dlsym(xlib, "XSetIOErrorHandler"));
    s.x11.sync = reinterpret_cast<decltype(s.x11.sync)>(dlsym(xlib, "XSync"));
    s.x11.internAtom = reinterpret_cast<decltype(s.x11.internAtom)>(dlsym(xlib, "XInternAtom"));
    s.x11.changeProperty =
        reinterpret_cast<decltype(s.x11.changeProperty)>(dlsym(xlib, "XChangeProperty"));
    s.x11.sendEvent = reinterpret_cast<decltype(s.x11.sendEvent)>(dlsym(xlib, "XSendEvent"));
    s.x11.flush = reinterpret_cast<decltype(s.x11.flush)>(dlsym(xlib, "XFlush"));
    s.x11.putBackEvent =
        reinterpret_cast<decltype(s.x11.putBackEvent)>(dlsym(xlib, "XPutBackEvent"));
    // SDL keeps the library loaded while its video runs.
    dlclose(xlib);
    if (s.x11.setErrorHandler == nullptr || s.x11.setIoErrorHandler == nullptr ||
        s.x11.sync == nullptr || s.x11.putBackEvent == nullptr)
        return;
    s.display = info.info.x11.display;
    const char* name = std::getenv("DISPLAY");
    std::snprintf(displayName, sizeof displayName, "%s", name != nullptr ? name : "");
    gone = false;
    watched = info.info.x11.window;
    s.window = info.info.x11.window;
    previous = s.x11.setErrorHandler(OnError);
    previousIo = s.x11.setIoErrorHandler(OnIoError);
    SDL_SetEventFilter(FilterEvent, nullptr);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    if (pipe(s.stopWatch) == 0)
        s.connectionWatch =
            std::thread(WatchConnection, ConnectionNumber(s.display), s.stopWatch[0]);
    s.watching = true;
}

bool X11Watch::AskForWholeScreen() {
    State& s = *state_;
    if (!s.watching || s.x11.internAtom == nullptr || s.x11.changeProperty == nullptr ||
        s.x11.sendEvent == nullptr || s.x11.flush == nullptr)
        return false;
    s.netWmState = s.x11.internAtom(s.display, "_NET_WM_STATE", False);
    s.netWmFullscreen = s.x11.internAtom(s.display, "_NET_WM_STATE_FULLSCREEN", False);
    if (s.netWmState == None || s.netWmFullscreen == None) return false;
    s.x11.changeProperty(s.display, s.window, s.netWmState, XA_ATOM, 32, PropModeReplace,
                         reinterpret_cast<const unsigned char*>(&s.netWmFullscreen), 1);
    s.x11.flush(s.display);
    s.wholeScreenAsked = true;
    return true;
}

// Leaving the whole screen that the window asked for itself: the window
// manager is told as SDL would tell it, by a message to the root window.
void X11Watch::LeaveAskedWholeScreen() {
    State& s = *state_;
    s.wholeScreenAsked = false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = s.window;
    e.xclient.message_type = s.netWmState;
    e.xclient.format = 32;
    e.xclient.data.l[0] = 0;  // remove
    e.xclient.data.l[1] = static_cast<long>(s.netWmFullscreen);
    e.xclient.data.l[3] = 1;  // from an application
    s.x11.sendEvent(s.display, DefaultRootWindow(s.display), False,
                    SubstructureNotifyMask | SubstructureRedirectMask, &e);
    s.x11.flush(s.display);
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
void X11Watch::ReleaseUnmapWait() {
    State& s = *state_;
    if (!s.watching) return;
    XEvent unmapped{};
    unmapped.xunmap.type = UnmapNotify;
    unmapped.xunmap.send_event = True;
    unmapped.xunmap.display = s.display;
    unmapped.xunmap.event = s.window;
    unmapped.xunmap.window = s.window;
    s.x11.putBackEvent(s.display, &unmapped);
}

void X11Watch::Unwatch() {
    State& s = *state_;
    if (!s.watching) return;
    s.x11.sync(s.display, False);
    // Stopped before the connection is closed, which it would take for lost.
    if (s.connectionWatch.joinable()) {
        (void)!write(s.stopWatch[1], "", 1);
        s.connectionWatch.join();
    }
    for (int& fd : s.stopWatch) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
    SDL_SetEventFilter(nullptr, nullptr);
    s.x11.setErrorHandler(previous);
    s.x11.setIoErrorHandler(previousIo);
    watched = 0;
    s.watching = false;
}

}  // namespace platform
