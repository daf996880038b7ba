// The game window's watch on X11: what the game asks of Xlib itself, from the
// copy SDL has loaded. An X server that destroys the window (a window
// manager's kill, xdotool windowclose) makes every later drawing into it fail
// with an X error, and Xlib's own handler prints each error and exits with
// status 1; the watch takes the errors about the game's window as the
// window's end, which the game then handles as a close. A connection that is
// lost ends the game at once, its outputs finished. The watch also asks a
// window manager for the whole screen without SDL's wait, and releases SDL's
// wait on the window's unmapping as it is destroyed.
#pragma once

#include <memory>

struct SDL_Window;

namespace platform {

class X11Watch {
  public:
    X11Watch();
    ~X11Watch();
    X11Watch(const X11Watch&) = delete;
    X11Watch& operator=(const X11Watch&) = delete;

    // Starts watching `window`, when it is on X11 and Xlib's calls are there;
    // else nothing is watched and the rest does nothing.
    void Watch(SDL_Window* window);
    bool Watching() const;
    // After the window is destroyed: what that still sends about it is
    // answered while the game's handler listens, and then Xlib's handlers
    // are as they were.
    void Unwatch();
    // The X server has destroyed the watched window.
    static bool WindowGone();

    // The window, not yet mapped, asks a window manager for the whole screen
    // through its _NET_WM_STATE; without one it covers the screen by its
    // size. False when Xlib's calls for it are not there.
    bool AskForWholeScreen();
    // The window is fullscreen by its own request, of which SDL knows nothing.
    bool WholeScreenAsked() const;
    // Leaves the whole screen that the window asked for itself.
    void LeaveAskedWholeScreen();

    // Puts the word that the window is unmapped at the head of Xlib's queue,
    // just before SDL destroys the window (see x11_watch.cpp).
    void ReleaseUnmapWait();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace platform
