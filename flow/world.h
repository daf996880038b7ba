// Everything one game keeps for its whole run, in two parts: the game's own
// state (the arena, every entity, the player, the generator, the counters and
// the message line) and the devices it draws and plays through. Whoever runs
// a game (the program, the harness, a test) owns its World and passes it down;
// two games can run side by side.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "arena/arena.h"
#include "core/player.h"
#include "core/random.h"
#include "entities/barrier.h"
#include "entities/debris.h"
#include "entities/guide.h"
#include "entities/pellet.h"
#include "entities/pterodactyl.h"
#include "entities/pyramid.h"
#include "render/devices.h"
#include "render/vector_font.h"

// The four phases of a game, in the order they come; none comes back.
enum class GamePhase : int32_t {
    Intro = 0,        // the eye sinks onto the arena under the title
    WalkToGuide = 1,  // until the player comes within reach of the guide
    Play = 2,         // the objectives, the shots and the pick-ups
    End = 3,          // the barriers fly off and the pyramid rises
};

struct Game {
    Game() = default;
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    RandomGenerator random;
    int32_t frameCount = 0;
    GamePhase gameState = GamePhase::Intro;
    int32_t phaseStartFrame = 0;
    int32_t selectedPterodactyl = -1;
    int32_t guideTalkFrames = 0;
    bool fireLatch = false;  // the button was held last frame: one shot per press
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

    // The sounds started in the current frame, by name; whoever runs the game
    // reads and clears it (the harness dumps it).
    std::vector<const char*> soundStarts;
};

struct World {
    // The frames read `input`, or the system's player where it is null.
    explicit World(platform::System* system = nullptr, platform::InputSource* input = nullptr) {
        devices.system = system;
        devices.input = input != nullptr ? input : system != nullptr ? &system->player() : nullptr;
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The game's objects hold buffers of the devices: they go first.
    Devices devices;
    Game game;
};
