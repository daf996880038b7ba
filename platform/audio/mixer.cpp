#include "platform/audio/mixer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/audio/master_stage.h"

namespace platform {

void SoundGains(int32_t volume, int32_t pan, float* left, float* right) {
    // Attenuations in hundredths of a decibel; -10000 or below is silence.
    const int32_t leftCents = volume - std::max(pan, 0);
    const int32_t rightCents = volume + std::min(pan, 0);
    *left = leftCents <= SOUND_VOLUME_MIN
                ? 0.0f
                : static_cast<float>(std::pow(10.0, static_cast<double>(leftCents) / 2000.0));
    *right = rightCents <= SOUND_VOLUME_MIN
                 ? 0.0f
                 : static_cast<float>(std::pow(10.0, static_cast<double>(rightCents) / 2000.0));
}

namespace {

// The sample memory a buffer and its duplicates share. A null memory means the
// device has taken it away: the buffer is lost until restored and refilled.
struct SampleStore {
    WaveFormat format;
    uint32_t bytes;
    uint32_t frames;
    std::shared_ptr<uint8_t[]> memory;
};

// What one buffer plays: its own position, pan and volume over shared samples.
struct Voice {
    std::shared_ptr<SampleStore> store;
    double position = 0.0;  // in source frames
    bool playing = false;
    bool looping = false;
    int32_t pan = 0;
    int32_t volume = 0;
    // Bumped by every change the game makes to position or playing, so that a
    // mix that ran meanwhile does not write back a stale position.
    uint64_t generation = 0;
};

// A voice's parameters taken under the lock, mixed outside it.
struct VoiceSnapshot {
    std::shared_ptr<Voice> voice;
    std::shared_ptr<uint8_t[]> memory;
    uint32_t frames;
    int channels;
    double step;
    double position;
    uint64_t generation;
    bool looping;
    float gainLeft, gainRight;
    bool ended;
};

std::shared_ptr<uint8_t[]> ZeroedMemory(uint32_t bytes) {
    std::shared_ptr<uint8_t[]> memory(new uint8_t[bytes]);
    std::memset(memory.get(), 0, bytes);
    return memory;
}

inline float SampleAt(const uint8_t* memory, uint32_t frame, int channels, int channel) {
    const uint8_t* p = memory + (static_cast<size_t>(frame) * channels + channel) * 2;
    return static_cast<float>(static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8))));
}

// The player's level as an amplitude: (level / 100) squared, a taper that
// follows the ear more closely than a straight line (half way is -12 dB, a
// step of 10 near the top about 2 dB, near the bottom far more).
float PlayerLevelGain(int level, bool muted) {
    if (muted || level <= 0) return 0.0f;
    if (level >= 100) return 1.0f;
    const float a = static_cast<float>(level) / 100.0f;
    return a * a;
}

// A change of the player's level glides over this long rather than jumping.
constexpr double kLevelRampSeconds = 0.005;

}  // namespace

class MixerCore {
  public:
    explicit MixerCore(int rate)
        : outputRate(rate),
          master(rate),
          levelStep(1.0f / static_cast<float>(kLevelRampSeconds * rate)) {}

    std::mutex mutex;  // guards the voices and every field of them
    std::vector<std::shared_ptr<Voice>> voices;
    const int outputRate;

    std::mutex mixMutex;  // one mix at a time; never taken by the game's thread
    std::vector<VoiceSnapshot> snapshots;
    std::vector<float> accumulator;
    MasterStage master;      // and its state, under mixMutex as well
    float levelGain = 1.0f;  // the player's level as the last mix left it
    const float levelStep;   // the most levelGain moves in one frame

    // Set by the game's thread, read once by each mix.
    std::atomic<int> playerLevel{100};
    std::atomic<bool> muted{false};
    std::atomic<bool> paused{false};

    void Remove(const std::shared_ptr<Voice>& voice) {
        std::lock_guard<std::mutex> lock(mutex);
        voices.erase(std::remove(voices.begin(), voices.end(), voice), voices.end());
    }

    void Mix(int16_t* stereo, int frames);

