#include "core/player.h"

#include <gtest/gtest.h>

TEST(Player, SlotSearchesScanInIndexOrder) {
    // A new player carries nothing: it has nothing to fire and picks up into
    // its first slot.
    const Player fresh(10, 2, 8, 0, 0.7f);
    EXPECT_EQ(fresh.FreeSlot(), 0);
    EXPECT_EQ(fresh.LoadedSlot(), -1);

    struct Case {
        int32_t slots[3];
        int32_t free, loaded;
    } cases[] = {
        {{0, 0, 0}, 0, -1}, {{5, 9, 2}, -1, 0}, {{0, 7, 3}, 0, 1},
        {{4, 0, 0}, 1, 0},  {{0, 0, 8}, 0, 2},
    };
    for (const Case& c : cases) {
        Player p(10, 2, 8, 0, 0.7f);
        for (int i = 0; i < 3; ++i) p.pelletSlots[i] = c.slots[i];
        EXPECT_EQ(p.FreeSlot(), c.free) << c.slots[0] << c.slots[1] << c.slots[2];
        EXPECT_EQ(p.LoadedSlot(), c.loaded) << c.slots[0] << c.slots[1] << c.slots[2];
    }
}
