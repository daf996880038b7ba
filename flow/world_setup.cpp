/*
 * Fills a World with its material, arena and objects, which share one raw device pointer, so the
 * device must exist first. Most objects start at the origin; the first frame places the
 * pterodactyls, pyramid, guide and pellets.
 */
#include "flow/world_setup.h"

void SetupWorld(World& world, uint32_t seed) {
    Game& w = world.game;
    platform::Device* device = world.devices.device.get();

    w.sceneMaterial = std::make_unique<platform::Material>();
    *w.sceneMaterial = platform::Material{};
    w.sceneMaterial->diffuse = {1, 1, 1, 1};
    w.sceneMaterial->ambient = {1, 1, 1, 1};

    GenerateArena(w.arena, w.random, *device, seed, arenaSize);

    w.pterodactyls.reserve(4);
    // PickRandomPterodactyl draws an index modulo 4, so this count must match it.
    for (int i = 0; i < 4; ++i) w.pterodactyls.emplace_back(device, 0, 0, 0, 0);
    w.player.emplace(10, 2, 8, 0, 0.7f);
    w.font = std::make_unique<VectorFont>(device);
    w.pyramid = std::make_unique<Pyramid>(device, 0, 0, 0, 0);
    w.guide = std::make_unique<Guide>(device, 0, 0, 0, 0);
    w.barriers.reserve(4);
    for (int k = 0; k < 4; ++k) {
        // Quarter turns: barrier 2 faces about 3.14 radians.
        const float heading = static_cast<float>(k) * 1.5707964f;
        w.barriers.emplace_back(device, 0, 0, 0, heading);
    }
    w.carriedBarrier = std::make_unique<Barrier>(device, 0, 0, 0, 0);
    w.carriedBarrier->carried = true;
    w.pellets.reserve(15);
    for (int j = 0; j < 15; ++j) w.pellets.emplace_back(device, 0, 0, 0, 0);
    w.debris.reserve(24);
    for (int i = 0; i < 24; ++i) {
        // Scales repeat as 0.1, 0.2, 0.4, since i % 3 runs through 0, 1, 2.
        const float scale = i % 3 == 0 ? kSmallestDebrisScale : static_cast<float>((i % 3) / 5.0);
        w.debris.emplace_back(device, scale);
    }
}
