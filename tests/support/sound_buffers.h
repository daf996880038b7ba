// Sound buffers for the mixer's tests: 16-bit PCM filled through Lock, as
// the game fills its own.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/audio/sound.h"

platform::WaveFormat Pcm16(uint16_t channels, uint32_t rate);

// A buffer of `device` holding `samples` (interleaved when stereo); null when
// it cannot be made or filled.
platform::SoundBuffer* MakeBuffer(platform::SoundDevice& device, uint16_t channels, uint32_t rate,
                                  const std::vector<int16_t>& samples);
