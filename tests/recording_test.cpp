// The recorder: after every frame the file is a whole recording of every
// frame so far, which the script parser reads back to the same inputs.
#include "record/recording.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/run_sim.h"

namespace {

// Naming only keys means a still mouse and a focused window, so Input({}) is the idle frame.
FrameInput Input(std::initializer_list<Key> keys, int dx = 0, int dy = 0, bool focus = true) {
    FrameInput in;
    for (Key k : keys) in.Hold(k);
    in.mouseDx = dx;
    in.mouseDy = dy;
    in.focus = focus;
    return in;
}

}  // namespace

TEST(Recorder, TheFileReadsBackAfterEveryFrame) {
    // Runs of one and of many frames, idle frames, every key, motion, focus.
    std::vector<FrameInput> frames;
    for (int i = 0; i < 3; ++i) frames.push_back(Input({}, 0, 0, false));
    for (int i = 0; i < 12; ++i) frames.push_back(Input({}));
    frames.push_back(Input({Key::Up}, 17, -3));
    for (int i = 0; i < 9; ++i) frames.push_back(Input({Key::Up, Key::A}));
    frames.push_back(Input({Key::Left, Key::Right, Key::Up, Key::Down, Key::A, Key::D, Key::S,
                            Key::W, Key::Escape, Key::LeftButton},
                           -60, 60, false));
    frames.push_back(Input({Key::LeftButton}));
    frames.push_back(Input({}));
    TempDir dir;
    const std::string path = (dir / "game.rec").string();
    Recorder recorder;
    std::string error;
    // The seed lies above 2147483647, so it survives the round trip only if it is written and read
    // as unsigned.
    ASSERT_TRUE(recorder.Open(path, 4000000000u, &error)) << error;
    for (size_t n = 0; n < frames.size(); ++n) {
        recorder.Add(frames[n]);
        ASSERT_EQ(recorder.Failed(), "");
        // Each round parses into a new script, so no rule read from a shorter recording can help a
        // later one to pass.
        InputScript script;
        ASSERT_TRUE(ParseInputScript(Slurp(path), &script, &error))
            << "after frame " << n + 1 << ": " << error;
        ASSERT_EQ(script.seed, 4000000000u);
        // Script frames count from 1, and idle frames at the end count too: after the fourth Add,
        // an idle one, the last frame must be 4.
        ASSERT_EQ(script.lastFrame, static_cast<int32_t>(n + 1));
        // All frames so far are compared again, not just the newest, because a growing run must
        // leave the earlier ones as they were.
        for (size_t f = 0; f <= n; ++f)
            ASSERT_EQ(InputForFrame(script, static_cast<int32_t>(f + 1)).input, frames[f])
                << "frame " << f + 1 << " after frame " << n + 1;
    }
    // One line for each run: the comment, the seed and seven runs.
    const std::string text = Slurp(path);
    // The 28 frames fall into runs of 3, 12, 1, 9, 1, 1 and 1. A frame joins a run only if keys,
    // motion and focus all agree, so losing focus alone splits the first 15.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 + 7) << text;
}

TEST(Recorder, AWriteThatFailsIsReported) {
    Recorder recorder;
    std::string error;
    // /dev/full may be refused at once or only when written to. Either passes, but a refusal must
    // come with a message.
    ASSERT_TRUE(recorder.Open("/dev/full", 1, &error) || !error.empty());
    if (error.empty()) {
        recorder.Add(FrameInput{});
        EXPECT_NE(recorder.Failed().find("/dev/full"), std::string::npos) << recorder.Failed();
    }
    TempDir dir;
    Recorder missing;
    // The folder "no" is never created, so the file cannot be opened for writing.
    EXPECT_FALSE(missing.Open((dir / "no" / "game.rec").string(), 1, &error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
}

TEST(InputScript, TheSeedLineComesOnceBeforeTheRules) {
    struct Case {
        const char* text;
        const char* error;  // empty: parsed
    } cases[] = {
        {"# a recording\nseed 12\n1 up\n", ""},
        {"seed 4294967295\n", ""},
        {"1 up\nseed 12\n", "input:2: the seed comes once, before the first rule"},
        {"seed 1\nseed 2\n", "input:2: the seed comes once, before the first rule"},
        {"seed\n", "input:1: bad seed line"},
        {"seed -1\n", "input:1: bad seed line"},
        {"seed 4294967296\n", "input:1: bad seed line"},
        {"seed 3 4\n", "input:1: bad seed line"},
    };
    for (const Case& c : cases) {
        InputScript script;
        std::string error;
        const bool ok = ParseInputScript(c.text, &script, &error);
        EXPECT_EQ(ok, c.error[0] == '\0') << c.text << ": " << error;
        if (!ok) {
            // Only the start of the message is compared, so more detail may follow it.
            EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << ": " << error;
        }
    }
}
