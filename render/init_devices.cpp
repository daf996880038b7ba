/*
 * Creates the graphics system, the sounds and then the drawing device, storing each in Devices as
 * it goes. The system pointer must be set beforehand. When the device cannot be made, the sounds
 * are already loaded and stay with Devices until ReleaseSounds runs.
 */
#include "render/init_devices.h"

using namespace platform;

void Devices::ReleaseSounds() {
    // One pass over the table per rank, so releaseRank decides the order, not the table. Cleared
    // pointers let the destructor call this again.
    for (int rank = 0; rank < kSoundCount; ++rank)
        for (const SoundEntry& e : kSounds)
            if (e.releaseRank == rank) {
                FreeSoundEffect(sounds[static_cast<int>(e.id)]);
                sounds[static_cast<int>(e.id)] = nullptr;
            }
    audio.reset();
}

bool InitDevices(Devices& w) {
    w.graphics = w.system->CreateGraphics();
    if (!w.graphics) return false;

    w.audio = w.system->CreateSound();
    if (w.audio) {
        for (const SoundEntry& e : kSounds)
            w.sounds[static_cast<int>(e.id)] =
                CreateSoundEffect(w.system, w.audio.get(), e.resource, e.copies);
    }

    PresentParameters params;
    params.backBufferFormat = BackBufferFormat::R5G6B5;
    params.multiSampleType = 0;

    // The last supported combination wins: X8R8G8B8 over R5G6B5, more samples over fewer.
    int best = -1;
    for (int f = 0; f < 2; ++f)
        for (int s = 0; s < 3; ++s)
            if (w.graphics->CheckDeviceMultiSampleType(static_cast<BackBufferFormat>(f), s + 2))
                best = 3 * f + s;
    // A best of 4 gives 4 / 3 = 1, X8R8G8B8, and 4 % 3 + 2 = 3 samples; -1 keeps R5G6B5 without
    // multisampling.
    if (best >= 0) {
        if (best / 3 == 1) params.backBufferFormat = BackBufferFormat::X8R8G8B8;
        params.multiSampleType = best % 3 + 2;
    }
    w.multisampleBest = best;

    w.device = w.graphics->CreateDevice(params);
    if (!w.device) return false;

    Device& d = *w.device;
    if (best != -1) d.SetRenderState(RenderState::MultisampleAntialias, 1);
    d.SetRenderState(RenderState::ZEnable, 1);
    d.SetRenderState(RenderState::FillMode, FILL_WIREFRAME);
    d.SetRenderState(RenderState::AlphaBlendEnable, 1);
    return true;
}
