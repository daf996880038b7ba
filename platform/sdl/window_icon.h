// The window's icon: the game's icon (docs/icons/velmarond.svg) at 64 x 64,
// the same picture the desktop shows for it, embedded at build time.
#pragma once

struct SDL_Window;

namespace platform {

// Four bytes a pixel (red, green, blue, alpha), the top row first.
extern const int kWindowIconWidth;
extern const int kWindowIconHeight;
extern const unsigned char kWindowIconRgba[];

// Gives the window the icon; a window without one (SDL could not make its
// surface) is left as it was.
void SetWindowIcon(SDL_Window* window);

}  // namespace platform
