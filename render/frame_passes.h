// The drawing passes of a frame that belong to no entity: the black clear,
// the arena's solid and wireframe passes, the sky, the titles and the message.
#pragma once

#include <cstdint>

// First device call of every frame.
void ClearFrame();
// After BeginScene: camera, solid pass, wireframe pass, and the sky after frame 250.
void DrawArenaPasses(float cx, float cz);
// After every world object: the titles on their frames and the message line.
void DrawTexts();

// The 13 characters under "BY" on the title frames.
extern const char creditLine[14];
