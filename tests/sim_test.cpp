#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "record/input_script.h"
#include "support/run_sim.h"

namespace fs = std::filesystem;

TEST(InputScript, ErrorsNameTheLineAndWhatIsWrong) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"1 up\n2 jump\n", "input:2: unknown token 'jump'"},
        {"x up\n", "input:1: bad frame number 'x'"},
        {"0 up\n", "input:1: bad frame number '0'"},
        {"# comment\n\n5-3 up\n", "input:3: frames out of order in '5-3'"},
        {"10 up\n4 down\n", "input:2: frames out of order: rules must not go back"},
        {"1 mouse=3\n", "input:1: bad mouse move 'mouse=3'"},
        {"1 mouse=a,b\n", "input:1: bad mouse move 'mouse=a,b'"},
        {"1 place=1,nan\n", "input:1: bad place 'place=1,nan'"},
        {"7\n", "input:1: no token after the frames"},
        {"1-99999999999 up\n", "input:1: bad frame number '1-99999999999'"},
    };
    // The whole message must match. Blank and comment lines count as lines, which is why the third
    // line is blamed for "5-3".
    for (const Case& c : cases) {
        InputScript script;
        std::string error;
        EXPECT_FALSE(ParseInputScript(c.text, &script, &error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

TEST(InputScript, RulesHoldOverTheirInclusiveFrames) {
    InputScript script;
    std::string error;
    ASSERT_TRUE(
        ParseInputScript("# walk\n2-4 up lbutton   # fire too\n3 left mouse=-5,7 nofocus\n"
                         "6 place=12.5,30\n",
                         &script, &error))
        << error;
    // Before the first rule a frame has the default input, which is not an error.
    EXPECT_EQ(InputForFrame(script, 1).input, FrameInput{});
    FrameInput f2;
    f2.Hold(Key::Up);
    f2.Hold(Key::LeftButton);
    EXPECT_EQ(InputForFrame(script, 2).input, f2);
    // On frame 3 both rules are in force, so the keys of 2-4 stay held beside those of the rule
    // for that frame alone.
    const FrameInput f3 = InputForFrame(script, 3).input;
    EXPECT_TRUE(f3.Held(Key::Up) && f3.Held(Key::LeftButton) && f3.Held(Key::Left));
    EXPECT_FALSE(f3.Held(Key::Right));
    EXPECT_EQ(f3.mouseDx, -5);
    EXPECT_EQ(f3.mouseDy, 7);
    EXPECT_FALSE(f3.focus);
    // Nothing carries over: once frame 3 is past, its left key, mouse move and lost focus are gone
    // and the input equals that of frame 2.
    EXPECT_EQ(InputForFrame(script, 4).input, f2);
    EXPECT_EQ(InputForFrame(script, 5).input, FrameInput{});
    ASSERT_TRUE(InputForFrame(script, 6).place.has_value());
    EXPECT_EQ(InputForFrame(script, 6).place->first, 12.5f);
    // A place belongs to the frames of its rule only, so the player is not put there again on
    // frame 7.
    EXPECT_FALSE(InputForFrame(script, 7).place.has_value());
    // The largest 32-bit frame number, far past the last rule, still gives an idle frame.
    EXPECT_EQ(InputForFrame(script, 2147483647).input, FrameInput{});
}

// Overlapping rules: every rule in force adds its keys, the last one in the
// script with a mouse= or place= gives that frame's, one nofocus is enough.
TEST(InputScript, OverlappingRulesCombine) {
    InputScript script;
    std::string error;
    // Two rules may start on the same frame, as both do here at 5; only a start lower than the one
    // before is refused.
    ASSERT_TRUE(
        ParseInputScript("1-10 up mouse=1,1\n3-8 left mouse=2,2 place=5,6\n"
                         "5-6 nofocus\n5-2147483647 d\n",
                         &script, &error))
        << error;
    struct Case {
        int frame;
        std::vector<Key> keys;
        // Stands for both axes, since the rules move the mouse equally in x and y; 0 means that no
        // mouse rule is in force.
        int mouse;
        bool focus;
        bool placed;
    } cases[] = {
        {1, {Key::Up}, 1, true, false},
        {3, {Key::Up, Key::Left}, 2, true, true},
        {5, {Key::Up, Key::Left, Key::D}, 2, false, true},
        {7, {Key::Up, Key::Left, Key::D}, 2, true, true},
        {9, {Key::Up, Key::D}, 1, true, false},
        {11, {Key::D}, 0, true, false},
        {2147483647, {Key::D}, 0, true, false},
    };
    // On frame 9 the second rule has ended, so the mouse goes back from 2 to the 1 of the first
    // rule, which runs to 10. On frame 11 only the open-ended d is left.
    for (const Case& c : cases) {
        const ScriptFrame f = InputForFrame(script, c.frame);
        FrameInput want;
        for (Key k : c.keys) want.Hold(k);
        want.mouseDx = want.mouseDy = c.mouse;
        want.focus = c.focus;
        EXPECT_EQ(f.input, want) << "frame " << c.frame;
        EXPECT_EQ(f.place.has_value(), c.placed) << "frame " << c.frame;
    }
}

TEST(Sim, BadScriptsAndOptionsStopBeforeAnyFrame) {
    TempDir dir;
    std::ofstream(dir / "bad.txt") << "1 up\n2 fly\n";
    const SimRun bad = Sim("--seed 1 --frames 5 --input " + (dir / "bad.txt").string() +
                           " --dump " + (dir / "d.jsonl").string());
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err, "input:2: unknown token 'fly'\n");
    // The script is read before the dump is created, so a bad one leaves no empty dump behind.
    EXPECT_FALSE(fs::exists(dir / "d.jsonl"));
    // Covers an unknown option, a missing value, values out of range or unknown, and a screenshot
    // without its file name.
    for (const char* args : {"--frobnicate", "--frames", "--frames 0", "--render vulkan",
                             "--seed -4", "--screenshot 12"}) {
        EXPECT_EQ(Sim(args).status, 2) << args;
    }
}

TEST(Sim, SameSeedAndScriptGiveTheSameDumpWithOrWithoutRenderingOrAPause) {
    TempDir dir;
    std::ofstream(dir / "walk.txt") << "1-299 nofocus\n300-420 up mouse=7,-3\n421-430 lbutton\n"
                                       "431-500 left down\n";
    // Ends in the dump option, so each run has only to append its own file name and any further
    // options.
    const std::string common =
        "--seed 99 --frames 500 --input " + (dir / "walk.txt").string() + " --dump ";
    ASSERT_EQ(Sim(common + (dir / "a.jsonl").string()).status, 0);
    ASSERT_EQ(Sim(common + (dir / "b.jsonl").string()).status, 0);
    ASSERT_EQ(Sim(common + (dir / "c.jsonl").string() + " --render gl").status, 0);
    ASSERT_EQ(Sim(common + (dir / "d.jsonl").string() + " --pause-us 50").status, 0);
    const std::string a = Slurp(dir / "a.jsonl");
    // Counting the lines first makes sure that the comparisons below are not between empty or
    // cut-off dumps.
    EXPECT_EQ(std::count(a.begin(), a.end(), '\n'), 500);
    EXPECT_EQ(a, Slurp(dir / "b.jsonl"));
    EXPECT_EQ(a, Slurp(dir / "c.jsonl"));
    EXPECT_EQ(a, Slurp(dir / "d.jsonl"));
    EXPECT_NE(a.find("\"frame\":500,"), std::string::npos);
}

// A frame executed again and again, for measuring it, changes nothing of the
// game: the same dump, and the same picture of that frame and of a later one;
// and an earlier frame drawn alone (the frames before the repeated one are
// drawn only for a screenshot) is pictured as in a run that drew them all.
TEST(Sim, RepeatingAFrameChangesNeitherTheGameNorThePicture) {
    TempDir dir;
    std::ofstream(dir / "walk.txt") << "1-20 nofocus\n21-60 up mouse=5,-2\n";
    const std::string common = "--seed 99 --frames 60 --input " + (dir / "walk.txt").string();
    // The tag keeps the files of the two runs apart, as in a30.png and b30.png. Frame 30 lies
    // before the repeated frame, 40 is that frame itself, and 55 shows whether the repeats left a
    // trace.
    auto outputs = [&](const std::string& tag) {
        const std::string d = dir.path.string() + "/" + tag;
        return " --dump " + d + ".jsonl --screenshot 30:" + d + "30.png --screenshot 40:" + d +
               "40.png --screenshot 55:" + d + "55.png";
    };
    ASSERT_EQ(Sim(common + " --render gl" + outputs("a")).status, 0);
    const SimRun repeated = Sim(common + " --repeat-frame 40:3" + outputs("b"));
    ASSERT_EQ(repeated.status, 0) << repeated.err;
    EXPECT_NE(repeated.out.find("repeat_us frame 40 count 3 least "), std::string::npos)
        << repeated.out;
    for (const char* file : {".jsonl", "30.png", "40.png", "55.png"})
        EXPECT_EQ(Slurp(dir / (std::string("a") + file)), Slurp(dir / (std::string("b") + file)))
            << file;
}

TEST(Sim, ArenaJsonIsTheSameForASeedAndDiffersBetweenSeeds) {
    TempDir dir;
    ASSERT_EQ(Sim("--seed 5 --arena-json " + (dir / "a.json").string()).status, 0);
    ASSERT_EQ(Sim("--seed 5 --arena-json " + (dir / "b.json").string()).status, 0);
    ASSERT_EQ(Sim("--seed 6 --arena-json " + (dir / "c.json").string()).status, 0);
    const std::string a = Slurp(dir / "a.json");
    EXPECT_EQ(a, Slurp(dir / "b.json"));
    EXPECT_NE(a, Slurp(dir / "c.json"));
    // A match at position 0 pins the start of the file and the order of its keys, but leaves the
    // value of the plateau height open.
    EXPECT_EQ(a.rfind("{\"seed\":5,\"arenaSize\":129,\"plateauHeight\":", 0), 0u);
    const size_t heights = a.find("\"heights\":[");
    const size_t walls = a.find("\"wallDirections\":[");
    ASSERT_NE(heights, std::string::npos);
    ASSERT_NE(walls, std::string::npos);
    // Relies on the heights being written before the walls; the cut runs up to the key of the
    // walls and so takes in the comma between the two arrays.
    const std::string h = a.substr(heights, walls - heights);
    const std::string w = a.substr(walls);
    // The arena is a triangle with rows of 129, 128 and so on down to 1, so there are 129 * 130 /
    // 2 = 8385 heights.
    EXPECT_EQ(std::count(h.begin(), h.end(), ','), 8385);  // 8384 inside, one after ']'
    EXPECT_EQ(std::count(w.begin(), w.end(), ','), 560);
}

namespace {

// One dump line per frame; picks a number or a string out of one.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream s(text);
    // A newline at the end of the text adds no empty last line, so the size of the result is the
    // number of frames.
    for (std::string line; std::getline(s, line);) out.push_back(line);
    return out;
}

// Reads the first value under the key at or after from. A missing key gives NAN, which equals
// nothing, so a check for a value fails instead of passing by chance.
double Number(const std::string& line, const std::string& key, size_t from = 0) {
    const size_t at = line.find("\"" + key + "\":", from);
    if (at == std::string::npos) return NAN;
    // The 3 skips the two quotes and the colon round the key. Because the quotes are part of the
    // search, "y" does not match "yaw".
    return std::strtod(line.c_str() + at + key.size() + 3, nullptr);
}

// Cuts the line at an object's key, so that a following Number finds the field inside that object
// and not one of the same name earlier in the line.
std::string After(const std::string& line, const std::string& key) {
    const size_t at = line.find("\"" + key + "\":");
    return at == std::string::npos ? std::string() : line.substr(at);
}

std::vector<int16_t> WavSamples(const std::string& bytes) {
    // The harness writes a 44-byte header, then 16-bit stereo samples.
    std::vector<int16_t> s((bytes.size() - 44) / 2);
    // Copies the bytes as they lie, which needs a little-endian host, as WAV samples are
    // little-endian. The text must hold at least the header, or the unsigned size above wraps
    // round.
    std::memcpy(s.data(), bytes.data() + 44, s.size() * 2);
    return s;
}

// Root mean square over the half-open range [from, to), with left and right taken together. The
// range must not be empty, since the sum is divided by its length.
double Rms(const std::vector<int16_t>& a, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += static_cast<double>(a[i]) * a[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

}  // namespace

// A scenario through the harness: a seed, a script, then the dump read frame by frame.
TEST(SimScenario, IntroWelcomeAndTheFirstObjectives) {
    TempDir dir;
    std::ofstream(dir / "s.txt") << "1-299 nofocus\n300 place=64,33\n";
    ASSERT_EQ(Sim("--seed 31 --frames 1000 --input " + (dir / "s.txt").string() + " --dump " +
                  (dir / "d.jsonl").string())
                  .status,
              0);
    const std::vector<std::string> f = Lines(Slurp(dir / "d.jsonl"));
    ASSERT_EQ(f.size(), 1000u);
    auto at = [&](int frame) -> const std::string& { return f[frame - 1]; };
    auto playerY = [&](int frame) { return Number(After(at(frame), "player"), "y"); };
    // The eye sinks one unit a frame; pitch nearly straight down, then level by frame 300.
    EXPECT_NEAR(playerY(1) - playerY(250), 249, 1e-3);
    EXPECT_NEAR(playerY(250) - playerY(251), 1, 1e-3);
    EXPECT_FLOAT_EQ(Number(After(at(250), "player"), "pitch"), -1.5607964f);
    // At frame 251 one of fifty levelling steps is done, leaving 49/50 of straight down, about
    // -1.5394. The 50.0 matters: 49 / 50 in integers would be 0.
    EXPECT_FLOAT_EQ(Number(After(at(251), "player"), "pitch"),
                    static_cast<float>(49 / 50.0 * -1.5707963705062866));
    // Checked one frame before the change, so that the welcome is known to fall on frame 300
    // itself.
    EXPECT_EQ(Number(at(299), "gameState"), 0);
    // Standing at the guide when the descent ends: welcomed on frame 300.
    EXPECT_EQ(Number(at(300), "gameState"), 2);
    EXPECT_EQ(Number(at(300), "phaseStartFrame"), 300);
    EXPECT_NE(at(300).find("\"text\":\"WELCOME TO VELMAROND\""), std::string::npos);
    EXPECT_NE(at(300).find("\"sounds\":[\"Welcome\"]"), std::string::npos);
    // All fifteen pellets have left the guide.
    std::string pellets = After(at(300), "pellets");
    // The first closing bracket ends the pellet list; without this cut, states of other objects
    // further along the line would be counted too.
    pellets = pellets.substr(0, pellets.find(']'));
    size_t returning = 0;
    for (size_t p = pellets.find("\"state\":-2"); p != std::string::npos;
         p = pellets.find("\"state\":-2", p + 1))
        ++returning;
    EXPECT_EQ(returning, 15u);
    struct Objective {
        int frame;
        const char* text;
        const char* sound;
        int talk;
    } objectives[] = {{500, "GRAB THE PELLETS", "Pellets", 32},
                      {700, "DESTROY THESE BARRIERS", "Barrier", 42},
                      {900, "SHOOT THE PTERODACTYLS", "Ptero", 42}};
    for (const Objective& o : objectives) {
        EXPECT_NE(at(o.frame).find(std::string("\"text\":\"") + o.text + "\""), std::string::npos)
            << o.frame;
        EXPECT_NE(at(o.frame).find(std::string("\"sounds\":[\"") + o.sound + "\"]"),
                  std::string::npos)
            << o.frame;
        EXPECT_EQ(Number(at(o.frame), "guideTalkFrames"), o.talk) << o.frame;
        // The frame before must be silent, which shows that the sound starts on this very frame
        // and is not still listed from earlier.
        EXPECT_NE(at(o.frame - 1).find("\"sounds\":[]"), std::string::npos) << o.frame - 1;
    }
}

// The mixed sound of a game: silence before frame 5, the looping track from
// it, and the welcome line over the track when the player reaches the guide.
TEST(SimScenario, AudioOfAGameWithTheWelcome) {
    TempDir dir;
    std::ofstream(dir / "welcome.txt") << "1-299 nofocus\n300 place=64,33\n";
    std::ofstream(dir / "away.txt") << "1-299 nofocus\n";
    // Both games share seed and length and differ only in the place rule, so whatever differs in
    // their sound comes from reaching the guide.
    for (const char* name : {"welcome", "away"})
        ASSERT_EQ(
            Sim("--seed 8 --frames 420 --input " + (dir / (std::string(name) + ".txt")).string() +
                " --audio " + (dir / (std::string(name) + ".wav")).string())
                .status,
            0);
    const std::vector<int16_t> w = WavSamples(Slurp(dir / "welcome.wav"));
    const std::vector<int16_t> a = WavSamples(Slurp(dir / "away.wav"));
    ASSERT_EQ(w.size(), a.size());
    // A frame lasts 1058.4 sample frames. Multiplying before dividing keeps the fraction from
    // adding up as an error: 420 frames give 444528, not 420 * 1058 = 444360.
    ASSERT_EQ(w.size(), 2u * (420 * 44100 * 24 / 1000));
    // Where the sound of a frame ends: whole stereo sample frames, 24 ms a frame.
    auto sample = [](int frame) { return 2 * (static_cast<size_t>(frame) * 44100 * 24 / 1000); };
    // Frames 1 to 4 are silent; the track starts with frame 5.
    EXPECT_EQ(Rms(w, 0, sample(4)), 0.0);
    EXPECT_GT(Rms(w, sample(5), sample(100)), 500.0);
    // Until frame 300 both games sound the same; the difference after it is the
    // welcome line, loud against the track.
    std::vector<int16_t> diff(w.size());
    // Two 16-bit samples can differ by up to 65535, so the difference is halved to fit into 16
    // bits again.
    for (size_t i = 0; i < w.size(); ++i) diff[i] = static_cast<int16_t>((w[i] - a[i]) / 2);
    EXPECT_EQ(Rms(diff, 0, sample(299)), 0.0);
    const double voice = Rms(diff, sample(300), sample(383));
    // The voice was halved above, so a quarter of the track's level here means that the real line
    // has at least half of it.
    EXPECT_GT(voice, 0.25 * Rms(a, sample(300), sample(383))) << "the welcome line is not audible";
    // Two seconds are a little over 83 frames, so a line begun in frame 300 ends in frame 383,
    // well before this stretch.
    EXPECT_EQ(Rms(diff, sample(390), sample(420)), 0.0) << "the line lasts two seconds";
}
