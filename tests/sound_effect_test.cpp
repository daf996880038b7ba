#include "sound/sound_effect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "flow/run_frame.h"
#include "support/fresh_world.h"

using namespace platform;

namespace {

// A fresh world with the headless mixer as its sound device.
struct SoundWorld : FreshWorld {
    SoundWorld() { world.devices.audio = CreateHeadlessSoundDevice(44100); }
    // This body runs before the FreshWorld base is torn down, so the device still exists while the
    // sounds made on it are freed.
    ~SoundWorld() {
        for (SoundEffect* s : made) FreeSoundEffect(s);
    }
    SoundDevice* audio() { return world.devices.audio.get(); }
    // For sounds outside the world's table. A failed load gives null and is not recorded, so the
    // destructor has only real sounds to free.
    SoundEffect* Make(const char* name, int32_t copies) {
        SoundEffect* s = CreateSoundEffect(&system, audio(), name, copies);
        if (s != nullptr) made.push_back(s);
        return s;
    }
    // The sound `id` with `copies` buffers, in the world's table as the game
    // keeps it (which frees it); one that was there is freed with the others.
    SoundEffect* Install(SoundId id, int32_t copies) {
        // A reference to the table's own entry, so the assignment below changes the table itself.
        // The old sound goes to the list first, which also keeps a caller's pointer to it valid
        // until the test ends.
        SoundEffect*& slot = world.devices.sounds[static_cast<int>(id)];
        if (slot != nullptr) made.push_back(slot);
        slot = CreateSoundEffect(&system, audio(), SoundEntryOf(id).resource, copies);
        return slot;
    }
    // Starts the sound as the game does; 1 when the start was logged under its name.
    int Start(SoundId id, uint32_t flags = 0) {
        // The log's length before and after shows whether this call started anything, because a
        // refused start adds no entry.
        const size_t before = game().soundStarts.size();
        StartSound(world, id, flags);
        const size_t after = game().soundStarts.size();
        if (after == before) return 0;
        EXPECT_EQ(after, before + 1);
        EXPECT_STREQ(game().soundStarts.back(), SoundEntryOf(id).resource);
        return 1;
    }
    // Copies the names into strings so that tests compare text; the log holds plain pointers,
    // which would compare by address.
    std::vector<std::string> Starts() {
        std::vector<std::string> names;
        for (const char* n : game().soundStarts) names.emplace_back(n);
        return names;
    }
    // Moves playback on by this much time. The output is stereo, so 0.1 s is 4410 frames and 8820
    // samples, and the mixed samples are thrown away.
    void MixSeconds(double seconds) {
        const int frames = static_cast<int>(seconds * 44100);
        std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
        audio()->Mix(out.data(), frames);
    }
    std::vector<SoundEffect*> made;
};

uint32_t Status(SoundBuffer* b) {
    uint32_t s = 0;
    EXPECT_TRUE(b->GetStatus(&s));
    return s;
}

bool Playing(SoundBuffer* b) {
    return (Status(b) & SOUND_STATUS_PLAYING) != 0;
}

// Whether the buffer holds exactly the sound's samples.
bool HoldsSamples(SoundBuffer* b, const SoundEffect* s) {
    void *r1, *r2;
    uint32_t l1, l2;
    // Locking the whole buffer from offset 0 should give one region, so only the first is
    // compared. The length test comes first and keeps memcmp within the samples.
    if (!b->Lock(0, s->waveSize, &r1, &l1, &r2, &l2)) return false;
    const bool same = l1 == s->waveSize && std::memcmp(r1, s->waveData, l1) == 0;
    b->Unlock(r1, l1, r2, l2);
    return same;
}

}  // namespace

TEST(CreateSoundEffect, LoadsEachOfTheTenSoundsIntoOneFilledCopy) {
    SoundWorld w;
    for (const SoundEntry& e : kSounds) {
        const char* name = e.resource;
        SCOPED_TRACE(name);
        SoundEffect* s = w.Make(name, 1);
        ASSERT_NE(s, nullptr);
        EXPECT_STREQ(s->name, name);
        // Asking for one copy gives exactly one, which starts centred, at full volume (0 is the
        // loudest setting) and stopped.
        EXPECT_EQ(s->copyCount, 1);
        EXPECT_EQ(s->currentCopy, 0);
        ASSERT_NE(s->copies[0], nullptr);
        EXPECT_GT(s->waveSize, 0u);
        EXPECT_TRUE(HoldsSamples(s->copies[0], s));
        EXPECT_EQ(s->copies[0]->Pan(), 0);
        EXPECT_EQ(s->copies[0]->Volume(), 0);
        EXPECT_FALSE(Playing(s->copies[0]));
    }
    EXPECT_EQ(w.system.debugLog, "");
}

