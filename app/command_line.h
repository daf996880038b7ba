// What the game's and the harness's command lines share: the scan of the
// options with getopt_long and its refusals (an unknown option, a missing or
// unwanted value, an option given twice, a word left after the options),
// whole numbers in a range, numbers before a separator, file names, and files
// named once.
#pragma once

#include <getopt.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A whole decimal number from min to max, nothing before or after it.
bool ParseWholeNumber(const char* text, int64_t min, int64_t max, int64_t* out);

// A decimal number from min to max ("2", "0.5", "1.", ".25"), nothing before
// or after it: no sign, no exponent.
bool ParseDecimal(const char* text, double min, double max, double* out);

// The whole number from min to max that `text` starts with, up to the first
// `separator` ("12" of "12:a.png", "800" of "800x600"); *rest is what follows
// the separator. False without a separator or with a bad number.
bool ParseNumberBefore(const char* text, char separator, int64_t min, int64_t max, int64_t* out,
                       const char** rest);

// The options a command line has given so far, so that one given a second
// time is refused rather than silently overriding the first. `options` is a
// getopt_long table whose values are first, first + 1, ... in its order.
class OptionsGiven {
  public:
    OptionsGiven(const option* options, int first);
    // True the first time option `value` comes; false with *error
    // ("--NAME given twice") the second.
    bool Once(int value, std::string* error);

  private:
    const option* options_;
    int first_;
    std::vector<bool> given_;
};

// The options of argv one by one (GNU style: --opt value, --opt=value, --
// ends the options; -h stands for --help). `options` is a getopt_long table
// whose values are first, first + 1, ... in its order; every option comes
// once but `repeatable` (0 for none).
class OptionScan {
  public:
    OptionScan(int argc, char** argv, const option* options, int first, int help,
               int repeatable = 0);
    // The next option's value; 0 when the options are over and no word is
    // left after them; -1 with *error, one line, when getopt_long refused an
    // option, one came a second time, or a word is left.
    int Next(std::string* error);
    // The value given to the option at hand.
    const char* Value() const;
    // The value as a whole number from min to max; false with *error
    // ("bad --NAME 'VALUE': MIN to MAX") when it is not one.
    bool Number(int64_t min, int64_t max, int64_t* out, std::string* error) const;
    // The value as a file name into *out; false with *error ("--NAME needs a
    // file name") when it is empty.
    bool FileName(std::string* out, std::string* error) const;

  private:
    const char* Name() const;

    int argc_;
    char** argv_;
    const option* options_;
    int first_, help_, repeatable_;
    int current_ = 0;
    OptionsGiven given_;
};

// True when the two names lead to one file: the same device and inode when
// both exist (hard links, symbolic links and other spellings alike), else the
// same path once the symbolic links of the part that exists are followed.
bool SameFile(const std::string& a, const std::string& b);

// Refuses two of the (option, file) pairs that name one file, as SameFile
// compares them: false with *error ("--A and --B name the same file FILE").
// /dev/null takes any number.
bool NamedOnce(const std::vector<std::pair<std::string, std::string>>& named, std::string* error);

// What getopt_long refused, in one line: an option without its value, a
// value given to one that takes none, or an unknown option. `options` has
// the values first, first + 1, ... in the order of the table.
std::string RefusedOption(int argc, char** argv, const option* options, int first);
