// What the game's and the harness's command lines share: the scan of the
// options, numbers before a separator, which names lead to one file, and the
// refusal of a file named by two options.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/options.h"
#include "support/run_sim.h"

namespace fs = std::filesystem;

// Every spelling of one file is that file, through hard and symbolic links,
// whether it exists yet or not; two files are two.
TEST(SameFile, ComparesFilesNotNames) {
    TempDir dir;
    const std::string d = dir.path.string() + "/";
    std::ofstream(dir / "a") << "a\n";
    std::ofstream(dir / "b") << "b\n";
    fs::create_directory(dir / "sub");
    fs::create_hard_link(dir / "a", dir / "hard");
    fs::create_symlink("a", dir / "sym");
    fs::create_symlink("sym", dir / "symsym");
    fs::create_directory_symlink("sub", dir / "sublink");
    fs::create_symlink("sub/new", dir / "dangling");
    fs::create_symlink("loop", dir / "loop");
    struct Case {
        std::string a, b;
        bool same;
    } cases[] = {
        {d + "a", d + "a", true},
        {d + "a", d + "./a", true},
        {d + "a", d + "sub/../a", true},
        {d + "a", d + "hard", true},
        {d + "a", d + "sym", true},
        {d + "hard", d + "symsym", true},
        {d + "a", d + "b", false},
        {d + "a", d + "sub", false},
        // Names of files still to be made: the links of the part that exists
        // followed, a link at the end too.
        {d + "new", d + "./new", true},
        {d + "sub/new", d + "sublink/new", true},
        {d + "sub/new", d + "dangling", true},
        {d + "new", d + "sub/new", false},
        {d + "new", d + "a", false},
        {d + "loop", d + "a", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SameFile(c.a, c.b), c.same) << c.a << " / " << c.b;
        EXPECT_EQ(SameFile(c.b, c.a), c.same) << c.b << " / " << c.a;
    }
}

TEST(SameFile, NamedOnceSaysWhichOptionsAndLetsDevNullRepeat) {
    TempDir dir;
    std::ofstream(dir / "a") << "a\n";
    fs::create_hard_link(dir / "a", dir / "hard");
    const std::string a = (dir / "a").string(), hard = (dir / "hard").string();
    std::string error;
    EXPECT_TRUE(NamedOnce({{"--x", a}, {"--y", "/dev/null"}, {"--z", "/dev/null"}}, &error));
    EXPECT_TRUE(NamedOnce({}, &error));
    EXPECT_FALSE(NamedOnce({{"--x", a}, {"--y", "/dev/null"}, {"--z", hard}}, &error));
    EXPECT_EQ(error, "--x and --z name the same file " + hard);
}

namespace {

enum TestOption { kNum = 1000, kFile, kFlag, kMany, kHelpOption };

const option kTestOptions[] = {
    {"num", required_argument, nullptr, kNum},   {"file", required_argument, nullptr, kFile},
    {"flag", no_argument, nullptr, kFlag},       {"many", required_argument, nullptr, kMany},
    {"help", no_argument, nullptr, kHelpOption}, {nullptr, 0, nullptr, 0},
};

// What a scan of `words` (after the program's name) gives: the options in
// order, each --num as its number and each --file and --many as its value,
// then "end" or the refusal.
std::vector<std::string> Scan(std::vector<std::string> words) {
    words.insert(words.begin(), "program");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    OptionScan scan(static_cast<int>(words.size()), argv.data(), kTestOptions, kNum, kHelpOption,
                    kMany);
    std::vector<std::string> seen;
    std::string error;
    for (;;) {
        const int c = scan.Next(&error);
        if (c == 0) {
            seen.push_back("end");
            return seen;
        }
        if (c < 0) break;
        int64_t n = 0;
        std::string file;
        if (c == kNum) {
            if (!scan.Number(1, 99, &n, &error)) break;
            seen.push_back("num " + std::to_string(n));
        } else if (c == kFile) {
            if (!scan.FileName(&file, &error)) break;
            seen.push_back("file " + file);
        } else if (c == kMany) {
            seen.push_back(std::string("many ") + scan.Value());
        } else {
            seen.push_back(kTestOptions[c - kNum].name);
        }
    }
    seen.push_back(error);
    return seen;
}

}  // namespace

