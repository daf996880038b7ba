#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "support/fresh_world.h"

using platform::CommandKind;
using platform::DrawCall;
using platform::FrameRecord;
using platform::RenderState;
using platform::TransformState;

namespace {

// Character places typed in a frame: one world transform per place.
int Places(const FrameRecord& f) {
    // Spaces and characters without a glyph count here although they draw nothing, so this can be
    // larger than the number of draws.
    int n = 0;
    for (const auto& c : f.commands)
        if (c.kind == CommandKind::SetTransform && c.transform == TransformState::World) ++n;
    return n;
}

// Dividing by 7 gives the glyph: 175 is number 25, Z, and 182 is number 26, the full stop.
std::vector<uint32_t> StartVertices(const FrameRecord& f) {
    std::vector<uint32_t> v;
    for (const DrawCall& d : f.draws) v.push_back(d.startVertex);
    return v;
}

// The depth-test switches of a frame, in order.
std::vector<uint32_t> DepthSwitches(const FrameRecord& f) {
    std::vector<uint32_t> v;
    for (const auto& c : f.commands)
        if (c.kind == CommandKind::SetRenderState && c.state == RenderState::ZEnable)
            v.push_back(c.value);
    return v;
}

// A character's strip, read back from the buffer it was drawn from, in the
// font's own units.
struct Point {
    float x, y;
};
using Strokes = std::vector<Point>;

struct Box {
    float left, right, bottom, top;
};

Box BoxOf(const Strokes& s) {
    Box b{s[0].x, s[0].x, s[0].y, s[0].y};
    for (const Point& p : s) {
        b.left = std::min(b.left, p.x);
        b.right = std::max(b.right, p.x);
        b.bottom = std::min(b.bottom, p.y);
        b.top = std::max(b.top, p.y);
    }
    return b;
}

float DistanceToStroke(const Point& p, const Point& a, const Point& b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length2 = dx * dx + dy * dy;
    float t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0;
    t = std::clamp(t, 0.0f, 1.0f);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Whether every point along the strokes of `b` lies on a stroke of `a`.
bool Covers(const Strokes& a, const Strokes& b) {
    for (size_t k = 0; k + 1 < b.size(); ++k)
        for (int step = 0; step <= 20; ++step) {
            const float t = static_cast<float>(step) / 20;
            const Point p{b[k].x + t * (b[k + 1].x - b[k].x), b[k].y + t * (b[k + 1].y - b[k].y)};
            float nearest = 1e9f;
            for (size_t i = 0; i + 1 < a.size(); ++i)
                nearest = std::min(nearest, DistanceToStroke(p, a[i], a[i + 1]));
            if (nearest > 0.05f) return false;
        }
    return true;
}

// The same lines on the page, however the strip runs.
bool SameStrokes(const Strokes& a, const Strokes& b) {
    return Covers(a, b) && Covers(b, a);
}

struct FontWorld : FreshWorld {
    // The base class has made the device by the time this body runs, and the font needs it.
    FontWorld() { game().font = std::make_unique<VectorFont>(&device()); }
    VectorFont& font() { return *game().font; }
    MessageLine& line() { return game().messageLine; }
    // Draws the message line as one frame and hands back its record.
    const FrameRecord& DrawFrame() {
        DrawMessageLine(line(), font());
        // Present closes the frame, so the commands just recorded are read from LastFrame and not
        // from CurrentFrame.
        device().Present();
        return device().LastFrame();
    }
};

// Types `ch` alone at the origin and reads back the strip it was drawn with.
Strokes StrokesOf(FontWorld& fw, char ch) {
    fw.device().Present();
    fw.font().DrawString(&ch, 1, 0, 0, 1);
    const FrameRecord& f = fw.frame();
    EXPECT_EQ(f.draws.size(), 1u) << ch;
    if (f.draws.size() != 1) return {{0, 0}};
    const DrawCall& d = f.draws[0];
    EXPECT_EQ(d.primitive, platform::PrimitiveType::LineStrip) << ch;
    EXPECT_EQ(d.primitiveCount, 6u) << ch;
    EXPECT_EQ(d.vertices->Fvf(), platform::FVF_XYZ) << "plain positions";
    const uint32_t inBuffer = d.vertices->Length() / d.stride;
    EXPECT_LE(d.startVertex + d.primitiveCount + 1, inBuffer) << ch;
    Strokes s;
    for (uint32_t i = 0; i <= d.primitiveCount && d.startVertex + i < inBuffer; ++i) {
        float xyz[3];
        std::memcpy(xyz, d.vertices->Data() + (d.startVertex + i) * d.stride, sizeof xyz);
        EXPECT_EQ(xyz[2], 0.0f) << ch;
        s.push_back({xyz[0], xyz[1]});
    }
    return s.empty() ? Strokes{{0, 0}} : s;
}

}  // namespace

// Each character typed alone: one strip of seven points, six strokes, from
// inside the buffer and flat in the text plane. The capitals fill the font's
// four by six cell, so that with five units a place neighbours never touch;
// the full stop and the comma sit low, the comma dipping below the line. The
// letters that read the same in a mirror, or upside down, are drawn so, and
// the others are not: a glyph taken from the wrong place in the table shows.
TEST(VectorFont, EachCharacterIsDrawnAsTheStrokesOfItsShape) {
    FontWorld fw;
    const std::string marks = ".,!?";
    std::vector<Strokes> all;
    for (char ch = 'A'; ch <= 'Z'; ++ch) all.push_back(StrokesOf(fw, ch));
    for (char ch : marks) all.push_back(StrokesOf(fw, ch));

    auto shape = [&](char ch) -> const Strokes& {
        return all[ch >= 'A' && ch <= 'Z' ? ch - 'A' : 26 + marks.find(ch)];
    };
    auto mirrored = [](Strokes s) {
        for (Point& p : s) p.x = -p.x;
        return s;
    };
    auto halfTurned = [](Strokes s) {
        for (Point& p : s) p = {-p.x, -p.y};
        return s;
    };
    auto flipped = [](Strokes s) {
        for (Point& p : s) p.y = -p.y;
        return s;
    };
    const std::string mirror = "AHIMOTUVWXY", halfTurn = "HINOXZ", upsideDown = "CDEHIKOX";
    for (char ch = 'A'; ch <= 'Z'; ++ch) {
        const Strokes& s = shape(ch);
        const Box b = BoxOf(s);
        EXPECT_EQ(b.left, -2) << ch;
        EXPECT_EQ(b.right, 2) << ch;
        EXPECT_EQ(b.bottom, -3) << ch;
        EXPECT_EQ(b.top, 3) << ch;
        EXPECT_EQ(SameStrokes(s, mirrored(s)), mirror.find(ch) != std::string::npos) << ch;
        if (halfTurn.find(ch) != std::string::npos) {
            EXPECT_TRUE(SameStrokes(s, halfTurned(s))) << ch;
        }
        if (upsideDown.find(ch) != std::string::npos) {
            EXPECT_TRUE(SameStrokes(s, flipped(s))) << ch;
        }
    }
    for (char ch : std::string(".,")) {
        const Box b = BoxOf(shape(ch));
        EXPECT_LE(b.top, -2) << ch;
        EXPECT_LE(b.right - b.left, 1) << ch;
    }
    EXPECT_EQ(BoxOf(shape('.')).bottom, -3);
    EXPECT_LT(BoxOf(shape(',')).bottom, -3);
    for (char ch : std::string("!?")) {
        EXPECT_EQ(BoxOf(shape(ch)).bottom, -3) << ch;
        EXPECT_EQ(BoxOf(shape(ch)).top, 3) << ch;
    }
    // No two characters look alike.
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = i + 1; j < all.size(); ++j)
            EXPECT_FALSE(SameStrokes(all[i], all[j])) << i << " and " << j;
}

