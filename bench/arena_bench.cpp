// What building the arena and asking for the ground height cost.
#include <benchmark/benchmark.h>

#include <vector>

#include "arena/arena.h"
#include "flow/world.h"
#include "platform/headless_system.h"

namespace {

// An empty world with a recording device, as at start-up before the arena.
struct BenchWorld {
    platform::HeadlessSystem system;
    explicit BenchWorld(int64_t seed) {
        system.echoDebug = false;
        system.calendarTime = seed;
        ResetWorld(&system);
        TheWorld().direct3D = system.CreateGraphics();
        TheWorld().device = TheWorld().direct3D->CreateDevice(platform::PresentParameters{});
        InitSkyTriangle();
    }
    ~BenchWorld() { ResetWorld(nullptr); }
};

void BM_GenerateArena(benchmark::State& state) {
    BenchWorld world(1718000000);
    int64_t seed = 0;
    for (auto _ : state) {
        world.system.calendarTime = ++seed;
        GenerateArena(arenaSize);
        benchmark::DoNotOptimize(TheWorld().arena.terrainVertices.data());
    }
}
BENCHMARK(BM_GenerateArena)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

void BM_TerrainHeight(benchmark::State& state) {
    BenchWorld world(1718000000);
    GenerateArena(arenaSize);
    // Points strictly inside, spread over the whole triangle.
    RandomGenerator g;
    g.Seed(12345);
    std::vector<ArenaVertex> points;
    while (points.size() < 4096) {
        const float j = g.Next() / 32767.0f * 128, r = g.Next() / 32767.0f * 128;
        if (j > 0 && r > 0 && j + r < 128) points.push_back({j + r * 0.5f, 0, r * 0.8660254f});
    }
    size_t i = 0;
    for (auto _ : state) {
        const ArenaVertex& p = points[i++ & 4095];
        benchmark::DoNotOptimize(TerrainHeight(p.x, p.z));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TerrainHeight)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
