#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "data/guide_mesh.h"
#include "support/drawn.h"
#include "support/fresh_world.h"

using platform::DrawCall;

namespace {

constexpr float kY = 3;

struct GuideTest : ::testing::Test {
    // Declared before the guide because the guide is built on this world's device.
    FreshWorld fw;
    Guide guide{&fw.device(), 0, kY, 0, 0};

    // Reads the buffer anew on every call, so it shows the vertices as the latest Animate left
    // them.
    const Vec3& Vertex(int i) const {
        return reinterpret_cast<const Vec3*>(guide.mesh->Vertices().Data())[i];
    }
    // The player straight ahead of the guide, so that it does not turn.
    void Step(int mode) { guide.Animate(10, 0, mode, fw.game().random); }
};

// Compares exactly, which suits vertices that must have landed on a key and not merely near it.
void ExpectVertex(const Vec3& v, const Vec3& want, const char* what) {
    EXPECT_EQ(v.x, want.x) << what;
    EXPECT_EQ(v.y, want.y) << what;
    EXPECT_EQ(v.z, want.z) << what;
}

// The head as one call draws it: every face once in the solid passes, then
// the skin's and the eye sockets' edges over the very faces they outline,
// light on the dark skin, so that the outline shows; the eyes alone have no
// edges, and glow brighter than anything else of the head. It stands where
// the guide is, 0.15 of a unit to the model's unit, facing its heading.
TEST_F(GuideTest, EveryFaceIsDrawnSolidAndTheOutlinesOverTheirFaces) {
    guide.SetPosition(5, kY, 7, 0);
    fw.device().SetRenderState(platform::RenderState::FillMode, platform::FILL_SOLID);
    guide.Animate(5, 100, 1, fw.game().random);  // the player off to the side: it turns
    const platform::FrameRecord& f = fw.frame();
    std::vector<int> drawnSolid(guide.mesh->NumFaces());
    std::vector<const DrawCall*> solids, outlines;
    for (const DrawCall& d : f.draws) {
        ASSERT_TRUE(d.indexed);
        EXPECT_EQ(d.indices, &guide.mesh->Indices());
        EXPECT_EQ(f.StateOf(d).materialAlpha, 1.0f);
        if (f.StateOf(d).fillMode == platform::FILL_SOLID) {
            EXPECT_TRUE(outlines.empty()) << "every solid face before any outline";
            solids.push_back(&d);
            for (uint32_t face : FacesOf(d)) ++drawnSolid.at(face);
        } else {
            outlines.push_back(&d);
        }
    }
    for (size_t face = 0; face < drawnSolid.size(); ++face) EXPECT_EQ(drawnSolid[face], 1) << face;
    ASSERT_EQ(solids.size(), outlines.size() + 1);
    std::vector<bool> outlined(solids.size());
    for (const DrawCall* o : outlines) {
        bool over = false;
        for (size_t k = 0; k < solids.size(); ++k)
            if (SameGeometry(f, *solids[k], *o)) {
                over = outlined[k] = true;
                EXPECT_GT(Brightness(f.StateOf(*o).ambient),
                          Brightness(f.StateOf(*solids[k]).ambient) + 100);
            }
        EXPECT_TRUE(over) << "an outline over faces drawn solid";
    }
    const auto eyes = std::find(outlined.begin(), outlined.end(), false) - outlined.begin();
    ASSERT_LT(static_cast<size_t>(eyes), solids.size());
    for (size_t k = 0; k < solids.size(); ++k)
        if (static_cast<long>(k) != eyes) {
            EXPECT_LT(Brightness(f.StateOf(*solids[k]).ambient),
                      Brightness(f.StateOf(*solids[eyes]).ambient));
        }

    EXPECT_NE(guide.heading, 0.0f);
    for (const DrawCall& d : f.draws) {
        const platform::Matrix& w = f.WorldOf(d);
        EXPECT_FLOAT_EQ(Origin(w).x, 5);
        EXPECT_FLOAT_EQ(Origin(w).y, kY);
        EXPECT_FLOAT_EQ(Origin(w).z, 7);
        for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(AxisScale(w, axis), 0.15f, 1e-6);
        const Vec3 ahead = InWorld({1, 0, 0}, w);
        EXPECT_NEAR(ahead.x - 5, 0.15f * std::cos(guide.heading), 1e-6);
        EXPECT_NEAR(ahead.z - 7, 0.15f * std::sin(guide.heading), 1e-6);
    }
    EXPECT_EQ(fw.device().GetRenderState(platform::RenderState::FillMode),
              platform::FILL_WIREFRAME);
}

// A blink starting at ticks 50: shut on the seventh call, open on the fourteenth.
TEST_F(GuideTest, BlinkClosesInSevenCallsAndReopensInSeven) {
    guide.ticks = 50;
    // Indexed by call number from 1, so entry 0 is neither written nor read.
    float upper[15];
    for (int call = 1; call <= 14; ++call) {
        Step(1);
        // Vertices 16 and 29 lie at z -5 and 5, one on each upper eyelid, and must move together.
        upper[call] = Vertex(16).y;
        EXPECT_EQ(Vertex(29).y, upper[call]) << call;
        EXPECT_EQ(Vertex(16).z, -5.0f);
        EXPECT_EQ(Vertex(29).z, 5.0f);
    }
    EXPECT_EQ(upper[1], 5.0f);
    // Call 1 shows the eye still open at 5 and call 7 shows it shut at 3, so the lid has six steps
    // to come down. The reopening mirrors this, which is why calls 7 and 8 both show 3.
    for (int call = 2; call <= 7; ++call) EXPECT_LT(upper[call], upper[call - 1]) << call;
    EXPECT_EQ(upper[7], 3.0f);  // on the lower eyelid
    EXPECT_EQ(upper[8], 3.0f);  // the reopening starts from shut
    for (int call = 9; call <= 14; ++call) EXPECT_GT(upper[call], upper[call - 1]) << call;
    EXPECT_EQ(upper[14], 5.0f);
    EXPECT_EQ(guide.blinkTarget, 0);
    EXPECT_EQ(guide.blinkSource, 0);
    EXPECT_EQ(guide.blinkStep, 0);
    // At rest until ticks 150.
    for (int call = 0; call < 80; ++call) Step(1);
    EXPECT_EQ(Vertex(16).y, 5.0f);
    // 50 at the start, 14 calls of blinking and 80 at rest make 144, short of the next blink.
    EXPECT_EQ(guide.ticks, 144);
}

TEST(GuideModes, ModeZeroOrBelowNeitherBlinksNorTurnsButStillDraws) {
    for (int mode : {0, -1}) {
        FreshWorld fresh;
        Guide g(&fresh.device(), 0, kY, 0, 0.5f);
        // The tick at which a blink starts in mode 1, so the eye staying open is due to the mode
        // and not to the time.
        g.ticks = 50;
        for (int call = 1; call <= 10; ++call) {
            g.Animate(0, 10, mode, fresh.game().random);  // the player is off to the side
            EXPECT_EQ(g.blinkTarget, 0) << mode;
            EXPECT_EQ(reinterpret_cast<const Vec3*>(g.mesh->Vertices().Data())[16].y, 5.0f);
        }
        EXPECT_EQ(g.heading, 0.5f) << mode;
        EXPECT_EQ(g.ticks, 60) << mode;
        // Ten calls in one frame, each with three solid and two wireframe draws.
        EXPECT_EQ(fresh.frame().draws.size(), 50u) << mode;
        // The mouth was still written: it has closed from key 1 to rest.
        ExpectVertex(reinterpret_cast<const Vec3*>(g.mesh->Vertices().Data())[5],
                     guideMouthKeys[0][0], "upper lip");
    }
}

TEST_F(GuideTest, FirstCallsShowTheMouthClosingFromKeyOne) {
    for (int call = 1; call <= 5; ++call) {
        Step(1);
        // A new guide is already under way from key 1 to key 0. Five calls cover the move with t
        // at 0, 0.25, 0.5, 0.75 and 1, so the first shows key 1 unchanged and the fifth shows
        // rest.
        const float t = (call - 1) / 4.0f;
        for (int i = 0; i < 4; ++i) {
            const Vec3& from = guideMouthKeys[1][i];
            const Vec3& to = guideMouthKeys[0][i];
            const Vec3& v = Vertex(guideMouthVertices[i]);
            EXPECT_FLOAT_EQ(v.y, from.y + t * (to.y - from.y)) << call << " " << i;
            EXPECT_FLOAT_EQ(v.z, from.z + t * (to.z - from.z)) << call << " " << i;
        }
    }
}

// The draws of rand() % 4 until one differs from `from`, as the guide makes them.
int NextShape(RandomGenerator& r, int from) {
    int t;
    do {
        // Repeats of the current shape are thrown away but still use up a number. The loop has to
        // match the guide's own, or the generator states compared in the tests would part.
        t = r.Next() % 4;
    } while (t == from);
    return t;
}

TEST_F(GuideTest, TalkingFromRestPicksANewShapeAtOnceAndNeverRepeatsOne) {
    for (uint32_t seed : {1u, 7u, 12345u, 99999u}) {
        // Puts the mouth at rest. A new guide starts in the middle of closing, and each seed after
        // the first finds it where the last move left it.
        guide.mouthSource = guide.mouthTarget = guide.mouthStep = 0;
        fw.game().random.state = seed;
        RandomGenerator r{seed};
        int shape = NextShape(r, 0);
        // At rest the move from 0 to 0 is complete, so a single talking call picks the next shape
        // and starts at step 0.
        Step(2);
        EXPECT_EQ(guide.mouthSource, 0) << seed;
        EXPECT_EQ(guide.mouthTarget, shape) << seed;
        EXPECT_EQ(guide.mouthStep, 0) << seed;
        EXPECT_EQ(fw.game().random.state, r.state) << seed;
        // Three moves: each ends showing its shape, then the next differs from it.
        for (int move = 0; move < 3; ++move) {
            // These four calls show the move at 0 to three quarters; the fifth, below, shows its
            // end and picks the next shape in the same call.
            for (int call = 0; call < 4; ++call) Step(2);
            const int from = guide.mouthSource;
            Step(2);
            for (int i = 0; i < 4; ++i)
                ExpectVertex(Vertex(guideMouthVertices[i]), guideMouthKeys[shape][i], "shape");
            // Drawn only after the guide has drawn its own, always excluding the shape just
            // reached, so both generators must end in the same state.
            const int next = NextShape(r, shape);
            EXPECT_EQ(guide.mouthSource, shape) << from;
            EXPECT_EQ(guide.mouthTarget, next);
            EXPECT_NE(next, shape);
            EXPECT_EQ(fw.game().random.state, r.state);
            shape = next;
        }
    }
}

TEST_F(GuideTest, StopTalkingMidMoveFinishesThenReturnsToRestAndStays) {
    guide.mouthSource = guide.mouthTarget = guide.mouthStep = 0;
    Step(2);
    const int shape = guide.mouthTarget;
    ASSERT_NE(shape, 0);
    Step(2);
    // With the talking call just before, these complete the five calls of the move. Talking has
    // stopped by its end, so the next target is rest and not a random shape.
    for (int call = 0; call < 4; ++call) Step(1);  // the move goes on to its end
    for (int i = 0; i < 4; ++i)
        ExpectVertex(Vertex(guideMouthVertices[i]), guideMouthKeys[shape][i], "shape");
    EXPECT_EQ(guide.mouthSource, shape);
    EXPECT_EQ(guide.mouthTarget, 0);
    for (int call = 0; call < 5; ++call) Step(1);
    for (int i = 0; i < 4; ++i)
        ExpectVertex(Vertex(guideMouthVertices[i]), guideMouthKeys[0][i], "rest");
    EXPECT_EQ(guide.mouthSource, 0);
    EXPECT_EQ(guide.mouthTarget, 0);
    // Thirty more calls must leave this unchanged, or a silent guide would shift the random
    // numbers that others get from the same generator.
    const uint32_t state = fw.game().random.state;
    for (int call = 0; call < 30; ++call) Step(1);
    EXPECT_EQ(fw.game().random.state, state);  // at rest nothing is drawn
    for (int i = 0; i < 4; ++i)
        ExpectVertex(Vertex(guideMouthVertices[i]), guideMouthKeys[0][i], "still at rest");
}

TEST(GuideTurn, TurnsTowardsThePlayerOutsideTheDeadZone) {
    const double pi = 3.14159265358979;
    // The limit lies at a sine of 0.05 between heading and player, hence the cases at 0.049 and
    // 0.051. The cases behind have a sine of only 0.01 and must still turn, so the sine alone
    // cannot decide. A positive angle lies on the left and is met by a positive turn.
    struct Case {
        const char* name;
        double angle;  // of the player seen from the guide, heading 0
        float turn;
    } cases[] = {
        {"straight ahead", 0, 0},
        {"inside the dead zone, left", std::asin(0.049), 0},
        {"inside the dead zone, right", -std::asin(0.049), 0},
        {"just outside, left", std::asin(0.051), 0.02f},
        {"just outside, right", -std::asin(0.051), -0.02f},
        {"to the side, left", pi / 2, 0.02f},
        {"to the side, right", -pi / 2, -0.02f},
        {"behind, a little left", pi - std::asin(0.01), 0.02f},
        {"behind, a little right", -(pi - std::asin(0.01)), -0.02f},
    };
    for (const Case& c : cases) {
        FreshWorld fw;
        Guide g(&fw.device(), 4, kY, 6, 0);
        const float px = static_cast<float>(4 + 10 * std::cos(c.angle));
        const float pz = static_cast<float>(6 + 10 * std::sin(c.angle));
        g.Animate(px, pz, 1, fw.game().random);
        EXPECT_EQ(g.heading, c.turn) << c.name;
        // Cases that do not turn have nothing further to show. Just outside the zone, one turn of
        // 0.02 brings the angle from about 0.051 to 0.031, inside the zone, so a second call would
        // not turn.
        if (c.turn == 0 || std::fabs(c.angle) < 0.1) continue;
        // It keeps turning at the same rate while the player is out of the zone.
        g.Animate(px, pz, 1, fw.game().random);
        EXPECT_FLOAT_EQ(g.heading, 2 * c.turn) << c.name;
    }
}

TEST(GuideTurn, AHalfTurnEndsFacingThePlayer) {
    FreshWorld fw;
    Guide g(&fw.device(), 0, kY, 0, 0);
    int calls = 0;
    // The limit ends the loop for a guide that never settles, which then fails the count below
    // instead of hanging the test.
    while (calls < 400) {
        const float before = g.heading;
        g.Animate(-10, 0.5f, 1, fw.game().random);
        ++calls;
        // An unchanged heading means that the guide has come to rest, and the call that found this
        // is counted too. The player lies at an angle of about 3.09 and the zone begins some 0.05
        // earlier, so at 0.02 a call this takes a little over 150 calls.
        if (g.heading == before) break;
    }
    // About 157 ticks to swing round, then it rests within the dead zone.
    EXPECT_GT(calls, 150);
    EXPECT_LT(calls, 160);
    // The difference may be off by whole turns, so it is judged by its sine and cosine. A small
    // sine also fits a guide facing directly away; the positive cosine rules that out.
    const double d = std::atan2(0.5, -10.0) - g.heading;
    EXPECT_LE(std::fabs(std::sin(d)), 0.05);
    EXPECT_GT(std::cos(d), 0);
}

}  // namespace
