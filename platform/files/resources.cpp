#include "platform/files/resources.h"

#include <strings.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {
struct EmbeddedEntry {
    const char* name;
    const uint8_t* begin;
    const uint8_t* end;
};
struct LaterEntry {
    const char* name;
    const uint8_t* header;
    size_t headerSize;
    size_t sampleBytes;
    size_t size;
};
}  // namespace

// Written by cmake/EmbedResources.cmake: an assembler file in the native
// build, C++ arrays in the web build.
extern "C" const EmbeddedEntry velmarond_resource_table[];
extern "C" const LaterEntry velmarond_later_table[];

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

namespace {

// A later resource and the memory it is read from: its header and silence,
// made when it is first asked for, then the file once it has come.
struct Later {
    LaterResource info;
    size_t size;
    std::unique_ptr<uint8_t[]> memory;

    uint8_t* Memory() {
        if (!memory) {
            memory.reset(new uint8_t[size]());
            std::memcpy(memory.get(), info.header.data(), info.header.size());
        }
        return memory.get();
    }
};

std::vector<Later>& LaterTable() {
    static std::vector<Later> table = [] {
        std::vector<Later> t;
        for (const LaterEntry* e = velmarond_later_table; e->name != nullptr; ++e)
            t.push_back(Later{
                {e->name, {e->header, e->headerSize}, e->sampleBytes, false}, e->size, nullptr});
        return t;
    }();
    return table;
}

Later* FindLater(const char* name) {
    if (name == nullptr) return nullptr;
    for (Later& l : LaterTable())
        if (strcasecmp(l.info.name, name) == 0) return &l;
    return nullptr;
}

}  // namespace

std::span<const uint8_t> LoadResource(const char* name) {
    if (name == nullptr) return {};
    for (const Resource* r = ResourceTable(); r->name != nullptr; ++r)
        if (strcasecmp(r->name, name) == 0) return {r->data, r->size};
    if (Later* later = FindLater(name)) return {later->Memory(), later->size};
    return {};
}

const LaterResource* FindLaterResource(const char* name) {
    Later* later = FindLater(name);
    return later != nullptr ? &later->info : nullptr;
}

const LaterResource* LaterResourceAt(size_t i) {
    std::vector<Later>& table = LaterTable();
    return i < table.size() ? &table[i].info : nullptr;
}

std::string FillLaterResource(const char* name, std::span<const uint8_t> bytes) {
    Later* later = FindLater(name);
    if (later == nullptr) return "no resource of that name comes later";
    if (later->info.arrived) return "it has come already";
    const std::span<const uint8_t> header = later->info.header;
    if (bytes.size() != later->size)
        return std::to_string(bytes.size()) + " bytes where this build's file has " +
               std::to_string(later->size);
    if (std::memcmp(bytes.data(), header.data(), header.size()) != 0)
        return "its chunks before the samples are not this build's";
    std::memcpy(later->Memory(), bytes.data(), bytes.size());
    later->info.arrived = true;
    return "";
}

}  // namespace platform
