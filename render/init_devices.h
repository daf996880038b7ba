// Start-up of the two output devices: graphics (with the multisample probe and
// the render states that hold for the whole run) and sound.
#pragma once

#include "render/devices.h"

// Called once by the program entry, before the world is set up. False when the
// graphics runtime or the device cannot be had. A missing sound device is not
// a failure: the game then runs silently.
bool InitDevices(Devices& devices);
