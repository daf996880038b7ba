#include "sound/sound_effect.h"

#include <cmath>
#include <cstring>
#include <string>

#include "core/little_endian.h"
#include "core/player.h"
#include "core/trig.h"
#include "platform/files/resources.h"
#include "sound/wave_resource.h"

using platform::SoundBuffer;
using platform::SoundDevice;

namespace {

// The "fmt " body as the device takes it. The parser hands out a body that
// follows its chunk header, so the body's size sits in the four bytes before
// it; a 14-byte body has no bits per sample, which no device accepts.
platform::WaveFormat FormatFromChunk(const uint8_t* body) {
    const uint32_t size = ReadLe32(body - 4);
    platform::WaveFormat f;
    f.formatTag = ReadLe16(body);
    f.channels = ReadLe16(body + 2);
    f.samplesPerSec = ReadLe32(body + 4);
    f.avgBytesPerSec = ReadLe32(body + 8);
    f.blockAlign = ReadLe16(body + 12);
    f.bitsPerSample = size >= 16 ? ReadLe16(body + 14) : 0;
    return f;
}

}  // namespace

int CopyWaveToBuffer(SoundBuffer* buffer, const uint8_t* data, uint32_t size) {
    if (buffer == nullptr || data == nullptr || size == 0) return 0;
    void* region1 = nullptr;
    void* region2 = nullptr;
    uint32_t length1 = 0, length2 = 0;
    if (!buffer->Lock(0, size, &region1, &length1, &region2, &length2)) return 0;
    std::memcpy(region1, data, length1);
    if (length2 != 0) std::memcpy(region2, data + length1, length2);
    buffer->Unlock(region1, length1, region2, length2);
    return 1;
}

SoundBuffer* CreateWaveBuffer(platform::System* system, SoundDevice* audio, const char* name) {
    const uint8_t* format = nullptr;
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    if (!LoadWaveResource(system, name, &format, &data, &size)) return nullptr;
    if (audio == nullptr) return nullptr;
    SoundBuffer* buffer = audio->CreateSoundBuffer(FormatFromChunk(format), size);
    if (buffer == nullptr) return nullptr;
    if (!CopyWaveToBuffer(buffer, data, size)) {
        buffer->Release();
        return nullptr;
    }
    return buffer;
}

SoundEffect* CreateSoundEffect(platform::System* system, SoundDevice* audio, const char* name,
                               int32_t copies) {
    const uint8_t* format = nullptr;
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    if (!LoadWaveResource(system, name, &format, &data, &size)) {
        // The loader has said which step failed; this says which sound is
        // missing and why.
        std::string line = "Sound ";
        line += name != nullptr ? name : "(unnamed)";
        line += platform::LoadResource(name).empty()
                    ? " not loaded: no embedded resource of that name\n"
                    : " not loaded: its resource is no usable wave file\n";
        WriteDebugOutput(system, line.c_str());
        return nullptr;
    }
    if (copies < 1) copies = 1;

    auto* sound = new SoundEffect;
    sound->waveData = data;
    sound->waveSize = size;
    sound->copyCount = copies;
    sound->currentCopy = 0;
    sound->name = name;
    sound->copies.assign(static_cast<size_t>(copies), nullptr);

    std::vector<SoundBuffer*>& copy = sound->copies;
    // Without a first copy the sound exists but never plays.
    copy[0] = CreateWaveBuffer(system, audio, name);
    for (int32_t i = 1; i < sound->copyCount; ++i) {
        copy[i] =
            audio != nullptr && copy[0] != nullptr ? audio->DuplicateSoundBuffer(copy[0]) : nullptr;
        if (copy[i] == nullptr) copy[i] = CreateWaveBuffer(system, audio, name);
        if (copy[i] == nullptr) {
            FreeSoundEffect(sound);
            return nullptr;
        }
    }
    return sound;
}

void FreeSoundEffect(SoundEffect* sound) {
    if (sound == nullptr) return;
    for (SoundBuffer*& copy : sound->copies) {
        if (copy != nullptr) {
            copy->Release();
            copy = nullptr;
        }
    }
    delete sound;
}

SoundBuffer* AcquireCopy(SoundEffect* sound) {
    if (sound == nullptr) return nullptr;
    std::vector<SoundBuffer*>& copies = sound->copies;
    SoundBuffer* copy = copies[sound->currentCopy];
    if (copy == nullptr) return nullptr;
    // A status that cannot be read counts as neither playing nor lost.
    uint32_t status = 0;
    if (!copy->GetStatus(&status)) status = 0;

    if (status & platform::SOUND_STATUS_PLAYING) {
        // A sound with one copy is not restarted while it plays.
        if (sound->copyCount < 2) return nullptr;
        sound->currentCopy += 1;
        if (sound->currentCopy >= sound->copyCount) sound->currentCopy = 0;
        copy = copies[sound->currentCopy];
        if (copy == nullptr) return nullptr;
        if (!copy->GetStatus(&status)) status = 0;
        if (status & platform::SOUND_STATUS_PLAYING) {
            // Every copy is busy: this one is taken over from the start.
            copy->Stop();
            copy->SetCurrentPosition(0);
        }
    }

    if (status & platform::SOUND_STATUS_LOST) {
        if (!copy->Restore()) return nullptr;
        if (!CopyWaveToBuffer(copy, sound->waveData, sound->waveSize)) return nullptr;
    }
    return copy;
}

int PlaySoundEffect(SoundEffect* sound, uint32_t flags) {
    if (sound == nullptr) return 0;
    // Only a sound with one copy may loop.
    if ((flags & platform::SOUND_PLAY_LOOPING) && sound->copyCount != 1) return 0;
    SoundBuffer* copy = AcquireCopy(sound);
    if (copy == nullptr) return 0;
    if (!copy->Play(flags)) return 0;
    return 1;
}

// Called by the frame function every tick for the guide's lines, and right
// after an event sound starts, to place it where it happened.
void SetSoundPosition(SoundEffect* sound, float x, float z, int32_t rangeFactor,
                      const Player& listener) {
    if (sound == nullptr || sound->copies[0] == nullptr) return;
    if (rangeFactor < 1) rangeFactor = 1;  // a zero range would divide by zero

    const float dx = x - listener.x;
    const float dz = z - listener.z;
    // The source's direction relative to the view: left is negative pan.
    const float a = Atan2(dz, dx) - listener.yaw;
    const int32_t pan = static_cast<int32_t>(-500.0f * Sin(a));
    sound->copies[0]->SetPan(pan);

    const float distance = std::sqrt(dx * dx + dz * dz);
    if (distance < 8.0f) {
        sound->copies[0]->SetVolume(0);
        return;
    }
    const int32_t step = -100 / rangeFactor;
    int32_t volume = static_cast<int32_t>((distance - 8.0f) * static_cast<float>(step));
    if (volume < -10000) volume = -10000;
    sound->copies[0]->SetVolume(volume);
}
