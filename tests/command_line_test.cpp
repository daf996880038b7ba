// What the game's and the harness's command lines share: which names lead to
// one file, and the refusal of a file named by two options.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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
