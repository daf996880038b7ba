#include "app/settings.h"

#include <ini.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/command_line.h"
#include "platform/files/output_file.h"
#include "platform/files/read_file.h"
#include "record/input_script.h"

namespace {

// Far more than any settings file needs; a larger file is not one.
constexpr size_t kMaxFileBytes = 1u << 20;

bool IsSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Trimmed(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && IsSpace(s[a])) ++a;
    while (b > a && IsSpace(s[b - 1])) --b;
    return s.substr(a, b - a);
}

// The file's lines, without their '\n' (a '\r' before it stays), and whether
// the last one ended with one.
struct Lines {
    std::vector<std::string> text;
    bool finalNewline = true;
};

Lines Split(const std::string& text) {
    Lines lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.text.push_back(text.substr(start));
            lines.finalNewline = false;
            break;
        }
        lines.text.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string Joined(const Lines& lines) {
    std::string out;
    for (size_t i = 0; i < lines.text.size(); ++i) {
        out += lines.text[i];
        if (i + 1 < lines.text.size() || lines.finalNewline) out += '\n';
    }
    return out;
}

// What the parser made of one line.
enum class LineKind {
    Other,    // blank, a comment, or a section without a name
    Section,  // [name]
    Entry,    // name = value
    Refused,  // what the parser does not take
    TooLong,  // longer than the parser's line
    Nul       // holds a NUL byte, which would cut it short
};

struct LineInfo {
    LineKind kind = LineKind::Other;
    std::string section, name, value;
};

// The parser reads the lines one by one through Reader, so that every call
// of the handler is known to be of the line just handed over. Each line goes
// without its indentation: an indented line is then never taken for the
// next line of the value before it.
struct Reading {
    const std::vector<std::string>* lines = nullptr;
    std::vector<LineInfo> infos;
    size_t next = 0, current = 0;
};

char* Reader(char* buffer, int size, void* stream) {
    auto* r = static_cast<Reading*>(stream);
    if (r->next >= r->lines->size()) return nullptr;
    r->current = r->next++;
    const std::string& line = (*r->lines)[r->current];
    size_t start = 0;
    while (start < line.size() && IsSpace(line[start])) ++start;
    const size_t length = line.size() - start;
    const char* fed = line.c_str() + start;
    if (line.find('\0') != std::string::npos) {
        r->infos[r->current].kind = LineKind::Nul;
        fed = "";
    } else if (length + 2 > static_cast<size_t>(size)) {  // the '\n' and the NUL too
        r->infos[r->current].kind = LineKind::TooLong;
        fed = "";
    }
    const size_t n = std::strlen(fed);
    std::memcpy(buffer, fed, n);
    buffer[n] = '\n';
    buffer[n + 1] = '\0';
    return buffer;
}

int Handler(void* user, const char* section, const char* name, const char* value) {
    auto* r = static_cast<Reading*>(user);
    LineInfo& info = r->infos[r->current];
    info.kind = LineKind::Entry;
    info.section = section;
    info.name = name;
    info.value = value;
    return 1;
}

// A line on its own, with a setting after it: whether the parser refuses it,
// and the section the setting then stands in.
struct Probe {
    std::string section;
};

int ProbeHandler(void* user, const char* section, const char* name, const char*) {
    if (std::strcmp(name, "probe") == 0) static_cast<Probe*>(user)->section = section;
    return 1;
}

std::vector<LineInfo> Analyse(const std::vector<std::string>& lines) {
    Reading r;
    r.lines = &lines;
    r.infos.assign(lines.size(), LineInfo{});
    ini_parse_stream(Reader, &r, Handler, &r);
    // The parser tells only its first refusal, and nothing of sections:
    // each line it gave the handler nothing for is asked about again alone.
    for (size_t i = 0; i < lines.size(); ++i) {
        LineInfo& info = r.infos[i];
        if (info.kind != LineKind::Other) continue;
        const std::string line = Trimmed(lines[i]);
        if (line.empty()) continue;
        Probe probe;
        const std::string text = line + "\nprobe = 1\n";
        if (ini_parse_string(text.c_str(), ProbeHandler, &probe) != 0) {
            info.kind = LineKind::Refused;
        } else if (!probe.section.empty()) {
            info.kind = LineKind::Section;
            info.section = probe.section;
        }
    }
    return r.infos;
}

const char* const kSections[] = {"mouse", "sound", "window", "keys", "gamepad"};

bool KnownSection(const std::string& section) {
    for (const char* s : kSections)
        if (Lower(section) == s) return true;
    return false;
}

