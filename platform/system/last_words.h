// What the program must still do when it is about to end at once, from
// whichever thread finds out: a lost connection to the display is noticed by
// a watching thread while the main thread may be stuck in the GL driver, and
// the game's recording and dump must still be finished, whole, and put in
// place. The outputs are written under an OutputsGuard, so that the last
// words never run in the middle of a write.
#pragma once

#include <mutex>

namespace platform {

using LastWords = void (*)(void* context);

// The words to say, or null for none. Set and cleared by the thread that
// owns the outputs (under its guard or not: the lock is recursive).
void SetLastWords(LastWords words, void* context);

// Held by the thread that writes the outputs while it writes them.
class OutputsGuard {
  public:
    OutputsGuard();
    ~OutputsGuard();
    OutputsGuard(const OutputsGuard&) = delete;
    OutputsGuard& operator=(const OutputsGuard&) = delete;
};

// Says the last words, once, and keeps the outputs' lock for ever: the caller
// ends the process next (with _exit), and nothing may write after them.
void SayLastWords();

}  // namespace platform
