// What building the arena and asking for the ground height cost.
#include <benchmark/benchmark.h>

#include <vector>

#include "arena/arena.h"
#include "flow/world.h"
#include "platform/system/headless_system.h"

namespace {

// An empty world with a recording device, as at start-up before the arena.
struct BenchWorld {
    platform::HeadlessSystem system;
    World world{&system};
    BenchWorld() {
        system.echoDebug = false;
        world.devices.graphics = system.CreateGraphics();
        world.devices.device = world.devices.graphics->CreateDevice(platform::PresentParameters{});
    }
    // As at setup, with `seed` where the game reads the calendar.
    void Generate(uint32_t seed) {
        GenerateArena(world.game.arena, world.game.random, *world.devices.device, seed, arenaSize);
    }
};

void BM_GenerateArena(benchmark::State& state) {
    BenchWorld bench;
    uint32_t seed = 0;
    for (auto _ : state) {
        bench.Generate(++seed);
        benchmark::DoNotOptimize(bench.world.game.arena.terrainVertices.data());
    }
}
BENCHMARK(BM_GenerateArena)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

void BM_TerrainHeight(benchmark::State& state) {
    BenchWorld bench;
    bench.Generate(1718000000);
    const Arena& arena = bench.world.game.arena;
    // Points strictly inside, spread over the whole triangle.
    RandomGenerator g;
    g.Seed(12345);
    std::vector<Vec3> points;
    while (points.size() < 4096) {
        const float j = g.Next() / 32767.0f * 128, r = g.Next() / 32767.0f * 128;
        if (j > 0 && r > 0 && j + r < 128) points.push_back({j + r * 0.5f, 0, r * 0.8660254f});
    }
    size_t i = 0;
    for (auto _ : state) {
        const Vec3& p = points[i++ & 4095];
        benchmark::DoNotOptimize(TerrainHeight(arena, p.x, p.z));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TerrainHeight)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
