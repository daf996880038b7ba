// What the game's and the harness's command lines share: whole numbers in a
// range, file names, options given once, files named once, and the one line
// that says what getopt_long refused.
#pragma once

#include <getopt.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A whole decimal number from min to max, nothing before or after it.
bool ParseWholeNumber(const char* text, int64_t min, int64_t max, int64_t* out);

// Takes optarg as the file name of --`option` into *out; false with *error
// when it is empty.
bool TakeFileName(const char* option, std::string* out, std::string* error);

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
