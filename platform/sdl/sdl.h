// The desktop's platform: SDL2 with X11 (or Wayland) and OpenGL 3.3.
#pragma once

#include <memory>

#include "platform/audio/sound.h"
#include "platform/system/system.h"

namespace platform {

// The SDL2 + OpenGL system for the real game.
std::unique_ptr<System> CreateSdlSystem(const WindowOptions& window = {});
// The mixer on an SDL audio device; null when there is none.
std::unique_ptr<SoundDevice> CreateSdlSoundDevice();

}  // namespace platform
