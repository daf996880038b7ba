#include "platform/system/thread_placement.h"

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <dirent.h>
#include <sched.h>
#include <sys/types.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#endif

namespace platform {

#if defined(__linux__) && !defined(__EMSCRIPTEN__)

struct RendererThreadPlacement::State {
    bool looked = false;
    std::vector<pid_t> threads;
    cpu_set_t allowed;

    void Find() {
        looked = true;
        threads.clear();
        CPU_ZERO(&allowed);
        if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) < 2) return;
        DIR* tasks = opendir("/proc/self/task");
        if (tasks == nullptr) return;
        while (const dirent* entry = readdir(tasks)) {
            char* end = nullptr;
            const long id = std::strtol(entry->d_name, &end, 10);
            if (end == entry->d_name || *end != '\0' || id <= 0) continue;
            char path[64], name[32] = {};
            std::snprintf(path, sizeof path, "/proc/self/task/%ld/comm", id);
            FILE* f = std::fopen(path, "r");
            if (f == nullptr) continue;
            const bool named = std::fgets(name, sizeof name, f) != nullptr &&
                               std::strncmp(name, "llvmpipe-", 9) == 0;
            std::fclose(f);
            if (named) threads.push_back(static_cast<pid_t>(id));
        }
        closedir(tasks);
    }
};

void RendererThreadPlacement::Place(bool handingOver) {
    State& s = *state_;
    if (!s.looked) s.Find();
    if (s.threads.empty()) return;
    const int cpu = sched_getcpu();
    if (cpu < 0 || cpu >= CPU_SETSIZE || !CPU_ISSET(cpu, &s.allowed)) return;
    cpu_set_t others = s.allowed, mine;
    CPU_CLR(cpu, &others);
    CPU_ZERO(&mine);
    CPU_SET(cpu, &mine);
    for (size_t i = 0; i < s.threads.size(); ++i) {
        const cpu_set_t& where = handingOver || i > 0 ? others : mine;
        // A thread that is gone (the renderer's threads live as long as the
        // context) is no concern of ours.
        sched_setaffinity(s.threads[i], sizeof where, &where);
    }
}

void RendererThreadPlacement::Spread() {
    State& s = *state_;
    if (!s.looked) return;
    for (const pid_t id : s.threads) sched_setaffinity(id, sizeof s.allowed, &s.allowed);
}

#else

struct RendererThreadPlacement::State {};
void RendererThreadPlacement::Place(bool) {}
void RendererThreadPlacement::Spread() {}

#endif

RendererThreadPlacement::RendererThreadPlacement() : state_(std::make_unique<State>()) {}
RendererThreadPlacement::~RendererThreadPlacement() = default;

}  // namespace platform