TEST(CreateSoundEffect, UnknownSoundGivesNullWithTheMessages) {
    SoundWorld w;
    EXPECT_EQ(w.Make("Thunder", 1), nullptr);
    EXPECT_EQ(w.system.debugLog,
              "Erro no LoadResourceSound Thunder not loaded: no embedded resource of that name\n");
    w.system.debugLog.clear();
    EXPECT_EQ(w.Make(nullptr, 1), nullptr);
    EXPECT_EQ(
        w.system.debugLog,
        "Erro no LoadResourceSound (unnamed) not loaded: no embedded resource of that name\n");
}

TEST(CreateSoundEffect, FurtherCopiesDuplicateTheFirst) {
    SoundWorld w;
    SoundEffect* s = w.Make("Grab", 3);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->copyCount, 3);
    void* first[3];
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(s->copies[i], nullptr);
        void* r2;
        uint32_t l1, l2;
        // Two bytes, one sample, are enough to learn where a copy's memory starts. The address is
        // kept after unlocking only to be compared, never read through.
        ASSERT_TRUE(s->copies[i]->Lock(0, 2, &first[i], &l1, &r2, &l2));
        s->copies[i]->Unlock(first[i], l1, r2, l2);
    }
    // One sample memory for all three.
    EXPECT_EQ(first[1], first[0]);
    EXPECT_EQ(first[2], first[0]);

    // A request for no copies is raised to one.
    SoundEffect* atLeastOne = w.Make("Grab", 0);
    ASSERT_NE(atLeastOne, nullptr);
    EXPECT_EQ(atLeastOne->copyCount, 1);
}

