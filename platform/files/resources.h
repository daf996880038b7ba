// The files embedded into the executable at build time (resources/), found by
// name without regard to case, and those that come later: the web page
// embeds its track's chunks up to the samples only and fetches the file after
// its first frame. Until then such a resource reads as its own header over
// silence, of its full length, so that the game loads and plays it the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace platform {

struct Resource {
    const char* name;  // upper case, without extension
    const uint8_t* data;
    size_t size;
};

// The bytes of the resource `name` (any case), mapped with the program; empty
// when there is no resource of that name.
std::span<const uint8_t> LoadResource(const char* name);

// Every embedded resource, for tests; ends with a null name.
const Resource* ResourceTable();

// A resource that comes later: the bytes before its samples, how many bytes
// of samples follow them (the file's last chunk), and whether they are in.
struct LaterResource {
    const char* name;  // upper case, without extension
    std::span<const uint8_t> header;
    size_t sampleBytes;
    bool arrived;
};

// The resource `name` (any case) if it is one that comes later, else null.
const LaterResource* FindLaterResource(const char* name);

// The `i`th resource that comes later, null past the last (the native build
// has none).
const LaterResource* LaterResourceAt(size_t i);

// The file of the later resource `name` has come: `bytes` take the place of
// its silence in the memory LoadResource hands out, if they are the file this
// build was made with (the same chunks before the samples, as many samples).
// "" once taken, else why not (nothing is changed). Taken once only.
std::string FillLaterResource(const char* name, std::span<const uint8_t> bytes);

}  // namespace platform
