// The player's settings file: where it is, how it is read, what a bad line
// costs, how the command line goes over it, and how the sound's settings
// are written back into it.
#include "app/settings.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/run_sim.h"

namespace fs = std::filesystem;

namespace {

// The names the tests' keyboard has, in place of SDL's.
bool TestKeyName(const std::string& name) {
    static const std::set<std::string> names = {"W", "Up",        "S",      "Down",    "A", "Left",
                                                "D", "Right",     "Escape", "I",       "K", "J",
                                                "L", "Left Ctrl", "Space",  "Keypad 8"};
    return names.count(name) != 0;
}

void Write(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

int K(Key k) {
    return static_cast<int>(k);
}

GameOptions Options(std::vector<std::string> words) {
    words.insert(words.begin(), "velmarond");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    GameOptions options;
    std::string error;
    EXPECT_TRUE(ParseGameArgs(static_cast<int>(words.size()), argv.data(), &options, &error))
        << error;
    return options;
}

}  // namespace

TEST(Settings, AMissingFileIsTheDefaultsWithoutAWord) {
    TempDir dir;
    const SettingsRead read = ReadSettingsFile((dir / "none/settings.ini").string(), TestKeyName);
    EXPECT_TRUE(read.problems.empty());
    EXPECT_TRUE(read.readable);
    EXPECT_EQ(read.settings, GameSettings{});
    // The defaults are those the system is made with when there is no file.
    const GameSetup setup = CombineSettings(read.settings, GameOptions{});
    const platform::WindowOptions window;
    const platform::InputOptions input;
    EXPECT_EQ(setup.window.windowed, window.windowed);
    EXPECT_EQ(setup.window.width, window.width);
    EXPECT_EQ(setup.window.height, window.height);
    EXPECT_EQ(setup.window.vsync, window.vsync);
    EXPECT_EQ(setup.input.mouseSpeed, input.mouseSpeed);
    EXPECT_EQ(setup.input.invertLook, input.invertLook);
    EXPECT_EQ(setup.input.deadZone, input.deadZone);
    for (int k = 0; k < K(Key::Count); ++k) EXPECT_EQ(setup.input.keyNames[k], "");
    EXPECT_EQ(setup.volume, 100);
    EXPECT_FALSE(setup.muted);
}

// Every setting, with comments, indentation, any case, CRLF line ends and a
// byte-order mark.
TEST(Settings, ReadsAWholeFile) {
    TempDir dir;
    const std::string path = (dir / "settings.ini").string();
    Write(path,
          "\xEF\xBB\xBF# the player's own\r\n"
          "[Mouse]\r\n"
          "  Speed = 2.5   ; a bit quicker\r\n"
          "  invert = yes\r\n"
          "\r\n"
          "[sound]\r\n"
          "volume = 35\r\n"
          "mute = true\r\n"
          "[window]\n"
          "fullscreen = false\n"
          "width = 1024\n"
          "height=768\n"
          "vsync = off\n"
          "[keys]\n"
          "; I K J L for the letters, the keypad's 8 for the arrow's forward\n"
          "forward = I, Keypad 8\n"
          "back = K\n"
          "left = J,Left\n"
          "right = L\n"
          "quit = Escape\n"
          "fire = Left Ctrl\n"
          "[gamepad]\n"
          "dead_zone = .4\n");
    const SettingsRead read = ReadSettingsFile(path, TestKeyName);
    EXPECT_EQ(read.problems, std::vector<std::string>{});
    const GameSettings& s = read.settings;
    EXPECT_FLOAT_EQ(s.mouseSpeed, 2.5f);
    EXPECT_TRUE(s.invertLook);
    EXPECT_EQ(s.volume, 35);
    EXPECT_TRUE(s.muted);
    EXPECT_TRUE(s.windowed);
    EXPECT_EQ(s.width, 1024);
    EXPECT_EQ(s.height, 768);
    EXPECT_FALSE(s.vsync);
    EXPECT_FLOAT_EQ(s.deadZone, 0.4f);
    const std::pair<Key, const char*> keys[] = {
        {Key::W, "I"},           {Key::Up, "Keypad 8"},         {Key::S, "K"}, {Key::Down, ""},
        {Key::A, "J"},           {Key::Left, "Left"},           {Key::D, "L"}, {Key::Right, ""},
        {Key::Escape, "Escape"}, {Key::LeftButton, "Left Ctrl"}};
    for (const auto& [key, name] : keys) EXPECT_EQ(s.keyNames[K(key)], name) << K(key);
}

// Each bad line is one problem naming the file and the line; its setting
// keeps its default and the lines after it are still read.
TEST(Settings, EachBadLineIsOneProblemAndKeepsItsDefault) {
    struct Case {
        std::string text;     // before a last "[mouse] invert = true"
        std::string problem;  // after "f.ini:"
    } cases[] = {
        {"[mouse]\nspeed = fast", "2: bad speed 'fast': a decimal number from 0.1 to 10"},
        {"[mouse]\nspeed = 0.05", "2: bad speed '0.05': a decimal number from 0.1 to 10"},
        {"[mouse]\nspeed = 10.5", "2: bad speed '10.5': a decimal number from 0.1 to 10"},
        {"[mouse]\nspeed = 1e1", "2: bad speed '1e1': a decimal number from 0.1 to 10"},
        {"[mouse]\nspeed = -2", "2: bad speed '-2': a decimal number from 0.1 to 10"},
        {"[mouse]\nspeed =", "2: bad speed '': a decimal number from 0.1 to 10"},
        {"[mouse]\ninvert = sometimes", "2: bad invert 'sometimes': true or false"},
        {"[sound]\nvolume = 101", "2: bad volume '101': a whole number from 0 to 100"},
        {"[sound]\nvolume = 50%", "2: bad volume '50%': a whole number from 0 to 100"},
        {"[sound]\nmute = maybe", "2: bad mute 'maybe': true or false"},
        {"[window]\nwidth = 100", "2: bad width '100': a whole number from 160 to 16384"},
        {"[window]\nheight = 99999", "2: bad height '99999': a whole number from 120 to 16384"},
        {"[gamepad]\ndead_zone = 0.95", "2: bad dead_zone '0.95': a decimal number from 0 to 0.9"},
        {"[keys]\nforward = W, Nope",
         "2: bad forward 'W, Nope': 'Nope' is no key's name (SDL's names: W, Up, Left Ctrl, ...)"},
        {"[keys]\nforward = W, Up, I",
         "2: bad forward 'W, Up, I': a key's name, or two separated by a comma"},
        {"[keys]\nback =", "2: bad back '': a key's name, or two separated by a comma"},
        {"[keys]\nleft = A,", "2: bad left 'A,': a key's name, or two separated by a comma"},
        {"[keys]\nquit = Escape, Space", "2: bad quit 'Escape, Space': a key's name"},
        {"[keys]\nfire = Space, I", "2: bad fire 'Space, I': a key's name, or nothing"},
        {"[mouse]\nspeeed = 2", "2: unknown setting 'speeed' in [mouse]"},
        {"[sound]\nspeed = 2", "2: unknown setting 'speed' in [sound]"},
        // A section the game does not have is told once, at its line.
        {"[colours]\nspeed = 2\nvolume = 3", "1: unknown section [colours]"},
        {"speed = 2", "1: 'speed' is in no section"},
        {"[mouse]\n[sound", "2: a section's name without its ']'"},
        {"[mouse]\njust some words",
         "2: not a setting: a line is [section], name = value, or a comment"},
        {"[mouse]\nspeed = 2 " + std::string(300, '0'), "2: a line too long to be a setting"},
        {std::string("[mouse]\nspeed = 2\0", 18) + "5", "2: a NUL byte in the line"},
        // Written past the parser's own checks, the byte shown as it is.
        {"[mouse]\nspeed = \x01", "2: bad speed '\\x01': a decimal number from 0.1 to 10"},
    };
    GameSettings expected;
    expected.invertLook = true;
    for (const Case& c : cases) {
        const SettingsRead read =
            ParseSettings("f.ini", c.text + "\n[mouse]\ninvert = true\n", TestKeyName);
        EXPECT_EQ(read.problems, std::vector<std::string>{"f.ini:" + c.problem}) << c.text;
        EXPECT_EQ(read.settings, expected) << c.text;
        EXPECT_TRUE(read.readable);
    }
}

// The parser itself names only the first line it refuses: every one is told,
// in the order of the file, and a value given twice is the last one.
TEST(Settings, TellsEveryBadLineInOrder) {
    const SettingsRead read = ParseSettings("s.ini",
                                            "[mouse]\n"
                                            "one\n"
                                            "speed = 3\n"
                                            "two\n"
                                            "[window\n"
                                            "speed = 4\n"
                                            "speed = 40\n",
                                            TestKeyName);
    EXPECT_EQ(read.problems,
              (std::vector<std::string>{
                  "s.ini:2: not a setting: a line is [section], name = value, or a comment",
                  "s.ini:4: not a setting: a line is [section], name = value, or a comment",
                  "s.ini:5: a section's name without its ']'",
                  "s.ini:7: bad speed '40': a decimal number from 0.1 to 10"}));
    EXPECT_FLOAT_EQ(read.settings.mouseSpeed, 4.0f);
}

// A file that is there but cannot be read is one problem; the settings are
// the defaults, the setup names no file to write back to, and the file is
// never written.
TEST(Settings, AFileThatCannotBeReadIsOneProblemAndNeverWritten) {
    TempDir dir;
    struct Case {
        std::string name;
        std::function<bool(const fs::path&)> prepare;  // false: the case cannot run here
        std::string problem;                           // after the path
    } cases[] = {
        {"folder", [](const fs::path& p) { return fs::create_directory(p); }, ": is a folder"},
        {"huge",
         [](const fs::path& p) {
             Write(p, "[sound]\nvolume = 5\n" + std::string(2u << 20, '#'));
             return true;
         },
         ": larger than 1 MiB, more than any settings file needs"},
        {"under_a_file/settings.ini",
         [&](const fs::path&) {
             Write(dir / "under_a_file", "[sound]\n");
             return true;
         },
         ": Not a directory"},
        {"private",
         [](const fs::path& p) {
             Write(p, "[sound]\nvolume = 5\n");
             fs::permissions(p, fs::perms::none);
             return geteuid() != 0;  // root reads it all the same
         },
         ": Permission denied"},
    };
    for (const Case& c : cases) {
        const fs::path p = dir / c.name;
        if (!c.prepare(p)) continue;
        const std::string path = p.string();
        const std::string before = dir.Listing();
        GameOptions options = Options({"--settings", path, "--volume", "40"});
        std::vector<std::string> problems;
        const GameSetup setup = LoadGameSetup(options, TestKeyName, &problems);
        EXPECT_EQ(problems,
                  std::vector<std::string>{path + c.problem + "; the settings are the defaults"});
        EXPECT_EQ(setup.settingsFile, "") << c.name;
        EXPECT_EQ(setup.volume, 40) << c.name;  // the options still count
        const SettingsRead read = ReadSettingsFile(path, TestKeyName);
        EXPECT_FALSE(read.readable) << c.name;
        EXPECT_EQ(read.settings, GameSettings{}) << c.name;

        std::string error;
        EXPECT_FALSE(SaveSoundSettings(path, 10, true, &error)) << c.name;
        EXPECT_EQ(error, path + c.problem + "; not written");
        EXPECT_EQ(dir.Listing(), before) << c.name;
        if (c.name == "huge") {
            EXPECT_EQ(fs::file_size(p), 19u + (2u << 20));
        }
    }
}

TEST(Settings, TheDefaultPathFollowsXdgConfigHomeThenHome) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* path;
    } cases[] = {
        {"/x/conf", "/home/p", "/x/conf/velmarond/settings.ini"},
        {"/x/conf", nullptr, "/x/conf/velmarond/settings.ini"},
        {nullptr, "/home/p", "/home/p/.config/velmarond/settings.ini"},
        // Empty or relative, XDG_CONFIG_HOME is not used.
        {"", "/home/p", "/home/p/.config/velmarond/settings.ini"},
        {"conf", "/home/p", "/home/p/.config/velmarond/settings.ini"},
        {"conf", nullptr, ""},
        {nullptr, nullptr, ""},
        {nullptr, "", ""},
        {nullptr, "home/p", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SettingsPathFrom(c.xdg, c.home), c.path)
            << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");

    // And from the environment.
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    const std::string savedXdg = oldXdg ? oldXdg : "";
    ::setenv("XDG_CONFIG_HOME", "/somewhere", 1);
    EXPECT_EQ(DefaultSettingsPath(), "/somewhere/velmarond/settings.ini");
    ::unsetenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        EXPECT_EQ(DefaultSettingsPath(), std::string(home) + "/.config/velmarond/settings.ini");
    }
    if (oldXdg != nullptr) ::setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
}

