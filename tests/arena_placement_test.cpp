// Random spots of the arena and the operations that put things there.
#include <gtest/gtest.h>

#include <cmath>

#include "arena/arena.h"
#include "arena/random_placement.h"
#include "support/fresh_world.h"

namespace {

const float S = std::sqrt(3.0f);

struct Predicted {
    float x, z;
    int tries;
    uint32_t stateAfter;
};

// What the spot drawn from generator state `state` must be, worked out from
// the lattice alone: candidate (a, b) is the fine point of row 4b + 2 and
// column 4a - 2b + 1, inside when the column is at least 1 and column + row
// at most 127.
Predicted Predict(uint32_t state) {
    RandomGenerator g;
    g.state = state;
    for (int tries = 1;; ++tries) {
        const int a = g.Next() % 32;
        const int b = g.Next() % 32;
        const int row = 4 * b + 2, column = 4 * a - 2 * b + 1;
        if (column >= 1 && column + row <= 127) {
            return {static_cast<float>(4 * a + 2), static_cast<float>(row * S * 0.5), tries,
                    g.state};
        }
    }
}

// A generator state whose spot needs exactly `tries` candidates.
uint32_t StateNeeding(int tries) {
    for (uint32_t s = 1;; ++s) {
        if (Predict(s).tries == tries) return s;
    }
}

class Placement : public ::testing::Test {
  protected:
    FreshWorld fresh{8675309};
    Game& game() { return fresh.game(); }
    const Arena& arena() { return fresh.game().arena; }
    RandomGenerator& random() { return fresh.game().random; }
    // As at setup: the arena's seed is the calendar time, here the world's seed.
    void SetUp() override {
        GenerateArena(game().arena, random(), fresh.device(), 8675309, arenaSize);
    }
};

}  // namespace

TEST_F(Placement, ExactlyHalfTheCandidatesAreStrictlyInside) {
    int inside = 0;
    for (int a = 0; a < 32; ++a) {
        for (int b = 0; b < 32; ++b) {
            const int row = 4 * b + 2, column = 4 * a - 2 * b + 1;
            const bool want = column >= 1 && column + row <= 127;
            const float h = TerrainHeight(arena(), static_cast<float>(4 * a + 2),
                                          static_cast<float>(4 * b + 2) * S * 0.5f);
            EXPECT_EQ(h != OUTSIDE_ARENA, want) << a << "," << b;
            inside += want;
        }
    }
    EXPECT_EQ(inside, 512);
}

TEST_F(Placement, SpotsAreCellCentresInsideTheArenaAndOnlyXAndZMove) {
    GameObject o(&fresh.device(), 0, 5, 0, 0.3f);
    for (int i = 0; i < 2000; ++i) {
        PlaceAtRandomSpot(o, arena(), random());
        const int x = static_cast<int>(o.x);
        const int row = static_cast<int>(std::lround(o.z / (S * 0.5)));
        ASSERT_EQ(o.x, static_cast<float>(x));
        ASSERT_EQ(x % 4, 2) << o.x;
        ASSERT_EQ(row % 4, 2) << o.z;
        ASSERT_EQ(o.z, static_cast<float>(row * S * 0.5)) << "on the lattice row";
        const int column = x - row / 2;  // x = column + row / 2, row even
        ASSERT_GE(column, 1);
        ASSERT_LE(column + row, 127);
        ASSERT_NE(TerrainHeight(arena(), o.x, o.z), OUTSIDE_ARENA);
        ASSERT_EQ(o.y, 5.0f);
        ASSERT_EQ(o.heading, 0.3f);
        ASSERT_EQ(o.ticks, 0);
    }
}

// Each rejected candidate uses up its own two draws; the spot comes from the
// next two, and nothing else is drawn.
TEST_F(Placement, RejectedCandidatesConsumeTheirTwoDraws) {
    for (int tries : {1, 2, 3, 5}) {
        const uint32_t state = StateNeeding(tries);
        const Predicted want = Predict(state);
        random().state = state;
        GameObject o(&fresh.device(), 0, 0, 0, 0);
        PlaceAtRandomSpot(o, arena(), random());
        EXPECT_EQ(o.x, want.x) << tries;
        EXPECT_EQ(o.z, want.z) << tries;
        EXPECT_EQ(random().state, want.stateAfter) << tries;
    }
}

TEST_F(Placement, WanderTargetMovesOnlyTheTarget) {
    Pterodactyl p(&fresh.device(), 3, 4, 5, 1.25f);
    const uint32_t state = StateNeeding(2);
    const Predicted want = Predict(state);
    random().state = state;
    PickWanderTarget(p, arena(), random());
    EXPECT_EQ(p.targetX, want.x);
    EXPECT_EQ(p.targetZ, want.z);
    EXPECT_EQ(p.x, 3.0f);
    EXPECT_EQ(p.y, 4.0f);
    EXPECT_EQ(p.z, 5.0f);
    EXPECT_EQ(p.heading, 1.25f);
    EXPECT_TRUE(p.alive);
}

TEST_F(Placement, RespawnSendsThePelletBackWithoutMovingIt) {
    Pellet p(&fresh.device(), 10, 11, 12, 0.5f);
    p.state = PelletState::InSlot2;
    p.ticks = 37;
    p.vx = 0.1f, p.vy = 0.2f, p.vz = 0.3f;
    p.homingX = 1, p.homingY = 2, p.homingZ = 3, p.homingDistance = 4;
    const uint32_t state = StateNeeding(3);
    const Predicted want = Predict(state);
    random().state = state;

    RespawnPellet(p, arena(), random());

    EXPECT_EQ(p.state, PelletState::Returning);
    EXPECT_EQ(p.dropX, want.x);
    EXPECT_EQ(p.dropZ, want.z);
    EXPECT_EQ(p.dropY, TerrainHeight(arena(), want.x, want.z) + 1);
    EXPECT_EQ(p.returnStart, 37);
    EXPECT_EQ(random().state, want.stateAfter);
    // Everything else stays as it was.
    EXPECT_EQ(p.x, 10.0f);
    EXPECT_EQ(p.y, 11.0f);
    EXPECT_EQ(p.z, 12.0f);
    EXPECT_EQ(p.heading, 0.5f);
    EXPECT_EQ(p.ticks, 37);
    EXPECT_EQ(p.vx, 0.1f);
    EXPECT_EQ(p.vy, 0.2f);
    EXPECT_EQ(p.vz, 0.3f);
    EXPECT_EQ(p.homingX, 1.0f);
    EXPECT_EQ(p.homingY, 2.0f);
    EXPECT_EQ(p.homingZ, 3.0f);
    EXPECT_EQ(p.homingDistance, 4.0f);
}

TEST_F(Placement, BurstStartsEveryShardAtTheObject) {
    for (int i = 0; i < 24; ++i) game().debris.emplace_back(&fresh.device(), 0.2f);
    Pterodactyl p(&fresh.device(), 30.5f, 7.25f, 20.75f, 2);
    BurstDebrisAt(p, game().debris, random());
    for (const Debris& d : game().debris) {
        EXPECT_EQ(d.x, 30.5f);
        EXPECT_EQ(d.y, 7.25f);
        EXPECT_EQ(d.z, 20.75f);
        EXPECT_TRUE(d.active);
    }
    EXPECT_EQ(p.x, 30.5f);
}