TEST(VectorFont, DrawsOneStripPerGlyphInTextSpaceWithoutDepthTest) {
    FontWorld fw;
    fw.font().DrawString("WELCOME TO VELMAROND", 20, -250, -200, 4);
    const FrameRecord& f = fw.frame();
    ASSERT_EQ(f.draws.size(), 18u);  // two spaces
    EXPECT_EQ(Places(f), 20);
    for (const DrawCall& d : f.draws) {
        EXPECT_EQ(d.primitive, platform::PrimitiveType::LineStrip);
        EXPECT_EQ(d.primitiveCount, 6u);
        EXPECT_EQ(d.vertices, fw.font().vertexBuffer.get());
        EXPECT_EQ(d.stride, 12u);
        EXPECT_FALSE(f.StateOf(d).zEnable);
    }
    EXPECT_EQ(f.draws[0].startVertex, 7u * ('W' - 'A'));
    EXPECT_EQ(f.draws[7].startVertex, 7u * ('T' - 'A'));  // after the first space

    // The eye looks down +z from the origin; at z = 400 the field shows -400..400.
    const platform::Matrix& view = f.ViewOf(f.draws[0]);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(view.m[r][c], r == c ? 1.0f : 0.0f);
    const platform::Matrix& proj = f.ProjectionOf(f.draws[0]);
    EXPECT_FLOAT_EQ(proj.m[0][0], 1.0f);
    EXPECT_FLOAT_EQ(proj.m[2][2], 5000.0f / 4999.0f);  // near plane 1
    EXPECT_FLOAT_EQ(proj.m[3][2], -5000.0f / 4999.0f);

    // "T" is the ninth place: 8 x 5 x 4 to the right of the first.
    const platform::Matrix& world = f.WorldOf(f.draws[7]);
    EXPECT_EQ(world.m[0][0], 4.0f);
    EXPECT_EQ(world.m[1][1], 4.0f);
    EXPECT_EQ(world.m[3][0], -250.0f + 160.0f);
    EXPECT_EQ(world.m[3][1], -200.0f);
    EXPECT_EQ(world.m[3][2], 400.0f);

    // What the picture shows: every point of the line inside it, in its lower
    // half, the characters from left to right without overlapping.
    float lastRight = -1;
    for (const DrawCall& d : f.draws) {
        const platform::Matrix toScreen = platform::MatrixMultiply(
            platform::MatrixMultiply(f.WorldOf(d), f.ViewOf(d)), f.ProjectionOf(d));
        float left = 1, right = -1;
        for (uint32_t i = 0; i <= d.primitiveCount; ++i) {
            float xyz[3];
            std::memcpy(xyz, d.vertices->Data() + (d.startVertex + i) * d.stride, sizeof xyz);
            const platform::Vec4 v = platform::TransformPoint({xyz[0], xyz[1], xyz[2]}, toScreen);
            ASSERT_GT(v.w, 0);
            EXPECT_GT(v.x / v.w, -1);
            EXPECT_LT(v.x / v.w, 1);
            EXPECT_GT(v.y / v.w, -1);
            EXPECT_LT(v.y / v.w, 0);
            left = std::min(left, v.x / v.w);
            right = std::max(right, v.x / v.w);
        }
        EXPECT_GT(left, lastRight);
        lastRight = right;
    }

    // Off before the text, on again after it.
    EXPECT_EQ(DepthSwitches(f), (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(fw.device().GetRenderState(RenderState::ZEnable), 1u);
}

TEST(VectorFont, OnlyCapitalsAndFourMarksAreDrawnButEveryCharacterAdvances) {
    FontWorld fw;
    // The marks and Z as each is drawn alone, whose shapes the test above checks.
    std::vector<uint32_t> alone;
    for (char ch : std::string(".,!?Z")) {
        fw.device().Present();
        fw.font().DrawString(&ch, 1, 0, 0, 1);
        alone.push_back(StartVertices(fw.frame()).at(0));
    }
    fw.device().Present();
    const char text[] = "a1 .,!?Zz\x80\xC1";
    const int length = static_cast<int>(sizeof(text)) - 1;
    fw.font().DrawString(text, length, 0, 0, 2);
    const FrameRecord& f = fw.frame();
    EXPECT_EQ(Places(f), length);
    EXPECT_EQ(StartVertices(f), alone);
    // The full stop stands in the fourth place, Z in the eighth.
    EXPECT_EQ(f.WorldOf(f.draws[0]).m[3][0], 3 * 5 * 2.0f);
    EXPECT_EQ(f.WorldOf(f.draws[4]).m[3][0], 7 * 5 * 2.0f);
}

TEST(VectorFont, EmptyStringStillSetsTheTextSpaceAndDepthSwitches) {
    FontWorld fw;
    // The length given decides, not the closing zero: none of "ABC" may appear.
    fw.font().DrawString("ABC", 0, 0, 0, 4);
    const FrameRecord& f = fw.frame();
    EXPECT_TRUE(f.draws.empty());
    EXPECT_EQ(Places(f), 0);
    EXPECT_EQ(DepthSwitches(f), (std::vector<uint32_t>{0, 1}));
    int viewAndProjection = 0;
    for (const auto& c : f.commands)
        if (c.kind == CommandKind::SetTransform && c.transform != TransformState::World)
            ++viewAndProjection;
    EXPECT_EQ(viewAndProjection, 2);
}

// The counter starts at 3 and goes up by one a frame, and half of it, rounded down, is the number
// of characters shown. Frame n therefore shows (n + 2) / 2: 1, 2, 2, 3 and so on. A text of 20 is
// complete at frame 38, where 40 / 2 = 20, and stands still until the line ends.
TEST(MessageLine, TypesOneCharacterEveryTwoFramesAndLasts58Frames) {
    struct Case {
        const char* text;
        int completeFrame;
    } cases[] = {
        {"WELCOME TO VELMAROND", 38},
        {"GRAB THE PELLETS", 30},
        {"SHOOT THE PTERODACTYLS", 42},
        {"DESTROY THESE BARRIERS", 42},
    };
    for (const Case& c : cases) {
        FontWorld fw;
        const int length = static_cast<int>(std::strlen(c.text));
        ShowMessage(fw.line(), c.text, length, -250, -200, 4);
        EXPECT_EQ(fw.line().counter, 3);
        std::vector<int> typed;
        int frames = 0;
        // The limit of 100 makes a counter that never returns to 0 fail the test instead of
        // hanging it.
        while (fw.line().counter > 0 && frames < 100) {
            typed.push_back(Places(fw.DrawFrame()));
            ++frames;
        }
        EXPECT_EQ(frames, 58) << c.text;
        ASSERT_EQ(typed.size(), 58u);
        EXPECT_EQ(typed[0], 1) << c.text;
        EXPECT_EQ(typed[1], 2) << c.text;
        EXPECT_EQ(typed[2], 2) << c.text;
        // `typed` counts from 0, so this is the frame before completeFrame and the next check is
        // that frame itself.
        EXPECT_EQ(typed[c.completeFrame - 2], length - 1) << c.text;
        EXPECT_EQ(typed[c.completeFrame - 1], length) << c.text;
        EXPECT_EQ(typed.back(), length) << c.text;
    }
}

TEST(MessageLine, SecondMessageRestartsTheTypingWithItsOwnText) {
    FontWorld fw;
    ShowMessage(fw.line(), "GRAB THE PELLETS", 16, -250, -200, 4);
    // Twenty frames take the counter from 3 to 23, well into the first text, so a restart can be
    // told from a continuation.
    for (int i = 0; i < 20; ++i) fw.DrawFrame();
    EXPECT_EQ(fw.line().counter, 23);
    // Text, place and size all differ from the first message, so anything left over from it shows
    // in the checks below.
    ShowMessage(fw.line(), "SHOOT THE PTERODACTYLS", 22, -100, 50, 2);
    const FrameRecord& f = fw.DrawFrame();
    EXPECT_EQ(Places(f), 1);
    ASSERT_EQ(f.draws.size(), 1u);
    EXPECT_EQ(f.draws[0].startVertex, 7u * ('S' - 'A'));
    EXPECT_EQ(f.WorldOf(f.draws[0]).m[3][0], -100.0f);
    EXPECT_EQ(f.WorldOf(f.draws[0]).m[3][1], 50.0f);
    EXPECT_EQ(f.WorldOf(f.draws[0]).m[0][0], 2.0f);
    EXPECT_EQ(fw.line().counter, 4);
}

// The line holds 30 characters: a longer length is cut to 30, a negative one to 0.
TEST(MessageLine, LengthIsClampedToTheLine) {
    // 30 is also as many as the time allows: frame 58, the last, shows (58 + 2) / 2 = 30
    // characters.
    struct Case {
        int length;
        int stored;
    } cases[] = {{40, 30}, {31, 30}, {30, 30}, {-5, 0}};
    const std::string text = "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMN";  // 40
    for (const Case& c : cases) {
        FontWorld fw;
        ShowMessage(fw.line(), text.c_str(), c.length, 0, 0, 1);
        const MessageLine& line = fw.line();
        EXPECT_EQ(line.length, c.stored) << c.length;
        EXPECT_EQ(std::string(line.text, static_cast<size_t>(c.stored)), text.substr(0, c.stored));
        // The largest count of any frame is the full text, as typing adds places and takes none
        // away.
        int most = 0;
        while (fw.line().counter > 0) most = std::max(most, Places(fw.DrawFrame()));
        EXPECT_EQ(most, c.stored) << c.length;
    }
}
