// The harness's JSON output: the arena after world setup, and one line per frame.
#pragma once

#include <cstdint>
#include <string>

#include "platform/graphics.h"

std::string ArenaJson(uint32_t seed);
// The state after a frame; `frame` is the record that frame presented.
std::string FrameJson(const platform::FrameRecord& frame);
