#include "player/mouse.h"

#include <gtest/gtest.h>

#include "support/fresh_world.h"
#include "support/started_game.h"

namespace {

// A terrain sloping up towards +x and +z, the player past the descent at
// (40, 30) looking level along 0.7, the cursor at the centre.
struct MouseWorld : FreshWorld {
    MouseWorld() {
        Game& w = game();
        w.player.emplace(40, 2, 30, 0, 0.7f);
        w.gameState = GamePhase::Play;
        for (int m = 0; m < arenaSize; ++m) {
            for (int j = 0; j + m < arenaSize; ++j) {
                const float x = static_cast<float>(j) + static_cast<float>(m) * 0.5f;
                const float z = static_cast<float>(m) * 1.7320508f * 0.5f;
                w.arena.terrainVertices.push_back({x, Height(x, z), z});
            }
        }
    }
    static float Height(float x, float z) { return 0.25f * x + 0.125f * z - 3.0f; }
    Player& player() { return *game().player; }
    // The cursor stands at (x, y) of the 800 x 600 window when the step reads it.
    void Cursor(int x, int y) {
        input.mouseDx = x - 400;
        input.mouseDy = y - 300;
    }
    void Poll() { PollMouse(game(), input); }
    FrameInput input;
};

}  // namespace

TEST(Mouse, TurnsBySixtyPixelsAtMostPerTick) {
    struct Case {
        int dx, dy;
        float yawChange, pitchChange;
    } cases[] = {
        {100, 0, -60 / 180.0f, 0},  // right turns right, by 60 pixels' worth
        {-100, 0, 60 / 180.0f, 0}, {30, 0, -30 / 180.0f, 0},         {60, 0, -60 / 180.0f, 0},
        {61, 0, -60 / 180.0f, 0},  {0, 20, 0, -20 / 180.0f},  // down looks down
        {0, -500, 0, 60 / 180.0f}, {-7, 9, 7 / 180.0f, -9 / 180.0f}, {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        MouseWorld w;
        w.Cursor(400 + c.dx, 300 + c.dy);
        w.Poll();
        EXPECT_EQ(w.player().yaw, 0.7f + c.yawChange) << c.dx << "," << c.dy;
        EXPECT_EQ(w.player().pitch, c.pitchChange) << c.dx << "," << c.dy;
    }
}

TEST(Mouse, PitchIsHeldWithinOneRadian) {
    struct Case {
        float pitch;
        int dy;
        float after;
    } cases[] = {
        {0.9f, -40, 1.0f},  // 0.9 + 40/180 would be 1.12
        {-0.95f, 30, -1.0f},
        {1.0f, 0, 1.0f},
        {0.5f, -60, 0.5f + 60 / 180.0f},
        // The descent leaves it below -1; the first tick brings it back.
        {-1.5607964f, 0, -1.0f},
    };
    for (const Case& c : cases) {
        MouseWorld w;
        w.player().pitch = c.pitch;
        w.Cursor(400, 300 + c.dy);
        w.Poll();
        EXPECT_EQ(w.player().pitch, c.after) << c.pitch << " " << c.dy;
    }
}

TEST(Mouse, EyeStandsOneUnitAboveTheGround) {
    MouseWorld w;
    w.Poll();
    EXPECT_NEAR(w.player().y, MouseWorld::Height(40, 30) + 1, 1e-4f);
    // Off the arena the height is the outside mark, 777, and the eye goes to 778.
    w.player().x = -5;
    w.Poll();
    EXPECT_EQ(w.player().y, 778.0f);
    w.player().x = 64;
    w.player().z = 0;  // on the border line: outside too
    w.Poll();
    EXPECT_EQ(w.player().y, 778.0f);
}

TEST(Mouse, DuringTheDescentTheMotionIsThrownAway) {
    for (GamePhase state :
         {GamePhase::Intro, GamePhase::WalkToGuide, GamePhase::Play, GamePhase::End}) {
        MouseWorld w;
        w.game().gameState = state;
        w.player().y = 123;
        w.Cursor(470, 250);
        w.Poll();
        if (state == GamePhase::Intro) {
            // During the descent the motion is thrown away and the eye is left alone.
            EXPECT_EQ(w.player().yaw, 0.7f);
            EXPECT_EQ(w.player().pitch, 0.0f);
            EXPECT_EQ(w.player().y, 123.0f);
        } else {
            const int n = static_cast<int>(state);
            EXPECT_EQ(w.player().yaw, 0.7f - 60 / 180.0f) << n;
            EXPECT_EQ(w.player().pitch, 50 / 180.0f) << n;
            EXPECT_NE(w.player().y, 123.0f) << n;
        }
    }
}

// The frame loop puts the cursor back at the centre after every mouse step,
// whatever the state, so that every tick measures a fresh displacement.
TEST(Mouse, TheLoopPutsTheCursorBackAfterEveryStep) {
    StartedGame g(3, false);
    g.input.mouseDx = 70;
    g.input.mouseDy = -50;
    for (int frame : {10, 301, 302}) {
        g.RunTo(frame - 1);
        g.headless.system.cursorX = 470;
        g.headless.system.cursorY = 250;
        const int calls = g.headless.system.setCursorCalls;
        g.RunTo(frame);
        EXPECT_EQ(g.headless.system.setCursorCalls, calls + 1) << frame;
        EXPECT_EQ(g.headless.system.cursorX, 400) << frame;
        EXPECT_EQ(g.headless.system.cursorY, 300) << frame;
    }
}
