#include "sound/wave_resource.h"

#include <cstdio>
#include <cstring>
#include <span>

#include "core/little_endian.h"
#include "platform/files/resources.h"
#include "platform/system/system.h"

void WriteDebugOutput(platform::System* system, const char* text) {
    if (system != nullptr)
        system->DebugOutput(text);
    else
        std::fputs(text, stderr);
}

int ParseWaveResource(platform::System* system, const uint8_t* bytes, size_t available,
                      const uint8_t** formatOut, const uint8_t** dataOut, uint32_t* sizeOut) {
    if (formatOut) *formatOut = nullptr;
    if (dataOut) *dataOut = nullptr;
    if (sizeOut) *sizeOut = 0;

    // A failure leaves the sample outputs unfound; a format found on the way stays.
    auto failed = [&] {
        if (dataOut) *dataOut = nullptr;
        if (sizeOut) *sizeOut = 0;
        WriteDebugOutput(system, "Erro no parse do RESOURCE");
        return 0;
    };

    // Twelve bytes hold the RIFF mark, the size and the WAVE mark, which the lines below read.
    if (bytes == nullptr || available < 12) return failed();
    if (std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return failed();

    // Every wanted output found (a zero size or null pointer is not found).
    auto complete = [&] {
        return (!formatOut || *formatOut) && (!dataOut || *dataOut) && (!sizeOut || *sizeOut);
    };

    // The walk stops at the RIFF size, and never reads past the bytes present:
    // a header or body that would is a broken file.
    const uint64_t riffEnd = 8 + static_cast<uint64_t>(ReadLe32(bytes + 4));
    const uint64_t end = riffEnd < available ? riffEnd : available;
    uint64_t chunk = 12;
    while (chunk < riffEnd) {
        if (chunk + 8 > end) return failed();
        const uint8_t* header = bytes + chunk;
        const uint32_t n = ReadLe32(header + 4);
        const uint64_t body = chunk + 8;
        // The sum is 64 bits wide, so a chunk size near 4294967295 cannot wrap round and pass.
        if (body + n > end) return failed();

        if (std::memcmp(header, "fmt ", 4) == 0 && formatOut && !*formatOut) {
            if (n < 14) return failed();
            *formatOut = bytes + body;
            if (complete()) return 1;
        } else if (std::memcmp(header, "data", 4) == 0 &&
                   ((dataOut && !*dataOut) || (sizeOut && *sizeOut == 0))) {
            if (dataOut) *dataOut = bytes + body;
            // A size of 0 counts as unfound, so where the size is wanted a later data chunk
            // replaces an empty one.
            if (sizeOut) *sizeOut = n;
            if (complete()) return 1;
        }
        // Chunks start on even offsets: a body at 20 with 5 bytes puts the next header at 26.
        chunk = body + n + (n & 1);
    }
    return failed();
}

int LoadWaveResource(platform::System* system, const char* name, const uint8_t** formatOut,
                     const uint8_t** dataOut, uint32_t* sizeOut) {
    if (formatOut) *formatOut = nullptr;
    if (dataOut) *dataOut = nullptr;
    if (sizeOut) *sizeOut = 0;

    const std::span<const uint8_t> bytes = platform::LoadResource(name);
    if (bytes.empty()) {
        WriteDebugOutput(system, "Erro no LoadResource");
        return 0;
    }
    if (!ParseWaveResource(system, bytes.data(), bytes.size(), formatOut, dataOut, sizeOut)) {
        WriteDebugOutput(system, "Erro no ParseWaveResource");
        return 0;
    }
    return 1;
}
