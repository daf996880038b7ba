#include "player/mouse.h"

#include <algorithm>

#include "arena/arena.h"
#include "flow/world.h"

namespace {
// At most this many pixels of a tick's motion count, a third of a radian.
constexpr int32_t kMaxPixels = 60;
constexpr float kPixelsPerRadian = 180.0f;
constexpr float kEyeHeight = 1.0f;
}  // namespace

// Called by the frame loop once per tick while the window has the focus,
// right after the keyboard step.
void PollMouse(int32_t width, int32_t height) {
    World& world = TheWorld();
    platform::System& system = *world.system;
    const int32_t cx = width / 2;
    const int32_t cy = height / 2;
    int px = 0, py = 0;
    system.GetCursorPos(&px, &py);
    const int32_t mx = std::clamp(px - cx, -kMaxPixels, kMaxPixels);
    const int32_t my = std::clamp(py - cy, -kMaxPixels, kMaxPixels);

    // During the descent the motion is read and thrown away.
    if (world.gameState > 0) {
        Player& player = *world.player;
        player.yaw = player.yaw - static_cast<float>(mx) / kPixelsPerRadian;
        player.pitch = player.pitch - static_cast<float>(my) / kPixelsPerRadian;
        if (player.pitch < -1.0f) player.pitch = -1.0f;
        if (player.pitch > 1.0f) player.pitch = 1.0f;
        player.y = TerrainHeight(player.x, player.z) + kEyeHeight;
    }
    // Every tick measures a fresh displacement from the centre.
    system.SetCursorPos(cx, cy);
}