TEST(CreateSoundEffect, WithoutADeviceTheSoundExistsButNeverPlays) {
    // A plain FreshWorld, because the sound is made with a null device. Loading still succeeds and
    // logs nothing, but the copy stays null, so each later call must cope with a sound that has no
    // buffer.
    FreshWorld w;
    const Player player(0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    SoundEffect* s = CreateSoundEffect(&w.system, nullptr, "Bang", 1);
    ASSERT_NE(s, nullptr);
    w.world.devices.sounds[static_cast<int>(SoundId::Bang)] = s;  // freed with the world
    EXPECT_EQ(s->copies[0], nullptr);
    EXPECT_EQ(PlaySoundEffect(s, 0), 0);
    StartSound(w.world, SoundId::Bang);
    SetSoundPosition(s, 10.0f, 10.0f, 1, player);  // ignored without a copy
    EXPECT_TRUE(w.game().soundStarts.empty());
    EXPECT_EQ(w.system.debugLog, "");
}

TEST(SoundEffect, NullHandlesAreIgnored) {
    SoundWorld w;
    const Player player(0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(PlaySoundEffect(nullptr, 0), 0);
    EXPECT_EQ(AcquireCopy(nullptr), nullptr);
    SetSoundPosition(nullptr, 1.0f, 2.0f, 3, player);
    FreeSoundEffect(nullptr);
    // The bytes and the length are valid here, so the refusal can only come from the null buffer.
    EXPECT_EQ(CopyWaveToBuffer(nullptr, reinterpret_cast<const uint8_t*>("x"), 1), 0);
    EXPECT_EQ(w.Start(SoundId::Bang), 0);  // none in the table
    EXPECT_TRUE(w.game().soundStarts.empty());
}

TEST(CopyWaveToBuffer, FillsTheBufferOrRefuses) {
    SoundWorld w;
    // 16-bit mono at 44100 Hz: 2 bytes a sample make 88200 bytes a second, and the 8 bytes hold
    // four samples. No sound effect owns this buffer, so the test releases it itself.
    SoundBuffer* b = w.audio()->CreateSoundBuffer(WaveFormat{1, 1, 44100, 88200, 2, 16}, 8);
    ASSERT_NE(b, nullptr);
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(CopyWaveToBuffer(b, nullptr, 8), 0);
    EXPECT_EQ(CopyWaveToBuffer(b, bytes, 0), 0);
    EXPECT_EQ(CopyWaveToBuffer(b, bytes, 9), 0);  // more than the buffer holds
    // The refused calls come first; the full 8 bytes are the largest copy that fits, and the
    // contents are then read back.
    ASSERT_EQ(CopyWaveToBuffer(b, bytes, 8), 1);
    void *r1, *r2;
    uint32_t l1, l2;
    ASSERT_TRUE(b->Lock(0, 8, &r1, &l1, &r2, &l2));
    EXPECT_EQ(std::memcmp(r1, bytes, 8), 0);
    b->Unlock(r1, l1, r2, l2);
    b->Release();
}

TEST(PlaySoundEffect, OneCopyIsNotRestartedWhilePlaying) {
    SoundWorld w;
    SoundEffect* bang = w.Install(SoundId::Bang, 1);
    ASSERT_NE(bang, nullptr);
    EXPECT_EQ(w.Start(SoundId::Bang), 1);
    EXPECT_TRUE(Playing(bang->copies[0]));
    w.MixSeconds(0.1);
    // The position must be past zero for the later comparison to mean anything, since a rewound
    // copy would be back at 0.
    const uint32_t position = bang->copies[0]->CurrentPosition();
    EXPECT_GT(position, 0u);

    // Tried both directly and as the game does it: neither call restarts the copy, and the log
    // keeps its single entry.
    EXPECT_EQ(PlaySoundEffect(bang, 0), 0);
    EXPECT_EQ(w.Start(SoundId::Bang), 0);
    EXPECT_EQ(bang->copies[0]->CurrentPosition(), position);  // not rewound
    EXPECT_EQ(w.Starts(), std::vector<std::string>{"Bang"});

    // Once it has played out (0.2 s), it starts again.
    w.MixSeconds(0.15);
    // 0.1 s and 0.15 s have been mixed, 0.25 s in all, which is past the end of the sound.
    EXPECT_FALSE(Playing(bang->copies[0]));
    EXPECT_EQ(w.Start(SoundId::Bang), 1);
    EXPECT_EQ(w.Starts(), (std::vector<std::string>{"Bang", "Bang"}));
}

TEST(PlaySoundEffect, LoopsOnlyWithOneCopy) {
    SoundWorld w;
    SoundEffect* two = w.Install(SoundId::Enter, 2);
    ASSERT_NE(two, nullptr);
    // With two copies a looping start is refused outright: neither copy plays and nothing is
    // logged.
    EXPECT_EQ(w.Start(SoundId::Enter, SOUND_PLAY_LOOPING), 0);
    EXPECT_FALSE(Playing(two->copies[0]));
    EXPECT_FALSE(Playing(two->copies[1]));
    EXPECT_TRUE(w.game().soundStarts.empty());

    SoundEffect* one = w.Install(SoundId::Enter, 1);
    ASSERT_NE(one, nullptr);
    ASSERT_EQ(w.Start(SoundId::Enter, SOUND_PLAY_LOOPING), 1);
    // Compares the whole status and not just one bit, so the copy must be playing and looping and
    // nothing else.
    EXPECT_EQ(Status(one->copies[0]), SOUND_STATUS_PLAYING | SOUND_STATUS_LOOPING);
    EXPECT_EQ(w.Starts(), std::vector<std::string>{"Enter"});
}

TEST(PlaySoundEffect, WithEveryCopyPlayingTheNextIsRewoundAndRestarted) {
    SoundWorld w;
    SoundEffect* s = w.Install(SoundId::WallsAway, 2);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(w.Start(SoundId::WallsAway), 1);  // copy 0
    w.MixSeconds(0.5);
    ASSERT_EQ(w.Start(SoundId::WallsAway), 1);  // copy 0 busy: copy 1
    // The index moves on only because copy 0 was still playing when the second start came.
    EXPECT_EQ(s->currentCopy, 1);
    EXPECT_TRUE(Playing(s->copies[0]));
    EXPECT_TRUE(Playing(s->copies[1]));
    w.MixSeconds(0.5);
    // Copy 0 has been mixed for 1 s and copy 1 for 0.5 s, so the two positions show that each
    // plays on its own.
    EXPECT_GT(s->copies[0]->CurrentPosition(), s->copies[1]->CurrentPosition());

    // Both busy: copy 0, the next in turn, is taken over from the start.
    ASSERT_EQ(w.Start(SoundId::WallsAway), 1);
    EXPECT_EQ(s->currentCopy, 0);
    // Nothing has been mixed since the restart, so a rewound copy stands at exactly 0, while copy
    // 1 keeps its place.
    EXPECT_EQ(s->copies[0]->CurrentPosition(), 0u);
    EXPECT_TRUE(Playing(s->copies[0]));
    EXPECT_TRUE(Playing(s->copies[1]));
    EXPECT_GT(s->copies[1]->CurrentPosition(), 0u);
    EXPECT_EQ(w.Starts().size(), 3u);
}

TEST(PlaySoundEffect, ALostCopyIsRestoredAndRefilled) {
    SoundWorld w;
    SoundEffect* s = w.Make("PteroGone", 1);
    ASSERT_NE(s, nullptr);
    w.audio()->LoseBuffer(s->copies[0]);
    ASSERT_EQ(Status(s->copies[0]), SOUND_STATUS_LOST);

    // Playing has to restore the lost buffer and write the samples back before it starts. The
    // status shows the lost flag gone, and the comparison after it shows that the memory was
    // really refilled.
    ASSERT_EQ(PlaySoundEffect(s, 0), 1);
    EXPECT_EQ(Status(s->copies[0]), SOUND_STATUS_PLAYING);
    EXPECT_TRUE(HoldsSamples(s->copies[0], s));
}

TEST(SetSoundPosition, PansAndFadesByWhereTheSourceIs) {
    SoundWorld w;
    SoundEffect* s = w.Make("Welcome", 1);
    ASSERT_NE(s, nullptr);
    // The expected volumes, in hundredths of a decibel, are 0 up to a distance of 8 and then fall
    // by 100 / range, in whole numbers, for each unit. At range 3 the step is 33, so 311 gives 303
    // * 33 = 9999 down, just short of the floor of -10000.
    struct Case {
        const char* what;
        float px, pz, yaw;  // the player
        float x, z;         // the source
        int32_t range;
        // The expected pans fit -500 times the sine of the source's direction less the yaw, cut to
        // a whole number. Yaw 0 looks along +x, so a source at +z is on the left, at -500. At the
        // player the direction counts as 0, so yaw 1.0 gives 500 * sin(1.0), or 420.
        int32_t pan, volume;
    } cases[] = {
        {"distance 8", 0, 0, 0, 8, 0, 3, 0, 0},
        {"inside 8", 0, 0, 0, 5, 0, 1, 0, 0},
        {"distance 9, range 3", 0, 0, 0, 9, 0, 3, 0, -33},
        {"distance 9, range 1", 0, 0, 0, 9, 0, 1, 0, -100},
        {"distance 400, range 3", 0, 0, 0, 400, 0, 3, 0, -10000},
        {"distance 400, range 1", 0, 0, 0, 400, 0, 1, 0, -10000},
        {"distance 311, range 3", 0, 0, 0, 311, 0, 3, 0, -9999},
        {"distance 108, range 1", 0, 0, 0, 108, 0, 1, 0, -10000},
        {"on the left", 0, 0, 0, 0, 20, 1, -500, -1200},
        {"on the right", 0, 0, 0, 0, -20, 1, 500, -1200},
        {"behind", 0, 0, 0, -20, 0, 1, 0, -1200},
        {"ahead of a player facing +z", 10, 10, 1.5707964f, 10, 30, 3, 0, -396},
        {"at the player", 4, 4, 1.0f, 4, 4, 3, 420, 0},
        {"at the player, facing back", 4, 4, -0.5f, 4, 4, 1, -239, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Player listener(c.px, 1.0f, c.pz, 0.0f, c.yaw);
        // One stopped sound serves all the cases, so each call must replace both the pan and the
        // volume left by the one before.
        SetSoundPosition(s, c.x, c.z, c.range, listener);
        EXPECT_EQ(s->copies[0]->Pan(), c.pan);
        EXPECT_EQ(s->copies[0]->Volume(), c.volume);
    }
}

// The sound is placed as the listener it is handed hears it, whatever the
// world's player is (the game hands it its player).
TEST(SetSoundPosition, MovesAPlayingSoundAsItsListenerHearsIt) {
    SoundWorld w;
    SoundEffect* bang = w.Make("Bang", 1);
    ASSERT_NE(bang, nullptr);
    const Player player(0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    ASSERT_EQ(PlaySoundEffect(bang, 0), 1);
    SetSoundPosition(bang, 0.0f, 20.0f, 1, player);
    // A second bang while the first plays is not heard, but the sound moves there.
    EXPECT_EQ(PlaySoundEffect(bang, 0), 0);
    // The source goes from the left at distance 20 to the right at distance 40, and (40 - 8) * 100
    // gives the volume of -3200.
    SetSoundPosition(bang, 0.0f, -40.0f, 1, player);
    EXPECT_EQ(bang->copies[0]->Pan(), 500);
    EXPECT_EQ(bang->copies[0]->Volume(), -3200);
    EXPECT_TRUE(Playing(bang->copies[0]));

    // Puts the world's own player elsewhere, facing another way. The same call must still give the
    // same pan and volume, because only the listener passed in counts.
    w.game().player.emplace(100.0f, 0.0f, 100.0f, 0.0f, 1.0f);
    SetSoundPosition(bang, 0.0f, -40.0f, 1, player);
    EXPECT_EQ(bang->copies[0]->Pan(), 500);
    EXPECT_EQ(bang->copies[0]->Volume(), -3200);
    // Turned about, the same listener hears it on the other side.
    const Player turned(0.0f, 0.0f, 0.0f, 0.0f, 3.1415927f);
    SetSoundPosition(bang, 0.0f, -40.0f, 1, turned);
    EXPECT_EQ(bang->copies[0]->Pan(), -500);
    EXPECT_EQ(bang->copies[0]->Volume(), -3200);
}
