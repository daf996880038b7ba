/*
 * Exercises InitDevices against headless systems whose capabilities each test sets beforehand,
 * then reads the outcome back from the Devices it filled. Probe runs one row of a multisample
 * support table on a Devices of its own. The other tests start from a FreshWorld and check the
 * render state a draw picks up, and which missing services make start-up fail.
 */
#include "render/init_devices.h"

#include <gtest/gtest.h>

#include "support/fresh_world.h"

using namespace platform;

namespace {
struct ProbeCase {
    const char* name;
    std::vector<std::pair<int, int>> supported;  // (format, samples)
    BackBufferFormat format;
    int samples;
    // Expected multisampleBest: -1 when nothing is supported, otherwise format * 3 + (samples -
    // 2). Format 1 with 2 samples gives 3; format 0 with 3 samples gives 1.
    int best;
};

// Runs InitDevices on a headless system that supports exactly `supported`.
void Probe(const ProbeCase& c) {
    // Declared before w, which keeps a pointer to it, so it is destroyed after w.
    HeadlessSystem system;
    system.echoDebug = false;
    for (auto [f, s] : c.supported) system.multisample.supported[f][s] = true;
    Devices w;
    w.system = &system;
    // A failed ASSERT returns from Probe only, so the caller's loop still runs the remaining
    // cases.
    ASSERT_TRUE(InitDevices(w));
    EXPECT_EQ(w.device->Parameters().backBufferFormat, c.format) << c.name;
    EXPECT_EQ(w.device->Parameters().multiSampleType, c.samples) << c.name;
    EXPECT_EQ(w.multisampleBest, c.best) << c.name;
    // Index 0 is a valid find (format 0, 2 samples), hence the test for >= 0 rather than nonzero.
    EXPECT_EQ(w.device->GetRenderState(RenderState::MultisampleAntialias), c.best >= 0 ? 1u : 0u)
        << c.name;
}
}  // namespace

TEST(InitDevices, MultisampleProbePrefersX8R8G8B8ThenMoreSamples) {
    const ProbeCase cases[] = {
        {"nothing", {}, BackBufferFormat::R5G6B5, 0, -1},
        {"565 x2 x4, 888 x2", {{0, 2}, {0, 4}, {1, 2}}, BackBufferFormat::X8R8G8B8, 2, 3},
        {"565 only", {{0, 2}, {0, 3}}, BackBufferFormat::R5G6B5, 3, 1},
        {"888 x4", {{1, 4}}, BackBufferFormat::X8R8G8B8, 4, 5},
        {"all", {{0, 2}, {0, 3}, {0, 4}, {1, 2}, {1, 3}, {1, 4}}, BackBufferFormat::X8R8G8B8, 4, 5},
    };
    for (const ProbeCase& c : cases) Probe(c);
}

// The states set at start-up hold for every draw that does not change them:
// depth-tested, in wireframe, blended by its alpha.
TEST(InitDevices, ADrawThatSetsNothingIsDepthTestedWireframeAndBlended) {
    FreshWorld fresh;
    Devices& w = fresh.world.devices;
    w.device.reset();
    w.graphics.reset();
    ASSERT_TRUE(InitDevices(w));
    Device& d = *w.device;
    // One triangle: three vertices of three floats, 3 * 12 = 36 bytes, matching the stride of 12
    // below.
    auto vertices = d.CreateVertexBuffer(36, FVF_XYZ);
    ASSERT_TRUE(d.BeginScene());
    d.SetStreamSource(0, vertices.get(), 0, 12);
    d.DrawPrimitive(PrimitiveType::TriangleList, 0, 1);
    // Must stop the test on failure, since draws[0] is read next.
    ASSERT_EQ(d.CurrentFrame().draws.size(), 1u);
    const DrawCall& draw = d.CurrentFrame().draws[0];
    EXPECT_TRUE(d.CurrentFrame().StateOf(draw).zEnable);
    EXPECT_EQ(d.CurrentFrame().StateOf(draw).fillMode, FILL_WIREFRAME);
    EXPECT_TRUE(d.CurrentFrame().StateOf(draw).alphaBlend);
}

TEST(InitDevices, FailsWithoutGraphicsAndRunsSilentWithoutSound) {
    {
        FreshWorld fresh;
        Devices& w = fresh.world.devices;
        w.device.reset();
        w.graphics.reset();
        fresh.system.graphicsAvailable = false;
        EXPECT_FALSE(InitDevices(w));
    }
    {
        FreshWorld fresh;
        Devices& w = fresh.world.devices;
        // Unlike graphics, a null sound factory is not an error: InitDevices still returns true.
        fresh.system.soundFactory = nullptr;
        EXPECT_TRUE(InitDevices(w));
        EXPECT_EQ(w.audio, nullptr);
        for (SoundEffect* s : w.sounds) EXPECT_EQ(s, nullptr);
    }
    {
        // With the harness's mixer every one of the ten sounds is there.
        FreshWorld fresh;
        Devices& w = fresh.world.devices;
        fresh.system.soundFactory = CreateHarnessSound;
        EXPECT_TRUE(InitDevices(w));
        ASSERT_NE(w.audio, nullptr);
        for (const SoundEntry& e : kSounds) {
            // Guards the dereferences below and names the missing sound's resource.
            ASSERT_NE(w.Sound(e.id), nullptr) << e.resource;
            EXPECT_STREQ(w.Sound(e.id)->name, e.resource);
            EXPECT_EQ(w.Sound(e.id)->copyCount, e.copies);
        }
    }
}
