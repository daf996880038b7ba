#include "platform/files/resources.h"

#include <strings.h>

#include <vector>

namespace {
struct EmbeddedEntry {
    const char* name;
    const uint8_t* begin;
    const uint8_t* end;
};
}  // namespace

// Written by cmake/EmbedResources.cmake: an assembler file in the native
// build, C++ arrays in the web build.
extern "C" const EmbeddedEntry velmarond_resource_table[];

namespace platform {

const Resource* ResourceTable() {
    static const std::vector<Resource> table = [] {
        std::vector<Resource> t;
        for (const EmbeddedEntry* e = velmarond_resource_table; e->name != nullptr; ++e)
            t.push_back(Resource{e->name, e->begin, static_cast<size_t>(e->end - e->begin)});
        t.push_back(Resource{nullptr, nullptr, 0});
        return t;
    }();
    return table.data();
}

std::span<const uint8_t> LoadResource(const char* name) {
    if (name == nullptr) return {};
    for (const Resource* r = ResourceTable(); r->name != nullptr; ++r)
        if (strcasecmp(r->name, name) == 0) return {r->data, r->size};
    return {};
}

}  // namespace platform