// The command line goes over the file for the one run; what it leaves out
// is the file's.
TEST(Settings, TheOptionsGoOverTheFile) {
    TempDir dir;
    const std::string path = (dir / "s.ini").string();
    Write(path,
          "[mouse]\nspeed = 2\n[sound]\nvolume = 30\nmute = true\n"
          "[window]\nfullscreen = false\nwidth = 1024\nheight = 768\nvsync = false\n"
          "[keys]\nfire = Space\n[gamepad]\ndead_zone = 0.5\n");
    struct Case {
        std::vector<std::string> words;
        float speed;
        bool invert;
        int volume;
        bool windowed;
        int width, height;
    } cases[] = {
        {{}, 2.0f, false, 30, true, 1024, 768},
        {{"--mouse-speed", "0.5"}, 0.5f, false, 30, true, 1024, 768},
        {{"--mouse-speed=1", "--invert"}, 1.0f, true, 30, true, 1024, 768},
        {{"--volume", "100"}, 2.0f, false, 100, true, 1024, 768},
        {{"--volume=0"}, 2.0f, false, 0, true, 1024, 768},
        {{"--window"}, 2.0f, false, 30, true, 1024, 768},
        {{"--window=640x480"}, 2.0f, false, 30, true, 640, 480},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words = c.words;
        words.push_back("--settings=" + path);
        std::vector<std::string> problems;
        const GameSetup setup = LoadGameSetup(Options(words), TestKeyName, &problems);
        const std::string shown = c.words.empty() ? "(none)" : c.words[0];
        EXPECT_TRUE(problems.empty()) << shown;
        EXPECT_EQ(setup.settingsFile, path) << shown;
        EXPECT_FLOAT_EQ(setup.input.mouseSpeed, c.speed) << shown;
        EXPECT_EQ(setup.input.invertLook, c.invert) << shown;
        EXPECT_EQ(setup.volume, c.volume) << shown;
        EXPECT_TRUE(setup.muted) << shown;
        EXPECT_EQ(setup.window.windowed, c.windowed) << shown;
        EXPECT_EQ(setup.window.width, c.width) << shown;
        EXPECT_EQ(setup.window.height, c.height) << shown;
        EXPECT_FALSE(setup.window.vsync) << shown;
        EXPECT_FLOAT_EQ(setup.input.deadZone, 0.5f) << shown;
        EXPECT_EQ(setup.input.keyNames[K(Key::LeftButton)], "Space") << shown;
    }
    // A fullscreen file is a window with --window, of the file's size or the option's.
    GameSettings full;
    full.width = 1280;
    full.height = 960;
    GameSetup setup = CombineSettings(full, Options({}));
    EXPECT_FALSE(setup.window.windowed);
    setup = CombineSettings(full, Options({"--window"}));
    EXPECT_TRUE(setup.window.windowed);
    EXPECT_EQ(setup.window.width, 1280);
    setup = CombineSettings(full, Options({"--window=800x600"}));
    EXPECT_EQ(setup.window.width, 800);
    EXPECT_EQ(setup.window.height, 600);
    EXPECT_TRUE(setup.window.vsync);
    // Vsync is off when either the file or the command line turns it off.
    GameOptions noVsync;
    noVsync.window.vsync = false;
    EXPECT_FALSE(CombineSettings(full, noVsync).window.vsync);
}

