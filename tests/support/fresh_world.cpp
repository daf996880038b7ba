/*
 * Seeds the clock and random numbers alike, then makes the graphics object before its device.
 */
#include "support/fresh_world.h"

FreshWorld::FreshWorld(uint32_t seed) {
    system.echoDebug = false;
    system.calendarTime = seed;
    world.game.random.Seed(seed);
    world.devices.graphics = system.CreateGraphics();
    world.devices.device = world.devices.graphics->CreateDevice(platform::PresentParameters{});
}
