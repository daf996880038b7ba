// The ten sounds: one table from which their creation, their release and the
// names the harness logs all come.
#pragma once

#include <cstdint>

enum class SoundId : uint8_t {
    Bang,
    Enter,
    Welcome,
    Ptero,
    Pellets,
    Grab,
    Barrier,
    WallDown,
    PteroGone,
    WallsAway,
};

struct SoundEntry {
    SoundId id;
    const char* resource;  // the wave resource's name, also the name logged when it starts
    int32_t copies;        // buffers that can sound at once
    int32_t releaseRank;   // 0 is released first at shutdown
};

// In the order they are created. They are released in another order: the
// track and the welcome first, the walls-away fanfare last.
constexpr SoundEntry kSounds[] = {
    {SoundId::Bang, "Bang", 1, 2},           {SoundId::Enter, "Enter", 1, 0},
    {SoundId::Welcome, "Welcome", 1, 1},     {SoundId::Ptero, "Ptero", 1, 3},
    {SoundId::Pellets, "Pellets", 1, 4},     {SoundId::Grab, "Grab", 1, 5},
    {SoundId::Barrier, "Barrier", 1, 8},     {SoundId::WallDown, "WallDown", 1, 6},
    {SoundId::PteroGone, "PteroGone", 1, 7}, {SoundId::WallsAway, "WallsAway", 1, 9},
};
constexpr int kSoundCount = static_cast<int>(sizeof kSounds / sizeof kSounds[0]);

constexpr const SoundEntry& SoundEntryOf(SoundId id) {
    return kSounds[static_cast<int>(id)];
}

// Each sound's place in the table is its id, and every rank is used once.
constexpr bool SoundTableIsConsistent() {
    for (int i = 0; i < kSoundCount; ++i) {
        if (static_cast<int>(kSounds[i].id) != i) return false;
        int same = 0;
        for (const SoundEntry& e : kSounds) same += e.releaseRank == kSounds[i].releaseRank;
        if (same != 1 || kSounds[i].releaseRank < 0 || kSounds[i].releaseRank >= kSoundCount)
            return false;
    }
    return true;
}
static_assert(SoundTableIsConsistent());
