// Start-up of the two output devices: graphics (with the multisample probe and
// the render states that hold for the whole run) and sound.
#pragma once

#include <cstdint>

constexpr int32_t E_FAIL = static_cast<int32_t>(0x80004005u);

// 0, or E_FAIL when the graphics runtime or the device cannot be had. A
// missing sound device is not a failure: the game then runs silently.
int32_t InitDevices();
