// The frame function and the small lookups of the game flow.
#pragma once

#include <cstdint>

#include "flow/world.h"

// Advances the whole game by one frame and draws it. Called once per frame by
// the frame loop, right after frameCount has been increased.
void RunFrame(World& world);

// The contacts between shots, pick-ups, pterodactyls and barriers, and every
// entity's per-frame update (which draws it). Step 13 of RunFrame.
void RunInteractions(World& world);
// Its steps, in order.
void FlyPterodactyls(Game& game);
void ShootPterodactyls(World& world);
void ShootBarriers(World& world);
void StepPellets(World& world);

// Starts one of the ten sounds (flags as the sound device takes them) and
// notes its name in the frame's soundStarts when a copy started.
void StartSound(World& world, SoundId id, uint32_t flags = 0);

int32_t CountRaisedBarriers(const Game& game);
int32_t FirstLoweredBarrier(const Game& game);
int32_t FirstDeadPterodactyl(const Game& game);
// One draw: its index if that pterodactyl is alive, else -1.
int32_t PickRandomPterodactyl(Game& game);

// sqrt(dx^2 + dz^2) in 32-bit floats.
float HorizontalDistance(float ax, float az, float bx, float bz);

// The arena centre, where the guide floats.
float ArenaCentreX();
float ArenaCentreZ();
