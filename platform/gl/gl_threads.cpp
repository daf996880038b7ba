// Where the software renderer's own threads run. Mesa's llvmpipe rasterizes on
// threads of its own ("llvmpipe-0", "llvmpipe-1", ...), woken each time part
// of a frame is handed over. A kernel that places a woken thread on the
// processor of the thread that woke it (as one that packs the virtual
// processors of a guest does) leaves them waiting behind the main thread,
// which is still handing the frame over, while another processor idles; they
// then rasterize nearly all of the frame after the main thread has finished
// with it. So, within the processors the game may use:
// - while a frame is handed over, the renderer's threads run anywhere but on
//   the main thread's processor;
// - once it is all handed over, the first of them goes to the main thread's
//   processor, where the main thread is about to wait for the picture, and the
//   others stay off it.
// Nothing is done where the game may use a single processor, or where the
// renderer has no threads of its own (a GPU's driver).
#include "platform/gl/gl_executor_impl.h"

#ifndef __EMSCRIPTEN__
#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#endif

namespace platform {

#ifndef __EMSCRIPTEN__

void GlExecutor::Impl::FindRendererThreads() {
    threadsLooked = true;
    rendererThreads.clear();
    CPU_ZERO(&allowedCpus);
    if (sched_getaffinity(0, sizeof allowedCpus, &allowedCpus) != 0 || CPU_COUNT(&allowedCpus) < 2)
        return;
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
        const bool named =
            std::fgets(name, sizeof name, f) != nullptr && std::strncmp(name, "llvmpipe-", 9) == 0;
        std::fclose(f);
        if (named) rendererThreads.push_back(static_cast<pid_t>(id));
    }
    closedir(tasks);
}

void GlExecutor::Impl::PlaceRendererThreads(bool handingOver) {
    if (!placing) return;
    if (!threadsLooked) FindRendererThreads();
    if (rendererThreads.empty()) return;
    const int cpu = sched_getcpu();
    if (cpu < 0 || cpu >= CPU_SETSIZE || !CPU_ISSET(cpu, &allowedCpus)) return;
    cpu_set_t others = allowedCpus, mine;
    CPU_CLR(cpu, &others);
    CPU_ZERO(&mine);
    CPU_SET(cpu, &mine);
    for (size_t i = 0; i < rendererThreads.size(); ++i) {
        const cpu_set_t& where = handingOver || i > 0 ? others : mine;
        // A thread that is gone (the renderer's threads live as long as the
        // context) is no concern of ours.
        sched_setaffinity(rendererThreads[i], sizeof where, &where);
    }
}

void GlExecutor::SetThreadPlacement(bool on) {
    Impl& s = *impl_;
    s.placing = on;
    if (on || !s.threadsLooked) return;
    // Back to every processor the game may use.
    for (const pid_t id : s.rendererThreads)
        sched_setaffinity(id, sizeof s.allowedCpus, &s.allowedCpus);
}

#else

void GlExecutor::Impl::PlaceRendererThreads(bool) {}
void GlExecutor::SetThreadPlacement(bool) {}

#endif

}  // namespace platform
