// Finding a wave resource and walking its RIFF chunks.
#pragma once

#include <cstddef>
#include <cstdint>

// Outputs are optional (null = not wanted). 1 when every wanted output was found.
// `available` is how many bytes there are at `bytes`: no chunk is read past it.
int ParseWaveResource(const uint8_t* bytes, size_t available, const uint8_t** formatOut,
                      const uint8_t** dataOut, uint32_t* sizeOut);
// The game's debugger output (the system's; standard error before there is one).
void WriteDebugOutput(const char* text);

int LoadWaveResource(const void* module, const char* name, const uint8_t** formatOut,
                     const uint8_t** dataOut, uint32_t* sizeOut);
