/*
 * Checks what one frame makes of fired pellets, pterodactyls, barriers, the player and the ground
 * when they meet. Each test builds an Arranged game, places a few objects by hand, calls single
 * frame steps such as ShootPterodactyls or StepPellets, and reads the result back from the game
 * state. Where both shooting steps run, ShootPterodactyls comes first, because ShootBarriers then
 * weighs its own target against the homing distance already stored in the pellet. Sounds are
 * checked through the names collected in soundStarts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "flow/run_frame.h"
#include "support/started_game.h"

namespace {

// A started game at frame 310 in play, with every pterodactyl down and every
// pellet parked on the ground far away, so that each test sets up only what it needs.
struct Arranged : StartedGame {
    Arranged() : StartedGame(21) {
        RunTo(299);
        game().player->x = 64;
        game().player->z = 33;
        RunTo(310);
        for (Pterodactyl& p : game().pterodactyls) p.alive = false;
        for (Pellet& p : game().pellets) {
            p.state = PelletState::OnGround;
            p.SetPosition(30, 0, 20, 0);
        }
        // About 70.7 units from the parked pellets at (30, 20), so none of them is within reach.
        game().player->x = 100;
        game().player->z = 10;
        // Drops the sounds of the run-in, so that Played sees only what the test itself causes.
        game().soundStarts.clear();
    }
    // A fired pellet at (x, y, z).
    Pellet& Fire(int j, float x, float y, float z) {
        Pellet& p = game().pellets[j];
        p.state = PelletState::Fired;
        p.SetPosition(x, y, z, 0);
        // Clears what the run-in left in this pellet, so no old velocity or homing distance steers
        // the shot.
        p.vx = p.vy = p.vz = 0;
        p.homingDistance = 0;
        return p;
    }
    // The target keeps its value from the run-in, so a test that flies the pterodactyl must set
    // targetX and targetZ too.
    Pterodactyl& Ptero(int i, float x, float y, float z) {
        Pterodactyl& p = game().pterodactyls[i];
        p.alive = true;
        p.SetPosition(x, y, z, 0);
        return p;
    }
    bool Played(const char* name) {
        const auto& s = game().soundStarts;
        // Compares the text, since == on two const char* would compare addresses.
        return std::count_if(s.begin(), s.end(),
                             [&](const char* n) { return std::string(n) == name; }) > 0;
    }
};

}  // namespace

TEST(Interactions, BarrierTakesTheHomingOnlyWhenNearerByMoreThanOne) {
    struct Case {
        float barrierDistance;
        bool barrierWins;
    } cases[] = {{4.0f, true}, {4.6f, false}, {5.2f, false}};
    for (const Case& c : cases) {
        Arranged a;
        Game& w = a.game();
        for (Barrier& b : w.barriers) b.raised = false;
        Barrier& b = w.barriers[0];
        b.raised = true;
        b.SetPosition(40, 10, 40, 0);
        // The pterodactyl 5.5 along -z, the barrier c.barrierDistance along +x.
        a.Ptero(2, 40 - c.barrierDistance, 10, 40 - 5.5f);
        Pellet& s = a.Fire(0, 40 - c.barrierDistance, 10, 40);
        ShootPterodactyls(a.world());
        EXPECT_FLOAT_EQ(s.homingDistance, 5.5f);
        ShootBarriers(a.world());
        if (c.barrierWins) {
            EXPECT_FLOAT_EQ(s.homingDistance, c.barrierDistance);
            // 40, where the pterodactyl's x would be 36.
            EXPECT_EQ(s.homingX, b.x);
        } else {
            EXPECT_FLOAT_EQ(s.homingDistance, 5.5f) << c.barrierDistance;
            EXPECT_EQ(s.homingZ, 40 - 5.5f);
        }
    }
}

TEST(Interactions, HighestIndexWinsAndLoweredBarriersAreIgnored) {
    Arranged a;
    Game& w = a.game();
    // The later index replaces the earlier target even though it is farther away.
    a.Ptero(1, 43, 10, 40);  // 3 away
    a.Ptero(3, 45, 10, 40);  // 5 away, higher index
    for (Barrier& b : w.barriers) {
        b.raised = false;
        b.SetPosition(40.5f, 10, 40, 0);  // half a unit away, but lowered
    }
    Pellet& s = a.Fire(4, 40, 10, 40);
    ShootPterodactyls(a.world());
    ShootBarriers(a.world());
    EXPECT_FLOAT_EQ(s.homingDistance, 5.0f);
    EXPECT_EQ(s.homingX, 45.0f);
    EXPECT_EQ(s.state, PelletState::Fired);
    for (const Barrier& b : w.barriers) EXPECT_EQ(b.raised, 0);
    EXPECT_FALSE(a.Played("WallDown"));
}

TEST(Interactions, TwoShotsOnOnePterodactylInOneFrameBothCount) {
    Arranged a;
    Game& w = a.game();
    Pterodactyl& p = a.Ptero(0, 50, 12, 50);
    // Selects the pterodactyl about to die, so that its death has to reset the selection to -1.
    w.selectedPterodactyl = 0;
    Pellet& s1 = a.Fire(0, 50.5f, 12, 50);
    Pellet& s2 = a.Fire(1, 50, 12.5f, 50);
    ShootPterodactyls(a.world());
    EXPECT_EQ(p.alive, 0);
    EXPECT_EQ(s1.state, PelletState::Returning);
    EXPECT_EQ(s2.state, PelletState::Returning);
    EXPECT_EQ(w.selectedPterodactyl, -1);
    int bursts = 0;
    for (const Debris& d : w.debris) bursts += d.active;
    EXPECT_EQ(bursts, 24);
    // The debris starts at the pterodactyl's x, not at the 50.5 of the first shot.
    for (const Debris& d : w.debris) EXPECT_EQ(d.x, 50.0f);
    // The carried piece is no longer drawn: its Carry is not called.
    const int carriedTicks = w.carriedBarrier->ticks;
    RunInteractions(a.world());
    EXPECT_EQ(w.carriedBarrier->ticks, carriedTicks);
}

TEST(Interactions, PickUpWaitsForAFreeSlotAndTakesTheLowest) {
    Arranged a;
    Game& w = a.game();
    Player& pl = *w.player;
    // A slot holds the pellet's index plus one and 0 means empty, so pellets[3] shows up below as
    // 4.
    pl.pelletSlots[0] = 9;
    pl.pelletSlots[1] = 10;
    pl.pelletSlots[2] = 11;
    Pellet& lying = w.pellets[3];
    lying.state = PelletState::OnGround;
    lying.SetPosition(pl.x + 0.5f, 0, pl.z, 0);
    StepPellets(a.world());
    EXPECT_EQ(lying.state, PelletState::OnGround);
    EXPECT_FALSE(a.Played("Grab"));
    pl.pelletSlots[1] = 0;
    pl.pelletSlots[0] = 0;
    lying.SetPosition(pl.x + 0.5f, 0, pl.z, 0);
    StepPellets(a.world());
    EXPECT_EQ(lying.state, PelletState::InSlot1);
    EXPECT_EQ(pl.pelletSlots[0], 4);
    EXPECT_EQ(pl.pelletSlots[1], 0);
    EXPECT_TRUE(a.Played("Grab"));
}

TEST(Interactions, ShotIntoTheGroundBangsWhereItHit) {
    Arranged a;
    Game& w = a.game();
    const float h = TerrainHeight(w.arena, 70, 60);
    // Without ground here, h would be only the outside marker and the shot's depth below it would
    // mean nothing.
    ASSERT_NE(h, OUTSIDE_ARENA);
    Pellet& s = a.Fire(2, 70, h - 0.5f, 60);
    StepPellets(a.world());
    EXPECT_EQ(s.state, PelletState::Returning);
    EXPECT_TRUE(a.Played("Bang"));
    // Placed at the point of impact, heard with range factor 1.
    SoundEffect* bang = a.world().devices.Sound(SoundId::Bang);
    ASSERT_NE(bang, nullptr);
    ASSERT_NE(bang->copies[0], nullptr);
    const float dx = 70 - w.player->x, dz = 60 - w.player->z;
    const float dist = std::sqrt(dx * dx + dz * dz);
    // With the player at (100, 10) dx is -30 and dz is 50, so dist is about 58.31 and the volume
    // is cut to -5030.
    EXPECT_EQ(bang->copies[0]->Volume(), static_cast<int32_t>((dist - 8) * -100));
}

TEST(Interactions, ShotOutOfTheArenaReturnsBelowMinus80WithoutASound) {
    Arranged a;
    // There is no ground under (-20, -20), so only the height can end this shot: -79 is still
    // above the limit, -80.5 is past it.
    Pellet& s = a.Fire(5, -20, -79, -20);
    StepPellets(a.world());  // its Update moves it down a little, but the test was before it
    EXPECT_EQ(s.state, PelletState::Fired);
    s.SetPosition(-20, -80.5f, -20, 0);
    StepPellets(a.world());
    EXPECT_EQ(s.state, PelletState::Returning);
    EXPECT_TRUE(a.game().soundStarts.empty());
}

TEST(Interactions, PterodactylsRetargetAndFlyFiveAboveTheGround) {
    Arranged a;
    Game& w = a.game();
    Pterodactyl& p = a.Ptero(1, 40, 0, 40);
    // One unit away counts as reached, so a new target at least 3 units off must be chosen.
    p.targetX = 41;
    p.targetZ = 40;
    FlyPterodactyls(a.game());
    EXPECT_GE(HorizontalDistance(p.targetX, p.targetZ, 40, 40), 3.0f);
    EXPECT_FLOAT_EQ(p.y, TerrainHeight(w.arena, 40, 40) + 5);
    // Outside the arena its height is left alone.
    Pterodactyl& q = a.Ptero(2, -10, 7, -10);
    // About 80 units away, so the target does not count as reached.
    q.targetX = 60;
    q.targetZ = 30;
    FlyPterodactyls(a.game());
    EXPECT_EQ(q.y, 7.0f);
    (void)w;
}
