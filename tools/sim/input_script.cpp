/*
 * Turns script text into a list of rules, then answers which input a given frame gets.
 * ParseInputScript goes line by line and stops at the first bad one, naming its line number.
 * InputForFrame merges the rules that cover the frame, in the order they were written, so that
 * order decides between competing mouse moves or placements. Nothing is kept between calls except
 * the script itself.
 */
#include "tools/sim/input_script.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "platform/system.h"

namespace {

struct KeyName {
    const char* name;
    int vk;
};
// Tokens are compared whole and with case, so "Left" is not a key name.
constexpr KeyName kKeys[] = {
    {"left", platform::VK_LEFT}, {"right", platform::VK_RIGHT}, {"up", platform::VK_UP},
    {"down", platform::VK_DOWN}, {"a", platform::VK_A},         {"d", platform::VK_D},
    {"w", platform::VK_W},       {"s", platform::VK_S},         {"escape", platform::VK_ESCAPE},
    {"lbutton", platform::VK_LBUTTON},
};

// The whole string must be a number: "12x" fails because the end pointer stops at x. The empty
// string is refused first, as strtoll would read it as 0. errno is cleared because strtoll sets it
// on overflow but does not reset it on success.
bool ParseInt(const std::string& s, long min, long max, int64_t* out) {
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < min || v > max) return false;
    *out = v;
    return true;
}

bool ParseFloat(const std::string& s, float* out) {
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const float v = std::strtof(s.c_str(), &end);
    // strtof accepts "inf" and "nan" without an error, so they need the isfinite test.
    if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

bool SplitPair(const std::string& s, std::string* a, std::string* b) {
    // Splits at the first comma: "1,2,3" gives "1" and "2,3", and the number parser then refuses
    // the second part.
    const size_t comma = s.find(',');
    if (comma == std::string::npos) return false;
    *a = s.substr(0, comma);
    *b = s.substr(comma + 1);
    return true;
}

}  // namespace

// After a failure the script still holds the rules before the bad line, so use it only when this
// returns true. Empty text is valid and gives no rules.
bool ParseInputScript(const std::string& text, InputScript* script, std::string* error) {
    script->rules.clear();
    std::istringstream lines(text);
    std::string line;
    int lineNo = 0;
    int32_t previousFirst = 0;
    auto fail = [&](const std::string& what) {
        *error = "input:" + std::to_string(lineNo) + ": " + what;
        return false;
    };
    while (std::getline(lines, line)) {
        // Blank and comment lines count too, so the number matches the text.
        ++lineNo;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string frames;
        if (!(words >> frames)) continue;

        InputRule rule;
        // A lone "300" is both ends, 300 to 300, while "300-340" is split at the dash. "-5" leaves
        // an empty first part, which ParseInt refuses.
        std::string firstText = frames, lastText = frames;
        const size_t dash = frames.find('-');
        if (dash != std::string::npos) {
            firstText = frames.substr(0, dash);
            lastText = frames.substr(dash + 1);
        }
        int64_t first = 0, last = 0;
        if (!ParseInt(firstText, 1, INT32_MAX, &first) || !ParseInt(lastText, 1, INT32_MAX, &last))
            return fail("bad frame number '" + frames + "'");
        if (last < first) return fail("frames out of order in '" + frames + "'");
        // Only the starts are compared: equal starts and overlapping ranges pass.
        if (first < previousFirst) return fail("frames out of order: rules must not go back");
        previousFirst = static_cast<int32_t>(first);
        rule.first = static_cast<int32_t>(first);
        rule.last = static_cast<int32_t>(last);

        std::string token;
        bool any = false;
        while (words >> token) {
            any = true;
            const auto key = std::find_if(std::begin(kKeys), std::end(kKeys),
                                          [&](const KeyName& k) { return token == k.name; });
            std::string a, b;
            if (key != std::end(kKeys)) {
                rule.keys.push_back(key->vk);
            } else if (token == "nofocus") {
                rule.noFocus = true;
            } else if (token.rfind("mouse=", 0) == 0) {
                int64_t dx = 0, dy = 0;
                // Both "mouse=" and "place=" are six characters long, hence the substr(6) here and
                // below.
                if (!SplitPair(token.substr(6), &a, &b) || !ParseInt(a, -100000, 100000, &dx) ||
                    !ParseInt(b, -100000, 100000, &dy))
                    return fail("bad mouse move '" + token + "'");
                rule.mouse = {static_cast<int>(dx), static_cast<int>(dy)};
            } else if (token.rfind("place=", 0) == 0) {
                float x = 0, z = 0;
                if (!SplitPair(token.substr(6), &a, &b) || !ParseFloat(a, &x) ||
                    !ParseFloat(b, &z))
                    return fail("bad place '" + token + "'");
                rule.place = {x, z};
            } else {
                return fail("unknown token '" + token + "'");
            }
        }
        if (!any) return fail("no token after the frames");
        script->rules.push_back(std::move(rule));
    }
    return true;
}

// A later mouse move replaces an earlier one and is not added to it: with 1-10 mouse=5,0 and then
// 5-6 mouse=0,3, frame 5 gets 0,3. A frame no rule covers gets the default input.
FrameInput InputForFrame(const InputScript& script, int32_t frame) {
    FrameInput in;
    for (const InputRule& r : script.rules) {
        if (frame < r.first || frame > r.last) continue;
        // A key named by several rules is listed once.
        for (int vk : r.keys)
            if (std::find(in.keys.begin(), in.keys.end(), vk) == in.keys.end())
                in.keys.push_back(vk);
        if (r.mouse) {
            in.mouseDx = r.mouse->first;
            in.mouseDy = r.mouse->second;
        }
        if (r.noFocus) in.focus = false;
        if (r.place) in.place = r.place;
    }
    return in;
}
