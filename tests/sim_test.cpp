#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/sim/input_script.h"

namespace fs = std::filesystem;

namespace {

struct SimRun {
    int status;
    std::string err;
};

// Runs velmarond-sim with `args` (test-made, no outside input), standard error captured.
SimRun Sim(const std::string& args) {
    const fs::path err = fs::temp_directory_path() / ("sim_err_" + std::to_string(::getpid()));
    const std::string cmd = std::string(VELMAROND_SIM) + " " + args + " 2>" + err.string();
    const int raw = std::system(cmd.c_str());
    std::ifstream f(err);
    std::stringstream s;
    s << f.rdbuf();
    fs::remove(err);
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, s.str()};
}

std::string Slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

struct TempDir {
    TempDir() {
        path = fs::temp_directory_path() / ("velmarond_sim_" + std::to_string(::getpid()) + "_" +
                                            std::to_string(counter++));
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    fs::path operator/(const std::string& name) const { return path / name; }
    fs::path path;
    static inline int counter = 0;
};

}  // namespace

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
    ASSERT_TRUE(ParseInputScript("# walk\n2-4 up lbutton   # fire too\n3 left mouse=-5,7 nofocus\n"
                                 "6 place=12.5,30\n",
                                 &script, &error))
        << error;
    EXPECT_TRUE(InputForFrame(script, 1).keys.empty());
    EXPECT_EQ(InputForFrame(script, 2).keys.size(), 2u);
    const FrameInput f3 = InputForFrame(script, 3);
    EXPECT_EQ(f3.keys.size(), 3u);
    EXPECT_EQ(f3.mouseDx, -5);
    EXPECT_EQ(f3.mouseDy, 7);
    EXPECT_FALSE(f3.focus);
    EXPECT_TRUE(InputForFrame(script, 4).focus);
    EXPECT_TRUE(InputForFrame(script, 5).keys.empty());
    ASSERT_TRUE(InputForFrame(script, 6).place.has_value());
    EXPECT_EQ(InputForFrame(script, 6).place->first, 12.5f);
}

TEST(Sim, BadScriptsAndOptionsStopBeforeAnyFrame) {
    TempDir dir;
    std::ofstream(dir / "bad.txt") << "1 up\n2 fly\n";
    const SimRun bad = Sim("--seed 1 --frames 5 --input " + (dir / "bad.txt").string() + " --dump " +
                        (dir / "d.jsonl").string());
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err, "input:2: unknown token 'fly'\n");
    EXPECT_FALSE(fs::exists(dir / "d.jsonl"));
    for (const char* args : {"--frobnicate", "--frames", "--frames 0", "--render vulkan",
                             "--seed -4", "--screenshot 12"}) {
        EXPECT_EQ(Sim(args).status, 2) << args;
    }
}

TEST(Sim, SameSeedAndScriptGiveTheSameDumpWithOrWithoutRendering) {
    TempDir dir;
    std::ofstream(dir / "walk.txt") << "1-299 nofocus\n300-420 up mouse=7,-3\n421-430 lbutton\n"
                                       "431-500 left down\n";
    const std::string common =
        "--seed 99 --frames 500 --input " + (dir / "walk.txt").string() + " --dump ";
    ASSERT_EQ(Sim(common + (dir / "a.jsonl").string()).status, 0);
    ASSERT_EQ(Sim(common + (dir / "b.jsonl").string()).status, 0);
    ASSERT_EQ(Sim(common + (dir / "c.jsonl").string() + " --render gl").status, 0);
    const std::string a = Slurp(dir / "a.jsonl");
    EXPECT_EQ(std::count(a.begin(), a.end(), '\n'), 500);
    EXPECT_EQ(a, Slurp(dir / "b.jsonl"));
    EXPECT_EQ(a, Slurp(dir / "c.jsonl"));
    EXPECT_NE(a.find("\"frame\":500,"), std::string::npos);
}

TEST(Sim, ArenaJsonIsTheSameForASeedAndDiffersBetweenSeeds) {
    TempDir dir;
    ASSERT_EQ(Sim("--seed 5 --arena-json " + (dir / "a.json").string()).status, 0);
    ASSERT_EQ(Sim("--seed 5 --arena-json " + (dir / "b.json").string()).status, 0);
    ASSERT_EQ(Sim("--seed 6 --arena-json " + (dir / "c.json").string()).status, 0);
    const std::string a = Slurp(dir / "a.json");
    EXPECT_EQ(a, Slurp(dir / "b.json"));
    EXPECT_NE(a, Slurp(dir / "c.json"));
    EXPECT_EQ(a.rfind("{\"seed\":5,\"arenaSize\":129,\"plateauHeight\":", 0), 0u);
    const size_t heights = a.find("\"heights\":[");
    const size_t walls = a.find("\"wallDirections\":[");
    ASSERT_NE(heights, std::string::npos);
    ASSERT_NE(walls, std::string::npos);
    const std::string h = a.substr(heights, walls - heights);
    const std::string w = a.substr(walls);
    EXPECT_EQ(std::count(h.begin(), h.end(), ','), 8385);  // 8384 inside, one after ']'
    EXPECT_EQ(std::count(w.begin(), w.end(), ','), 560);
}