// The scan both command lines go through: both spellings of a value, -h for
// --help, one option that may repeat, and every refusal in its own words.
TEST(OptionScan, TakesTheOptionsAndRefusesInOneLine) {
    using V = std::vector<std::string>;
    struct Case {
        V words;
        V seen;
    } cases[] = {
        {{}, {"end"}},
        {{"--num", "5", "--many=a", "--file=f", "--many", "b", "-h"},
         {"num 5", "many a", "file f", "many b", "help", "end"}},
        {{"--flag", "--", "--flag"}, {"flag", "unexpected argument --flag"}},
        {{"--flag", "left"}, {"flag", "unexpected argument left"}},
        {{"--flag", "--flag"}, {"flag", "--flag given twice"}},
        {{"--num=1", "--num", "2"}, {"num 1", "--num given twice"}},
        {{"-h", "--help"}, {"help", "--help given twice"}},
        {{"--num"}, {"--num needs a value"}},
        {{"--flag=1"}, {"--flag takes no value"}},
        {{"--what"}, {"unknown option --what"}},
        {{"-hx"}, {"help", "unknown option -x"}},
        {{"--num", "99"}, {"num 99", "end"}},
        {{"--num", "100"}, {"bad --num '100': 1 to 99"}},
        {{"--num", "0"}, {"bad --num '0': 1 to 99"}},
        {{"--num=12x"}, {"bad --num '12x': 1 to 99"}},
        {{"--num", "-3"}, {"bad --num '-3': 1 to 99"}},
        {{"--num", " 4"}, {"bad --num ' 4': 1 to 99"}},
        {{"--file="}, {"--file needs a file name"}},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& w : c.words) shown += w + " ";
        EXPECT_EQ(Scan(c.words), c.seen) << shown;
    }
}

TEST(ParseNumberBefore, SplitsAtTheFirstSeparator) {
    struct Case {
        const char* text;
        char separator;
        bool ok;
        int64_t number;
        const char* rest;
    } cases[] = {
        {"12:a.png", ':', true, 12, "a.png"}, {"800x600", 'x', true, 800, "600"},
        {"1x2x3", 'x', true, 1, "2x3"},       {"7:", ':', true, 7, ""},
        {"12", ':', false, 0, nullptr},       {":a.png", ':', false, 0, nullptr},
        {"0:a.png", ':', false, 0, nullptr},  // below the least
        {"1001:a", ':', false, 0, nullptr},   // past the most
        {"+3:a", ':', false, 0, nullptr},     {"3 :a", ':', false, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int64_t n = -1;
        const char* rest = nullptr;
        ASSERT_EQ(ParseNumberBefore(c.text, c.separator, 1, 1000, &n, &rest), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(n, c.number);
        EXPECT_STREQ(rest, c.rest);
    }
}

TEST(ParseDecimal, TakesAPlainDecimalInItsRange) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"2", true, 2},      {"0.5", true, 0.5}, {"1.", true, 1},    {".25", true, 0.25},
        {"0.1", true, 0.1},  {"10", true, 10},   {"10.0", true, 10}, {"0.09", false, 0},
        {"10.01", false, 0}, {"", false, 0},     {".", false, 0},    {"-1", false, 0},
        {"+1", false, 0},    {"1e0", false, 0},  {" 1", false, 0},   {"1 ", false, 0},
        {"1,5", false, 0},   {"nan", false, 0},  {"inf", false, 0},  {"0x1", false, 0},
    };
    for (const Case& c : cases) {
        double v = -1;
        EXPECT_EQ(ParseDecimal(c.text, 0.1, 10, &v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
}

// The options that go over the settings file: their values, their refusals,
// and the settings file counted among the files that must differ.
TEST(ParseGameArgs, TakesTheSettingsOptions) {
    TempDir dir;
    const std::string file = (dir / "s.ini").string();
    struct Case {
        std::vector<std::string> words;
        std::string error;  // empty: taken
    } cases[] = {
        {{"--mouse-speed", "2.5", "--invert", "--volume", "0", "--settings", file}, ""},
        {{"--mouse-speed", "0.05"}, "bad --mouse-speed '0.05': a decimal number from 0.1 to 10"},
        {{"--mouse-speed=1e1"}, "bad --mouse-speed '1e1': a decimal number from 0.1 to 10"},
        {{"--mouse-speed"}, "--mouse-speed needs a value"},
        {{"--volume", "101"}, "bad --volume '101': 0 to 100"},
        {{"--volume=-1"}, "bad --volume '-1': 0 to 100"},
        {{"--invert=yes"}, "--invert takes no value"},
        {{"--invert", "--invert"}, "--invert given twice"},
        {{"--settings="}, "--settings needs a file name"},
        {{"--settings", file, "--dump", dir.path.string() + "/./s.ini"},
         "--dump and --settings name the same file " + file},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words = c.words;
        words.insert(words.begin(), "velmarond");
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        GameOptions options;
        std::string error;
        const bool ok =
            ParseGameArgs(static_cast<int>(words.size()), argv.data(), &options, &error);
        EXPECT_EQ(ok, c.error.empty()) << c.words[0];
        EXPECT_EQ(error, c.error) << c.words[0];
        if (!ok) continue;
        EXPECT_FLOAT_EQ(options.mouseSpeed.value_or(-1), 2.5f);
        EXPECT_TRUE(options.invertLook);
        EXPECT_EQ(options.volume.value_or(-1), 0);
        EXPECT_EQ(options.settingsFile, file);
    }
    // Not given is not the default given.
    char name[] = "velmarond";
    char* bare[] = {name, nullptr};
    GameOptions options;
    std::string error;
    ASSERT_TRUE(ParseGameArgs(1, bare, &options, &error));
    EXPECT_FALSE(options.mouseSpeed.has_value());
    EXPECT_FALSE(options.volume.has_value());
    EXPECT_FALSE(options.invertLook);
    EXPECT_EQ(options.settingsFile, "");
}
