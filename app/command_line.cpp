#include "app/command_line.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "record/input_script.h"

namespace {

// Where `path` leads once the symbolic links of the part that exists are
// followed, a link at its end that points to no file yet too: writing
// through it creates what it points to.
std::string Canonical(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    if (ec) return path;
    for (int hops = 0; hops < 40; ++hops) {  // as many as the kernel follows
        const fs::path c = fs::weakly_canonical(p, ec);
        if (ec) return p.string();
        if (!fs::is_symlink(fs::symlink_status(c, ec))) return c.string();
        const fs::path to = fs::read_symlink(c, ec);
        if (ec) return c.string();
        p = to.is_absolute() ? to : c.parent_path() / to;
    }
    return p.string();
}

bool IsNullDevice(const std::string& path) {
    struct stat st = {};
    struct stat null = {};
    return ::stat(path.c_str(), &st) == 0 && ::stat("/dev/null", &null) == 0 &&
           S_ISCHR(st.st_mode) && st.st_rdev == null.st_rdev;
}

}  // namespace

bool ParseWholeNumber(const char* text, int64_t min, int64_t max, int64_t* out) {
    // strtoll would accept leading blanks and a sign; this refuses " 5", "+5" and "".
    if (*text < '0' || *text > '9') return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < min || v > max) return false;
    *out = v;
    return true;
}

bool ParseDecimal(const char* text, double min, double max, double* out) {
    const char* end = text;
    size_t digits = 0;
    while (*end >= '0' && *end <= '9') ++end, ++digits;
    if (*end == '.') {
        ++end;
        while (*end >= '0' && *end <= '9') ++end, ++digits;
    }
    if (digits == 0 || *end != '\0') return false;
    // The game never sets a locale: the point is C's.
    char* at = nullptr;
    const double v = std::strtod(text, &at);
    if (at != end || !(v >= min && v <= max)) return false;
    *out = v;
    return true;
}

bool ParseNumberBefore(const char* text, char separator, int64_t min, int64_t max, int64_t* out,
                       const char** rest) {
    const char* at = std::strchr(text, separator);
    if (at == nullptr) return false;
    if (!ParseWholeNumber(std::string(text, static_cast<size_t>(at - text)).c_str(), min, max, out))
        return false;
    *rest = at + 1;
    return true;
}

OptionsGiven::OptionsGiven(const option* options, int first) : options_(options), first_(first) {
    size_t count = 0;
    while (options[count].name != nullptr) ++count;
    given_.assign(count, false);
}

bool OptionsGiven::Once(int value, std::string* error) {
    const auto i = static_cast<size_t>(value - first_);
    if (!given_[i]) {
        given_[i] = true;
        return true;
    }
    *error = std::string("--") + options_[i].name + " given twice";
    return false;
}

OptionScan::OptionScan(int argc, char** argv, const option* options, int first, int help,
                       int repeatable)
    : argc_(argc),
      argv_(argv),
      options_(options),
      first_(first),
      help_(help),
      repeatable_(repeatable),
      given_(options, first) {
    optind = 0;  // a fresh scan, whatever a previous one left
    opterr = 0;  // the refusals are ours to word
}

int OptionScan::Next(std::string* error) {
    int count = 0;
    while (options_[count].name != nullptr) ++count;
    int c = getopt_long(argc_, argv_, "h", options_, nullptr);
    if (c == -1) {
        if (optind < argc_) {
            *error = "unexpected argument " + Shown(argv_[optind]);
            return -1;
        }
        return 0;
    }
    if (c == 'h') c = help_;
    if (c < first_ || c >= first_ + count) {
        *error = RefusedOption(argc_, argv_, options_, first_);
        return -1;
    }
    if (c != repeatable_ && !given_.Once(c, error)) return -1;
    current_ = c;
    return c;
}

const char* OptionScan::Value() const {
    return optarg;
}

const char* OptionScan::Name() const {
    return options_[current_ - first_].name;
}

bool OptionScan::Number(int64_t min, int64_t max, int64_t* out, std::string* error) const {
    if (ParseWholeNumber(optarg, min, max, out)) return true;
    *error = std::string("bad --") + Name() + " '" + Shown(optarg) + "': " + std::to_string(min) +
             " to " + std::to_string(max);
    return false;
}

bool OptionScan::FileName(std::string* out, std::string* error) const {
    if (optarg[0] == '\0') {
        *error = std::string("--") + Name() + " needs a file name";
        return false;
    }
    *out = optarg;
    return true;
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa = {};
    struct stat sb = {};
    const bool hasA = ::stat(a.c_str(), &sa) == 0, hasB = ::stat(b.c_str(), &sb) == 0;
    if (hasA && hasB) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    if (hasA != hasB) return false;
    return Canonical(a) == Canonical(b);
}

bool NamedOnce(const std::vector<std::pair<std::string, std::string>>& named, std::string* error) {
    for (size_t i = 0; i < named.size(); ++i) {
        if (IsNullDevice(named[i].second)) continue;
        for (size_t j = i + 1; j < named.size(); ++j)
            if (SameFile(named[i].second, named[j].second)) {
                *error = named[i].first + " and " + named[j].first + " name the same file " +
                         Shown(named[j].second, 200);
                return false;
            }
    }
    return true;
}

std::string RefusedOption(int argc, char** argv, const option* options, int first) {
    int count = 0;
    while (options[count].name != nullptr) ++count;
    if (optopt >= first && optopt < first + count) {
        const option& o = options[optopt - first];
        return std::string("--") + o.name +
               (o.has_arg == no_argument ? " takes no value" : " needs a value");
    }
    // An unknown letter after a single dash (-x, or the x of -hx).
    if (optopt > 0 && optopt < 256)
        return "unknown option -" + Shown(std::string(1, static_cast<char>(optopt)));
    // getopt_long leaves the offending word at optind - 1.
    const char* word = optind >= 1 && optind - 1 < argc ? argv[optind - 1] : "?";
    return "unknown option " + Shown(word);
}
