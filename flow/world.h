// Everything the game keeps for the whole run, in one place that a test can
// rebuild: the devices, the arena, every entity, and the process-wide values.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "arena/arena.h"
#include "arena/random.h"
#include "entities/barrier.h"
#include "entities/debris.h"
#include "entities/guide.h"
#include "entities/pellet.h"
#include "entities/pterodactyl.h"
#include "entities/pyramid.h"
#include "platform/graphics.h"
#include "platform/sound.h"
#include "platform/system.h"
#include "player/player.h"
#include "render/vector_font.h"
#include "sound/sound_effect.h"

// The ten sounds, in the order they are created.
enum SoundId {
    SOUND_BANG,
    SOUND_ENTER,
    SOUND_WELCOME,
    SOUND_PTERO,
    SOUND_PELLETS,
    SOUND_GRAB,
    SOUND_BARRIER,
    SOUND_WALLDOWN,
    SOUND_PTEROGONE,
    SOUND_WALLSAWAY,
    SOUND_COUNT
};
extern const char* const soundNames[SOUND_COUNT];

struct World {
    World() = default;
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    // Frees the sound effects that are still there, before their device goes.
    ~World();

    platform::System* system = nullptr;
    std::unique_ptr<platform::GraphicsSystem> direct3D;
    std::unique_ptr<platform::Device> device;
    std::unique_ptr<platform::SoundDevice> directSound;
    SoundEffect* sounds[SOUND_COUNT] = {};
    int multisampleBest = -1;  // what the probe chose

    RandomGenerator random;
    int32_t frameCount = 0;
    int32_t gameState = 0;
    int32_t phaseStartFrame = 0;
    int32_t selectedPterodactyl = -1;
    int32_t guideTalkFrames = 0;
    bool fireLatch = false;
    MessageLine messageLine;
    std::unique_ptr<platform::Material> sceneMaterial;

    Arena arena;
    std::vector<Pterodactyl> pterodactyls;
    std::optional<Player> player;
    std::unique_ptr<VectorFont> font;
    std::unique_ptr<Pyramid> pyramid;
    std::unique_ptr<Guide> guide;
    std::vector<Barrier> barriers;
    std::unique_ptr<Barrier> carriedBarrier;
    std::vector<Pellet> pellets;
    std::vector<Debris> debris;

    // The sound effects started in the current frame, by name (the harness
    // dumps and clears it).
    std::vector<const char*> soundStarts;
};

World& TheWorld();
// A fresh, empty world on `system`; the old one is destroyed.
void ResetWorld(platform::System* system);
