#include "player/keyboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <random>

#include "player/mouse.h"
#include "support/fresh_world.h"

namespace {

constexpr float kSqrt3 = 1.7320508f;
constexpr int kSteps[6][2] = {{1, 0}, {0, 1}, {-1, 1}, {-1, 0}, {0, -1}, {1, -1}};

// A flat arena at height 0 with no walls until a test raises them, and the
// player past the descent, at rest.
struct WallWorld : FreshWorld {
    WallWorld() {
        Game& w = game();
        w.player.emplace(10, 2, 8, 0, 0.7f);
        w.gameState = GamePhase::Play;
        Arena& a = w.arena;
        for (int m = 0; m < arenaSize; ++m)
            for (int j = 0; j + m < arenaSize; ++j)
                a.terrainVertices.push_back({static_cast<float>(j) + static_cast<float>(m) * 0.5f,
                                             0.0f, static_cast<float>(m) * kSqrt3 * 0.5f});
        a.wallDirections.assign(561, -1);
        a.wallVertices.resize(561);
        for (int v = 0; v < wallLatticeSize; ++v)
            for (int u = 0; u + v < wallLatticeSize; ++u) SetPanel(u, v, u, v);
    }
    Player& player() { return *game().player; }
    FrameInput input;

    Vec3 Coarse(int u, int v) {
        Vec3 p = game().arena.terrainVertices[LatticeIndex(4 * u, 4 * v, arenaSize)];
        p.y = -1.0f;
        return p;
    }
    void SetPanel(int u, int v, int qu, int qv) {
        WallPanel& panel = game().arena.wallVertices[LatticeIndex(u, v, wallLatticeSize)];
        const Vec3 a = Coarse(u, v), b = Coarse(qu, qv);
        panel = WallPanel{{a, {a.x, 2, a.z}, b, {b.x, 2, b.z}, {a.x, 2, a.z}}};
    }
    void AddWall(int u, int v, int dir) {
        game().arena.wallDirections[LatticeIndex(u, v, wallLatticeSize)] = dir;
        SetPanel(u, v, u + kSteps[dir][0], v + kSteps[dir][1]);
    }
    // The closed wall around the whole arena.
    void AddBorder() {
        for (int u = 0; u < 32; ++u) AddWall(u, 0, 0);
        for (int u = 1; u <= 32; ++u) AddWall(u, 32 - u, 2);
        for (int v = 1; v <= 32; ++v) AddWall(0, v, 4);
    }
    void AddPellets() {
        for (int i = 0; i < 15; ++i) game().pellets.emplace_back(&device(), 0, 0, 0, 0);
    }
    void Hold(std::initializer_list<Key> keys) {
        input.held = 0;
        for (Key k : keys) input.Hold(k);
    }
    int32_t Poll() { return PollKeyboard(game(), input); }
    void Place(float x, float z, float yaw) {
        player().x = x;
        player().z = z;
        player().yaw = yaw;
    }
    int Frames(int n) {
        int r = 0;
        for (int i = 0; i < n; ++i) r = Poll();
        return r;
    }
};

// Signed area of (a, b, c) in the x-z plane, in double so that the crossing
// count does not share the step's rounding.
double Side(double ax, double az, double bx, double bz, double cx, double cz) {
    return (bx - ax) * (cz - az) - (bz - az) * (cx - ax);
}

// Whether the step from (ox, oz) to (nx, nz) ends on the other side of the
// panel's ground segment than it began.
bool CrossesPanel(const WallPanel& p, float ox, float oz, float nx, float nz) {
    const double ax = p.v[0].x, az = p.v[0].z, bx = p.v[2].x, bz = p.v[2].z;
    const double s1 = Side(ax, az, bx, bz, ox, oz), s2 = Side(ax, az, bx, bz, nx, nz);
    const double s3 = Side(ox, oz, nx, nz, ax, az), s4 = Side(ox, oz, nx, nz, bx, bz);
    return ((s1 > 0 && s2 < 0) || (s1 < 0 && s2 > 0)) && ((s3 > 0 && s4 < 0) || (s3 < 0 && s4 > 0));
}

// How far (x, z) is from the wall's ground segment, less the 0.1732 that the
// outline's long sides keep: negative inside them.
float OutlineGap(const WallPanel& p, float x, float z) {
    const double ax = p.v[0].x, az = p.v[0].z, bx = p.v[2].x, bz = p.v[2].z;
    const double lx = bx - ax, lz = bz - az;
    double t = ((x - ax) * lx + (z - az) * lz) / (lx * lx + lz * lz);
    t = std::clamp(t, 0.0, 1.0);
    return static_cast<float>(std::hypot(x - (ax + t * lx), z - (az + t * lz)) - 0.17320508);
}

// Strictly inside the arena triangle, in lattice coordinates.
bool Inside(float x, float z) {
    const double r = z / (std::sqrt(3.0) * 0.5), j = x - r * 0.5;
    return j > 0 && r > 0 && j + r < arenaSize - 1;
}

}  // namespace

