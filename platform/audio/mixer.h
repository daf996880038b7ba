// The software mixer behind every sound device. The output side (the SDL
// callback, or the harness pulling frames) only decides who calls Mix.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/audio/sound.h"

namespace platform {

class MixerCore;

// A sound device whose buffers are mixed in software. Buffers keep the mixer
// alive, so a buffer released after its device is gone is still safe.
class MixerSoundDevice : public SoundDevice {
  public:
    explicit MixerSoundDevice(int outputRate);
    ~MixerSoundDevice() override;

    SoundBuffer* CreateSoundBuffer(const WaveFormat& format, uint32_t bytes) override;
    SoundBuffer* DuplicateSoundBuffer(SoundBuffer* original) override;
    void LoseBuffer(SoundBuffer* buffer) override;
    // Called from one thread at a time (the audio callback, or the harness).
    void Mix(int16_t* stereo, int frames) override;
    int OutputRate() const override { return outputRate_; }
    // Safe from any thread: the next mix reads them.
    void SetPlayerLevel(int level, bool muted) override;
    void SetPaused(bool paused) override;

    // How many frames the master stage holds the sound back by (its look-ahead).
    int Latency() const;

  protected:
    std::shared_ptr<MixerCore> core_;
    int outputRate_;
};

}  // namespace platform
