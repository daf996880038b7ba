// What the player does in one frame, gathered once at the frame's start by
// whatever stands in for the operating system (the SDL window, the headless
// system, an input script or a recording) and read by the input steps.
#pragma once

#include <cstdint>

// The keys and the button the game reads. The letters are positions on the
// keyboard (where W A S D stand on a US layout), whatever the layout.
enum class Key : uint8_t { Left, Right, Up, Down, A, D, S, W, Escape, LeftButton, Count };

struct FrameInput {
    uint16_t held = 0;  // one bit per Key
    // Where the cursor stands from the window's centre when the mouse step reads it.
    int32_t mouseDx = 0, mouseDy = 0;
    bool focus = true;

    bool Held(Key key) const { return (held >> static_cast<int>(key)) & 1u; }
    void Hold(Key key) { held = static_cast<uint16_t>(held | (1u << static_cast<int>(key))); }

    bool operator==(const FrameInput&) const = default;
};