bool ParseBool(const std::string& value, bool* out) {
    const std::string v = Lower(value);
    if (v == "true" || v == "yes" || v == "on" || v == "1") {
        *out = true;
        return true;
    }
    if (v == "false" || v == "no" || v == "off" || v == "0") {
        *out = false;
        return true;
    }
    return false;
}

// The keys of the [keys] section: the Key of the first name, and of the
// second where a second may be given.
struct KeySetting {
    const char* name;
    Key first, second;
    bool pair, mayBeEmpty;
};

const KeySetting kKeySettings[] = {
    {"forward", Key::W, Key::Up, true, false},
    {"back", Key::S, Key::Down, true, false},
    {"left", Key::A, Key::Left, true, false},
    {"right", Key::D, Key::Right, true, false},
    {"quit", Key::Escape, Key::Escape, false, false},
    {"fire", Key::LeftButton, Key::LeftButton, false, true},
};

enum class Outcome { Taken, Bad, Unknown };

// The key names of `value` into the settings; Bad with *expected.
Outcome ApplyKeys(const KeySetting& k, const std::string& value, const KeyNameCheck& isKeyName,
                  GameSettings* s, std::string* expected) {
    std::vector<std::string> names;
    if (!Trimmed(value).empty()) {
        size_t start = 0;
        for (;;) {
            const size_t comma = value.find(',', start);
            names.push_back(Trimmed(value.substr(start, comma - start)));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    const size_t most = k.pair ? 2 : 1;
    const size_t least = k.mayBeEmpty ? 0 : 1;
    bool emptyName = false;
    for (const std::string& n : names) emptyName = emptyName || n.empty();
    if (names.size() < least || names.size() > most || emptyName) {
        *expected = k.pair         ? "a key's name, or two separated by a comma"
                    : k.mayBeEmpty ? "a key's name, or nothing"
                                   : "a key's name";
        return Outcome::Bad;
    }
    for (const std::string& n : names)
        if (!isKeyName(n)) {
            *expected = "'" + Shown(n) + "' is no key's name (SDL's names: W, Up, Left Ctrl, ...)";
            return Outcome::Bad;
        }
    s->keyNames[static_cast<int>(k.first)] = names.empty() ? "" : names[0];
    if (names.size() == 2) s->keyNames[static_cast<int>(k.second)] = names[1];
    return Outcome::Taken;
}

// One setting into the settings; Bad with what it takes in *expected.
Outcome Apply(const std::string& section, const std::string& name, const std::string& value,
              const KeyNameCheck& isKeyName, GameSettings* s, std::string* expected) {
    const std::string sec = Lower(section), key = Lower(name);
    auto boolean = [&](bool* out) {
        if (ParseBool(value, out)) return Outcome::Taken;
        *expected = "true or false";
        return Outcome::Bad;
    };
    auto decimal = [&](double min, double max, const char* range, float* out) {
        double v = 0;
        if (ParseDecimal(value.c_str(), min, max, &v)) {
            *out = static_cast<float>(v);
            return Outcome::Taken;
        }
        *expected = std::string("a decimal number from ") + range;
        return Outcome::Bad;
    };
    auto whole = [&](int64_t min, int64_t max, int* out) {
        int64_t v = 0;
        if (ParseWholeNumber(value.c_str(), min, max, &v)) {
            *out = static_cast<int>(v);
            return Outcome::Taken;
        }
        *expected = "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
        return Outcome::Bad;
    };
    if (sec == "mouse") {
        if (key == "speed") return decimal(0.1, 10, "0.1 to 10", &s->mouseSpeed);
        if (key == "invert") return boolean(&s->invertLook);
    } else if (sec == "sound") {
        if (key == "volume") return whole(0, 100, &s->volume);
        if (key == "mute") return boolean(&s->muted);
    } else if (sec == "window") {
        if (key == "fullscreen") {
            bool full = false;
            const Outcome o = boolean(&full);
            if (o == Outcome::Taken) s->windowed = !full;
            return o;
        }
        if (key == "width") return whole(160, 16384, &s->width);
        if (key == "height") return whole(120, 16384, &s->height);
        if (key == "vsync") return boolean(&s->vsync);
    } else if (sec == "keys") {
        for (const KeySetting& k : kKeySettings)
            if (key == k.name) return ApplyKeys(k, value, isKeyName, s, expected);
    } else if (sec == "gamepad") {
        if (key == "dead_zone") return decimal(0, 0.9, "0 to 0.9", &s->deadZone);
    }
    return Outcome::Unknown;
}

// The file whole into *text. *exists false, and true returned, when there
// is no such file; false with *error ("PATH: what is wrong") when there is
// one that cannot be read.
bool ReadText(const std::string& path, std::string* text, bool* exists, std::string* error) {
    std::string why;
    const platform::ReadResult read = platform::ReadSmallFile(path, kMaxFileBytes, text, &why);
    *exists = read != platform::ReadResult::Missing;
    if (read == platform::ReadResult::TooLarge)
        *error = path + ": larger than 1 MiB, more than any settings file needs";
    else if (read == platform::ReadResult::Failed)
        *error = path + ": " + why;
    return read == platform::ReadResult::Read || read == platform::ReadResult::Missing;
}

// Makes the folders missing on the way to `folder`, into *made from the
// outermost in. False with *error when one cannot be made.
bool MakeFolders(const std::filesystem::path& folder, std::vector<std::filesystem::path>* made,
                 std::string* error) {
    namespace fs = std::filesystem;
    std::vector<fs::path> missing;
    std::error_code ec;
    for (fs::path p = folder; !p.empty() && !fs::exists(fs::symlink_status(p, ec));
         p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        const bool new_folder = fs::create_directory(*it, ec);
        if (ec) {
            *error = it->string() + ": " + ec.message();
            return false;
        }
        if (new_folder) made->push_back(*it);
    }
    return true;
}

void RemoveFolders(const std::vector<std::filesystem::path>& made) {
    std::error_code ec;
    for (auto it = made.rbegin(); it != made.rend(); ++it) std::filesystem::remove(*it, ec);
}

// The line of one sound setting, in place of `old` (the line the parser
// took it from): its name as written, the new value, and any comment after
// the old value kept.
std::string SoundLine(const std::string& old, const std::string& name, const std::string& value) {
    std::string comment;
    const size_t separator = old.find_first_of("=:");
    if (separator != std::string::npos) {
        for (size_t i = separator + 2; i < old.size(); ++i)
            if (old[i] == ';' && IsSpace(old[i - 1])) {
                size_t from = i;
                while (from > separator + 1 && IsSpace(old[from - 1])) --from;
                comment = old.substr(from);
                break;
            }
    }
    const bool cr = !old.empty() && old.back() == '\r';
    if (cr && !comment.empty() && comment.back() == '\r') comment.pop_back();
    return name + " = " + value + comment + (cr ? "\r" : "");
}

}  // namespace

std::string SettingsPathFrom(const char* xdgConfigHome, const char* home) {
    // A relative folder would be another one in every working folder.
    if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/')
        return std::string(xdgConfigHome) + "/velmarond/settings.ini";
    if (home != nullptr && home[0] == '/')
        return std::string(home) + "/.config/velmarond/settings.ini";
    return "";
}

std::string DefaultSettingsPath() {
    return SettingsPathFrom(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

SettingsRead ParseSettings(const std::string& file, const std::string& text,
                           const KeyNameCheck& isKeyName) {
    SettingsRead read;
    const Lines lines = Split(text);
    const std::vector<LineInfo> infos = Analyse(lines.text);
    for (size_t i = 0; i < infos.size(); ++i) {
        const LineInfo& info = infos[i];
        auto problem = [&](const std::string& what) {
            read.problems.push_back(file + ":" + std::to_string(i + 1) + ": " + what);
        };
        switch (info.kind) {
            case LineKind::Other:
                break;
            case LineKind::Section:
                if (!KnownSection(info.section))
                    problem("unknown section [" + Shown(info.section) + "]");
                break;
            case LineKind::Refused:
                if (Trimmed(lines.text[i]).front() == '[')
                    problem("a section's name without its ']'");
                else
                    problem("not a setting: a line is [section], name = value, or a comment");
                break;
            case LineKind::TooLong:
                problem("a line too long to be a setting");
                break;
            case LineKind::Nul:
                problem("a NUL byte in the line");
                break;
            case LineKind::Entry: {
                if (info.section.empty()) {
                    problem("'" + Shown(info.name) + "' is in no section");
                    break;
                }
                if (!KnownSection(info.section)) break;  // told at the section's line
                std::string expected;
                switch (Apply(info.section, info.name, info.value, isKeyName, &read.settings,
                              &expected)) {
                    case Outcome::Taken:
                        break;
                    case Outcome::Bad:
                        problem("bad " + Shown(info.name) + " '" + Shown(info.value) +
                                "': " + expected);
                        break;
                    case Outcome::Unknown:
                        problem("unknown setting '" + Shown(info.name) + "' in [" +
                                Shown(info.section) + "]");
                        break;
                }
                break;
            }
        }
    }
    return read;
}

SettingsRead ReadSettingsFile(const std::string& path, const KeyNameCheck& isKeyName) {
    std::string text, error;
    bool exists = false;
    if (!ReadText(path, &text, &exists, &error)) {
        SettingsRead read;
        read.readable = false;
        read.problems.push_back(error + "; the settings are the defaults");
        return read;
    }
    return ParseSettings(path, text, isKeyName);
}

bool SaveSoundSettings(const std::string& path, int volume, bool muted, std::string* error) {
    if (path.empty()) {
        *error = "'': an empty file name";
        return false;
    }
    std::string text;
    bool exists = false;
    if (!ReadText(path, &text, &exists, error)) {
        *error += "; not written";
        return false;
    }
    Lines lines = Split(text);
    const std::vector<LineInfo> infos = Analyse(lines.text);
    const std::string values[2] = {std::to_string(volume), muted ? "true" : "false"};
    const char* const names[2] = {"volume", "mute"};
    bool found[2] = {false, false};
    size_t after = 0;  // the line after which the missing ones go, + 1; 0 for none
    for (size_t i = 0; i < infos.size(); ++i) {
        const LineInfo& info = infos[i];
        if (Lower(info.section) != "sound") continue;
        if (info.kind == LineKind::Section) after = i + 1;
        if (info.kind != LineKind::Entry) continue;
        after = i + 1;
        for (int k = 0; k < 2; ++k)
            if (Lower(info.name) == names[k]) {
                lines.text[i] = SoundLine(lines.text[i], info.name, values[k]);
                found[k] = true;
            }
    }
    std::vector<std::string> missing;
    for (int k = 0; k < 2; ++k)
        if (!found[k]) missing.push_back(std::string(names[k]) + " = " + values[k]);
    if (!missing.empty()) {
        if (after == 0) {
            if (lines.text.empty())
                lines.text.push_back("# Velmarond's settings: see velmarond(6).");
            if (!Trimmed(lines.text.back()).empty()) lines.text.push_back("");
            lines.text.push_back("[sound]");
            after = lines.text.size();
        }
        const bool cr = !lines.text[after - 1].empty() && lines.text[after - 1].back() == '\r';
        for (std::string& m : missing)
            if (cr) m += '\r';
        if (after == lines.text.size()) lines.finalNewline = true;
        lines.text.insert(lines.text.begin() + static_cast<std::ptrdiff_t>(after), missing.begin(),
                          missing.end());
    }
    std::vector<std::filesystem::path> made;
    if (!exists) {
        const std::filesystem::path folder = std::filesystem::path(path).parent_path();
        if (!folder.empty() && !MakeFolders(folder, &made, error)) {
            RemoveFolders(made);
            return false;
        }
    }
    if (!platform::WriteWholeFile(path, Joined(lines), error)) {
        RemoveFolders(made);
        return false;
    }
    return true;
}

GameSetup CombineSettings(const GameSettings& settings, const GameOptions& options) {
    GameSetup setup;
    setup.window.windowed = settings.windowed || options.window.windowed;
    setup.window.width = options.windowSize ? options.window.width : settings.width;
    setup.window.height = options.windowSize ? options.window.height : settings.height;
    setup.window.vsync = settings.vsync && options.window.vsync;
    setup.input.mouseSpeed = options.mouseSpeed.value_or(settings.mouseSpeed);
    setup.input.invertLook = settings.invertLook || options.invertLook;
    for (int k = 0; k < static_cast<int>(Key::Count); ++k)
        setup.input.keyNames[k] = settings.keyNames[k];
    setup.input.deadZone = settings.deadZone;
    setup.volume = options.volume.value_or(settings.volume);
    setup.muted = settings.muted;
    return setup;
}

GameSetup LoadGameSetup(const GameOptions& options, const KeyNameCheck& isKeyName,
                        std::vector<std::string>* problems) {
    const std::string path =
        options.settingsFile.empty() ? DefaultSettingsPath() : options.settingsFile;
    if (path.empty()) return CombineSettings(GameSettings{}, options);
    SettingsRead read = ReadSettingsFile(path, isKeyName);
    problems->insert(problems->end(), read.problems.begin(), read.problems.end());
    GameSetup setup = CombineSettings(read.settings, options);
    if (read.readable) setup.settingsFile = path;
    return setup;
}
