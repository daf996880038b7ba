// The drawing passes of a frame that belong to no entity: the black clear,
// the arena's solid and wireframe passes, the sky, the titles and the message.
#pragma once

#include <cstdint>

#include "flow/world.h"

// First device call of every frame.
void ClearFrame(platform::Device& device);
// After BeginScene: camera, solid pass, wireframe pass, and the sky after frame 250.
void DrawArenaPasses(platform::Device& device, const Game& game, float cx, float cz);
// After every world object: the titles on their frames and the message line.
void DrawTexts(platform::Device& device, Game& game);

// The 13 characters under "BY" on the title frames.
extern const char creditLine[14];
