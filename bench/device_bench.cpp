// What the arena costs a frame: recording its draws on the device, and
// recording plus drawing them with OpenGL in an offscreen context (Mesa
// llvmpipe on a machine without a GPU). The frame is the arena's: 16384
// indexed terrain triangles solid and again in wireframe, then 561 wall
// strips and 1122 wall outlines, seen from above the arena's edge at a low
// angle with the terrain filling the screen.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "platform/draw/graphics.h"
#include "platform/draw/math3d.h"
#include "platform/gl/gl_executor.h"
#include "platform/sdl/offscreen_gl.h"

using namespace platform;

namespace {

constexpr int kSize = 129;  // lattice points per side
constexpr int kCoarse = (kSize - 1) / 4 + 1;
constexpr int kPanels = kCoarse * (kCoarse + 1) / 2;  // 561

// kInside: from the player's place inside the arena instead, where most of
// the terrain is behind the eye or off to the sides.
enum Passes { kSolid = 1, kWireframe = 2, kWalls = 4, kAll = 7, kInside = 8 };

int Index(int j, int m) {
    return m * kSize - m * (m - 1) / 2 + j;
}

float Height(float x, float z) {
    return 2.5f * std::sin(x * 0.21f) * std::cos(z * 0.17f) + 1.5f * std::sin((x + z) * 0.07f);
}

struct Arena {
    std::unique_ptr<VertexBuffer> terrain, walls;
    std::unique_ptr<IndexBuffer> indices;
    Material material{};
    Matrix view, insideView, projection;

    explicit Arena(Device& device) {
        const float rowStep = std::sqrt(3.0f) / 2.0f;
        std::vector<Vec3> points;
        for (int m = 0; m < kSize; ++m)
            for (int j = 0; j + m < kSize; ++j) {
                const float x = j + m / 2.0f, z = m * rowStep;
                points.push_back({x, Height(x, z), z});
            }
        // Two kinds of triangle a row, both clockwise seen from above.
        std::vector<uint16_t> tris;
        for (int m = 0; m < kSize - 1; ++m)
            for (int k = 0; k < 2 * kSize - 3 - 2 * m; ++k) {
                const int t = k / 2;
                const int corners[2][3] = {{Index(t, m), Index(t, m + 1), Index(t + 1, m)},
                                           {Index(t + 1, m), Index(t, m + 1), Index(t + 1, m + 1)}};
                for (int c : corners[k % 2]) tris.push_back(static_cast<uint16_t>(c));
            }
        // A panel on every fourth point towards a neighbour, 3 units tall
        // from 1 below the ground.
        std::vector<Vec3> panels;
        for (int b = 0; b < kCoarse; ++b)
            for (int a = 0; a + b < kCoarse; ++a) {
                const Vec3 p = points[Index(4 * a, 4 * b)];
                const int dir = (a * 7 + b * 3) % 3;
                const int qa = a + (dir == 0 ? 1 : dir == 2 ? -1 : 0), qb = b + (dir == 0 ? 0 : 1);
                const bool inside = qa >= 0 && qa + qb < kCoarse && qb < kCoarse;
                const Vec3 q = inside ? points[Index(4 * qa, 4 * qb)] : p;
                for (const Vec3& v :
                     {Vec3{p.x, p.y - 1, p.z}, Vec3{p.x, p.y + 2, p.z}, Vec3{q.x, q.y - 1, q.z},
                      Vec3{q.x, q.y + 2, q.z}, Vec3{p.x, p.y + 2, p.z}})
                    panels.push_back(v);
            }
        terrain =
            Fill(device.CreateVertexBuffer(static_cast<uint32_t>(points.size() * 12), FVF_XYZ),
                 points.data(), points.size() * 12);
        walls = Fill(device.CreateVertexBuffer(static_cast<uint32_t>(panels.size() * 12), FVF_XYZ),
                     panels.data(), panels.size() * 12);
        indices = Fill(device.CreateIndexBuffer(static_cast<uint32_t>(tris.size() * 2)),
                       tris.data(), tris.size() * 2);
        material.diffuse = {1, 1, 1, 1};
        material.ambient = {1, 1, 1, 1};
        // Above the arena's near edge, looking in and down: ground to the top
        // of the screen, and the far corner in sight.
        const Vec3 eye{64.0f, 14.0f, -6.0f};
        const float pitch = -0.32f, yaw = std::numbers::pi_v<float> / 2;
        const Vec3 at{eye.x + std::cos(yaw) * std::cos(pitch), eye.y + std::sin(pitch),
                      eye.z + std::sin(yaw) * std::cos(pitch)};
        view = MatrixLookAtLH(eye, at, {0, 1, 0});
        // Two units above the ground near the middle, looking level along the
        // lattice's rows.
        const Vec3 player{60.0f, Height(60.0f, 50.0f) + 2.0f, 50.0f};
        insideView =
            MatrixLookAtLH(player, {player.x + 1.0f, player.y, player.z + 0.3f}, {0, 1, 0});
        projection = MatrixPerspectiveFovLH(std::numbers::pi_v<float> / 2, 1.0f, 0.1f, 5000.0f);
    }

