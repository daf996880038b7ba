#include "flow/world.h"

const char* const soundNames[SOUND_COUNT] = {"Bang",   "Enter",   "Welcome",  "Ptero",
                                             "Pellets", "Grab",   "Barrier",  "WallDown",
                                             "PteroGone", "WallsAway"};

namespace {
std::unique_ptr<World> theWorld = std::make_unique<World>();
}

World& TheWorld() { return *theWorld; }

void ResetWorld(platform::System* system) {
    theWorld.reset();
    theWorld = std::make_unique<World>();
    theWorld->system = system;
}
