// Small text files read whole: the player's settings, the input scripts and
// recordings. A size limit keeps a wrong name (a device, an endless pipe) from
// reading forever.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

enum class ReadResult {
    Read,
    Missing,   // there is no such file
    TooLarge,  // longer than the limit
    Failed     // it cannot be read: *why says why ("is a folder", or the system's reason)
};

// The file at `path` whole into *text, at most `maxBytes` of it.
ReadResult ReadSmallFile(const std::string& path, size_t maxBytes, std::string* text,
                         std::string* why);

}  // namespace platform