    template <typename B>
    static std::unique_ptr<B> Fill(std::unique_ptr<B> buffer, const void* data, size_t bytes) {
        void* p = nullptr;
        buffer->Lock(0, 0, &p);
        std::memcpy(p, data, bytes);
        buffer->Unlock();
        return buffer;
    }

    // One frame's arena, as the frame passes draw it.
    void Draw(Device& d, int passes) const {
        d.Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000, 1.0f);
        d.BeginScene();
        d.SetTransform(TransformState::View, (passes & kInside) ? insideView : view);
        d.SetTransform(TransformState::Projection, projection);
        d.SetTransform(TransformState::World, MatrixIdentity());
        d.SetMaterial(&material);
        d.SetFVF(FVF_XYZ);
        // As the game's start-up leaves it: blending always on.
        d.SetRenderState(RenderState::AlphaBlendEnable, 1);
        for (const uint32_t fill : {FILL_SOLID, FILL_WIREFRAME}) {
            const bool solid = fill == FILL_SOLID;
            if (passes & (solid ? kSolid : kWireframe)) {
                d.SetRenderState(RenderState::CullMode, CULL_CCW);
                d.SetRenderState(RenderState::Ambient, solid ? 0xFF2F2F17 : 0xFF7D7D7D);
                d.SetRenderState(RenderState::FillMode, fill);
                d.SetStreamSource(0, terrain.get(), 0, 12);
                d.SetIndices(indices.get());
                d.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 8385, 0, 16384);
            }
            if (passes & kWalls) {
                d.SetTransform(TransformState::World, MatrixIdentity());
                d.SetStreamSource(0, walls.get(), 0, 12);
                d.SetRenderState(RenderState::Ambient, solid ? 0xFF2F2F5F : 0xFFC8C8FF);
                d.SetRenderState(RenderState::CullMode, CULL_NONE);
                d.SetRenderState(RenderState::FillMode, fill);
                for (uint32_t k = 0; k < kPanels; ++k) {
                    if (solid) {
                        d.DrawPrimitive(PrimitiveType::TriangleStrip, 5 * k, 2);
                    } else {
                        d.DrawPrimitive(PrimitiveType::LineStrip, 5 * k, 1);
                        d.DrawPrimitive(PrimitiveType::LineStrip, 5 * k + 2, 2);
                    }
                }
            }
        }
        d.EndScene();
        d.Present();
    }
};

// One context for the whole run: making one costs more than many frames.
OffscreenGl* Context(std::string* error) {
    static std::unique_ptr<OffscreenGl> gl = OffscreenGl::Create(error);
    return gl.get();
}

void BM_RecordArenaFrame(benchmark::State& state) {
    Device device(PresentParameters{});
    const Arena arena(device);
    for (auto _ : state) {
        arena.Draw(device, kAll);
        benchmark::DoNotOptimize(device.LastFrame().draws.data());
    }
    state.counters["draws"] = static_cast<double>(device.LastFrame().draws.size());
}

void BM_RecordAndDrawArenaFrame(benchmark::State& state) {
    std::string error;
    OffscreenGl* gl = Context(&error);
    if (gl == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }
    GlExecutor& executor = gl->Executor();
    Device device(PresentParameters{});
    const Arena arena(device);
    const int passes = static_cast<int>(state.range(0));
    arena.Draw(device, passes);  // the buffers' first upload is not a frame's cost
    executor.Execute(device.LastFrame());
    executor.Finish();
    for (auto _ : state) {
        arena.Draw(device, passes);
        executor.Execute(device.LastFrame());
        executor.Finish();
    }
    state.SetLabel(executor.Renderer());
}

void BM_ScreenshotReadBack(benchmark::State& state) {
    std::string error;
    OffscreenGl* gl = Context(&error);
    if (gl == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }
    Device device(PresentParameters{});
    const Arena arena(device);
    arena.Draw(device, kAll);
    gl->Executor().Execute(device.LastFrame());
    std::vector<uint8_t> rgba;
    for (auto _ : state) benchmark::DoNotOptimize(gl->Executor().ReadPixels(&rgba));
}

}  // namespace

BENCHMARK(BM_RecordArenaFrame)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);
// 7: the whole frame; 1, 2, 4: the solid terrain, the wireframe terrain, the walls alone;
// 15: the whole frame from inside the arena.
BENCHMARK(BM_RecordAndDrawArenaFrame)
    ->Arg(kAll)
    ->Arg(kAll | kInside)
    ->Arg(kSolid)
    ->Arg(kWireframe)
    ->Arg(kWalls)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ScreenshotReadBack)->Unit(benchmark::kMicrosecond)->UseRealTime();
