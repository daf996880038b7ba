/*
 * Builds JSON by appending to a string, one object for the arena and one line for each frame. Both
 * public functions read the global world through TheWorld(), so they describe it as it stands at
 * the call. The seed and the draw counts are what comes from the arguments. The small helpers
 * append a key or a value and no separator after it, so the callers place the commas and braces.
 * Keys are written in a fixed order, which lets two dumps be compared as text.
 */
#include "tools/sim/dump.h"

#include <cmath>
#include <cstdio>

#include "flow/world.h"

namespace {

// 9 significant digits read back to the same float; JSON has no NaN.
void Num(std::string& out, float v) {
    // Infinities take this path too, since "inf" would not parse as JSON.
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    char buf[32];
    // 0.1f comes out as 0.100000001. The longest results, such as -1.17549435e-38, have 15
    // characters, so the buffer has room to spare.
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    out += buf;
}

// The 64-bit parameter holds a uint32_t seed without turning it negative, and a bool comes out as
// 0 or 1.
void Int(std::string& out, int64_t v) { out += std::to_string(v); }

// The key is not escaped, so pass plain names without quotes or backslashes. It ends in a colon: a
// value must follow.
void Key(std::string& out, const char* key) {
    out += '"';
    out += key;
    out += "\":";
}

void Str(std::string& out, const char* s, size_t n) {
    out += '"';
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

// Writes no braces, so the caller can put more fields into the same object.
void Position(std::string& out, const GameObject& o, bool withHeading) {
    Key(out, "x");
    Num(out, o.x);
    out += ',';
    Key(out, "y");
    Num(out, o.y);
    out += ',';
    Key(out, "z");
    Num(out, o.z);
    if (withHeading) {
        out += ',';
        Key(out, "heading");
        Num(out, o.heading);
    }
}

}  // namespace

std::string ArenaJson(uint32_t seed) {
    const Arena& a = TheWorld().arena;
    std::string out = "{";
    Key(out, "seed");
    Int(out, seed);
    out += ',';
    Key(out, "arenaSize");
    Int(out, arenaSize);
    out += ',';
    Key(out, "plateauHeight");
    Num(out, a.plateauHeight);
    out += ',';
    Key(out, "heights");
    out += '[';
    // Only y is written; the place in the array is the vertex index.
    for (size_t i = 0; i < a.terrainVertices.size(); ++i) {
        if (i) out += ',';
        Num(out, a.terrainVertices[i].y);
    }
    out += "],";
    Key(out, "wallDirections");
    out += '[';
    for (size_t i = 0; i < a.wallDirections.size(); ++i) {
        if (i) out += ',';
        Int(out, a.wallDirections[i]);
    }
    out += "]}\n";
    return out;
}

// Parts of the world that are null or empty are left out, so a reader has to test for their keys.
// The fields up to guideTalkFrames are always there, which is why each later section can start
// with its own comma.
std::string FrameJson(const platform::FrameRecord& frame) {
    const World& w = TheWorld();
    std::string out = "{";
    Key(out, "frame");
    Int(out, w.frameCount);
    out += ',';
    Key(out, "gameState");
    Int(out, w.gameState);
    out += ',';
    Key(out, "phaseStartFrame");
    Int(out, w.phaseStartFrame);
    out += ',';
    Key(out, "selectedPterodactyl");
    Int(out, w.selectedPterodactyl);
    out += ',';
    Key(out, "guideTalkFrames");
    Int(out, w.guideTalkFrames);

    if (w.player) {
        const Player& p = *w.player;
        out += ',';
        Key(out, "player");
        out += '{';
        Key(out, "x");
        Num(out, p.x);
        out += ',';
        Key(out, "y");
        Num(out, p.y);
        out += ',';
        Key(out, "z");
        Num(out, p.z);
        out += ',';
        Key(out, "pitch");
        Num(out, p.pitch);
        out += ',';
        Key(out, "yaw");
        Num(out, p.yaw);
        out += ',';
        Key(out, "pelletSlots");
        out += '[';
        // CheckInvariants in monkey.cpp holds these to be pellet numbers counted from 1, with 0
        // for an empty slot.
        for (int i = 0; i < 3; ++i) {
            if (i) out += ',';
            Int(out, p.pelletSlots[i]);
        }
        out += "]}";
    }
    if (w.guide) {
        out += ',';
        Key(out, "guide");
        out += '{';
        Position(out, *w.guide, true);
        out += '}';
    }
    if (w.pyramid) {
        out += ',';
        Key(out, "pyramid");
        out += '{';
        Key(out, "y");
        Num(out, w.pyramid->y);
        out += '}';
    }
    if (!w.pterodactyls.empty()) {
        out += ',';
        Key(out, "pterodactyls");
        out += '[';
        // Entries that are not alive are written too, so an array position means the same index as
        // in the world.
        for (size_t i = 0; i < w.pterodactyls.size(); ++i) {
            const Pterodactyl& p = w.pterodactyls[i];
            if (i) out += ',';
            out += '{';
            Key(out, "alive");
            Int(out, p.alive);
            out += ',';
            Position(out, p, true);
            out += ',';
            Key(out, "targetX");
            Num(out, p.targetX);
            out += ',';
            Key(out, "targetZ");
            Num(out, p.targetZ);
            out += '}';
        }
        out += ']';
    }
    if (!w.barriers.empty()) {
        out += ',';
        Key(out, "barriers");
        out += '[';
        for (size_t i = 0; i < w.barriers.size(); ++i) {
            const Barrier& b = w.barriers[i];
            if (i) out += ',';
            out += '{';
            Key(out, "raised");
            Int(out, b.raised);
            out += ',';
            Key(out, "riseOffset");
            Num(out, b.riseOffset);
            out += ',';
            Position(out, b, true);
            out += '}';
        }
        out += ']';
    }
    if (w.carriedBarrier) {
        out += ',';
        Key(out, "carriedBarrier");
        out += '{';
        Position(out, *w.carriedBarrier, false);
        out += '}';
    }
    if (!w.pellets.empty()) {
        out += ',';
        Key(out, "pellets");
        out += '[';
        for (size_t i = 0; i < w.pellets.size(); ++i) {
            const Pellet& p = w.pellets[i];
            if (i) out += ',';
            out += '{';
            Key(out, "state");
            Int(out, p.state);
            out += ',';
            Position(out, p, false);
            out += '}';
        }
        out += ']';
    }
    if (!w.debris.empty()) {
        int active = 0;
        // The shards are reduced to one count, which keeps the line short.
        for (const Debris& d : w.debris) active += d.active ? 1 : 0;
        out += ',';
        Key(out, "debrisActive");
        Int(out, active);
    }
    if (w.font) {
        const MessageLine& m = w.messageLine;
        out += ',';
        Key(out, "message");
        out += '{';
        Key(out, "text");
        // A length of -1 gives 0 and one of 45 gives 30. Without the lower bound, a negative
        // length would become a huge size_t in the call to Str.
        const int32_t n = m.length < 0 ? 0 : (m.length > 30 ? 30 : m.length);
        Str(out, m.text, static_cast<size_t>(n));
        out += ',';
        Key(out, "counter");
        Int(out, m.counter);
        out += '}';
    }
    out += ',';
    Key(out, "sounds");
    out += '[';
    // Written even when no sound started, as an empty array. The names must be zero-terminated,
    // because their length is measured here.
    for (size_t i = 0; i < w.soundStarts.size(); ++i) {
        if (i) out += ',';
        Str(out, w.soundStarts[i], std::char_traits<char>::length(w.soundStarts[i]));
    }
    out += "],";
    int list = 0, strip = 0, line = 0, indexed = 0;
    // The indexed test comes first, so an indexed triangle list counts only as indexed. Each draw
    // lands in one counter, and the four add up to the number of draws; whatever is neither list
    // nor strip of triangles counts as a line strip.
    for (const platform::DrawCall& d : frame.draws) {
        if (d.indexed)
            ++indexed;
        else if (d.primitive == platform::PrimitiveType::TriangleList)
            ++list;
        else if (d.primitive == platform::PrimitiveType::TriangleStrip)
            ++strip;
        else
            ++line;
    }
    Key(out, "draws");
    out += '{';
    Key(out, "triangleList");
    Int(out, list);
    out += ',';
    Key(out, "triangleStrip");
    Int(out, strip);
    out += ',';
    Key(out, "lineStrip");
    Int(out, line);
    out += ',';
    Key(out, "indexed");
    Int(out, indexed);
    // The only raw newline in the record: Str escapes those inside text, so one frame stays one
    // line.
    out += "}}\n";
    return out;
}
