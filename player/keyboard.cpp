#include "player/keyboard.h"

#include <algorithm>
#include <cmath>

#include "arena/arena.h"
#include "core/trig.h"

namespace {

constexpr float kStep = 0.2f;
constexpr float kQuarterTurn = 1.5707964f;
constexpr float kShotSpeed = 0.5f;
constexpr float kEps = 0.00001f;
// The corners of a wall's outline stand this far from the wall's ends...
constexpr float kOutlineRadius = 0.2f;
// ...and a blocked step ends this far outside the outline.
constexpr float kClearance = 0.01f;
constexpr int32_t kLastPass = 6;

// A wall's outline is a long hexagon around its ground segment A-B, its
// corners 0.2 from A or B at these angles from the wall's direction, in order
// around it.
struct OutlineCorner {
    bool atA;
    float angle;
};
constexpr OutlineCorner kCorners[6] = {
    {true, 4.1887903f},  {false, 5.235988f}, {false, 0.0f},
    {false, 1.0471976f}, {true, 2.0943952f}, {true, 3.1415927f},
};
// The six sides as pairs of corners, in the order they are tested.
constexpr int kSides[6][2] = {{0, 1}, {4, 3}, {4, 5}, {1, 2}, {5, 0}, {2, 3}};

struct Outline {
    float x[6], z[6];
};

Outline OutlineOf(const WallPanel& panel) {
    const float ax = panel.v[0].x, az = panel.v[0].z;
    const float bx = panel.v[2].x, bz = panel.v[2].z;
    const float theta = Atan2(bz - az, bx - ax);
    Outline o;
    for (int i = 0; i < 6; ++i) {
        const OutlineCorner& c = kCorners[i];
        o.x[i] = (c.atA ? ax : bx) + kOutlineRadius * Cos(theta + c.angle);
        o.z[i] = (c.atA ? az : bz) + kOutlineRadius * Sin(theta + c.angle);
    }
    return o;
}

bool Held(const FrameInput& input, Key keyA, Key keyB) {
    return input.Held(keyA) || input.Held(keyB);
}

bool Between(float v, float a, float b) {
    return v >= std::min(a, b) && v <= std::max(a, b);
}

// The step being walked in one pass: from O by (dx, dz); N is where it ends
// after the nearest side crossed so far has pushed it back.
struct Walk {
    float ox, oz;
    float dx, dz;
    float nx, nz;
    float best;
    bool hit;
};

// Tests the movement against one side (p1, p2) of a wall's outline; `solid`
// is false for a coarse point without a wall, which is measured but never hit.
void TestSide(Walk& w, float p1x, float p1z, float p2x, float p2z, bool solid) {
    if (p1x == p2x) p1x = p1x + kEps;
    float s = (p1z - p2z) / (p1x - p2x);
    // A step straight along z still needs a slope; the nudge stays for the pass.
    if (w.dx == 0) w.dx = kEps;
    const float t = w.dz / w.dx;
    const float cw = p1z - p1x * s;
    const float x1 = w.ox + w.dx;
    const float z1 = w.oz + w.dz;
    const float cm = z1 - x1 * t;
    if (s == t) s = s + kEps;
    const float ix = (cm - cw) / (s - t);
    const float iz = cw + s * ix;
    const float d = std::sqrt((ix - w.ox) * (ix - w.ox) + (iz - w.oz) * (iz - w.oz));
    if (!(Between(ix, p1x, p2x) && Between(ix, w.ox, x1) && d < w.best && solid)) return;

    w.best = d;
    w.hit = true;
    // Push the end of the step back across the side, along its normal.
    if (s == 0) s = kEps;
    const float u = -1.0f / s;
    const float uc = z1 - u * x1;
    if (s == u) s = s + kEps;
    const float px = (uc - cw) / (s - u);
    const float pz = s * px + cw;
    const float ex = px - x1;
    const float ez = pz - z1;
    const float g = Atan2(ez, ex);
    const float h = std::sqrt(ex * ex + ez * ez) + kClearance;
    w.nx = x1 + Cos(g) * h;
    w.nz = z1 + Sin(g) * h;
}

// Exact orientation of c against the line a-b: > 0 on its left.
double Orientation(double ax, double az, double bx, double bz, double cx, double cz) {
    return (bx - ax) * (cz - az) - (bz - az) * (cx - ax);
}

// Strictly inside the outline, whose corners run counter-clockwise.
bool InsideOutline(const Outline& o, float x, float z) {
    for (int i = 0; i < 6; ++i) {
        const int n = (i + 1) % 6;
        if (Orientation(o.x[i], o.z[i], o.x[n], o.z[n], x, z) <= 0) return false;
    }
    return true;
}

// The side test misjudges two kinds of step. One that runs (nearly) along z
// is checked by x alone: its crossings are missed, or a side up to 10 units
// away counts as hit and throws the player sideways. One that starts within
// rounding of a side, where the push-backs leave the player in a sharp
// corner, loses its crossing. Either can put the player inside a wall, and
// from there out on its far side, or out of the arena. So the step is taken
// only if it does not end inside an outline it started outside of, does not
// cross a wall's ground line, and is no longer than the keys asked for plus
// twice the clearance.
bool StepIsClear(const Arena& arena, int32_t row, int32_t col, float ox, float oz, float dx,
                 float dz, float nx, float nz) {
    const double asked = std::sqrt(double(dx) * dx + double(dz) * dz);
    const double taken = std::sqrt(double(nx - ox) * (nx - ox) + double(nz - oz) * (nz - oz));
    if (taken > asked + 2 * kClearance) return false;
    for (int32_t j = row - 1; j <= row + 2; ++j) {
        for (int32_t k = col - 1; k <= col + 2; ++k) {
            const int32_t index = LatticeIndex(k, j, wallLatticeSize);
            if (index == -1 || arena.wallDirections[index] == -1) continue;
            const WallPanel& panel = arena.wallVertices[index];
            const Outline o = OutlineOf(panel);
            if (InsideOutline(o, nx, nz) && !InsideOutline(o, ox, oz)) return false;
            const float ax = panel.v[0].x, az = panel.v[0].z;
            const float bx = panel.v[2].x, bz = panel.v[2].z;
            const double s1 = Orientation(ax, az, bx, bz, ox, oz);
            const double s2 = Orientation(ax, az, bx, bz, nx, nz);
            const double s3 = Orientation(ox, oz, nx, nz, ax, az);
            const double s4 = Orientation(ox, oz, nx, nz, bx, bz);
            if (((s1 > 0 && s2 < 0) || (s1 < 0 && s2 > 0)) &&
                ((s3 > 0 && s4 < 0) || (s3 < 0 && s4 > 0)))
                return false;
        }
    }
    return true;
}

// The coarse row or column that a lattice coordinate falls in. One far off
// the lattice (or not a number) stands for a cell with no wall within reach:
// the cells around it are all off the lattice too, and no float is turned
// into an int that cannot hold it.
int32_t WallCell(float coarse) {
    constexpr float kFar = 4 * wallLatticeSize;
    if (!(coarse > -kFar && coarse < kFar)) return -2 * wallLatticeSize;
    return static_cast<int32_t>(std::floor(coarse));
}

// Walks the player from (ox, oz) by (dx, dz), sliding along the maze walls
// around its starting cell; returns where it ends in (nx, nz).
void WalkWithWalls(const Arena& arena, float ox, float oz, float dx, float dz, float* nx,
                   float* nz) {
    // The wall cell of the start: coarse points are four lattice steps apart.
    const float v = oz / (std::sqrt(3.0f) * 0.5f);
    const auto row = WallCell(v * 0.25f);
    const auto col = WallCell((ox - v * 0.5f) * 0.25f);

    Walk w{ox, oz, dx, dz, ox + dx, oz + dz, 0, false};
    for (int32_t pass = 0;; ++pass) {
        // Six pushes without getting clear: stand still and test once more.
        if (pass == kLastPass) {
            w.dx = 0;
            w.dz = 0;
            w.nx = ox;
            w.nz = oz;
        }
        w.best = 10.0f;
        w.hit = false;
        for (int32_t j = row - 1; j <= row + 2; ++j) {
            for (int32_t k = col - 1; k <= col + 2; ++k) {
                const int32_t index = LatticeIndex(k, j, wallLatticeSize);
                if (index == -1) continue;
                const Outline o = OutlineOf(arena.wallVertices[index]);
                const bool solid = arena.wallDirections[index] != -1;
                for (const auto& side : kSides)
                    TestSide(w, o.x[side[0]], o.z[side[0]], o.x[side[1]], o.z[side[1]], solid);
            }
        }
        w.dx = w.nx - ox;
        w.dz = w.nz - oz;
        if (pass == kLastPass || !w.hit) break;
    }
    if (!StepIsClear(arena, row, col, ox, oz, dx, dz, w.nx, w.nz)) {
        w.nx = ox;
        w.nz = oz;
    }
    *nx = w.nx;
    *nz = w.nz;
}

}  // namespace