// The volume and the mute go back into the file where they stand; every
// other line, comment, blank line, bad line and line end is kept.
TEST(Settings, SavingTheSoundKeepsEveryOtherLine) {
    TempDir dir;
    const fs::path p = dir / "settings.ini";
    const std::string path = p.string();
    Write(p,
          "# mine: do not lose this\n"
          "[mouse]\n"
          "speed = 2.5   ; quick\n"
          "\n"
          "[Sound]\n"
          "; how loud\n"
          "  Volume = 80   ; loud\r\n"
          "mute=no\n"
          "a line of nothing\n"
          "\n"
          "[keys]\n"
          "fire = Space");
    fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write);
    std::string error;
    ASSERT_TRUE(SaveSoundSettings(path, 45, true, &error)) << error;
    EXPECT_EQ(Slurp(p),
              "# mine: do not lose this\n"
              "[mouse]\n"
              "speed = 2.5   ; quick\n"
              "\n"
              "[Sound]\n"
              "; how loud\n"
              "Volume = 45   ; loud\r\n"
              "mute = true\n"
              "a line of nothing\n"
              "\n"
              "[keys]\n"
              "fire = Space");
    EXPECT_EQ(dir.Listing(), "settings.ini");
    EXPECT_EQ(fs::status(p).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    const SettingsRead read = ReadSettingsFile(path, TestKeyName);
    EXPECT_EQ(read.settings.volume, 45);
    EXPECT_TRUE(read.settings.muted);
    EXPECT_FLOAT_EQ(read.settings.mouseSpeed, 2.5f);
    EXPECT_EQ(read.problems.size(), 1u);  // the line of nothing, as before
}

