// The input script's numbers read the same in every build: this program is
// built by the web preset and run under Node (tests/web/widths.test.mjs), so
// its cases meet the parser with WebAssembly's widths (a 32-bit long and
// size_t), where the desktop build has 64-bit ones. Each case is a script,
// the error it is refused with (empty: it is read), and what it then says.
// Prints every case that goes wrong and exits 1 if any does.
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "record/input_script.h"

namespace {

// What a read script says of one frame.
struct Frame {
    int32_t frame;
    uint16_t held;
    int32_t mouseDx, mouseDy;
};

constexpr uint16_t Bit(Key k) {
    return static_cast<uint16_t>(1u << static_cast<int>(k));
}

struct Case {
    const char* text;
    const char* error;  // empty: read; else the error line starts with this
    std::optional<uint32_t> seed = std::nullopt;
    int32_t lastFrame = 0;
    std::vector<Frame> frames = {};
};

const Case kCases[] = {
    // The seed: the whole of uint32_t, and nothing past it.
    {"seed 0\n1-3 up\n", "", 0u, 3, {{1, Bit(Key::Up), 0, 0}, {4, 0, 0, 0}}},
    {"seed 4294967295\n1-3 up\n", "", 4294967295u, 3, {{3, Bit(Key::Up), 0, 0}}},
    {"seed 2147483647\n", "", 2147483647u},
    {"seed 2147483648\n", "", 2147483648u},
    {"seed 4294967296\n", "input:1: bad seed line"},
    {"seed 8589934591\n", "input:1: bad seed line"},  // 2^33 - 1: 4294967295 if cut to 32 bits
    {"seed -1\n", "input:1: bad seed line"},
    {"seed -4294967295\n", "input:1: bad seed line"},
    {"seed 18446744073709551615\n", "input:1: bad seed line"},
    {"seed 99999999999999999999999\n", "input:1: bad seed line"},
    // A recording as the game writes one.
    {"# velmarond recording: replay with velmarond --replay FILE, or velmarond-sim --input FILE\n"
     "seed 4294967295\n1-305 mouse=0,0\n306-331 up\n332 up mouse=40,0\n333-343 up a\n"
     "344 up lbutton\n345 escape\n",
     "",
     4294967295u,
     345,
     {{305, 0, 0, 0},
      {332, Bit(Key::Up), 40, 0},
      {340, static_cast<uint16_t>(Bit(Key::Up) | Bit(Key::A)), 0, 0},
      {344, static_cast<uint16_t>(Bit(Key::Up) | Bit(Key::LeftButton)), 0, 0},
      {345, Bit(Key::Escape), 0, 0}}},
    // Frames: 1 to INT32_MAX.
    {"2147483647 up\n",
     "",
     std::nullopt,
     2147483647,
     {{2147483646, 0, 0, 0}, {2147483647, Bit(Key::Up), 0, 0}}},
    {"1 w\n2147483646-2147483647 d\n",
     "",
     std::nullopt,
     2147483647,
     {{1, Bit(Key::W), 0, 0},
      {2, 0, 0, 0},
      {2147483646, Bit(Key::D), 0, 0},
      {2147483647, Bit(Key::D), 0, 0}}},
    {"5-2147483647 s\n",
     "",
     std::nullopt,
     2147483647,
     {{4, 0, 0, 0}, {2147483647, Bit(Key::S), 0, 0}}},
    {"2147483648 up\n", "input:1: bad frame number '2147483648'"},
    {"1-2147483648 up\n", "input:1: bad frame number '1-2147483648'"},
    {"4294967297 up\n", "input:1: bad frame number '4294967297'"},  // 1 if cut to 32 bits
    {"1-4294967298 up\n", "input:1: bad frame number '1-4294967298'"},
    {"1-99999999999 up\n", "input:1: bad frame number '1-99999999999'"},
    {"0 up\n", "input:1: bad frame number '0'"},
    {"-1 up\n", "input:1: bad frame number '-1'"},
    {"4294967296 up\n", "input:1: bad frame number '4294967296'"},  // 0 if cut to 32 bits
    // mouse=: from -100000 to 100000 each way.
    {"1 mouse=100000,-100000\n", "", std::nullopt, 1, {{1, 0, 100000, -100000}}},
    {"1 mouse=-100000,100000\n2 mouse=0,0\n",
     "",
     std::nullopt,
     2,
     {{1, 0, -100000, 100000}, {2, 0, 0, 0}}},
    {"1 mouse=100001,0\n", "input:1: bad mouse move 'mouse=100001,0'"},
    {"1 mouse=0,-100001\n", "input:1: bad mouse move 'mouse=0,-100001'"},
    {"1 mouse=4294967296,0\n", "input:1: bad mouse move 'mouse=4294967296,0'"},
    {"1 mouse=0,4294967295\n", "input:1: bad mouse move 'mouse=0,4294967295'"},
    {"1 mouse=-4294967295,0\n", "input:1: bad mouse move 'mouse=-4294967295,0'"},
    {"1 mouse=9223372036854775808,0\n", "input:1: bad mouse move 'mouse=9223372036854775808,0'"},
};

std::string Describe(const Frame& f) {
    return "held " + std::to_string(f.held) + " mouse=" + std::to_string(f.mouseDx) + "," +
           std::to_string(f.mouseDy);
}

// Empty when the case holds, else what is wrong.
std::string Check(const Case& c) {
    InputScript script;
    std::string error;
    const bool ok = ParseInputScript(c.text, &script, &error);
    const bool wantOk = c.error[0] == '\0';
    if (ok != wantOk)
        return ok ? "read, but should fail with: " + std::string(c.error) : "refused: " + error;
    if (!ok) return error.rfind(c.error, 0) == 0 ? "" : "the wrong error: " + error;
    if (script.seed != c.seed)
        return "seed " + (script.seed ? std::to_string(*script.seed) : std::string("none")) +
               ", not " + (c.seed ? std::to_string(*c.seed) : std::string("none"));
    if (script.lastFrame != c.lastFrame)
        return "last frame " + std::to_string(script.lastFrame) + ", not " +
               std::to_string(c.lastFrame);
    for (const Frame& want : c.frames) {
        const FrameInput in = InputForFrame(script, want.frame).input;
        const Frame got{want.frame, in.held, in.mouseDx, in.mouseDy};
        if (got.held != want.held || got.mouseDx != want.mouseDx || got.mouseDy != want.mouseDy)
            return "frame " + std::to_string(want.frame) + ": " + Describe(got) + ", not " +
                   Describe(want);
    }
    return "";
}

}  // namespace

int main() {
    int failed = 0;
    for (const Case& c : kCases) {
        const std::string wrong = Check(c);
        if (wrong.empty()) continue;
        ++failed;
        std::string text = c.text;
        while (!text.empty() && text.back() == '\n') text.pop_back();
        std::printf("FAIL %s\n  %s\n", Shown(text, 200).c_str(), wrong.c_str());
    }
    // The tokens a recording writes for the limits read back as themselves.
    FrameInput limits;
    limits.mouseDx = 100000;
    limits.mouseDy = -100000;
    if (InputTokens(limits) != "mouse=100000,-100000") {
        ++failed;
        std::printf("FAIL the tokens of mouse=100000,-100000 are %s\n",
                    InputTokens(limits).c_str());
    }
    std::printf("%zu cases, %d failed (long %zu bits, size_t %zu bits)\n", std::size(kCases) + 1,
                failed, sizeof(long) * 8, sizeof(size_t) * 8);
    return failed == 0 ? 0 : 1;
}
