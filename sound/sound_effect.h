// A sound: the samples of one wave resource in one or more static buffers.
#pragma once

#include <cstdint>

#include "platform/sound.h"

struct SoundEffect {
    const uint8_t* waveData;
    uint32_t waveSize;
    int32_t copyCount;
    int32_t currentCopy;
    const char* name;  // the name it was created with, for the harness's log
    platform::SoundBuffer* copies[1];  // copyCount entries, allocated with the record
};

SoundEffect* CreateSoundEffect(platform::SoundDevice* directSound, const char* name,
                               int32_t copies);
void FreeSoundEffect(SoundEffect* sound);
int PlaySoundEffect(SoundEffect* sound, uint32_t flags);
void SetSoundPosition(SoundEffect* sound, float x, float z, int32_t rangeFactor);
platform::SoundBuffer* CreateWaveBuffer(platform::SoundDevice* directSound, const char* name);
int CopyWaveToBuffer(platform::SoundBuffer* buffer, const uint8_t* data, uint32_t size);
platform::SoundBuffer* AcquireCopy(SoundEffect* sound);
