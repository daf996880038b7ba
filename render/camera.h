#pragma once

// The player's eye as the view, and the one world projection. Called by the
// frame right after BeginScene, before anything is drawn.
void ApplyCamera();
