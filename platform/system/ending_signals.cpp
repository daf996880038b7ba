#include "platform/system/ending_signals.h"

#include <signal.h>

#include <atomic>

namespace platform {

namespace {

struct Named {
    int signal;
    const char* name;
};

constexpr Named kEnding[] = {
    {SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"},
    {SIGTERM, "SIGTERM"}, {SIGPIPE, "SIGPIPE"},
};

std::atomic<int> caught{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

void OnEndingSignal(int signal) {
    int none = 0;
    caught.compare_exchange_strong(none, signal);
}

}  // namespace

void CatchEndingSignals() {
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    sigemptyset(&action.sa_mask);
    // Calls that the signal interrupts go on where they can: the libraries
    // under the game do not all look for EINTR.
    action.sa_flags = SA_RESTART;
    for (const Named& s : kEnding) sigaction(s.signal, &action, nullptr);
}

int EndingSignal() {
    return caught.load();
}

const char* EndingSignalName(int signal) {
    for (const Named& s : kEnding)
        if (s.signal == signal) return s.name;
    return "a signal";
}

}  // namespace platform
