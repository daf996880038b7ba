/*
 * Checks option values and words the refusals, reading getopt_long's globals, so call these
 * helpers before the next getopt_long call overwrites them.
 */
#include "app/command_line.h"

#include <cerrno>
#include <cstdlib>

#include "record/input_script.h"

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

bool TakeFileName(const char* option, std::string* out, std::string* error) {
    if (optarg[0] == '\0') {
        *error = std::string("--") + option + " needs a file name";
        return false;
    }
    // A non-empty *out marks the option as already given, which works because empty names are
    // refused above.
    if (!out->empty()) {
        *error = std::string("--") + option + " given twice";
        return false;
    }
    *out = optarg;
    return true;
}

std::string RefusedOption(int argc, char** argv, const option* options, int first) {
    int count = 0;
    while (options[count].name != nullptr) ++count;
    // For a known option optopt holds its table value: with `first` 1000, 1002 means entry 2.
    if (optopt >= first && optopt < first + count) {
        const option& o = options[optopt - first];
        return std::string("--") + o.name +
               (o.has_arg == no_argument ? " takes no value" : " needs a value");
    }
    // getopt_long leaves the offending word at optind - 1.
    const char* word = optind >= 1 && optind - 1 < argc ? argv[optind - 1] : "?";
    return "unknown option " + Shown(word);
}