// What is missing is added: to the [sound] section, to a new one at the
// end, to a new file in new folders.
TEST(Settings, SavingTheSoundAddsWhatIsMissing) {
    TempDir dir;
    struct Case {
        std::string before, after;
    } cases[] = {
        {"[sound]\nvolume = 3\n[mouse]\nspeed = 2\n",
         "[sound]\nvolume = 60\nmute = false\n[mouse]\nspeed = 2\n"},
        {"[sound]\n\n[mouse]\n", "[sound]\nvolume = 60\nmute = false\n\n[mouse]\n"},
        {"[mouse]\nspeed = 2", "[mouse]\nspeed = 2\n\n[sound]\nvolume = 60\nmute = false\n"},
        {"[mouse]\r\n\r\n", "[mouse]\r\n\r\n[sound]\nvolume = 60\nmute = false\n"},
        {"", "# Velmarond's settings: see velmarond(6).\n\n[sound]\nvolume = 60\nmute = false\n"},
        // The volume given twice is replaced twice: it reads back as written.
        {"[sound]\nmute = yes\nvolume = 1\n[sound]\nvolume = 2\n",
         "[sound]\nmute = false\nvolume = 60\n[sound]\nvolume = 60\n"},
    };
    for (const Case& c : cases) {
        const fs::path p = dir / "s.ini";
        Write(p, c.before);
        std::string error;
        ASSERT_TRUE(SaveSoundSettings(p.string(), 60, false, &error)) << error;
        EXPECT_EQ(Slurp(p), c.after) << c.before;
        EXPECT_EQ(dir.Listing(), "s.ini");
    }

    const fs::path fresh = dir / "new/velmarond/settings.ini";
    std::string error;
    ASSERT_TRUE(SaveSoundSettings(fresh.string(), 0, true, &error)) << error;
    const SettingsRead read = ReadSettingsFile(fresh.string(), TestKeyName);
    EXPECT_TRUE(read.problems.empty());
    EXPECT_EQ(read.settings.volume, 0);
    EXPECT_TRUE(read.settings.muted);
    EXPECT_EQ(fs::directory_iterator(fresh.parent_path())->path(), fresh);
}

// A write that fails leaves the old file as it was, and nothing else: no
// temporary file, no folder made for it.
TEST(Settings, ASaveThatFailsLeavesNothingBehind) {
    TempDir dir;
    const fs::path old = dir / "old.ini";
    const std::string oldText = "[sound]\nvolume = 7\n; mine\n";
    Write(old, oldText);
    for (const fs::path& p : {old, dir / "new/velmarond/settings.ini"}) {
        // A child whose files may not grow past 10 bytes: every write fails.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{10, 10};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            std::string error;
            ::_exit(SaveSoundSettings(p.string(), 50, false, &error) ? 0 : 3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << p;
    }
    EXPECT_EQ(Slurp(old), oldText);
    EXPECT_EQ(dir.Listing(), "old.ini");
}