TEST(Keyboard, EscapeReturnsOneBeforeAnythingElse) {
    WallWorld w;
    w.AddPellets();
    w.player().pelletSlots[0] = 4;
    w.Place(40, 30, 0);
    w.Hold({Key::Escape, Key::Up, Key::LeftButton});
    EXPECT_EQ(w.Poll(), 1);
    EXPECT_EQ(w.player().x, 40.0f);
    EXPECT_EQ(w.player().z, 30.0f);
    EXPECT_EQ(w.player().pelletSlots[0], 4);
    EXPECT_FALSE(w.game().fireLatch);
    // Escape counts during the descent too.
    w.game().gameState = GamePhase::Intro;
    EXPECT_EQ(w.Poll(), 1);
}

TEST(Keyboard, NothingButEscapeCountsDuringTheDescent) {
    WallWorld w;
    w.AddPellets();
    w.player().pelletSlots[0] = 4;
    w.game().gameState = GamePhase::Intro;
    w.Place(40, 30, 0);
    w.Hold({Key::Up, Key::LeftButton});
    EXPECT_EQ(w.Frames(3), 0);
    EXPECT_EQ(w.player().x, 40.0f);
    EXPECT_EQ(w.player().pelletSlots[0], 4);
    EXPECT_FALSE(w.game().fireLatch);
}

TEST(Keyboard, StepsAddUpInFloatsAndOppositeKeysCancel) {
    using namespace platform;
    const float quarter = 1.5707964f;
    struct Case {
        std::initializer_list<Key> keys;
        float yaw, dx, dz;
    } cases[] = {
        {{Key::Up, Key::Left}, 0, 0.2f, 0.2f},
        {{Key::W, Key::A}, 0, 0.2f, 0.2f},
        {{Key::Up, Key::Down}, 0.7f, 0, 0},
        {{Key::Left, Key::Right}, 0.7f, 0, 0},
        {{Key::A, Key::Left}, 0, 0, 0.2f},  // both keys of a pair count once
        {{Key::D}, 0, 0, -0.2f},
        {{Key::S}, quarter, 0, -0.2f},
        {{Key::Up}, 0.7f, 0.2f * std::cos(0.7f), 0.2f * std::sin(0.7f)},
        {{}, 0.7f, 0, 0},
    };
    for (const Case& c : cases) {
        WallWorld w;
        w.Place(40, 30, c.yaw);
        w.Hold(c.keys);
        EXPECT_EQ(w.Poll(), 0);
        EXPECT_NEAR(w.player().x - 40.0f, c.dx, 2e-6f) << c.keys.size() << " keys, yaw " << c.yaw;
        EXPECT_NEAR(w.player().z - 30.0f, c.dz, 2e-6f) << c.keys.size() << " keys, yaw " << c.yaw;
    }
    // Forward and sideways together: 0.2 * sqrt(2).
    WallWorld w;
    w.Place(40, 30, 0);
    w.Hold({Key::Up, Key::Left});
    w.Poll();
    EXPECT_NEAR(std::hypot(w.player().x - 40.0f, w.player().z - 30.0f), 0.2828427f, 1e-5f);
}

TEST(Keyboard, HeldButtonFiresOnePelletPerPressFromTheLowestLoadedSlot) {
    WallWorld w;
    w.AddPellets();
    Player& p = w.player();
    p.pelletSlots[0] = 3;
    p.pelletSlots[1] = 7;
    p.pelletSlots[2] = 12;
    for (int s = 0; s < 3; ++s) w.game().pellets[p.pelletSlots[s] - 1].state = CarriedIn(s);
    p.pitch = 0.3f;
    p.yaw = 0.7f;
    const Pellet& third = w.game().pellets[2];
    const float x = third.x, z = third.z;

    w.Hold({Key::LeftButton});
    w.Frames(5);
    EXPECT_EQ(third.state, PelletState::Fired);
    EXPECT_EQ(third.vx, 0.5f * std::cos(0.7f) * std::cos(0.3f));
    EXPECT_EQ(third.vy, 0.5f * std::sin(0.3f));
    EXPECT_EQ(third.vz, 0.5f * std::sin(0.7f) * std::cos(0.3f));
    EXPECT_EQ(third.x, x);  // it leaves from where it circles
    EXPECT_EQ(third.z, z);
    EXPECT_EQ(p.pelletSlots[0], 0);
    EXPECT_EQ(p.pelletSlots[1], 7);
    EXPECT_EQ(w.game().pellets[6].state, PelletState::InSlot2);
    EXPECT_TRUE(w.game().fireLatch);

    w.Hold({});
    w.Frames(2);
    EXPECT_FALSE(w.game().fireLatch);
    EXPECT_EQ(p.pelletSlots[1], 7);

    w.Hold({Key::LeftButton});
    w.Frames(3);
    EXPECT_EQ(w.game().pellets[6].state, PelletState::Fired);
    EXPECT_EQ(p.pelletSlots[1], 0);
    EXPECT_EQ(p.pelletSlots[2], 12);
    EXPECT_EQ(w.game().pellets[11].state, PelletState::InSlot3);
}

