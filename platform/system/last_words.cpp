#include "platform/system/last_words.h"

#include <atomic>

namespace platform {

namespace {

// One process, one set of outputs: the thread that finds the end takes no
// context of its own.
std::recursive_mutex outputsLock;
std::atomic<LastWords> lastWords{nullptr};
std::atomic<void*> lastContext{nullptr};

}  // namespace

void SetLastWords(LastWords words, void* context) {
    std::lock_guard<std::recursive_mutex> hold(outputsLock);
    lastContext = context;
    lastWords = words;
}

OutputsGuard::OutputsGuard() {
    outputsLock.lock();
}

OutputsGuard::~OutputsGuard() {
    outputsLock.unlock();
}

void SayLastWords() {
    // The main thread may say them from inside Xlib while another finds the
    // connection lost as well: the second waits here until the first has
    // ended the process.
    outputsLock.lock();
    const LastWords words = lastWords.exchange(nullptr);
    if (words != nullptr) words(lastContext.load());
}

}  // namespace platform
