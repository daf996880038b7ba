// The sound device: static buffers that hold a whole sound, duplicates that
// share the samples, pan and volume in hundredths of a decibel, a mixer that
// runs off the game's thread, and over it all the master stage (a fixed gain
// and a limiter, platform/audio/master_stage.h) and the player's level. The
// game's thread never waits for it.
#pragma once

#include <cstdint>
#include <memory>

namespace platform {

struct WaveFormat {
    uint16_t formatTag;
    uint16_t channels;
    uint32_t samplesPerSec;
    uint32_t avgBytesPerSec;
    uint16_t blockAlign;
    uint16_t bitsPerSample;
};

constexpr uint32_t SOUND_STATUS_PLAYING = 0x1;
constexpr uint32_t SOUND_STATUS_LOOPING = 0x4;
constexpr uint32_t SOUND_STATUS_LOST = 0x2;
constexpr uint32_t SOUND_PLAY_LOOPING = 0x1;
constexpr int32_t SOUND_PAN_LEFT = -10000;
constexpr int32_t SOUND_PAN_RIGHT = 10000;
constexpr int32_t SOUND_VOLUME_MIN = -10000;

class SoundDevice;

class SoundBuffer {
  public:
    virtual ~SoundBuffer() = default;
    // One or two regions covering `bytes` from `offset` (wrapping round the
    // end of the buffer). Fails for a lost buffer or a size past its length.
    virtual bool Lock(uint32_t offset, uint32_t bytes, void** region1, uint32_t* length1,
                      void** region2, uint32_t* length2) = 0;
    virtual bool Unlock(void* region1, uint32_t length1, void* region2, uint32_t length2) = 0;
    virtual bool GetStatus(uint32_t* status) = 0;
    virtual bool Play(uint32_t flags) = 0;
    virtual bool Stop() = 0;
    virtual bool SetCurrentPosition(uint32_t bytePosition) = 0;
    virtual uint32_t CurrentPosition() = 0;
    virtual bool Restore() = 0;
    virtual bool SetPan(int32_t pan) = 0;
    virtual bool SetVolume(int32_t volume) = 0;
    virtual int32_t Pan() = 0;
    virtual int32_t Volume() = 0;
    // Frees this buffer (a duplicate keeps the shared samples alive).
    virtual void Release() = 0;
};

class SoundDevice {
  public:
    virtual ~SoundDevice() = default;
    // A buffer of `bytes` sample bytes in `format`, pan 0 and volume 0; null on failure.
    virtual SoundBuffer* CreateSoundBuffer(const WaveFormat& format, uint32_t bytes) = 0;
    virtual SoundBuffer* DuplicateSoundBuffer(SoundBuffer* original) = 0;
    // Test hook: the buffer loses its memory, as a device may do.
    virtual void LoseBuffer(SoundBuffer* buffer) = 0;
    // Mixes `frames` stereo frames of 16-bit samples at the output rate.
    // The SDL device calls it from its callback; the headless device is pulled.
    virtual void Mix(int16_t* stereo, int frames) = 0;
    virtual int OutputRate() const = 0;
    // The player's volume over every sound at once: 0 (silent) to 100 (as
    // the game is mixed), and mute. Takes effect from the next mix on.
    virtual void SetPlayerLevel(int level, bool muted) = 0;
    // Paused: the output is silent and every voice holds where it is.
    virtual void SetPaused(bool paused) = 0;
};

// The mixer with no output of its own: the harness pulls it.
std::unique_ptr<SoundDevice> CreateHeadlessSoundDevice(int outputRate = 44100);

// left = 10^((volume - max(pan, 0)) / 2000), right = 10^((volume + min(pan, 0)) / 2000),
// exactly 0 at -10000.
void SoundGains(int32_t volume, int32_t pan, float* left, float* right);

}  // namespace platform