TEST(Keyboard, PressWithNothingCarriedLatchesUntilReleased) {
    WallWorld w;
    w.AddPellets();
    w.Hold({Key::LeftButton});
    w.Poll();
    EXPECT_TRUE(w.game().fireLatch);
    // A pellet picked up while the button stays held waits for the next press.
    w.player().pelletSlots[0] = 5;
    w.game().pellets[4].state = PelletState::InSlot1;
    w.Frames(3);
    EXPECT_EQ(w.game().pellets[4].state, PelletState::InSlot1);
    EXPECT_EQ(w.player().pelletSlots[0], 5);
    w.Hold({});
    w.Poll();
    w.Hold({Key::LeftButton});
    w.Poll();
    EXPECT_EQ(w.game().pellets[4].state, PelletState::Fired);
    EXPECT_EQ(w.player().pelletSlots[0], 0);
}

// The outline's long sides run 0.1732 from the wall's ground line.
TEST(Keyboard, WalkingStraightIntoAWallStopsJustOutsideItsOutline) {
    struct Case {
        int u, v, dir;
        float yaw;  // straight at the wall's middle
    } cases[] = {
        {8, 3, 1, 2.6179939f},   // a 60 degree wall, from its right
        {8, 3, 1, -0.5235988f},  // the same wall from its left
        {9, 4, 2, 0.5235988f},   // a 120 degree wall, from its left
        {9, 4, 5, 3.6651914f},   // a 300 degree wall, from its right
    };
    for (const Case& c : cases) {
        WallWorld w;
        w.AddWall(c.u, c.v, c.dir);
        const Vec3 a = w.Coarse(c.u, c.v);
        const Vec3 b = w.Coarse(c.u + kSteps[c.dir][0], c.v + kSteps[c.dir][1]);
        const float mx = (a.x + b.x) * 0.5f, mz = (a.z + b.z) * 0.5f;
        // Start 1.5 units back from the middle, facing it.
        w.Place(mx - 1.5f * std::cos(c.yaw), mz - 1.5f * std::sin(c.yaw), c.yaw);
        w.Hold({Key::Up});
        w.Frames(20);
        const float gap = std::hypot(w.player().x - mx, w.player().z - mz);
        EXPECT_NEAR(gap, 0.2f * std::sin(1.0471976f) + 0.01f, 1e-4f) << c.u << "," << c.dir;
        // Held on, the player stays put.
        const float x = w.player().x, z = w.player().z;
        w.Frames(10);
        EXPECT_NEAR(w.player().x, x, 1e-4f);
        EXPECT_NEAR(w.player().z, z, 1e-4f);
    }
}

TEST(Keyboard, SlantedWalkSlidesAlongTheWall) {
    WallWorld w;
    w.AddWall(5, 5, 0);  // z = 17.32, x from 30 to 34
    const float wallZ = w.Coarse(5, 5).z;
    w.Place(30.5f, wallZ - 1.0f, 1.0471976f);  // 60 degrees: mostly towards the wall
    w.Hold({Key::Up});
    w.Frames(10);
    // A level side is tilted by 0.00001 for the push, so at x = 31 the player
    // stops about 0.0003 nearer than 0.01, still outside.
    const float stop = wallZ - 0.1732051f - 0.01f;
    EXPECT_NEAR(w.player().z, stop, 5e-4f);
    EXPECT_LT(w.player().z, wallZ - 0.1732051f);
    const float x0 = w.player().x;
    w.Frames(5);
    // Stopped against it, the player keeps the step's part along the wall.
    EXPECT_NEAR(w.player().x - x0, 5 * 0.2f * std::cos(1.0471976f), 1e-3f);
    EXPECT_NEAR(w.player().z, stop, 5e-4f);
}

