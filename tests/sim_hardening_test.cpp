// The harness under bad options, hostile scripts and outputs that cannot be
// written: every failure is one line and a non-zero status, nothing is left
// half-written, and nothing that was not the harness's own is removed.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>

#include "support/run_sim.h"

namespace fs = std::filesystem;

namespace {

int Lines(const std::string& s) {
    return static_cast<int>(std::count(s.begin(), s.end(), '\n'));
}

// The names in the folder, each regular file with a hash of its bytes, so
// that a refusal can be seen to have changed nothing: "a b=123 c".
std::string Contents(const TempDir& dir) {
    std::string s;
    for (const auto& e : fs::directory_iterator(dir.path)) {
        s += e.path().filename().string();
        if (fs::is_regular_file(fs::symlink_status(e.path()))) {
            s += '=';
            s += std::to_string(std::hash<std::string>{}(Slurp(e.path())));
        }
        s += ' ';
    }
    return s;
}

bool Printable(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u == '\n' || (u >= 0x20 && u < 0x7f);
    });
}

}  // namespace

// Each is refused with one line and status 2 before any frame: no output appears.
TEST(SimOptions, RefusedBeforeAnyFrame) {
    TempDir dir;
    std::ofstream(dir / "s.txt") << "1-5 up\n";
    std::ofstream(dir / "old.json") << "{}\n";
    fs::create_directory(dir / "folder");
    fs::create_hard_link(dir / "s.txt", dir / "hard.txt");
    const std::string d = dir.path.string() + "/";
    struct Case {
        std::string args;
        std::string says;
    } cases[] = {
        {"--dump ''", "--dump needs a file name"},
        {"--input ''", "--input needs a file name"},
        {"--audio= --frames 2", "--audio needs a file name"},
        {"--input " + d + "folder", "is a folder"},
        {"--monkey 1 --input " + d + "s.txt", "cannot be used together"},
        {"--frames 5 --screenshot 9:" + d + "x.png", "past the last frame"},
        {"--frames 5 --repeat-frame 9:2", "--repeat-frame 9 is past the last frame"},
        {"--repeat-frame 9", "--repeat-frame takes N:COUNT"},
        {"--repeat-frame 3:0", "--repeat-frame takes N:COUNT"},
        {"--repeat-frame 0:4", "--repeat-frame takes N:COUNT"},
        {"--pause-us 1000001", "bad --pause-us '1000001': 0 to 1000000"},
        {"--screenshot 3:" + d + "x.png --render none", "--render none cannot go with"},
        {"--render none --repeat-frame 3:2", "--render none cannot go with"},
        {"--dump " + d + "o --audio " + d + "./o", "name the same file"},
        {"--input " + d + "s.txt --dump " + d + "s.txt", "name the same file"},
        {"--input " + d + "s.txt --dump " + d + "hard.txt", "name the same file"},
        {"--input " + d + "hard.txt --times " + d + "s.txt", "name the same file"},
        {"--dump " + d + "old.json", "--arena-json and --dump name the same file"},
        {"--screenshot 1:" + d + "a.png --screenshot 2:" + d + "./a.png", "name the same file"},
        {"--dump " + d + "o --dump " + d + "p", "--dump given twice"},
        {"--frames 2 --frames 3", "--frames given twice"},
        {"--seed 1 --seed=1", "--seed given twice"},
        {"--monkey 1 --monkey 2", "--monkey given twice"},
        {"--render gl --render none", "--render given twice"},
        {"--render gl --render gl", "--render given twice"},
        {"--input " + d + "s.txt --input " + d + "s.txt", "--input given twice"},
        {"--audio " + d + "a.wav --audio " + d + "b.wav", "--audio given twice"},
        {"--times " + d + "a --times " + d + "b", "--times given twice"},
        {"--arena-json " + d + "b.json", "--arena-json given twice"},
        {"--bench --bench", "--bench given twice"},
        {"--repeat-frame 1:2 --repeat-frame 1:3", "--repeat-frame given twice"},
        {"--pause-us 1 --pause-us 2", "--pause-us given twice"},
        {"--help --help", "--help given twice"},
        {"-h --help", "--help given twice"},
        {"-hx", "unknown option -x"},
        {"--frames 0", "bad --frames '0'"},
        {"--frames=12x", "bad --frames '12x'"},
        {"--seed", "--seed needs a value"},
        {"--bench=yes", "--bench takes no value"},
        {"--frobnicate", "unknown option --frobnicate"},
        {"--frames 3 leftover", "unexpected argument leftover"},
        {"--render vulkan", "--render takes none or gl"},
    };
    for (const Case& c : cases) {
        const std::string before = Contents(dir);
        const SimRun run = Sim("--arena-json " + d + "old.json " + c.args);
        EXPECT_EQ(run.status, 2) << c.args;
        EXPECT_EQ(Lines(run.err), 1) << c.args << ": " << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.args << ": " << run.err;
        EXPECT_EQ(Contents(dir), before) << c.args;
    }
    // Both spellings of a value are taken, and -- ends the options.
    EXPECT_EQ(Sim("--frames=2 --seed 3 -- ").status, 0);
    EXPECT_EQ(Sim("--frames 2 -- --seed").status, 2);
    for (const char* h : {"--help", "-h"}) {
        const SimRun help = Sim(h);
        EXPECT_EQ(help.status, 0) << h;
        EXPECT_EQ(help.out.rfind("usage: velmarond-sim", 0), 0u) << h << ": " << help.out;
    }
}

