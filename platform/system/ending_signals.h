// The signals that ask a program to end (a closed terminal, Ctrl+C, Ctrl+\,
// kill, a reader gone from a pipe) are noted rather than obeyed at once, so
// that the frame loop ends the game as it would on a close: its recording and
// its dump are whole and in place, and no temporary file is left.
#pragma once

namespace platform {

// Takes SIGHUP, SIGINT, SIGQUIT, SIGTERM and SIGPIPE. Called before anything
// else (SDL among them) sets handlers of its own.
void CatchEndingSignals();

// The first of them that came, or 0.
int EndingSignal();

// "SIGHUP" and the like, for the line that says why the game ended.
const char* EndingSignalName(int signal);

}  // namespace platform
