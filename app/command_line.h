// What the game's and the harness's command lines share: whole numbers in a
// range, file names, and the one line that says what getopt_long refused.
#pragma once

#include <getopt.h>

#include <cstdint>
#include <string>

// A whole decimal number from min to max, nothing before or after it.
bool ParseWholeNumber(const char* text, int64_t min, int64_t max, int64_t* out);

// Takes optarg as the file name of --`option` into *out; false with *error
// when it is empty or the option came before.
bool TakeFileName(const char* option, std::string* out, std::string* error);

// What getopt_long refused, in one line: an option without its value, a
// value given to one that takes none, or an unknown option. `options` has
// the values first, first + 1, ... in the order of the table.
std::string RefusedOption(int argc, char** argv, const option* options, int first);
