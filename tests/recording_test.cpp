// The recorder: after every frame the file is a whole recording of every
// frame so far, which the script parser reads back to the same inputs.
#include "record/recording.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "platform/system/headless_system.h"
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

// Runs of one frame and of many, lines that grow as their run does (9 to 10,
// 99 to 100 frames), every key, motion and focus.
std::vector<FrameInput> SomeGame() {
    std::vector<FrameInput> frames;
    for (int i = 0; i < 3; ++i) frames.push_back(Input({}, 0, 0, false));
    for (int i = 0; i < 12; ++i) frames.push_back(Input({}));
    frames.push_back(Input({Key::Up}, 17, -3));
    for (int i = 0; i < 104; ++i) frames.push_back(Input({Key::Up, Key::A}));
    frames.push_back(Input({Key::Left, Key::Right, Key::Up, Key::Down, Key::A, Key::D, Key::S,
                            Key::W, Key::Escape, Key::LeftButton},
                           -60, 60, false));
    for (int i = 0; i < 10; ++i) frames.push_back(Input({Key::LeftButton}, 40, 12));
    frames.push_back(Input({}));
    return frames;
}

// The file holds a recording of the game's first frames, and nothing else.
void ExpectPrefix(const std::string& text, const std::vector<FrameInput>& frames, int32_t* held) {
    InputScript script;
    std::string error;
    ASSERT_TRUE(ParseInputScript(text, &script, &error)) << error << "\n" << text;
    ASSERT_EQ(script.seed, 7u) << text;
    ASSERT_LE(script.lastFrame, static_cast<int32_t>(frames.size()));
    for (int32_t f = 1; f <= script.lastFrame; ++f)
        ASSERT_EQ(InputForFrame(script, f).input, frames[static_cast<size_t>(f - 1)])
            << "frame " << f << " of\n"
            << text;
    *held = script.lastFrame;
}

}  // namespace

