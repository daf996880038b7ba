// The mixer on a real output: SDL's default audio device, stereo, 16-bit, at
// the rate the device prefers. SDL's thread pulls the mix; the game never waits.
#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>

#include "platform/audio/mixer.h"
#include "platform/sdl/sdl.h"

namespace platform {

namespace {

// What SDL's callback mixes into; set before the device is unpaused.
struct CallbackTarget {
    SoundDevice* device = nullptr;
};

void AudioCallback(void* userdata, Uint8* stream, int len) {
    auto* target = static_cast<CallbackTarget*>(userdata);
    const int frames = len / static_cast<int>(2 * sizeof(int16_t));
    if (target->device == nullptr) {
        SDL_memset(stream, 0, static_cast<size_t>(len));
        return;
    }
    target->device->Mix(reinterpret_cast<int16_t*>(stream), frames);
}

class SdlSoundDevice final : public MixerSoundDevice {
  public:
    SdlSoundDevice(SDL_AudioDeviceID id, int rate, std::unique_ptr<CallbackTarget> target)
        : MixerSoundDevice(rate), id_(id), target_(std::move(target)) {
        target_->device = this;
        SDL_PauseAudioDevice(id_, 0);
    }

    // The callback must be finished before the mixer goes away.
    ~SdlSoundDevice() override {
        SDL_CloseAudioDevice(id_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

  private:
    SDL_AudioDeviceID id_;
    std::unique_ptr<CallbackTarget> target_;
};

// ALSA's library prints every step of a failed open on standard error (eight
// lines for a machine without a sound card) before SDL hands us its one-line
// reason. SDL loads the library at run time, so the game loads the same copy
// first and points its error reporting at nothing while the device is tried;
// the game's own line says what went wrong.
void SilentAlsaError(const char*, int, const char*, int, const char*, ...) {}

class QuietAlsa {
  public:
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);

    QuietAlsa() {
        library_ = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (library_ == nullptr) return;  // no ALSA: nothing of it can speak
        set_ = reinterpret_cast<SetHandler>(dlsym(library_, "snd_lib_error_set_handler"));
        if (set_ != nullptr) set_(SilentAlsaError);
    }
    // Back to ALSA's own reporting for whatever happens while the game plays.
    ~QuietAlsa() {
        if (set_ != nullptr) set_(nullptr);
        if (library_ != nullptr) dlclose(library_);
    }
    QuietAlsa(const QuietAlsa&) = delete;
    QuietAlsa& operator=(const QuietAlsa&) = delete;

  private:
    void* library_ = nullptr;
    SetHandler set_ = nullptr;
};

}  // namespace

std::unique_ptr<SoundDevice> CreateSdlSoundDevice() {
    const QuietAlsa quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "velmarond: no sound: %s\n", SDL_GetError());
        return nullptr;
    }
    auto target = std::make_unique<CallbackTarget>();
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = AudioCallback;
    want.userdata = target.get();
    SDL_AudioSpec have;
    SDL_zero(have);
    // SDL converts format and channels for us; the rate is the device's own.
    const SDL_AudioDeviceID id =
        SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (id == 0) {
        std::fprintf(stderr, "velmarond: no sound: %s\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    return std::make_unique<SdlSoundDevice>(id, have.freq, std::move(target));
}

}  // namespace platform
