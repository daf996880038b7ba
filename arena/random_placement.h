// Random spots of the arena for pterodactyls, their wander targets and
// returning pellets, and the debris burst at a shot object.
#pragma once

#include "render/game_object.h"

class Pellet;
class Pterodactyl;

// Moves the object's x and z to a random spot; y and heading stay.
void PlaceAtRandomSpot(GameObject& object);
// Gives the pterodactyl a new random point to fly to; its position stays.
void PickWanderTarget(Pterodactyl& pterodactyl);
// Starts the pellet's return through the guide to a new random landing point.
void RespawnPellet(Pellet& pellet);
// Starts all 24 debris shards at the object's position.
void BurstDebrisAt(const GameObject& object);
