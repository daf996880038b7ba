#include "record/input_script.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "arena/arena.h"
#include "platform/files/read_file.h"

namespace {

struct KeyName {
    const char* name;
    Key key;
};
constexpr KeyName kKeys[] = {
    {"left", Key::Left},     {"right", Key::Right},
    {"up", Key::Up},         {"down", Key::Down},
    {"a", Key::A},           {"d", Key::D},
    {"w", Key::W},           {"s", Key::S},
    {"escape", Key::Escape}, {"lbutton", Key::LeftButton},
};

// One line of the script.
struct InputRule {
    int32_t first = 0, last = 0;
    uint16_t held = 0;
    std::optional<std::pair<int32_t, int32_t>> mouse;
    bool noFocus = false;
    std::optional<std::pair<float, float>> place;
};

// The limits are 64-bit in every build: a long is 32 bits in WebAssembly,
// where UINT32_MAX would not fit one.
bool ParseInt(const std::string& s, int64_t min, int64_t max, int64_t* out) {
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(s.c_str(), &end, 10);  // 64 bits or more everywhere
    if (errno != 0 || *end != '\0' || v < min || v > max) return false;
    *out = v;
    return true;
}

bool ParseFloat(const std::string& s, float* out) {
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const float v = std::strtof(s.c_str(), &end);
    // strtof also reads words such as nan and inf, which isfinite refuses; the place limits rely
    // on that, since a NaN would pass their comparisons.
    if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

// place= may put the player anywhere on the arena's square and a little
// around it (the walk outside the triangle is the game's own business), but
// not so far off that the wall cells around it leave the range of an int.
constexpr float kPlaceMargin = 16.0f;
constexpr float kSquareX = static_cast<float>(arenaSize - 1);
constexpr float kSquareZ = static_cast<float>(arenaSize - 1) * 0.8660254f;

bool SplitPair(const std::string& s, std::string* a, std::string* b) {
    const size_t comma = s.find(',');
    if (comma == std::string::npos) return false;
    *a = s.substr(0, comma);
    *b = s.substr(comma + 1);
    return true;
}

// Sweeps the rules' starts and ends once: between two of them the rules in
// force do not change, and neither does the frame's input.
std::vector<std::pair<int32_t, ScriptFrame>> Runs(const std::vector<InputRule>& rules) {
    // (frame, +1 = rule i starts / -1 = rule i has ended), in frame order.
    std::vector<std::pair<int64_t, int64_t>> edges;
    edges.reserve(rules.size() * 2);
    for (size_t i = 0; i < rules.size(); ++i) {
        // The rule number is stored plus one so that rule 0 still has a sign. An end lies one
        // frame past the last, counted in 64 bits because last may be INT32_MAX.
        edges.emplace_back(rules[i].first, static_cast<int64_t>(i) + 1);
        edges.emplace_back(int64_t{rules[i].last} + 1, -(static_cast<int64_t>(i) + 1));
    }
    std::sort(edges.begin(), edges.end());
    // Counts rather than flags, as rules may overlap. With a key on 5-10 and again on 8-12, its
    // count is 1 from frame 5, 2 from 8, 1 from 11 and 0 from 13, so it stays held from 5 to 12.
    int32_t keyCount[static_cast<int>(Key::Count)] = {};
    int64_t noFocus = 0;
    std::set<size_t> withMouse, withPlace;  // rules in force, by their order in the script
    std::vector<std::pair<int32_t, ScriptFrame>> runs;
    // With this empty run, every frame from 1 on falls in some run; a rule that starts at 1
    // replaces it below.
    runs.emplace_back(1, ScriptFrame{});
    for (size_t e = 0; e < edges.size();) {
        const int64_t frame = edges[e].first;
        // All edges of one frame are applied before its input is built, so a rule ending as
        // another starts leaves no gap.
        for (; e < edges.size() && edges[e].first == frame; ++e) {
            const bool starts = edges[e].second > 0;
            const size_t i = static_cast<size_t>((starts ? edges[e].second : -edges[e].second) - 1);
            const InputRule& r = rules[i];
            const int d = starts ? 1 : -1;
            for (int k = 0; k < static_cast<int>(Key::Count); ++k)
                if ((r.held >> k) & 1u) keyCount[k] += d;
            if (r.noFocus) noFocus += d;
            if (r.mouse) starts ? (void)withMouse.insert(i) : (void)withMouse.erase(i);
            if (r.place) starts ? (void)withPlace.insert(i) : (void)withPlace.erase(i);
        }
        // Only the end of a rule lasting to INT32_MAX gets here; going on would cast 2147483648 to
        // int32_t.
        if (frame > INT32_MAX) break;  // past the last frame a script can name
        ScriptFrame f;
        for (int k = 0; k < static_cast<int>(Key::Count); ++k)
            if (keyCount[k] > 0) f.input.Hold(static_cast<Key>(k));
        f.input.focus = noFocus == 0;
        // Where several rules give a mouse move, the one latest in the script wins, and an earlier
        // one still in force takes over again when it ends. Places work the same way, whereas keys
        // add up.
        if (!withMouse.empty()) {
            const auto& m = *rules[*withMouse.rbegin()].mouse;
            f.input.mouseDx = m.first;
            f.input.mouseDy = m.second;
        }
        if (!withPlace.empty()) f.place = rules[*withPlace.rbegin()].place;
        if (runs.back().first == frame)
            runs.back().second = f;
        else
            runs.emplace_back(static_cast<int32_t>(frame), f);
    }
    return runs;
}

}  // namespace

// The limit counts bytes of the word, not of the result, where one byte can become four
// characters. The backslash is escaped too, so an escape cannot be confused with the word's own
// text.
std::string Shown(const std::string& word, size_t longest) {
    std::string out;
    for (size_t i = 0; i < word.size() && i < longest; ++i) {
        const auto c = static_cast<unsigned char>(word[i]);
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        }
    }
    if (word.size() > longest) out += "...";
    return out;
}

