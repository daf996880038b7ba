// The harness's JSON output: the arena after world setup, and one line per frame.
#pragma once

#include <cstdint>
#include <string>

#include "arena/arena.h"
#include "flow/world.h"
#include "platform/draw/graphics.h"

std::string ArenaJson(const Arena& arena, uint32_t seed);
// The state after a frame; `frame` is the record that frame presented.
std::string FrameJson(const Game& game, const platform::FrameRecord& frame);
