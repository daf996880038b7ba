// Random spots of the arena for pterodactyls, their wander targets and
// returning pellets, and the debris burst at a shot object. Every draw comes
// from the game's one generator.
#pragma once

#include <vector>

#include "arena/arena.h"
#include "core/random.h"
#include "render/game_object.h"

class Debris;
class Pellet;
class Pterodactyl;

// Moves the object's x and z to a random spot; y and heading stay.
void PlaceAtRandomSpot(GameObject& object, const Arena& arena, RandomGenerator& random);
// Gives the pterodactyl a new random point to fly to; its position stays.
void PickWanderTarget(Pterodactyl& pterodactyl, const Arena& arena, RandomGenerator& random);
// Starts the pellet's return through the guide to a new random landing point.
void RespawnPellet(Pellet& pellet, const Arena& arena, RandomGenerator& random);
// Starts all 24 debris shards at the object's position.
void BurstDebrisAt(const GameObject& object, std::vector<Debris>& debris, RandomGenerator& random);
