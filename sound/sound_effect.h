// A sound: the samples of one wave resource in one or more static buffers.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/audio/sound.h"

struct Player;
namespace platform {
class System;
}

struct SoundEffect {
    const uint8_t* waveData;
    uint32_t waveSize;
    int32_t copyCount;
    int32_t currentCopy;
    const char* name;  // the name it was created with, for the harness's log
    std::vector<platform::SoundBuffer*> copies;  // copyCount entries
};

// The wave resource `name` in `copies` buffers of `audio` (none without a
// device); null when the resource cannot be had, with a line on the debugger
// output of `system`.
SoundEffect* CreateSoundEffect(platform::System* system, platform::SoundDevice* audio,
                               const char* name, int32_t copies);
void FreeSoundEffect(SoundEffect* sound);
// 1 when a copy started playing.
int PlaySoundEffect(SoundEffect* sound, uint32_t flags);
// Pans and attenuates the first copy for a source at (x, z), as `listener` hears it.
void SetSoundPosition(SoundEffect* sound, float x, float z, int32_t rangeFactor,
                      const Player& listener);
platform::SoundBuffer* CreateWaveBuffer(platform::System* system, platform::SoundDevice* audio,
                                        const char* name);
int CopyWaveToBuffer(platform::SoundBuffer* buffer, const uint8_t* data, uint32_t size);
platform::SoundBuffer* AcquireCopy(SoundEffect* sound);
