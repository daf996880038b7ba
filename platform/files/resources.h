// The files embedded into the executable at build time (resources/), found by
// name without regard to case.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

struct Resource {
    const char* name;  // upper case, without extension
    const uint8_t* data;
    size_t size;
};

// Null when there is no resource of that name. Only the type "WAV" exists.
const Resource* FindResource(const char* name, const char* type);
// Stand-ins for loading and locking: the bytes are mapped with the program.
const Resource* LoadResource(const Resource* found);
const uint8_t* LockResource(const Resource* loaded);

// Every embedded resource, for tests; ends with a null name.
const Resource* ResourceTable();

}  // namespace platform