  private:
    // Mixes `frames` frames, the player's level gliding towards `target`.
    void MixFrames(int16_t* stereo, int frames, float target);
    bool silent_ = false;  // paused, and faded out
};

namespace {

class MixerBuffer final : public SoundBuffer {
  public:
    MixerBuffer(std::shared_ptr<MixerCore> core, std::shared_ptr<Voice> voice)
        : core_(std::move(core)), voice_(std::move(voice)) {}

    std::shared_ptr<Voice>& voice() { return voice_; }

    bool Lock(uint32_t offset, uint32_t bytes, void** region1, uint32_t* length1, void** region2,
              uint32_t* length2) override {
        std::lock_guard<std::mutex> lock(core_->mutex);
        SampleStore& store = *voice_->store;
        if (!store.memory || bytes == 0 || bytes > store.bytes || offset >= store.bytes)
            return false;
        const uint32_t first = std::min(bytes, store.bytes - offset);
        // The memory stays alive until Unlock even if the device takes it meanwhile.
        locked_ = store.memory;
        if (region1) *region1 = locked_.get() + offset;
        if (length1) *length1 = first;
        if (region2) *region2 = bytes > first ? locked_.get() : nullptr;
        if (length2) *length2 = bytes - first;
        return true;
    }

    bool Unlock(void* region1, uint32_t, void*, uint32_t) override {
        std::lock_guard<std::mutex> lock(core_->mutex);
        if (!locked_) return false;
        const uint8_t* base = locked_.get();
        const uint8_t* p = static_cast<const uint8_t*>(region1);
        const bool ours = p >= base && p < base + voice_->store->bytes;
        locked_.reset();
        return ours;
    }

    bool GetStatus(uint32_t* status) override {
        if (status == nullptr) return false;
        std::lock_guard<std::mutex> lock(core_->mutex);
        uint32_t s = 0;
        if (voice_->playing) s |= SOUND_STATUS_PLAYING;
        if (voice_->playing && voice_->looping) s |= SOUND_STATUS_LOOPING;
        if (!voice_->store->memory) s |= SOUND_STATUS_LOST;
        *status = s;
        return true;
    }

    bool Play(uint32_t flags) override {
        std::lock_guard<std::mutex> lock(core_->mutex);
        if (!voice_->store->memory) return false;
        voice_->playing = true;
        voice_->looping = (flags & SOUND_PLAY_LOOPING) != 0;
        ++voice_->generation;
        return true;
    }

    bool Stop() override {
        std::lock_guard<std::mutex> lock(core_->mutex);
        voice_->playing = false;
        ++voice_->generation;
        return true;
    }

    bool SetCurrentPosition(uint32_t bytePosition) override {
        std::lock_guard<std::mutex> lock(core_->mutex);
        const SampleStore& store = *voice_->store;
        if (bytePosition >= store.bytes) return false;
        voice_->position = static_cast<double>(bytePosition / store.format.blockAlign);
        ++voice_->generation;
        return true;
    }

    uint32_t CurrentPosition() override {
        std::lock_guard<std::mutex> lock(core_->mutex);
        const uint32_t frame = static_cast<uint32_t>(voice_->position);
        return frame * voice_->store->format.blockAlign;
    }

    bool Restore() override {
        std::lock_guard<std::mutex> lock(core_->mutex);
        SampleStore& store = *voice_->store;
        // The memory comes back empty: the owner must copy the samples in again.
        if (!store.memory) store.memory = ZeroedMemory(store.bytes);
        ++voice_->generation;
        return true;
    }

    bool SetPan(int32_t pan) override {
        if (pan < SOUND_PAN_LEFT || pan > SOUND_PAN_RIGHT) return false;
        std::lock_guard<std::mutex> lock(core_->mutex);
        voice_->pan = pan;
        return true;
    }

    bool SetVolume(int32_t volume) override {
        if (volume < SOUND_VOLUME_MIN || volume > 0) return false;
        std::lock_guard<std::mutex> lock(core_->mutex);
        voice_->volume = volume;
        return true;
    }

