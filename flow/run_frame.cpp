#include "flow/run_frame.h"

#include <cmath>

#include "arena/random_placement.h"
#include "flow/frame_passes.h"

using namespace platform;

namespace {

// Frame 1: the pyramid hides under the centre, the guide floats above it,
// the pterodactyls take off from random spots and the pellets wait in the guide.
void PlaceInitially(Game& w, float cx, float cz, float hc) {
    w.pyramid->SetPosition(cx, hc - 70, cz, 0);
    w.guide->SetPosition(cx, hc + 3, cz, 0);
    for (Pterodactyl& p : w.pterodactyls) {
        PlaceAtRandomSpot(p, w.arena, w.random);
        PickWanderTarget(p, w.arena, w.random);
    }
    for (Pellet& p : w.pellets) p.SetPosition(w.guide->x, w.guide->y, w.guide->z, 0);
}

// Every frame of state 0: the eye sinks one unit a frame onto the arena and
// tilts up from nearly straight down over the last fifty frames.
void DescendIntro(Game& w) {
    Player& p = *w.player;
    p.y = TerrainHeight(w.arena, p.x, p.z) + 300 - w.frameCount + 1;
    if (w.frameCount <= 250)
        p.pitch = -1.5607964f;
    else
        p.pitch = static_cast<float>(static_cast<double>(300 - w.frameCount) / 50.0 *
                                     -1.5707963705062866);
    if (w.frameCount >= 300) w.gameState = GamePhase::WalkToGuide;
}

// Every frame of state 1: a player within 8 of the guide is welcomed and the
// pellets fly out to the arena.
void CheckWelcome(World& world) {
    Game& w = world.game;
    const Guide& g = *w.guide;
    if (!(HorizontalDistance(g.x, g.z, w.player->x, w.player->z) < 8)) return;
    w.guideTalkFrames = 40;
    StartSound(world, SoundId::Welcome);
    ShowMessage(w.messageLine, "WELCOME TO VELMAROND", 20, -250, -200, 4);
    w.gameState = GamePhase::Play;
    w.phaseStartFrame = w.frameCount;
    for (Pellet& p : w.pellets) RespawnPellet(p, w.arena, w.random);
}

struct Objective {
    int32_t k;
    SoundId sound;
    const char* text;
    int32_t length;
    float x;
    int32_t talkFrames;
};
constexpr Objective kObjectives[] = {
    {0, SoundId::Ptero, "SHOOT THE PTERODACTYLS", 22, -300, 43},
    {200, SoundId::Pellets, "GRAB THE PELLETS", 16, -200, 33},
    {400, SoundId::Barrier, "DESTROY THESE BARRIERS", 22, -300, 43},
};

// Every frame of state 2: the lure, the selection, the return of a shot
// pterodactyl, the objectives, and the end of play.
void StepPlay(World& world) {
    Game& w = world.game;
    const Guide& g = *w.guide;
    const int32_t f = w.frameCount;

    if (f % 40 == 0 && w.selectedPterodactyl >= 0 && CountRaisedBarriers(w) < 4 &&
        w.random.Next() % 5 == 0) {
        Pterodactyl& p = w.pterodactyls[w.selectedPterodactyl];
        if (HorizontalDistance(g.x, g.z, p.x, p.z) > 15) {
            p.targetX = g.x;
            p.targetZ = g.z;
        }
    }
    if (f % 350 == 0 && w.selectedPterodactyl == -1) {
        const int32_t i = PickRandomPterodactyl(w);
        if (i >= 0) {
            const Pterodactyl& p = w.pterodactyls[i];
            if (HorizontalDistance(p.x, p.z, g.x, g.z) > 13) w.selectedPterodactyl = i;
        }
    }
    if (f % 1000 == 70) {
        const int32_t i = FirstDeadPterodactyl(w);
        if (i >= 0) {
            Pterodactyl& p = w.pterodactyls[i];
            p.alive = true;
            PlaceAtRandomSpot(p, w.arena, w.random);
            PickWanderTarget(p, w.arena, w.random);
        }
    }
    const int32_t k = (f - w.phaseStartFrame) % 600;
    for (const Objective& o : kObjectives) {
        if (o.k != k) continue;
        StartSound(world, o.sound);
        ShowMessage(w.messageLine, o.text, o.length, o.x, -200, 4);
        w.guideTalkFrames = o.talkFrames;
    }
    if (CountRaisedBarriers(w) == 0) {
        StartSound(world, SoundId::WallsAway);
        w.gameState = GamePhase::End;
        w.selectedPterodactyl = -1;
    }
}

// Every frame: a selected pterodactyl that reaches the guide raises the first
// fallen barrier, unless none or all stand.
void CheckRebuild(Game& w) {
    if (w.selectedPterodactyl < 0) return;
    const Pterodactyl& p = w.pterodactyls[w.selectedPterodactyl];
    const int32_t raised = CountRaisedBarriers(w);
    if (HorizontalDistance(p.x, p.z, w.guide->x, w.guide->z) < 3 && raised > 0 && raised < 4) {
        w.barriers[FirstLoweredBarrier(w)].raised = true;
        w.selectedPterodactyl = -1;
    }
}

// Every frame of state 3: the barriers shoot up one after the other and the
// pyramid climbs until it is level with the centre.
void FlyAway(Game& w, float hc) {
    if (w.barriers[0].riseOffset == 0) {
        const float start[4] = {0.16f, 0.04f, 0.01f, 0.0025f};
        for (int i = 0; i < 4; ++i) w.barriers[i].riseOffset = start[i];
    }
    for (Barrier& b : w.barriers)
        if (b.riseOffset < 1000)
            b.riseOffset = static_cast<float>(b.riseOffset + b.riseOffset * 0.5);
    Pyramid& p = *w.pyramid;
    if (hc > p.y) {
        p.y = static_cast<float>(p.y + 0.15);
        if (p.y > hc) p.y = hc;
    }
}

}  // namespace