// An output whose write fails on the way: the target is left exactly as it
// was (a file that was there keeps its bytes, a device or a link stays), no
// temporary file is left beside it, and the status says so.
TEST(SimOutputs, AFailedWriteLeavesTheTargetAsItWas) {
    const char* outputs[] = {"--dump", "--audio", "--arena-json", "--times", "--screenshot 40:"};
    for (const char* option : outputs) {
        const std::string opt = option;
        const std::string join = opt.back() == ':' ? "" : " ";
        {
            // A file that was there, in a folder of ours, and a write that runs
            // past the size the process may write (1 KiB).
            TempDir dir;
            std::ofstream(dir / "out") << "what was there";
            const SimRun run =
                SimAfter("trap '' XFSZ; ulimit -f 1; ",
                         "--seed 4 --frames 200 " + opt + join + (dir / "out").string());
            EXPECT_NE(run.status, 0) << opt;
            EXPECT_EQ(Lines(run.err), 1) << opt << ": " << run.err;
            EXPECT_NE(run.err.find((dir / "out").string()), std::string::npos)
                << opt << ": " << run.err;
            EXPECT_EQ(Slurp(dir / "out"), "what was there") << opt;
            EXPECT_EQ(dir.Listing(), "out") << opt;
        }
        {
            // A symbolic link to a full device: written through, the link stays.
            TempDir dir;
            fs::create_symlink("/dev/full", dir / "full");
            const SimRun run = Sim("--seed 4 --frames 40 " + opt + join + (dir / "full").string());
            EXPECT_NE(run.status, 0) << opt;
            EXPECT_NE(run.err.find("No space left"), std::string::npos) << opt << ": " << run.err;
            EXPECT_TRUE(fs::is_symlink(dir / "full")) << opt;
            EXPECT_EQ(fs::read_symlink(dir / "full"), "/dev/full") << opt;
            EXPECT_EQ(dir.Listing(), "full") << opt;
        }
        {
            // A folder that is not there: refused before the first frame.
            TempDir dir;
            const SimRun run =
                Sim("--seed 4 --frames 40 " + opt + join + (dir / "missing" / "out").string());
            EXPECT_EQ(run.status, 1) << opt;
            EXPECT_EQ(Lines(run.err), 1) << opt << ": " << run.err;
            EXPECT_EQ(dir.Listing(), "") << opt;
        }
    }
    struct stat st {};
    ASSERT_EQ(::stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// A run that succeeds replaces the file through a link, and leaves the link.
TEST(SimOutputs, AWholeOutputReplacesTheFileALinkPointsTo) {
    TempDir dir;
    std::ofstream(dir / "real.jsonl") << "old";
    fs::create_symlink(dir / "real.jsonl", dir / "link.jsonl");
    ASSERT_EQ(Sim("--seed 4 --frames 3 --dump " + (dir / "link.jsonl").string()).status, 0);
    EXPECT_TRUE(fs::is_symlink(dir / "link.jsonl"));
    EXPECT_EQ(Lines(Slurp(dir / "real.jsonl")), 3);
    EXPECT_EQ(dir.Listing(), "link.jsonl real.jsonl");
}

// Scripts of hostile size or bytes give one short, printable line.
TEST(SimScripts, HostileScriptsGiveOneReadableLine) {
    TempDir dir;
    const std::string bigToken = "1 " + std::string(1 << 20, 'x') + "\n";
    const std::string binary =
        std::string("1 up\n2 a\x01\x02", 10) + std::string(1, '\0') + "\xff\n";
    std::ofstream(dir / "big.txt") << bigToken;
    std::ofstream(dir / "binary.txt", std::ios::binary) << binary;
    std::ofstream(dir / "far.txt") << "1-299 nofocus\n300 place=64,1e20\n";
    std::ofstream(dir / "west.txt") << "300 place=-17,30\n";
    struct Case {
        std::string input;
        std::string says;
    } cases[] = {
        {(dir / "big.txt").string(), "input:1: unknown token 'xxxxxxxx"},
        {(dir / "binary.txt").string(), "input:2: unknown token 'a\\x01\\x02\\x00\\xff'"},
        {(dir / "far.txt").string(), "input:2: place 'place=64,1e20' is too far off the arena"},
        {(dir / "west.txt").string(), "input:1: place 'place=-17,30' is too far off the arena"},
        {"/dev/zero", "larger than 64 MiB"},
    };
    for (const Case& c : cases) {
        const SimRun run = Sim("--seed 1 --frames 2 --input " + c.input);
        EXPECT_EQ(run.status, 2) << c.input;
        EXPECT_EQ(Lines(run.err), 1) << c.input;
        EXPECT_LT(run.err.size(), 200u) << c.input;
        EXPECT_TRUE(Printable(run.err)) << c.input;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.input << ": " << run.err;
    }
}

// A leading byte-order mark is not part of the first rule.
TEST(SimScripts, AByteOrderMarkIsSkipped) {
    TempDir dir;
    const std::string script = "1-299 nofocus\n300-340 up mouse=4,0\n";
    std::ofstream(dir / "plain.txt") << script;
    std::ofstream(dir / "bom.txt") << "\xEF\xBB\xBF" << script;
    ASSERT_EQ(Sim("--seed 6 --frames 340 --input " + (dir / "plain.txt").string() + " --dump " +
                  (dir / "a.jsonl").string())
                  .status,
              0);
    ASSERT_EQ(Sim("--seed 6 --frames 340 --input " + (dir / "bom.txt").string() + " --dump " +
                  (dir / "b.jsonl").string())
                  .status,
              0);
    EXPECT_EQ(Slurp(dir / "a.jsonl"), Slurp(dir / "b.jsonl"));
}

// A screenshot of a frame the game never reached, because Escape ended it first.
TEST(SimOutputs, AScreenshotNeverTakenIsAFailure) {
    TempDir dir;
    std::ofstream(dir / "quit.txt") << "20 escape\n";
    const SimRun run = Sim("--seed 2 --frames 40 --input " + (dir / "quit.txt").string() +
                           " --screenshot 30:" + (dir / "late.png").string());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("not taken: the game ended at frame 20"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir / "late.png"));
    const SimRun repeat =
        Sim("--seed 2 --frames 40 --input " + (dir / "quit.txt").string() + " --repeat-frame 30:2");
    EXPECT_EQ(repeat.status, 1);
    EXPECT_NE(repeat.err.find("frame 30 not repeated: the game ended at frame 20"),
              std::string::npos)
        << repeat.err;
}

// The harness keeps nothing per frame that no option asked for: ten times the
// frames take about the same memory.
TEST(SimMemory, StaysFlatOverALongRun) {
    auto peakKb = [](int frames) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            const std::string n = std::to_string(frames);
            ::execl(VELMAROND_SIM, VELMAROND_SIM, "--seed", "9", "--monkey", "9", "--frames",
                    n.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        struct rusage usage {};
        ::wait4(pid, &status, 0, &usage);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << frames;
        return usage.ru_maxrss;
    };
    const long short_run = peakKb(3000);
    const long long_run = peakKb(30000);
    // Today's 7 KB a frame would be 190 MB more.
    EXPECT_LT(long_run - short_run, 8 * 1024) << short_run << " KB, then " << long_run << " KB";
}
