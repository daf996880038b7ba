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

// Written by the generated assembler file (see CMakeLists.txt).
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

const Resource* FindResource(const char* name, const char* type) {
    if (name == nullptr || type == nullptr || strcasecmp(type, "WAV") != 0) return nullptr;
    for (const Resource* r = ResourceTable(); r->name != nullptr; ++r)
        if (strcasecmp(r->name, name) == 0) return r;
    return nullptr;
}

const Resource* LoadResource(const Resource* found) { return found; }

const uint8_t* LockResource(const Resource* loaded) {
    return loaded != nullptr ? loaded->data : nullptr;
}

}  // namespace platform
