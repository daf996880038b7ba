// The libraries that SDL and the GL driver loaded at run time, kept loaded to
// the process's end in the AddressSanitizer build, so that LeakSanitizer can
// name them when it reports what they keep at exit: the tests' suppressions
// name those libraries, and a library unloaded before the check shows as
// "unknown module", which could only be ignored wholesale.
#pragma once

namespace platform {

// Call before the last use of what loaded them ends (SDL_GL_DeleteContext,
// SDL_QuitSubSystem): every library loaded so far stays. Does nothing in
// the other builds.
void KeepLoadedLibraries();

}  // namespace platform