std::vector<std::string_view> ScriptLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::vector<std::string_view> ScriptWords(std::string_view line) {
    constexpr std::string_view kSpace = " \t\n\v\f\r";
    std::vector<std::string_view> words;
    size_t start = line.find_first_not_of(kSpace);
    while (start != std::string_view::npos) {
        const size_t end = line.find_first_of(kSpace, start);
        words.push_back(line.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) break;
        start = line.find_first_not_of(kSpace, end);
    }
    return words;
}

bool ParseInputScript(const std::string& text, InputScript* script, std::string* error) {
    *script = InputScript{};
    std::vector<InputRule> rules;
    int lineNo = 0;
    int32_t previousFirst = 0;
    bool anyRule = false;
    auto fail = [&](const std::string& what) {
        *error = "input:" + std::to_string(lineNo) + ": " + what;
        return false;
    };
    for (std::string_view line : ScriptLines(text)) {
        ++lineNo;
        // A byte-order mark, as some editors write one, is not part of the first rule.
        if (lineNo == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
        const size_t hash = line.find('#');
        if (hash != std::string_view::npos) line = line.substr(0, hash);
        const std::vector<std::string_view> words = ScriptWords(line);
        if (words.empty()) continue;
        const std::string frames(words[0]);
        if (frames == "seed") {
            int64_t seed = 0;
            if (anyRule || script->seed) return fail("the seed comes once, before the first rule");
            if (words.size() != 2 || !ParseInt(std::string(words[1]), 0, UINT32_MAX, &seed))
                return fail("bad seed line: seed N, with N from 0 to 4294967295");
            script->seed = static_cast<uint32_t>(seed);
            continue;
        }
        anyRule = true;

        InputRule rule;
        std::string firstText = frames, lastText = frames;
        const size_t dash = frames.find('-');
        if (dash != std::string::npos) {
            firstText = frames.substr(0, dash);
            lastText = frames.substr(dash + 1);
        }
        int64_t first = 0, last = 0;
        if (!ParseInt(firstText, 1, INT32_MAX, &first) || !ParseInt(lastText, 1, INT32_MAX, &last))
            return fail("bad frame number '" + Shown(frames) + "'");
        if (last < first) return fail("frames out of order in '" + Shown(frames) + "'");
        if (first < previousFirst) return fail("frames out of order: rules must not go back");
        previousFirst = static_cast<int32_t>(first);
        rule.first = static_cast<int32_t>(first);
        rule.last = static_cast<int32_t>(last);

        bool any = false;
        for (size_t w = 1; w < words.size(); ++w) {
            const std::string token(words[w]);
            any = true;
            const auto key = std::find_if(std::begin(kKeys), std::end(kKeys),
                                          [&](const KeyName& k) { return token == k.name; });
            std::string a, b;
            if (key != std::end(kKeys)) {
                rule.held = static_cast<uint16_t>(rule.held | (1u << static_cast<int>(key->key)));
            } else if (token == "nofocus") {
                rule.noFocus = true;
            } else if (token.rfind("mouse=", 0) == 0) {
                int64_t dx = 0, dy = 0;
                if (!SplitPair(token.substr(6), &a, &b) || !ParseInt(a, -100000, 100000, &dx) ||
                    !ParseInt(b, -100000, 100000, &dy))
                    return fail("bad mouse move '" + Shown(token) + "'");
                rule.mouse = {static_cast<int32_t>(dx), static_cast<int32_t>(dy)};
            } else if (token.rfind("place=", 0) == 0) {
                float x = 0, z = 0;
                if (!SplitPair(token.substr(6), &a, &b) || !ParseFloat(a, &x) || !ParseFloat(b, &z))
                    return fail("bad place '" + Shown(token) + "'");
                if (x < -kPlaceMargin || x > kSquareX + kPlaceMargin || z < -kPlaceMargin ||
                    z > kSquareZ + kPlaceMargin)
                    return fail("place '" + Shown(token) + "' is too far off the arena (x from " +
                                std::to_string(static_cast<int>(-kPlaceMargin)) + " to " +
                                std::to_string(static_cast<int>(kSquareX + kPlaceMargin)) +
                                ", z from " + std::to_string(static_cast<int>(-kPlaceMargin)) +
                                " to " + std::to_string(static_cast<int>(kSquareZ + kPlaceMargin)) +
                                ")");
                rule.place = {x, z};
            } else {
                return fail("unknown token '" + Shown(token) + "'");
            }
        }
        if (!any) return fail("no token after the frames");
        script->lastFrame = std::max(script->lastFrame, rule.last);
        rules.push_back(std::move(rule));
    }
    script->runs = Runs(rules);
    return true;
}

// Finds the first run starting after the frame and takes the one before it. With runs at 1, 5, 8
// and 11, frame 9 stops at 11 and gets the run from 8.
ScriptFrame InputForFrame(const InputScript& script, int32_t frame) {
    const auto& runs = script.runs;
    auto after = std::upper_bound(runs.begin(), runs.end(), frame,
                                  [](int32_t f, const auto& run) { return f < run.first; });
    if (after == runs.begin()) return ScriptFrame{};
    return std::prev(after)->second;
}

bool ReadInputScriptFile(const std::string& path, std::string* text, std::string* error) {
    constexpr size_t kMaxScriptBytes = 64u << 20;
    std::string why;
    switch (platform::ReadSmallFile(path, kMaxScriptBytes, text, &why)) {
        case platform::ReadResult::Read:
            return true;
        case platform::ReadResult::Missing:
            *error = "cannot read " + path + ": " + std::strerror(ENOENT);
            return false;
        case platform::ReadResult::TooLarge:
            *error = path + ": larger than " + std::to_string(kMaxScriptBytes >> 20) +
                     " MiB, more than any script needs";
            return false;
        case platform::ReadResult::Failed:
            break;
    }
    *error = "cannot read " + path + ": " + why;
    return false;
}

std::string InputTokens(const FrameInput& input) {
    std::string s;
    auto add = [&](const std::string& token) { s += (s.empty() ? "" : " ") + token; };
    for (const KeyName& k : kKeys)
        if (input.Held(k.key)) add(k.name);
    // With no key held and no motion, mouse=0,0 is still written, because the parser refuses a
    // rule without a token. With A and W held and a move of 3,-2 the result is a w mouse=3,-2.
    if (input.mouseDx != 0 || input.mouseDy != 0 || s.empty())
        add("mouse=" + std::to_string(input.mouseDx) + "," + std::to_string(input.mouseDy));
    if (!input.focus) add("nofocus");
    return s;
}
