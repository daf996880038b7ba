/*
 * Keeps one World for the whole program and replaces it on request.
 */
#include "flow/world.h"

const char* const soundNames[SOUND_COUNT] = {"Bang",   "Enter",   "Welcome",  "Ptero",
                                             "Pellets", "Grab",   "Barrier",  "WallDown",
                                             "PteroGone", "WallsAway"};

namespace {
std::unique_ptr<World> theWorld = std::make_unique<World>();
}

World::~World() {
    for (SoundEffect*& s : sounds) {
        FreeSoundEffect(s);
        s = nullptr;
    }
}

World& TheWorld() { return *theWorld; }

// The old World is destroyed before the new one is made, so references taken earlier from TheWorld
// are no longer valid.
void ResetWorld(platform::System* system) {
    theWorld.reset();
    theWorld = std::make_unique<World>();
    theWorld->system = system;
}
