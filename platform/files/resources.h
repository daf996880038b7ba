// The files embedded into the executable at build time (resources/), found by
// name without regard to case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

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

}  // namespace platform
