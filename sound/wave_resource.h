// Finding a wave resource and walking its RIFF chunks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {
class System;
}

// Outputs are optional (null = not wanted). 1 when every wanted output was found.
// `available` is how many bytes there are at `bytes`: no chunk is read past it.
// A failure is written to the debugger output of `system`.
int ParseWaveResource(platform::System* system, const uint8_t* bytes, size_t available,
                      const uint8_t** formatOut, const uint8_t** dataOut, uint32_t* sizeOut);
// The game's debugger output: the system's, or standard error when there is none.
void WriteDebugOutput(platform::System* system, const char* text);

// The embedded resource `name` (any case) of the program, parsed; failures go
// to the debugger output of `system`.
int LoadWaveResource(platform::System* system, const char* name, const uint8_t** formatOut,
                     const uint8_t** dataOut, uint32_t* sizeOut);
