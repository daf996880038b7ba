// The player's eye as the view, and the one world projection.
#pragma once

#include "core/player.h"
#include "platform/draw/graphics.h"

// Called by the frame right after BeginScene, before anything is drawn.
void ApplyCamera(platform::Device& device, const Player& player);