// Random walking inside a closed rhombus of four walls, with two sharp
// corners and two level sides: a step must never end across one of them or
// inside one's outline, neither in the corners nor when strafing along z.
TEST(Keyboard, NoStepEndsInsideOrAcrossAWall) {
    using namespace platform;
    constexpr Key kNone = Key::Count;
    const Key keySets[][2] = {{Key::Up, kNone},
                              {Key::Left, kNone},
                              {Key::Right, kNone},
                              {Key::Down, Key::A},
                              {Key::W, Key::D}};
    WallWorld w;
    const int walls[4][3] = {{8, 8, 0}, {9, 8, 1}, {9, 9, 3}, {8, 9, 4}};
    for (const auto& wall : walls) w.AddWall(wall[0], wall[1], wall[2]);
    w.Place(51, 29.4f, 0.7f);
    std::mt19937 input(7);
    int hold = 0;
    for (int frame = 0; frame < 20000; ++frame) {
        if (hold-- <= 0) {
            const auto& keys = keySets[input() % 5];
            w.input.held = 0;
            for (Key k : keys)
                if (k != kNone) w.input.Hold(k);
            hold = static_cast<int>(input() % 30);
        }
        w.input.mouseDx = static_cast<int>(input() % 31) - 15;
        const float ox = w.player().x, oz = w.player().z;
        w.Poll();
        PollMouse(w.game(), w.input);
        // A step is never longer than the keys ask for and a push-back.
        ASSERT_LT(std::hypot(w.player().x - ox, w.player().z - oz), 0.2828f + 0.02f)
            << "frame " << frame;
        for (const auto& wall : walls) {
            const WallPanel& panel =
                w.game().arena.wallVertices[LatticeIndex(wall[0], wall[1], wallLatticeSize)];
            ASSERT_FALSE(CrossesPanel(panel, ox, oz, w.player().x, w.player().z))
                << "frame " << frame << " wall " << wall[0] << "," << wall[1];
            ASSERT_GT(OutlineGap(panel, w.player().x, w.player().z), 0.0f) << "frame " << frame;
        }
    }
}

TEST(Keyboard, TheBorderKeepsThePlayerIn) {
    const float quarter = 1.5707964f;
    struct Case {
        float x, z, yaw;
    } cases[] = {
        {20, 2, -quarter},      // south, onto the bottom border
        {2, 3, 3.1415927f},     // west, into the bottom-left corner
        {100, 30, 0.5235988f},  // north-east, onto the right border
        {20, 20, 2.6179939f},   // west, onto the left border
        {64, 100, quarter},     // north, to the top corner
    };
    for (const Case& c : cases) {
        WallWorld w;
        w.AddBorder();
        w.Place(c.x, c.z, c.yaw);
        w.Hold({Key::Up});
        for (int i = 0; i < 400; ++i) {
            w.Poll();
            ASSERT_TRUE(Inside(w.player().x, w.player().z))
                << "from " << c.x << "," << c.z << " frame " << i;
        }
    }
}

// Thousands of frames of random walking and turning on generated arenas: the
// player stays on the arena, and no step ends across a wall panel.
TEST(Keyboard, LongRandomWalkNeverLeavesTheArena) {
    using namespace platform;
    constexpr Key kNone = Key::Count;
    const Key keySets[][2] = {{Key::Up, kNone},    {Key::W, Key::A},   {Key::Up, Key::Right},
                              {Key::Down, kNone},  {Key::Left, kNone}, {Key::D, kNone},
                              {Key::S, Key::Left}, {kNone, kNone}};
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        FreshWorld fw(seed);
        Game& w = fw.game();
        GenerateArena(w.arena, w.random, fw.device(), seed, arenaSize);
        FrameInput in;
        w.player.emplace(10, 2, 8, 0, 0.7f);
        w.gameState = GamePhase::Play;
        const Arena& arena = w.arena;
        std::mt19937 input(seed);
        int hold = 0;
        for (int frame = 0; frame < 5000; ++frame) {
            if (hold-- <= 0) {
                const auto& keys = keySets[input() % 8];
                in.held = 0;
                for (Key k : keys)
                    if (k != kNone) in.Hold(k);
                hold = static_cast<int>(input() % 40);
            }
            in.mouseDx = static_cast<int>(input() % 41) - 20;
            in.mouseDy = static_cast<int>(input() % 21) - 10;
            const float ox = w.player->x, oz = w.player->z;
            PollKeyboard(w, in);
            PollMouse(w, in);
            const float nx = w.player->x, nz = w.player->z;
            ASSERT_TRUE(Inside(nx, nz)) << "seed " << seed << " frame " << frame;
            ASSERT_LT(std::hypot(nx - ox, nz - oz), 0.2828f + 0.02f) << "seed " << seed;
            ASSERT_NE(TerrainHeight(arena, nx, nz), OUTSIDE_ARENA);
            int crossed = -1;
            for (int i = 0; i < 561 && crossed < 0; ++i)
                if (arena.wallDirections[i] != -1 &&
                    CrossesPanel(arena.wallVertices[i], ox, oz, nx, nz))
                    crossed = i;
            ASSERT_EQ(crossed, -1) << "seed " << seed << " frame " << frame;
        }
    }
}
