// The output devices the game draws and plays through, and the system under
// them: made once at start-up, released once at shutdown.
#pragma once

#include <memory>

#include "platform/audio/sound.h"
#include "platform/draw/graphics.h"
#include "platform/system/system.h"
#include "sound/sound_effect.h"
#include "sound/sound_table.h"

struct Devices {
    Devices() = default;
    Devices(const Devices&) = delete;
    Devices& operator=(const Devices&) = delete;
    // Frees the sound effects that are still there, before their device goes.
    ~Devices() { ReleaseSounds(); }

    SoundEffect* Sound(SoundId id) const { return sounds[static_cast<int>(id)]; }
    // Frees the ten sound effects in their release order, then the sound device.
    void ReleaseSounds();

    platform::System* system = nullptr;
    // What each frame's input is read from: the player's own, or a replay or
    // a recording over it.
    platform::InputSource* input = nullptr;
    std::unique_ptr<platform::GraphicsSystem> graphics;
    std::unique_ptr<platform::Device> device;
    std::unique_ptr<platform::SoundDevice> audio;
    SoundEffect* sounds[kSoundCount] = {};  // null without a sound device
    int multisampleBest = -1;               // what the probe chose
};