    int32_t Pan() override {
        std::lock_guard<std::mutex> lock(core_->mutex);
        return voice_->pan;
    }

    int32_t Volume() override {
        std::lock_guard<std::mutex> lock(core_->mutex);
        return voice_->volume;
    }

    void Release() override {
        core_->Remove(voice_);
        delete this;
    }

  private:
    std::shared_ptr<MixerCore> core_;
    std::shared_ptr<Voice> voice_;
    std::shared_ptr<uint8_t[]> locked_;
};

bool FormatSupported(const WaveFormat& f) {
    return f.formatTag == 1 && (f.channels == 1 || f.channels == 2) && f.bitsPerSample == 16 &&
           f.blockAlign == f.channels * 2 && f.samplesPerSec >= 1000 && f.samplesPerSec <= 192000;
}

}  // namespace

void MixerCore::Mix(int16_t* stereo, int frames) {
    if (stereo == nullptr || frames <= 0) return;
    std::lock_guard<std::mutex> mixLock(mixMutex);
    const float target = PlayerLevelGain(playerLevel.load(std::memory_order_relaxed),
                                         muted.load(std::memory_order_relaxed));
    if (!paused.load(std::memory_order_acquire)) {
        silent_ = false;  // from silence, the level glides back up
        MixFrames(stereo, frames, target);
        return;
    }
    // Pausing, the sound fades out over the level's glide, which is all that
    // moves; paused, nothing moves: not the voices, not what the master
    // stage holds back. The mix after the pause goes on from there.
    int fading = 0;
    if (!silent_) {
        fading = std::min(frames, static_cast<int>(std::ceil(levelGain / levelStep)));
        if (fading > 0) MixFrames(stereo, fading, 0.0f);
        levelGain = 0.0f;
        silent_ = true;
    }
    std::memset(stereo + 2 * fading, 0, static_cast<size_t>(frames - fading) * 2 * sizeof(int16_t));
}

void MixerCore::MixFrames(int16_t* stereo, int frames, float target) {
    snapshots.clear();
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const std::shared_ptr<Voice>& v : voices) {
            if (!v->playing || !v->store->memory) continue;
            VoiceSnapshot s;
            s.voice = v;
            s.memory = v->store->memory;
            s.frames = v->store->frames;
            s.channels = v->store->format.channels;
            s.step = static_cast<double>(v->store->format.samplesPerSec) / outputRate;
            s.position = v->position;
            s.generation = v->generation;
            s.looping = v->looping;
            SoundGains(v->volume, v->pan, &s.gainLeft, &s.gainRight);
            s.ended = false;
            snapshots.push_back(std::move(s));
        }
    }

    accumulator.assign(static_cast<size_t>(frames) * 2, 0.0f);
    for (VoiceSnapshot& s : snapshots) {
        const uint8_t* memory = s.memory.get();
        const uint32_t n = s.frames;
        const int rightChannel = s.channels == 2 ? 1 : 0;
        double pos = s.position;
        for (int out = 0; out < frames; ++out) {
            const uint32_t i = static_cast<uint32_t>(pos);
            const float frac = static_cast<float>(pos - i);
            // Past the last frame a loop goes on from the first; a single play holds the last.
            const uint32_t next = i + 1 < n ? i + 1 : (s.looping ? 0 : i);
            const float l0 = SampleAt(memory, i, s.channels, 0);
            const float l1 = SampleAt(memory, next, s.channels, 0);
            const float r0 = SampleAt(memory, i, s.channels, rightChannel);
            const float r1 = SampleAt(memory, next, s.channels, rightChannel);
            accumulator[2 * out] += (l0 + (l1 - l0) * frac) * s.gainLeft;
            accumulator[2 * out + 1] += (r0 + (r1 - r0) * frac) * s.gainRight;
            pos += s.step;
            if (pos >= n) {
                if (!s.looping) {
                    s.ended = true;
                    break;
                }
                pos = std::fmod(pos, static_cast<double>(n));
            }
        }
        s.position = s.ended ? 0.0 : pos;
    }

    {
        std::lock_guard<std::mutex> lock(mutex);
        for (VoiceSnapshot& s : snapshots) {
            Voice& v = *s.voice;
            if (v.generation != s.generation) continue;  // the game changed it meanwhile
            v.position = s.position;
            if (s.ended) v.playing = false;
        }
    }
    snapshots.clear();  // drops the references outside the game's lock

    master.Process(accumulator.data(), frames);

    // The player's level comes after the limiter, so that it can only turn
    // the game down. At 100 the output is the master stage's, untouched.
    for (int f = 0; f < frames; ++f) {
        if (levelGain != target)
            levelGain = levelGain < target ? std::min(target, levelGain + levelStep)
                                           : std::max(target, levelGain - levelStep);
        if (levelGain == 1.0f) continue;
        accumulator[2 * f] *= levelGain;
        accumulator[2 * f + 1] *= levelGain;
    }

    for (size_t k = 0; k < accumulator.size(); ++k) {
        const float v = std::nearbyint(accumulator[k]);
        stereo[k] = static_cast<int16_t>(std::clamp(v, -32768.0f, 32767.0f));
    }
}

