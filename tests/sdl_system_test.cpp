// The desktop system on SDL2: what it says without a display, and its frame wait.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/sdl/sdl.h"

using namespace platform;

namespace {

TEST(SdlSystem, NoDisplayIsOneClearLineNeverAFallback) {
    for (const char* driver : {"dummy", "offscreen", "no-such-driver"}) {
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver, SDL_HINT_OVERRIDE);
        std::unique_ptr<System> system = CreateSdlSystem();
        EXPECT_FALSE(system->window().CreateMainWindow("Velmarond", 800, 600)) << driver;
        const std::string& error = system->window().Error();
        EXPECT_EQ(error.rfind("velmarond: no display: ", 0), 0u) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        if (std::string(driver) != "no-such-driver") {
            EXPECT_NE(error.find(driver), std::string::npos) << error;
        }
        EXPECT_EQ(system->CreateGraphics(), nullptr) << driver;
    }
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
}

TEST(SdlSystem, FrameWaitEndsOnceThePeriodHasPassed) {
    // The wait sleeps to a deadline it works out from the clock: it must
    // never end early, whether the frame has just begun, is under way or is
    // already late.
    std::unique_ptr<System> system = CreateSdlSystem();
    for (uint32_t period : {1u, 7u, 24u}) {
        for (uint32_t late : {0u, 3u, 30u}) {
            const uint32_t start = system->clock().TickCount() - late;
            system->clock().WaitFrameEnd(start, period);
            EXPECT_GE(system->clock().TickCount() - start, period) << period << " " << late;
        }
    }
}

}  // namespace
