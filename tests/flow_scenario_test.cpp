/*
 * Plays a started game frame by frame and checks on which frames its phases change, from the intro
 * descent over the walk to the guide and play to the end. The tests step in by writing to the Game
 * between frames, moving the player or knocking out barriers and pterodactyls, and the next frame
 * reacts. RunTo goes to an absolute frame and RunFrames goes on by a count. Some timings follow
 * the absolute frame number, others count from the welcome or from the fall of the last barrier.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "flow/run_frame.h"
#include "support/started_game.h"

namespace {

// Compares the text, not the pointers. The list has to cover the latest frame only: "Pellets"
// starts 200 frames after the welcome and must be absent again until 800.
bool Started(const Game& w, const char* sound) {
    return std::any_of(w.soundStarts.begin(), w.soundStarts.end(),
                       [&](const char* s) { return std::string(s) == sound; });
}

std::string MessageText(const Game& w) {
    // Takes the length from its own field, which must not be negative, as the cast would turn that
    // into a huge size.
    return std::string(w.messageLine.text, static_cast<size_t>(w.messageLine.length));
}

// Stands the player next to the guide before the input steps of the coming frame.
void StandAtGuide(Game& w) {
    w.player->x = 64;
    w.player->z = 33;
}

// Runs the intro with the player standing at the guide, welcomed on frame 300.
void WelcomeOnFrame300(StartedGame& g) {
    // Stops one frame short, because the frame that ends the intro also checks for the guide. A
    // failed assertion below leaves only this helper, and the calling test runs on.
    g.RunTo(299);
    StandAtGuide(g.game());
    g.RunFrames(1);
    ASSERT_EQ(g.game().gameState, GamePhase::Play);
}

}  // namespace

TEST(Flow, IntroDescentSinksTheEyeAndTiltsItUp) {
    StartedGame g(11);
    Game& w = g.game();
    const float ground = TerrainHeight(w.arena, 10, 8);
    // The eye is at ground + 301 - frame, so 51 above the ground on frame 250. The pitch holds
    // until then and goes to level over 50 frames as (300 - frame) / 50 of a quarter turn: on
    // frame 275 that is half, about -0.785.
    struct Case {
        int frame;
        float y, pitch;
        GamePhase state;
    } cases[] = {
        {1, ground + 300, -1.5607964f, GamePhase::Intro},
        {250, ground + 51, -1.5607964f, GamePhase::Intro},
        {251, ground + 50, static_cast<float>(49 / 50.0 * -1.5707963705062866), GamePhase::Intro},
        {275, ground + 26, static_cast<float>(25 / 50.0 * -1.5707963705062866), GamePhase::Intro},
        {300, ground + 1, 0.0f, GamePhase::WalkToGuide},
    };
    for (const Case& c : cases) {
        g.RunTo(c.frame);
        EXPECT_NEAR(w.player->y, c.y, 1e-4) << c.frame;
        EXPECT_FLOAT_EQ(w.player->pitch, c.pitch) << c.frame;
        EXPECT_EQ(w.gameState, c.state) << c.frame;
    }
    // The player at (10, 8) is far from the guide: no welcome yet.
    g.RunTo(320);
    EXPECT_EQ(w.gameState, GamePhase::WalkToGuide);
}

TEST(Flow, PlayerAlreadyAtTheGuideIsWelcomedOnFrame300) {
    StartedGame g(12);
    Game& w = g.game();
    g.RunTo(299);
    StandAtGuide(w);
    g.RunFrames(1);
    EXPECT_EQ(w.frameCount, 300);
    EXPECT_EQ(w.gameState, GamePhase::Play);
    EXPECT_EQ(w.phaseStartFrame, 300);
}

TEST(Flow, WelcomeThenObjectivesEvery600Frames) {
    StartedGame g(13);
    Game& w = g.game();
    // Well past frame 300 the game is still waiting, so the welcome depends on the player's
    // arrival and not on a time limit.
    g.RunTo(420);
    EXPECT_EQ(w.gameState, GamePhase::WalkToGuide);
    for (const Pellet& p : w.pellets) EXPECT_EQ(p.state, PelletState::Dormant);
    StandAtGuide(w);
    g.RunFrames(1);
    ASSERT_EQ(w.gameState, GamePhase::Play);
    const int welcome = w.frameCount;
    EXPECT_EQ(welcome, 421);
    EXPECT_EQ(w.phaseStartFrame, welcome);
    EXPECT_EQ(MessageText(w), "WELCOME TO VELMAROND");
    EXPECT_EQ(w.guideTalkFrames, 39);  // 40, one talking frame already used
    EXPECT_TRUE(Started(w, "Welcome"));
    for (const Pellet& p : w.pellets) EXPECT_EQ(p.state, PelletState::Returning);

    // Each row counts its frames from the welcome, not from the row before. The three lines come
    // 200 frames apart, so the same one returns after 600. As with the welcome, one talking frame
    // is already used when the count is read.
    struct Objective {
        int after;
        const char* text;
        const char* sound;
        int talk;
    } objectives[] = {
        {200, "GRAB THE PELLETS", "Pellets", 33},
        {400, "DESTROY THESE BARRIERS", "Barrier", 43},
        {600, "SHOOT THE PTERODACTYLS", "Ptero", 43},
        {800, "GRAB THE PELLETS", "Pellets", 33},
    };
    int previous = welcome;
    for (const Objective& o : objectives) {
        // Nothing is said in between.
        while (w.frameCount < welcome + o.after - 1) {
            g.RunFrames(1);
            ASSERT_FALSE(Started(w, o.sound)) << w.frameCount;
        }
        g.RunFrames(1);
        EXPECT_EQ(w.frameCount - previous, o.after - (previous - welcome));
        EXPECT_EQ(MessageText(w), o.text) << w.frameCount;
        EXPECT_TRUE(Started(w, o.sound)) << w.frameCount;
        EXPECT_EQ(w.guideTalkFrames, o.talk - 1) << w.frameCount;
        previous = w.frameCount;
    }
}

TEST(Flow, SelectionOnMultiplesOf350AndReturnOnFrames70Mod1000) {
    StartedGame g(14);
    Game& w = g.game();
    WelcomeOnFrame300(g);
    // Walk away, so that the player is not in the way.
    w.player->x = 20;
    w.player->z = 10;
    int selectedAt = -1;
    // Killed by hand so that its return can be seen.
    w.pterodactyls[1].alive = false;
    std::vector<int> returns;
    while (w.frameCount < 3200) {
        // Both values are taken before the frame runs, so that a change can be pinned to that very
        // frame. Only the first selection is recorded.
        const int before = w.selectedPterodactyl;
        const bool dead = w.pterodactyls[1].alive == 0;
        g.RunFrames(1);
        if (before == -1 && w.selectedPterodactyl >= 0 && selectedAt < 0) selectedAt = w.frameCount;
        if (dead && w.pterodactyls[1].alive) {
            returns.push_back(w.frameCount);
            w.pterodactyls[1].alive = false;  // shoot it again at once
        }
    }
    ASSERT_GT(selectedAt, 0) << "no pterodactyl was ever selected";
    EXPECT_EQ(selectedAt % 350, 0);
    // Killed again on each return, it comes back once per thousand frames, on those that leave 70
    // when divided by 1000.
    EXPECT_EQ(returns, (std::vector<int>{1070, 2070, 3070}));
}

TEST(Flow, LastBarrierDownBlowsTheWallsAwayAndRaisesThePyramid) {
    StartedGame g(15);
    Game& w = g.game();
    WelcomeOnFrame300(g);
    g.RunFrames(10);
    // Only the flags are cleared; the next frame notices that no barrier is left and ends the
    // game.
    for (Barrier& b : w.barriers) b.raised = false;
    const int down = w.frameCount;
    g.RunFrames(1);
    EXPECT_EQ(w.gameState, GamePhase::End);
    EXPECT_TRUE(Started(w, "WallsAway"));
    EXPECT_EQ(w.selectedPterodactyl, -1);
    // On the frame that starts the end the walls have not moved yet. Their first step comes with
    // the next frame.
    for (const Barrier& b : w.barriers) EXPECT_EQ(b.riseOffset, 0.0f);

    const float hc = TerrainHeight(w.arena, ArenaCentreX(), ArenaCentreZ());
    // The step, counted from the frame after the end began, on which each barrier's offset first
    // reaches 1000. From then on it must not fall below that again.
    const int vanish[4] = {22, 25, 29, 32};
    for (int step = 1; step <= 40; ++step) {
        g.RunFrames(1);
        for (int k = 0; k < 4; ++k) {
            if (step < vanish[k])
                EXPECT_LT(w.barriers[k].riseOffset, 1000) << "barrier " << k << " step " << step;
            else
                EXPECT_GE(w.barriers[k].riseOffset, 1000) << "barrier " << k << " step " << step;
        }
    }
    // The end began on frame down + 1. The pyramid is still below the ground height at the centre
    // 466 frames later, reaches exactly that height on the next one and stays there.
    g.RunTo(down + 1 + 466);
    EXPECT_LT(w.pyramid->y, hc);
    g.RunFrames(1);
    EXPECT_EQ(w.pyramid->y, hc);
    g.RunFrames(5);
    EXPECT_EQ(w.pyramid->y, hc);
    EXPECT_EQ(w.gameState, GamePhase::End);
}
