#include "render/init_devices.h"

#include "flow/world.h"

using namespace platform;

// Called once by the program entry, before the world is set up.
int32_t InitDevices() {
    World& w = TheWorld();
    w.direct3D = w.system->CreateGraphics();
    if (!w.direct3D) return E_FAIL;

    w.directSound = w.system->CreateSound();
    if (w.directSound && !w.directSound->SetCooperativeLevel()) w.directSound.reset();
    if (w.directSound) {
        for (int i = 0; i < SOUND_COUNT; ++i)
            w.sounds[i] = CreateSoundEffect(w.directSound.get(), soundNames[i], 1);
    }

    PresentParameters params;
    params.backBufferFormat = BackBufferFormat::R5G6B5;
    params.multiSampleType = 0;
    params.windowed = true;
    params.autoDepthStencil = true;

    // The last supported combination wins: X8R8G8B8 over R5G6B5, more samples over fewer.
    int best = -1;
    for (int f = 0; f < 2; ++f)
        for (int s = 0; s < 3; ++s)
            if (w.direct3D->CheckDeviceMultiSampleType(static_cast<BackBufferFormat>(f), false,
                                                       s + 2))
                best = 3 * f + s;
    if (best >= 0) {
        if (best / 3 == 1) params.backBufferFormat = BackBufferFormat::X8R8G8B8;
        params.multiSampleType = best % 3 + 2;
    }
    w.multisampleBest = best;

    w.device = w.direct3D->CreateDevice(params);
    if (!w.device) return E_FAIL;

    Device& d = *w.device;
    if (best != -1) d.SetRenderState(RenderState::MultisampleAntialias, 1);
    d.SetRenderState(RenderState::ZEnable, 1);
    d.SetRenderState(RenderState::FillMode, FILL_WIREFRAME);
    d.SetRenderState(RenderState::DiffuseMaterialSource, MCS_MATERIAL);
    d.SetRenderState(RenderState::SrcBlend, BLEND_SRCALPHA);
    d.SetRenderState(RenderState::DestBlend, BLEND_INVSRCALPHA);
    d.SetRenderState(RenderState::AlphaBlendEnable, 1);
    return 0;
}
