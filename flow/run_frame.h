// The frame function and the small lookups of the game flow.
#pragma once

#include <cstdint>

// Advances the whole game by one frame and draws it. Called once per frame by
// the frame loop, right after frameCount has been increased.
void RunFrame();

// The contacts between shots, pick-ups, pterodactyls and barriers, and every
// entity's per-frame update (which draws it). Step 13 of RunFrame.
void RunInteractions();
// Its steps, in order.
void FlyPterodactyls();
void ShootPterodactyls();
void ShootBarriers();
void StepPellets();

int32_t CountRaisedBarriers();
int32_t FirstLoweredBarrier();
int32_t FirstDeadPterodactyl();
// One draw: its index if that pterodactyl is alive, else -1.
int32_t PickRandomPterodactyl();

// sqrt(dx^2 + dz^2) in 32-bit floats.
float HorizontalDistance(float ax, float az, float bx, float bz);

// The arena centre, where the guide floats.
float ArenaCentreX();
float ArenaCentreZ();
