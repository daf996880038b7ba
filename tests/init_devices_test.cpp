#include <gtest/gtest.h>

#include "render/init_devices.h"
#include "support/fresh_world.h"

using namespace platform;

namespace {
struct ProbeCase {
    const char* name;
    std::vector<std::pair<int, int>> supported;  // (format, samples)
    BackBufferFormat format;
    int samples;
    int best;
};

// Runs InitDevices on a headless system that supports exactly `supported`.
void Probe(const ProbeCase& c) {
    HeadlessSystem system;
    system.echoDebug = false;
    for (auto [f, s] : c.supported) system.multisample.supported[f][s] = true;
    ResetWorld(&system);
    ASSERT_EQ(InitDevices(), 0);
    World& w = TheWorld();
    EXPECT_EQ(w.device->Parameters().backBufferFormat, c.format) << c.name;
    EXPECT_EQ(w.device->Parameters().multiSampleType, c.samples) << c.name;
    EXPECT_EQ(w.multisampleBest, c.best) << c.name;
    EXPECT_EQ(w.device->GetRenderState(RenderState::MultisampleAntialias), c.best >= 0 ? 1u : 0u)
        << c.name;
    ResetWorld(nullptr);
}
}  // namespace

TEST(InitDevices, MultisampleProbePrefersX8R8G8B8ThenMoreSamples) {
    const ProbeCase cases[] = {
        {"nothing", {}, BackBufferFormat::R5G6B5, 0, -1},
        {"565 x2 x4, 888 x2", {{0, 2}, {0, 4}, {1, 2}}, BackBufferFormat::X8R8G8B8, 2, 3},
        {"565 only", {{0, 2}, {0, 3}}, BackBufferFormat::R5G6B5, 3, 1},
        {"888 x4", {{1, 4}}, BackBufferFormat::X8R8G8B8, 4, 5},
        {"all", {{0, 2}, {0, 3}, {0, 4}, {1, 2}, {1, 3}, {1, 4}}, BackBufferFormat::X8R8G8B8, 4,
         5},
    };
    for (const ProbeCase& c : cases) Probe(c);
}

TEST(InitDevices, SetsTheStatesThatHoldForTheWholeRun) {
    FreshWorld fresh;
    World& w = fresh.world();
    w.device.reset();
    w.direct3D.reset();
    ASSERT_EQ(InitDevices(), 0);
    const Device& d = *w.device;
    EXPECT_EQ(d.GetRenderState(RenderState::ZEnable), 1u);
    EXPECT_EQ(d.GetRenderState(RenderState::FillMode), FILL_WIREFRAME);
    EXPECT_EQ(d.GetRenderState(RenderState::DiffuseMaterialSource), MCS_MATERIAL);
    EXPECT_EQ(d.GetRenderState(RenderState::SrcBlend), BLEND_SRCALPHA);
    EXPECT_EQ(d.GetRenderState(RenderState::DestBlend), BLEND_INVSRCALPHA);
    EXPECT_EQ(d.GetRenderState(RenderState::AlphaBlendEnable), 1u);
}

TEST(InitDevices, FailsWithoutGraphicsAndRunsSilentWithoutSound) {
    {
        FreshWorld fresh;
        fresh.world().device.reset();
        fresh.system.graphicsAvailable = false;
        EXPECT_EQ(InitDevices(), E_FAIL);
    }
    {
        FreshWorld fresh;
        fresh.system.soundFactory = nullptr;
        EXPECT_EQ(InitDevices(), 0);
        EXPECT_EQ(fresh.world().directSound, nullptr);
        for (SoundEffect* s : fresh.world().sounds) EXPECT_EQ(s, nullptr);
    }
}
