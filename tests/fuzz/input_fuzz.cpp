// libFuzzer target: any text as a harness input script.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/sim/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    InputScript script;
    std::string error;
    if (ParseInputScript(text, &script, &error)) {
        for (const InputRule& r : script.rules) {
            if (r.first < 1 || r.last < r.first) __builtin_trap();
            (void)InputForFrame(script, r.first);
            (void)InputForFrame(script, r.last);
        }
    } else if (error.rfind("input:", 0) != 0) {
        __builtin_trap();
    }
    return 0;
}