TEST(Recorder, AFullDiskLeavesARecordingOfTheFirstFrames) {
    // The file may grow to `limit` bytes, as on a disk that fills up there;
    // every limit cuts the writes at another byte of another line.
    const std::vector<FrameInput> frames = SomeGame();
    TempDir dir;
    const std::string whole = (dir / "whole.rec").string();
    {
        Recorder recorder;
        std::string error;
        ASSERT_TRUE(recorder.Open(whole, 7, &error)) << error;
        for (const FrameInput& in : frames) recorder.Add(in);
        ASSERT_EQ(recorder.Failed(), "");
    }
    const size_t size = Slurp(whole).size();
    const std::string path = (dir / "game.rec").string();
    for (size_t limit = 60; limit < size; ++limit) {
        SCOPED_TRACE("the file cut at " + std::to_string(limit) + " bytes");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // 0: every frame written; 1: a write failed and says so; 2: the
            // header could not be written; 3: a failure went untold.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit cap{limit, limit};
            setrlimit(RLIMIT_FSIZE, &cap);
            Recorder recorder;
            std::string error;
            if (!recorder.Open(path, 7, &error))
                _exit(error.find("too large") != std::string::npos ? 2 : 3);
            for (const FrameInput& in : frames) recorder.Add(in);
            if (recorder.Failed().empty()) _exit(0);
            _exit(recorder.Failed().find("cannot write the recording") == 0 ? 1 : 3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        const int outcome = WEXITSTATUS(status);
        const std::string text = Slurp(path);
        if (outcome == 2) {
            EXPECT_EQ(text, "") << "half a header";
            continue;
        }
        ASSERT_EQ(outcome, 1) << "the file could not grow, yet nothing failed";
        int32_t held = 0;
        ExpectPrefix(text, frames, &held);
        EXPECT_LT(held, static_cast<int32_t>(frames.size()));
        EXPECT_EQ(text.back(), '\n');
    }
}

TEST(Recorder, IntoAPipeEachRunIsWrittenOnceItEnds) {
    const std::vector<FrameInput> frames = SomeGame();
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    {
        Recorder recorder;
        std::string error;
        ASSERT_TRUE(recorder.Open("/proc/self/fd/" + std::to_string(ends[1]), 7, &error)) << error;
        for (const FrameInput& in : frames) recorder.Add(in);
        recorder.Finish();
        EXPECT_EQ(recorder.Failed(), "");
    }
    close(ends[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    close(ends[0]);
    int32_t held = 0;
    ExpectPrefix(text, frames, &held);
    EXPECT_EQ(held, static_cast<int32_t>(frames.size()));
}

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

TEST(Recorder, InMemoryTheTextIsTheFileAfterEveryFrame) {
    // The page's recorder and the desktop's, fed the same game: after every
    // frame the text is the file's bytes, and it reads back to the frames.
    const std::vector<FrameInput> frames = SomeGame();
    TempDir dir;
    const std::string path = (dir / "game.rec").string();
    Recorder file, memory;
    std::string error;
    ASSERT_TRUE(file.Open(path, 7, &error)) << error;
    memory.OpenInMemory(7);
    ASSERT_EQ(memory.Text(), Slurp(path));
    for (size_t n = 0; n < frames.size(); ++n) {
        file.Add(frames[n]);
        memory.Add(frames[n]);
        ASSERT_EQ(memory.Text(), Slurp(path)) << "after frame " << n + 1;
    }
    memory.Finish();
    EXPECT_EQ(memory.Failed(), "");
    EXPECT_EQ(memory.Frames(), static_cast<int32_t>(frames.size()));
    int32_t held = 0;
    ExpectPrefix(memory.Text(), frames, &held);
    EXPECT_EQ(held, static_cast<int32_t>(frames.size()));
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

namespace {

// A player whose input is given frame by frame; past its end, idle frames.
struct LivePlayer : platform::InputSource {
    std::vector<FrameInput> frames;
    size_t reads = 0;
    FrameInput ReadFrameInput() override {
        const size_t at = reads++;
        return at < frames.size() ? frames[at] : FrameInput{};
    }
};

// Sees what the frame loop was given.
struct Tap : platform::InputSource {
    explicit Tap(platform::InputSource& source) : inner(source) {}
    platform::InputSource& inner;
    std::vector<FrameInput> seen;
    FrameInput ReadFrameInput() override {
        seen.push_back(inner.ReadFrameInput());
        return seen.back();
    }
};

InputScript Script(const std::string& text) {
    InputScript script;
    std::string error;
    EXPECT_TRUE(ParseInputScript(text, &script, &error)) << error;
    return script;
}

}  // namespace

TEST(ReplaySource, PlaysTheRecordingToItsEndWithOnlyTheLiveEscape) {
    const InputScript script = Script("seed 7\n1-2 nofocus\n3-5 up mouse=4,-2\n6 lbutton\n");
    for (const bool escape : {false, true}) {
        LivePlayer live;
        for (int i = 0; i < 6; ++i) live.frames.push_back(Input({Key::Left, Key::W}, 30, 9));
        if (escape) live.frames[3].Hold(Key::Escape);
        ReplaySource replay(live, script);
        for (int32_t f = 1; f <= 6; ++f) {
            EXPECT_FALSE(replay.Finished()) << f;
            FrameInput want = InputForFrame(script, f).input;
            if (escape && f == 4) want.Hold(Key::Escape);
            EXPECT_EQ(replay.ReadFrameInput(), want) << "frame " << f << " escape " << escape;
        }
        EXPECT_TRUE(replay.Finished());
        // The player's source was read once a frame, as if it were played.
        EXPECT_EQ(live.reads, 6u);
    }
}

TEST(RecordingSource, ARealGameRecordsExactlyWhatItsFramesWereGiven) {
    // A replay under the recorder, with a live player who holds keys and
    // moves the mouse: the recording holds the replay's frames, and the
    // game ends with them.
    const std::string text = "seed 7\n1-3 nofocus\n4-20 up mouse=3,0\n21 lbutton\n22-40 left d\n";
    const InputScript script = Script(text);
    platform::HeadlessSystem system;
    system.echoDebug = false;
    system.input = Input({Key::Right, Key::S}, -7, 5);
    ReplaySource replay(system, script);
    Recorder recorder;
    RecordingSource recording(replay, recorder);
    Tap tap(recording);
    TempDir dir;
    RunExtras extras;
    extras.input = &tap;
    extras.recorder = &recorder;
    extras.recordFile = (dir / "again.rec").string();
    extras.finished = [&] { return replay.Finished(); };
    ASSERT_EQ(RunGame(system, 7, extras), 0);

    ASSERT_EQ(tap.seen.size(), 40u);
    for (int32_t f = 1; f <= 40; ++f)
        EXPECT_EQ(tap.seen[static_cast<size_t>(f - 1)], InputForFrame(script, f).input) << f;
    int32_t held = 0;
    ExpectPrefix(Slurp(extras.recordFile), tap.seen, &held);
    EXPECT_EQ(held, 40);
}

// The script's reader splits lines and words as a stream's getline and >>
// did (the page's build does without streams): at each newline, the last
// line without one included, and at the C locale's white space, a NUL byte
// being part of a word. Checked against the streams themselves over tricky
// texts and many random ones.
TEST(ScriptSplitting, LinesAndWordsAsTheStreamsSplitThem) {
    auto byStreams = [](const std::string& text) {
        std::vector<std::vector<std::string>> out;
        std::istringstream lines(text);
        std::string line, word;
        while (std::getline(lines, line)) {
            std::istringstream words(line);
            std::vector<std::string> ws;
            while (words >> word) ws.push_back(word);
            out.push_back(ws);
        }
        return out;
    };
    auto bySplitting = [](const std::string& text) {
        std::vector<std::vector<std::string>> out;
        for (std::string_view line : ScriptLines(text)) {
            std::vector<std::string> ws;
            for (std::string_view w : ScriptWords(line)) ws.emplace_back(w);
            out.push_back(ws);
        }
        return out;
    };
    std::vector<std::string> texts = {"",
                                      "\n",
                                      "\n\n",
                                      "1 up",
                                      "1 up\n",
                                      "1 up\n\n2-3 down\r\n",
                                      "  \t 1\vup\fa\r\n",
                                      std::string("1 u\0p\n2", 7),
                                      "seed 5\n1-3 mouse=1,2 # note\n",
                                      "\r\r\n \n\t"};
    uint32_t state = 12345;
    const char alphabet[] = {'a', '1', ' ', '\t', '\n', '\r', '\v', '\f', '\0', '#', '-', ','};
    for (int n = 0; n < 500; ++n) {
        std::string t;
        for (int i = 0; i < 40; ++i) {
            state = state * 1103515245u + 12345u;
            t += alphabet[(state >> 16) % sizeof alphabet];
        }
        texts.push_back(t);
    }
    for (const std::string& t : texts) EXPECT_EQ(bySplitting(t), byStreams(t)) << Shown(t);
}
