#include "player/mouse.h"

#include <algorithm>

#include "arena/arena.h"

namespace {
// At most this many pixels of a tick's motion count, a third of a radian.
constexpr int32_t kMaxPixels = 60;
constexpr float kPixelsPerRadian = 180.0f;
constexpr float kEyeHeight = 1.0f;
}  // namespace

// Called by the frame loop once per tick while the window has the focus,
// right after the keyboard step.
void PollMouse(Game& game, const FrameInput& input) {
    const int32_t mx = std::clamp(input.mouseDx, -kMaxPixels, kMaxPixels);
    const int32_t my = std::clamp(input.mouseDy, -kMaxPixels, kMaxPixels);

    // During the descent the motion is read and thrown away.
    if (game.gameState > GamePhase::Intro) {
        Player& player = *game.player;
        player.yaw = player.yaw - static_cast<float>(mx) / kPixelsPerRadian;
        player.pitch = player.pitch - static_cast<float>(my) / kPixelsPerRadian;
        if (player.pitch < -1.0f) player.pitch = -1.0f;
        if (player.pitch > 1.0f) player.pitch = 1.0f;
        player.y = TerrainHeight(game.arena, player.x, player.z) + kEyeHeight;
    }
}