// Called by the frame loop once per tick while the window has the focus,
// before the mouse step.
int32_t PollKeyboard(Game& game, const FrameInput& input) {
    Player& player = *game.player;

    float dx = 0, dz = 0;
    if (Held(input, Key::Left, Key::A)) {
        dx = dx + kStep * Cos(player.yaw + kQuarterTurn);
        dz = dz + kStep * Sin(player.yaw + kQuarterTurn);
    }
    if (Held(input, Key::Right, Key::D)) {
        dx = dx + kStep * Cos(player.yaw - kQuarterTurn);
        dz = dz + kStep * Sin(player.yaw - kQuarterTurn);
    }
    if (Held(input, Key::Up, Key::W)) {
        dx = dx + kStep * Cos(player.yaw);
        dz = dz + kStep * Sin(player.yaw);
    }
    if (Held(input, Key::Down, Key::S)) {
        dx = dx - kStep * Cos(player.yaw);
        dz = dz - kStep * Sin(player.yaw);
    }

    if (input.Held(Key::Escape)) return 1;
    // Nothing but Escape counts during the descent.
    if (game.gameState <= GamePhase::Intro) return 0;

    // One shot per press: the latch holds until the button is let go.
    const bool button = input.Held(Key::LeftButton);
    if (button && player.LoadedSlot() != -1 && !game.fireLatch) {
        const int32_t slot = player.LoadedSlot();
        Pellet& pellet = game.pellets[player.pelletSlots[slot] - 1];
        pellet.state = PelletState::Fired;
        pellet.vx = kShotSpeed * Cos(player.yaw) * Cos(player.pitch);
        pellet.vy = kShotSpeed * Sin(player.pitch);
        pellet.vz = kShotSpeed * Sin(player.yaw) * Cos(player.pitch);
        player.pelletSlots[slot] = 0;
    }
    game.fireLatch = button;

    WalkWithWalls(game.arena, player.x, player.z, dx, dz, &player.x, &player.z);
    return 0;
}
