// libFuzzer target: any command line of the harness, through the parser the
// binary uses. The bytes are split at NULs into the arguments.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/sim/sim_args.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> words{"velmarond-sim"};
    std::string word;
    for (size_t i = 0; i < size && words.size() < 64; ++i) {
        if (data[i] == '\0') {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    words.push_back(word);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    SimArgs args;
    std::string error;
    if (ParseSimArgs(static_cast<int>(words.size()), argv.data(), &args, &error)) {
        // What the parser lets through is what the run may rely on.
        if (args.frames < 1) __builtin_trap();
        if (args.monkeySeed && !args.inputFile.empty()) __builtin_trap();
        for (const auto& [frame, file] : args.screenshots)
            if (frame < 1 || file.empty() || !args.renderGl) __builtin_trap();
        if (args.repeatFrame != 0 && (args.repeatFrame < 1 || args.repeatCount < 1 ||
                                      args.repeatCount > 100000 || !args.renderGl))
            __builtin_trap();
        if (args.repeatFrame == 0 && args.repeatCount != 0) __builtin_trap();
    } else if (error.empty() || error.find('\n') != std::string::npos) {
        __builtin_trap();  // every refusal is one line
    }
    return 0;
}
