// libFuzzer target: any sequence of frame inputs, written as a recording's
// rules and read back, gives the same inputs frame for frame.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "record/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Five bytes a frame: the keys (two), the motion (two) and the focus;
    // a sixth says how many frames the input lasts.
    std::vector<std::pair<FrameInput, int>> runs;
    for (size_t i = 0; i + 6 <= size && runs.size() < 256; i += 6) {
        FrameInput in;
        in.held = static_cast<uint16_t>((data[i] | data[i + 1] << 8) &
                                        ((1u << static_cast<int>(Key::Count)) - 1));
        in.mouseDx = static_cast<int8_t>(data[i + 2]);
        in.mouseDy = static_cast<int8_t>(data[i + 3]);
        in.focus = (data[i + 4] & 1) != 0;
        runs.emplace_back(in, 1 + data[i + 5] % 8);
    }
    std::string text = "seed 7\n";
    int32_t frame = 1;
    for (const auto& [in, n] : runs) {
        text += std::to_string(frame) + (n > 1 ? "-" + std::to_string(frame + n - 1) : "") + " " +
                InputTokens(in) + "\n";
        frame += n;
    }
    InputScript script;
    std::string error;
    if (!ParseInputScript(text, &script, &error)) __builtin_trap();
    if (script.seed != 7u || script.lastFrame != frame - 1) __builtin_trap();
    frame = 1;
    for (const auto& [in, n] : runs)
        for (int k = 0; k < n; ++k, ++frame)
            if (!(InputForFrame(script, frame).input == in)) __builtin_trap();
    return 0;
}
