#include "platform/sdl/window_icon.h"

#include <SDL.h>

namespace platform {

void SetWindowIcon(SDL_Window* window) {
    // SDL only reads the pixels, and copies them for the window manager.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<unsigned char*>(kWindowIconRgba), kWindowIconWidth, kWindowIconHeight, 32,
        kWindowIconWidth * 4, SDL_PIXELFORMAT_RGBA32);
    if (icon == nullptr) return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

}  // namespace platform
