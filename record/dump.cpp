/*
 * Turns the arena or one frame's state into a single line of JSON. Both functions push values
 * through one small writer that appends to a string and keeps a single flag to decide on commas,
 * so calls must come in the order of the finished text, each key before its value and each bracket
 * closed by the caller. The arena line carries the full height and wall lists, while a frame line
 * leaves out objects the game does not hold.
 */
#include "record/dump.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Writes one JSON object: numbers with 9 significant digits (they read back to
// the same float; JSON has no NaN, so a non-finite value is null), commas where
// they belong.
class Json {
  public:
    // The key is written as it stands, so it must need no escaping. Setting fresh_ afterwards
    // keeps a comma from coming between the colon and the value.
    Json& Key(const char* key) {
        Comma();
        out_ += '"';
        out_ += key;
        out_ += "\":";
        fresh_ = true;
        return *this;
    }
    Json& Num(float v) {
        Comma();
        if (!std::isfinite(v)) {
            out_ += "null";
        } else {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
            out_ += buf;
        }
        return *this;
    }
    Json& Int(int64_t v) {
        Comma();
        out_ += std::to_string(v);
        return *this;
    }
    Json& Str(const char* s, size_t n) {
        Comma();
        out_ += '"';
        for (size_t i = 0; i < n; ++i) {
            const unsigned char c = static_cast<unsigned char>(s[i]);
            if (c == '"' || c == '\\') {
                out_ += '\\';
                out_ += static_cast<char>(c);
            } else if (c < 0x20 || c >= 0x7f) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out_ += buf;
            } else {
                out_ += static_cast<char>(c);
            }
        }
        out_ += '"';
        return *this;
    }
    Json& Open(char bracket) {
        Comma();
        out_ += bracket;
        fresh_ = true;
        return *this;
    }
    // Clearing fresh_ matters after an empty list: the flag set by Open would otherwise still
    // stand, and the next key would follow the bracket with no comma.
    Json& Close(char bracket) {
        out_ += bracket;
        fresh_ = false;
        return *this;
    }
    Json& Field(const char* key, float v) { return Key(key).Num(v); }
    // Callers wrap 32-bit integers in int64_t because a plain int32_t converts equally well to
    // float and to int64_t, which makes the call ambiguous.
    Json& Field(const char* key, int64_t v) { return Key(key).Int(v); }
    Json& Position(const GameObject& o) { return Field("x", o.x).Field("y", o.y).Field("z", o.z); }
    std::string Line() const { return out_ + "\n"; }

  private:
    // Runs before each key, value and opening bracket. Key x, Int 1 and Key y give "x":1,"y":
    // where the one comma comes from the second key.
    void Comma() {
        if (!fresh_) out_ += ',';
        fresh_ = false;
    }
    std::string out_;
    bool fresh_ = true;
};

}  // namespace

std::string ArenaJson(const Arena& a, uint32_t seed) {
    Json j;
    j.Open('{').Field("seed", int64_t{seed}).Field("arenaSize", int64_t{arenaSize});
    j.Field("plateauHeight", a.plateauHeight);
    j.Key("heights").Open('[');
    for (const Vec3& v : a.terrainVertices) j.Num(v.y);
    j.Close(']').Key("wallDirections").Open('[');
    for (int32_t d : a.wallDirections) j.Int(d);
    j.Close(']').Close('}');
    return j.Line();
}

std::string FrameJson(const Game& w, const platform::FrameRecord& frame) {
    Json j;
    j.Open('{')
        .Field("frame", int64_t{w.frameCount})
        .Field("gameState", int64_t{static_cast<int32_t>(w.gameState)});
    j.Field("phaseStartFrame", int64_t{w.phaseStartFrame});
    j.Field("selectedPterodactyl", int64_t{w.selectedPterodactyl});
    j.Field("guideTalkFrames", int64_t{w.guideTalkFrames});
    // A part that is null or empty gets no key at all, so a reader must take a missing key as
    // absent, not as zero.
    if (w.player) {
        const Player& p = *w.player;
        j.Key("player").Open('{').Field("x", p.x).Field("y", p.y).Field("z", p.z);
        j.Field("pitch", p.pitch).Field("yaw", p.yaw).Key("pelletSlots").Open('[');
        for (int32_t s : p.pelletSlots) j.Int(s);
        j.Close(']').Close('}');
    }
    if (w.guide)
        j.Key("guide").Open('{').Position(*w.guide).Field("heading", w.guide->heading).Close('}');
    if (w.pyramid) j.Key("pyramid").Open('{').Field("y", w.pyramid->y).Close('}');
    if (!w.pterodactyls.empty()) {
        j.Key("pterodactyls").Open('[');
        for (const Pterodactyl& p : w.pterodactyls) {
            j.Open('{')
                .Field("alive", int64_t{p.alive ? 1 : 0})
                .Position(p)
                .Field("heading", p.heading);
            j.Field("targetX", p.targetX).Field("targetZ", p.targetZ).Close('}');
        }
        j.Close(']');
    }
    if (!w.barriers.empty()) {
        j.Key("barriers").Open('[');
        for (const Barrier& b : w.barriers) {
            j.Open('{')
                .Field("raised", int64_t{b.raised ? 1 : 0})
                .Field("riseOffset", b.riseOffset);
            j.Position(b).Field("heading", b.heading).Close('}');
        }
        j.Close(']');
    }
    if (w.carriedBarrier) j.Key("carriedBarrier").Open('{').Position(*w.carriedBarrier).Close('}');
    if (!w.pellets.empty()) {
        j.Key("pellets").Open('[');
        for (const Pellet& p : w.pellets)
            j.Open('{')
                .Field("state", int64_t{static_cast<int32_t>(p.state)})
                .Position(p)
                .Close('}');
        j.Close(']');
    }
    if (!w.debris.empty()) {
        // Only the number of active pieces is written; 0 means debris exists but none is active,
        // while no debris at all leaves the key out.
        int64_t active = 0;
        for (const Debris& d : w.debris) active += d.active ? 1 : 0;
        j.Field("debrisActive", active);
    }
    if (w.font) {
        const MessageLine& m = w.messageLine;
        // Str copies exactly n bytes, so the length is held to 0 to 30: 45 gives 30 and -1 gives
        // an empty text.
        const int32_t n = m.length < 0 ? 0 : (m.length > 30 ? 30 : m.length);
        j.Key("message").Open('{').Key("text").Str(m.text, static_cast<size_t>(n));
        j.Field("counter", int64_t{m.counter}).Close('}');
    }
    j.Key("sounds").Open('[');
    for (const char* s : w.soundStarts) j.Str(s, std::strlen(s));
    j.Close(']');
    int64_t list = 0, strip = 0, line = 0, indexed = 0;
    for (const platform::DrawCall& d : frame.draws) {
        // Indexed is tested first, so an indexed triangle list adds to indexed alone and the four
        // counts sum to the number of draws.
        if (d.indexed)
            ++indexed;
        else if (d.primitive == platform::PrimitiveType::TriangleList)
            ++list;
        else if (d.primitive == platform::PrimitiveType::TriangleStrip)
            ++strip;
        else
            ++line;
    }
    j.Key("draws").Open('{').Field("triangleList", list).Field("triangleStrip", strip);
    j.Field("lineStrip", line).Field("indexed", indexed).Close('}').Close('}');
    return j.Line();
}
