// libFuzzer target: any text as a harness input script.
#include <cstddef>
#include <cstdint>
#include <string>

#include "record/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    InputScript script;
    std::string error;
    if (ParseInputScript(text, &script, &error)) {
        // The runs start at frame 1, each later than the one before.
        if (script.runs.empty() || script.runs.front().first != 1) __builtin_trap();
        for (size_t i = 1; i < script.runs.size(); ++i) {
            if (script.runs[i].first <= script.runs[i - 1].first) __builtin_trap();
            if (!(InputForFrame(script, script.runs[i].first).input == script.runs[i].second.input))
                __builtin_trap();
        }
    } else if (error.rfind("input:", 0) != 0) {
        __builtin_trap();
    }
    return 0;
}
