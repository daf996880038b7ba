// The desktop system on SDL2: what it says without a display, its frame wait,
// and the picture shown from that wait just before the deadline.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/sdl/monotonic_clock.h"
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

TEST(SdlSystem, PictureShownOnceInEachWaitJustBeforeTheDeadline) {
    // The picture goes out once a wait, no earlier than the longest lead
    // before the deadline (a frame that has only begun must not show at
    // once); a late frame shows it at once; and the wait still never ends
    // early. A wait with nothing to show is a plain wait.
    DesktopClock clock;
    int shows = 0;
    bool waiting = true;
    uint32_t shownAt = 0;
    clock.ShowBeforeDeadline([&] {
        ++shows;
        shownAt = clock.TickCount();
        return waiting;
    });
    constexpr uint32_t kMostLeadMs = ShowLead::kMostNs / 1000000;
    int expected = 0;
    for (bool picture : {true, false}) {
        waiting = picture;
        for (uint32_t late : {0u, 3u, 30u}) {
            const uint32_t start = clock.TickCount() - late;
            clock.WaitFrameEnd(start, 24);
            EXPECT_GE(clock.TickCount() - start, 24u) << late;
            EXPECT_EQ(shows, ++expected) << late;
            // The tick is read in whole milliseconds: one more may be lost.
            EXPECT_GE(shownAt - start, 24 - kMostLeadMs - 1) << late;
        }
    }
}

TEST(ShowLead, FollowsTheCopiesByLittleStepsWithinItsBounds) {
    constexpr uint64_t kMs = 1000000;
    ShowLead lead;
    EXPECT_EQ(lead.Ns(), ShowLead::kLeastNs);  // before any copy
    lead.Took(kMs / 2);
    EXPECT_EQ(lead.Ns(), ShowLead::kLeastNs);  // a short copy keeps the least
    // A long copy raises it a quarter of a millisecond a frame, up to the
    // copy and its margin.
    lead.Took(3 * kMs);
    EXPECT_EQ(lead.Ns(), ShowLead::kLeastNs + ShowLead::kRiseNs);
    for (int i = 0; i < 20; ++i) lead.Took(3 * kMs);
    EXPECT_EQ(lead.Ns(), 3 * kMs + ShowLead::kMarginNs);
    // Short copies bring it down more slowly still, to the least in the end.
    uint64_t last = lead.Ns();
    for (int i = 0; i < 8; ++i) {
        lead.Took(kMs / 2);
        EXPECT_LT(lead.Ns(), last);
        EXPECT_GT(lead.Ns() + ShowLead::kRiseNs / 2, last);
        last = lead.Ns();
    }
    for (int i = 0; i < 1000; ++i) lead.Took(kMs / 2);
    EXPECT_LT(lead.Ns(), ShowLead::kLeastNs + kMs / 100);
    EXPECT_GE(lead.Ns(), ShowLead::kLeastNs);
    // Never more than the most, however long the copies.
    for (int i = 0; i < 100; ++i) lead.Took(40 * kMs);
    EXPECT_EQ(lead.Ns(), ShowLead::kMostNs);
}

}  // namespace
