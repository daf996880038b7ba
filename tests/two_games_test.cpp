// Nothing of a game lives outside its World: two games in one process,
// stepped in turn frame by frame with the same seed and input, stay the same
// frame for frame, and a third with another seed goes its own way meanwhile.
#include <gtest/gtest.h>

#include "app/headless_game.h"
#include "record/dump.h"
#include "record/input_script.h"

TEST(TwoGames, SideBySideInOneProcessTheyGiveEqualDumps) {
    HeadlessGame a, b, other;
    for (HeadlessGame* g : {&a, &b, &other}) g->system.echoDebug = false;
    ASSERT_TRUE(a.Start(31));
    ASSERT_TRUE(other.Start(32));
    ASSERT_TRUE(b.Start(31));
    InputScript script;
    std::string error;
    // Into play at the guide, then walking, turning and firing.
    ASSERT_TRUE(
        ParseInputScript("1-299 nofocus\n300 place=64,33\n301-700 up mouse=9,-1\n"
                         "340-360 lbutton\n500-520 lbutton\n650-700 left mouse=-12,3\n",
                         &script, &error))
        << error;
    std::vector<int16_t> sound;
    int differing = 0;
    for (int32_t f = 1; f <= 700; ++f) {
        const ScriptFrame in = InputForFrame(script, f);
        for (HeadlessGame* g : {&a, &other, &b}) {
            if (in.place) {
                g->game().player->x = in.place->first;
                g->game().player->z = in.place->second;
            }
            ASSERT_TRUE(g->StepFrame(in.input));
            sound.clear();
            g->MixFrameAudio(&sound);
        }
        const std::string da = FrameJson(a.game(), a.world.devices.device->LastFrame());
        const std::string db = FrameJson(b.game(), b.world.devices.device->LastFrame());
        ASSERT_EQ(da, db) << "frame " << f;
        if (da != FrameJson(other.game(), other.world.devices.device->LastFrame())) ++differing;
    }
    EXPECT_GT(differing, 600);
    EXPECT_EQ(a.game().gameState, GamePhase::Play);
}
