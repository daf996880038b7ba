#include "support/sound_buffers.h"

#include <cstring>

platform::WaveFormat Pcm16(uint16_t channels, uint32_t rate) {
    return platform::WaveFormat{
        1, channels, rate, rate * channels * 2u, static_cast<uint16_t>(channels * 2), 16};
}

platform::SoundBuffer* MakeBuffer(platform::SoundDevice& device, uint16_t channels, uint32_t rate,
                                  const std::vector<int16_t>& samples) {
    const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
    platform::SoundBuffer* b = device.CreateSoundBuffer(Pcm16(channels, rate), bytes);
    if (b == nullptr) return nullptr;
    void *r1, *r2;
    uint32_t l1, l2;
    if (!b->Lock(0, bytes, &r1, &l1, &r2, &l2)) return nullptr;
    std::memcpy(r1, samples.data(), l1);
    b->Unlock(r1, l1, r2, l2);
    return b;
}