MixerSoundDevice::MixerSoundDevice(int outputRate)
    : core_(std::make_shared<MixerCore>(outputRate > 0 ? outputRate : 44100)),
      outputRate_(outputRate > 0 ? outputRate : 44100) {}

MixerSoundDevice::~MixerSoundDevice() = default;

SoundBuffer* MixerSoundDevice::CreateSoundBuffer(const WaveFormat& format, uint32_t bytes) {
    if (!FormatSupported(format) || bytes < format.blockAlign) return nullptr;
    auto store = std::make_shared<SampleStore>();
    store->format = format;
    store->bytes = bytes;
    store->frames = bytes / format.blockAlign;
    store->memory = ZeroedMemory(bytes);
    auto voice = std::make_shared<Voice>();
    voice->store = std::move(store);
    {
        std::lock_guard<std::mutex> lock(core_->mutex);
        core_->voices.push_back(voice);
    }
    return new MixerBuffer(core_, std::move(voice));
}

SoundBuffer* MixerSoundDevice::DuplicateSoundBuffer(SoundBuffer* original) {
    auto* source = dynamic_cast<MixerBuffer*>(original);
    if (source == nullptr) return nullptr;
    auto voice = std::make_shared<Voice>();
    {
        std::lock_guard<std::mutex> lock(core_->mutex);
        const Voice& from = *source->voice();
        if (!from.store->memory) return nullptr;
        // Same samples and the same pan and volume to begin with; stopped at the start.
        voice->store = from.store;
        voice->pan = from.pan;
        voice->volume = from.volume;
        core_->voices.push_back(voice);
    }
    return new MixerBuffer(core_, std::move(voice));
}

void MixerSoundDevice::LoseBuffer(SoundBuffer* buffer) {
    auto* target = dynamic_cast<MixerBuffer*>(buffer);
    if (target == nullptr) return;
    std::lock_guard<std::mutex> lock(core_->mutex);
    const std::shared_ptr<SampleStore> store = target->voice()->store;
    store->memory.reset();
    // Every buffer on that memory stops with it.
    for (const std::shared_ptr<Voice>& v : core_->voices) {
        if (v->store != store) continue;
        v->playing = false;
        ++v->generation;
    }
}

void MixerSoundDevice::Mix(int16_t* stereo, int frames) {
    core_->Mix(stereo, frames);
}

void MixerSoundDevice::SetPlayerLevel(int level, bool muted) {
    core_->playerLevel.store(std::clamp(level, 0, 100), std::memory_order_relaxed);
    core_->muted.store(muted, std::memory_order_relaxed);
}

void MixerSoundDevice::SetPaused(bool paused) {
    core_->paused.store(paused, std::memory_order_release);
}

int MixerSoundDevice::Latency() const {
    return core_->master.Latency();
}

std::unique_ptr<SoundDevice> CreateHeadlessSoundDevice(int outputRate) {
    return std::make_unique<MixerSoundDevice>(outputRate);
}

}  // namespace platform
