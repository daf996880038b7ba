// libFuzzer target: any bytes as a wave resource, every combination of wanted
// outputs. The parser must never read past what it is given.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/system/headless_system.h"
#include "sound/wave_resource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Failures are reported to a quiet system, not written out for every input.
    static platform::HeadlessSystem system = [] {
        platform::HeadlessSystem s;
        s.echoDebug = false;
        return s;
    }();
    system.debugLog.clear();
    // An exact-size copy, so that the sanitizer sees any read past the end.
    std::vector<uint8_t> bytes(data, data + size);
    const uint8_t* buffer = bytes.empty() ? nullptr : bytes.data();
    if (buffer == nullptr) return 0;
    for (int wanted = 0; wanted < 8; ++wanted) {
        const uint8_t* format = nullptr;
        const uint8_t* samples = nullptr;
        uint32_t length = 0;
        const int ok =
            ParseWaveResource(&system, buffer, size, (wanted & 1) ? &format : nullptr,
                              (wanted & 2) ? &samples : nullptr, (wanted & 4) ? &length : nullptr);
        if (ok && samples != nullptr) {
            // What was found lies inside the bytes.
            if (samples < buffer || samples + length > buffer + size) __builtin_trap();
            uint32_t sum = 0;
            for (uint32_t i = 0; i < length; i += 97) sum += samples[i];
            asm volatile("" : : "r"(sum));
        }
        if (ok && format != nullptr && (format < buffer || format + 14 > buffer + size))
            __builtin_trap();
    }
    return 0;
}