float ArenaCentreX() {
    return (arenaSize - 1) * 0.5f;
}

float ArenaCentreZ() {
    const float s = std::sqrt(3.0f);
    return static_cast<float>(s * (arenaSize - 1) * 0.5 / 3);
}

float HorizontalDistance(float ax, float az, float bx, float bz) {
    const float dx = ax - bx, dz = az - bz;
    return std::sqrt(dx * dx + dz * dz);
}

void StartSound(World& world, SoundId id, uint32_t flags) {
    SoundEffect* sound = world.devices.Sound(id);
    if (PlaySoundEffect(sound, flags)) world.game.soundStarts.push_back(sound->name);
}

int32_t CountRaisedBarriers(const Game& game) {
    int32_t n = 0;
    for (const Barrier& b : game.barriers)
        if (b.raised) ++n;
    return n;
}

int32_t FirstLoweredBarrier(const Game& game) {
    const auto& barriers = game.barriers;
    for (int32_t i = 0; i < static_cast<int32_t>(barriers.size()); ++i)
        if (!barriers[i].raised) return i;
    return -1;
}

int32_t FirstDeadPterodactyl(const Game& game) {
    const auto& pterodactyls = game.pterodactyls;
    for (int32_t i = 0; i < static_cast<int32_t>(pterodactyls.size()); ++i)
        if (!pterodactyls[i].alive) return i;
    return -1;
}

int32_t PickRandomPterodactyl(Game& game) {
    const int32_t i = game.random.Next() % 4;
    return game.pterodactyls[i].alive ? i : -1;
}

void RunFrame(World& world) {
    Game& w = world.game;
    Device& device = *world.devices.device;
    ClearFrame(device);
    const float cx = ArenaCentreX();
    const float cz = ArenaCentreZ();
    const float hc = TerrainHeight(w.arena, cx, cz);

    if (w.frameCount == 1) PlaceInitially(w, cx, cz, hc);
    if (w.gameState == GamePhase::Intro) DescendIntro(w);

    if (device.BeginScene()) {
        DrawArenaPasses(device, w, cx, cz);
        for (SoundId id : {SoundId::Welcome, SoundId::Ptero, SoundId::Pellets, SoundId::Barrier})
            SetSoundPosition(world.devices.Sound(id), w.guide->x, w.guide->z, 3, *w.player);
        if (w.gameState == GamePhase::End) FlyAway(w, hc);
        if (w.gameState == GamePhase::Play)
            StepPlay(world);
        else if (w.gameState == GamePhase::WalkToGuide)
            CheckWelcome(world);
        if (w.guideTalkFrames != 0) {
            w.guide->Animate(w.player->x, w.player->z, 2, w.random);
            --w.guideTalkFrames;
        } else {
            w.guide->Animate(w.player->x, w.player->z, 1, w.random);
        }
        CheckRebuild(w);
        RunInteractions(world);
        if (w.gameState >= GamePhase::End) w.pyramid->Update();
        DrawTexts(device, w);
    }
    if (w.frameCount == 5) StartSound(world, SoundId::Enter, SOUND_PLAY_LOOPING);
    device.EndScene();
    device.Present();
}
