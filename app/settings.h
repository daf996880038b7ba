// The player's settings file: the mouse, the sound, the window, the keys and
// the gamepad, read at start and written back when the player changes the
// volume or mutes in the game. The file is INI text:
//
//     [mouse]    speed = 1.0        invert = false
//     [sound]    volume = 100       mute = false
//     [window]   fullscreen = true  width = 800  height = 600  vsync = true
//     [keys]     forward = W, Up    back = S, Down  left = A, Left  right = D, Right
//                quit = Escape      fire =
//     [gamepad]  dead_zone = 0.25
//
// one setting a line, each under its section, ';' or '#' starting a comment
// line and " ;" a comment after a value. The names of sections and settings
// take any case. A pair of keys names the letter's key first and the arrow's
// second (a single name moves only the first); `fire` is a key that fires
// besides the left button, none by default. Keys are named as SDL names
// their scancodes ("W", "Left Ctrl", "Keypad 8"), separated by commas.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/options.h"
#include "core/frame_input.h"
#include "platform/system/system.h"

struct GameSettings {
    float mouseSpeed = 1.0f;  // 0.1 to 10
    bool invertLook = false;
    int volume = 100;  // 0 to 100
    bool muted = false;
    bool windowed = false;
    int width = 800, height = 600;  // of the window: 160 to 16384 by 120 to 16384
    bool vsync = true;
    // The key of each Key by its SDL scancode name, indexed by the Key's
    // value; empty keeps the game's own. Key::LeftButton's is a key that
    // fires besides the button.
    std::string keyNames[static_cast<int>(Key::Count)];
    float deadZone = 0.25f;  // 0 to 0.9

    bool operator==(const GameSettings&) const = default;
};

// Whether a name is a key's (SDL's scancode names, for the game).
using KeyNameCheck = std::function<bool(const std::string&)>;

// The file read, and what was wrong with it.
struct SettingsRead {
    GameSettings settings;
    // One line each, "FILE:LINE: what is wrong" or "FILE: what is wrong",
    // for the caller to put on standard error; the settings they name keep
    // their defaults.
    std::vector<std::string> problems;
    // False when the file exists but could not be read (a folder, no
    // permission, too large): the settings are then all defaults and the
    // file must never be written.
    bool readable = true;
};

// Where the settings file is: $XDG_CONFIG_HOME/velmarond/settings.ini when
// that is set and absolute, else $HOME/.config/velmarond/settings.ini when
// HOME is; empty when neither can be had. The first takes the variables'
// values (null for unset), the second the process's environment.
std::string SettingsPathFrom(const char* xdgConfigHome, const char* home);
std::string DefaultSettingsPath();

// The settings of `text`, as read from the file named `file` (for the
// problems' lines), over the defaults.
SettingsRead ParseSettings(const std::string& file, const std::string& text,
                           const KeyNameCheck& isKeyName);

// The settings of the file at `path`: all defaults, with no problem, when
// there is no such file.
SettingsRead ReadSettingsFile(const std::string& path, const KeyNameCheck& isKeyName);

// Writes the volume and the mute into the file at `path`, whole: through a
// temporary file beside it and a rename, every other line and comment kept
// as it was, the two lines replaced where they stand, or added to the
// [sound] section (made at the end when there is none). A missing file is
// made, and its folder. False with *error ("PATH: what is wrong"), leaving
// the old file as it was and nothing beside it, when it cannot be written,
// and when the file exists but cannot be read: a file the game could not
// read is never written.
bool SaveSoundSettings(const std::string& path, int volume, bool muted, std::string* error);

// What the game starts with: the settings file's, then the command line's
// over them.
struct GameSetup {
    platform::WindowOptions window;
    platform::InputOptions input;
    int volume = 100;  // 0 to 100
    bool muted = false;
    // The file that SaveSoundSettings writes the volume and the mute back
    // to; empty when there is none, or when it could not be read.
    std::string settingsFile;
};

// The settings with the options over them (--window[=WxH], --mouse-speed,
// --invert, --volume; the window's vsync is off when either turns it off).
GameSetup CombineSettings(const GameSettings& settings, const GameOptions& options);

// Reads the file of --settings, or the default one, and puts the options
// over it. The problems go to *problems, for standard error; none of them
// stops the game.
GameSetup LoadGameSetup(const GameOptions& options, const KeyNameCheck& isKeyName,
                        std::vector<std::string>* problems);
