// A fresh world for one test: a headless system, an empty world on it and a
// recording device, nothing else. No test leaks state into the next.
#pragma once

#include "flow/world.h"
#include "platform/system/headless_system.h"

struct FreshWorld {
    explicit FreshWorld(uint32_t seed = 1);
    Game& game() { return world.game; }
    platform::Device& device() { return *world.devices.device; }
    // The draws recorded since the last Present.
    const platform::FrameRecord& frame() { return world.devices.device->CurrentFrame(); }

    platform::HeadlessSystem system;
    World world{&system};
};
