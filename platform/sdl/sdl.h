// The desktop's platform: SDL2 with X11 (or Wayland) and OpenGL 3.3.
#pragma once

#include <memory>
#include <string>

#include "platform/audio/sound.h"
#include "platform/system/system.h"

namespace platform {

// The SDL2 + OpenGL system for the real game, its window opened by `window`,
// the player's keyboard, mouse and gamepads read by `input`.
std::unique_ptr<System> CreateSdlSystem(const WindowOptions& window = {},
                                        const InputOptions& input = {});
// Whether `name` is the name of a key (SDL's name of its scancode: "W",
// "Left", "Space", "Left Ctrl"; in any case), as the input options take it.
bool KnownKeyName(const std::string& name);
// Two threads for Mesa's software renderer, unless the environment already
// says how many. It sets LP_NUM_THREADS in the process's environment, which
// no other thread may be reading meanwhile: called once at the very start of
// main, before any thread (SDL's, the sound's, the X11 watch's) exists.
void ChooseRendererThreads();
// The mixer on an SDL audio device; null when there is none.
std::unique_ptr<SoundDevice> CreateSdlSoundDevice();

}  // namespace platform
