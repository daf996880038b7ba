// The soak: random keys, mouse moves, clicks and focus changes, with the
// game's promises checked after every frame.
#pragma once

#include <cstdint>
#include <string>

#include "flow/world.h"
#include "record/input_script.h"

// Drives the input from a generator of its own (never the game's), steering
// now and then towards the guide, a pellet or a barrier so that whole games
// are played, not only walks.
class Monkey {
  public:
    explicit Monkey(uint32_t seed) : state_(seed * 2654435761u + 1) {}
    // The next frame's input, steered by what it sees of the game.
    ScriptFrame Next(const Game& game);

  private:
    uint32_t Draw(uint32_t n);
    uint32_t state_;
    int focusLostFor_ = 0;
    int heldFor_ = 0;
    std::vector<Key> held_;
    bool steering_ = true;
    uint32_t shotClock_ = 0;
    bool huntPellets_ = true;
};

// What the checker remembers between frames.
struct InvariantState {
    int32_t lastGameState = 0;
    float lastPyramidY = 0;
    float lastRise[4] = {0, 0, 0, 0};
    bool first = true;
    int64_t wallCrossings = 0;
    float lastX = 0, lastZ = 0;
    bool placed = false;  // the frame began with a scenario placement: no step to check
    int32_t stateFrames[4] = {0, 0, 0, 0};  // the frame each game state was entered
};

// Empty when every promise holds after this frame, else what broke.
std::string CheckInvariants(const Game& game, InvariantState& s);
