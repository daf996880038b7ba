/*
 * Checks the line-drawn font and the message line that types text with it, by reading back the
 * commands and draws a recording device kept. FontWorld puts a font on a fresh world's device; the
 * helpers then reduce a frame to the places typed, the glyphs drawn and the depth switches. Glyphs
 * are told apart by their start vertex, 7 vertices to a glyph: A to Z first, then full stop,
 * comma, exclamation mark and question mark.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/glyphs.h"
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

}  // namespace

TEST(VectorFont, BufferHoldsTheGlyphTable) {
    FontWorld fw;
    const platform::VertexBuffer& vb = *fw.font().vertexBuffer;
    // 30 glyphs x 7 vertices x 12 bytes (three floats) = 2520.
    ASSERT_EQ(vb.Length(), 2520u);
    EXPECT_EQ(vb.Fvf(), platform::FVF_XYZ);
    EXPECT_EQ(std::memcmp(vb.Data(), glyphVertices, 2520), 0);
    // A few points of the drawn table: A's first, the comma's low tip, the
    // question mark's half step, and Z's last.
    const auto* p = reinterpret_cast<const float*>(vb.Data());
    // Vertex / 7 is the glyph and the remainder the point in it: 208 = 29 x 7 + 5 is the sixth
    // point of the question mark, and 181 = 25 x 7 + 6 the last of Z.
    struct Point {
        int vertex;
        float x, y;
    } points[] = {{0, -2, -3}, {189, -2, -4}, {208, 1, -2.5f}, {181, 2, -3}, {98, -1, -3}};
    for (const Point& pt : points) {
        EXPECT_EQ(p[3 * pt.vertex], pt.x) << pt.vertex;
        EXPECT_EQ(p[3 * pt.vertex + 1], pt.y) << pt.vertex;
        EXPECT_EQ(p[3 * pt.vertex + 2], 0.0f) << pt.vertex;
    }
}

TEST(VectorFont, DrawsOneStripPerGlyphInTextSpaceWithoutDepthTest) {
    FontWorld fw;
    fw.font().DrawString("WELCOME TO VELMAROND", 20, -250, -200, 4);
    const FrameRecord& f = fw.frame();
    ASSERT_EQ(f.draws.size(), 18u);  // two spaces
    EXPECT_EQ(Places(f), 20);
    for (const DrawCall& d : f.draws) {
        EXPECT_EQ(d.primitive, platform::PrimitiveType::LineStrip);
        // A strip of 6 lines joins 7 points, a whole glyph.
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
    // With 1 on the diagonal, half the width seen equals the distance, which gives the 400 at z =
    // 400. The depth terms are far / (far - near) and -near x far / (far - near), with near 1 and
    // far 5000.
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

    // Off before the text, on again after it.
    EXPECT_EQ(DepthSwitches(f), (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(fw.device().GetRenderState(RenderState::ZEnable), 1u);
}

TEST(VectorFont, OnlyCapitalsAndFourMarksAreDrawnButEveryCharacterAdvances) {
    FontWorld fw;
    // The last two bytes are negative where char is signed, so an index worked out from them
    // unguarded would fall before the table. 0xC1 is 'A' + 128 and would show as an A if the top
    // bit were dropped.
    const char text[] = "a1 .,!?Zz\x80\xC1";
    // Leaves out the closing zero: 11 characters, of which five have a glyph.
    const int length = static_cast<int>(sizeof(text)) - 1;
    fw.font().DrawString(text, length, 0, 0, 2);
    const FrameRecord& f = fw.frame();
    EXPECT_EQ(Places(f), length);
    EXPECT_EQ(StartVertices(f), (std::vector<uint32_t>{182, 189, 196, 203, 175}));
    // The full stop stands in the fourth place, Z in the eighth.
    EXPECT_EQ(f.WorldOf(f.draws[0]).m[3][0], 3 * 5 * 2.0f);
    // Places are 5 units apart at scale 2, so the fourth starts at 30 and the eighth at 70.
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
