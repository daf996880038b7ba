#include "flow/run_frame.h"

#include <cmath>

#include "arena/random_placement.h"
#include "flow/world.h"
#include "render/frame_passes.h"

using namespace platform;

namespace {

void Play(SoundId id, uint32_t flags = 0) { PlaySoundEffect(TheWorld().sounds[id], flags); }

// Frame 1: the pyramid hides under the centre, the guide floats above it,
// the pterodactyls take off from random spots and the pellets wait in the guide.
void PlaceInitially(float cx, float cz, float hc) {
    World& w = TheWorld();
    w.pyramid->SetPosition(cx, hc - 70, cz, 0);
    w.guide->SetPosition(cx, hc + 3, cz, 0);
    for (Pterodactyl& p : w.pterodactyls) {
        PlaceAtRandomSpot(p);
        PickWanderTarget(p);
    }
    for (Pellet& p : w.pellets) p.SetPosition(w.guide->x, w.guide->y, w.guide->z, 0);
}

// Every frame of state 0: the eye sinks one unit a frame onto the arena and
// tilts up from nearly straight down over the last fifty frames.
void DescendIntro() {
    World& w = TheWorld();
    Player& p = *w.player;
    p.y = TerrainHeight(p.x, p.z) + 300 - w.frameCount + 1;
    if (w.frameCount <= 250)
        p.pitch = -1.5607964f;
    else
        p.pitch = static_cast<float>(static_cast<double>(300 - w.frameCount) / 50.0 *
                                     -1.5707963705062866);
    if (w.frameCount >= 300) w.gameState = 1;
}

// Every frame of state 1: a player within 8 of the guide is welcomed and the
// pellets fly out to the arena.
void CheckWelcome() {
    World& w = TheWorld();
    const Guide& g = *w.guide;
    if (!(HorizontalDistance(g.x, g.z, w.player->x, w.player->z) < 8)) return;
    w.guideTalkFrames = 40;
    Play(SOUND_WELCOME);
    ShowMessage("WELCOME TO VELMAROND", 20, -250, -200, 4);
    w.gameState = 2;
    w.phaseStartFrame = w.frameCount;
    for (Pellet& p : w.pellets) RespawnPellet(p);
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
    {0, SOUND_PTERO, "SHOOT THE PTERODACTYLS", 22, -300, 43},
    {200, SOUND_PELLETS, "GRAB THE PELLETS", 16, -200, 33},
    {400, SOUND_BARRIER, "DESTROY THESE BARRIERS", 22, -300, 43},
};

// Every frame of state 2: the lure, the selection, the return of a shot
// pterodactyl, the objectives, and the end of play.
void StepPlay() {
    World& w = TheWorld();
    const Guide& g = *w.guide;
    const int32_t f = w.frameCount;

    if (f % 40 == 0 && w.selectedPterodactyl >= 0 && CountRaisedBarriers() < 4 &&
        Rand() % 5 == 0) {
        Pterodactyl& p = w.pterodactyls[w.selectedPterodactyl];
        if (HorizontalDistance(g.x, g.z, p.x, p.z) > 15) {
            p.targetX = g.x;
            p.targetZ = g.z;
        }
    }
    if (f % 350 == 0 && w.selectedPterodactyl == -1) {
        const int32_t i = PickRandomPterodactyl();
        if (i >= 0) {
            const Pterodactyl& p = w.pterodactyls[i];
            if (HorizontalDistance(p.x, p.z, g.x, g.z) > 13) w.selectedPterodactyl = i;
        }
    }
    if (f % 1000 == 70) {
        const int32_t i = FirstDeadPterodactyl();
        if (i >= 0) {
            Pterodactyl& p = w.pterodactyls[i];
            p.alive = 1;
            PlaceAtRandomSpot(p);
            PickWanderTarget(p);
        }
    }
    const int32_t k = (f - w.phaseStartFrame) % 600;
    for (const Objective& o : kObjectives) {
        if (o.k != k) continue;
        Play(o.sound);
        ShowMessage(o.text, o.length, o.x, -200, 4);
        w.guideTalkFrames = o.talkFrames;
    }
    if (CountRaisedBarriers() == 0) {
        Play(SOUND_WALLSAWAY);
        w.gameState = 3;
        w.selectedPterodactyl = -1;
    }
}

// Every frame: a selected pterodactyl that reaches the guide raises the first
// fallen barrier, unless none or all stand.
void CheckRebuild() {
    World& w = TheWorld();
    if (w.selectedPterodactyl < 0) return;
    const Pterodactyl& p = w.pterodactyls[w.selectedPterodactyl];
    const int32_t raised = CountRaisedBarriers();
    if (HorizontalDistance(p.x, p.z, w.guide->x, w.guide->z) < 3 && raised > 0 && raised < 4) {
        w.barriers[FirstLoweredBarrier()].raised = 1;
        w.selectedPterodactyl = -1;
    }
}

// Every frame of state 3: the barriers shoot up one after the other and the
// pyramid climbs until it is level with the centre.
void FlyAway(float hc) {
    World& w = TheWorld();
    if (w.barriers[0].riseOffset == 0) {
        const float start[4] = {0.16f, 0.04f, 0.01f, 0.0025f};
        for (int i = 0; i < 4; ++i) w.barriers[i].riseOffset = start[i];
    }
    for (Barrier& b : w.barriers)
        if (b.riseOffset < 1000) b.riseOffset = static_cast<float>(b.riseOffset + b.riseOffset * 0.5);
    Pyramid& p = *w.pyramid;
    if (hc > p.y) {
        p.y = static_cast<float>(p.y + 0.15);
        if (p.y > hc) p.y = hc;
    }
}

}  // namespace

float ArenaCentreX() { return (arenaSize - 1) * 0.5f; }

float ArenaCentreZ() {
    const float s = std::sqrt(3.0f);
    return static_cast<float>(s * (arenaSize - 1) * 0.5 / 3);
}

float HorizontalDistance(float ax, float az, float bx, float bz) {
    const float dx = ax - bx, dz = az - bz;
    return std::sqrt(dx * dx + dz * dz);
}

int32_t CountRaisedBarriers() {
    int32_t n = 0;
    for (const Barrier& b : TheWorld().barriers)
        if (b.raised != 0) ++n;
    return n;
}

int32_t FirstLoweredBarrier() {
    const auto& barriers = TheWorld().barriers;
    for (int32_t i = 0; i < static_cast<int32_t>(barriers.size()); ++i)
        if (barriers[i].raised == 0) return i;
    return -1;
}

int32_t FirstDeadPterodactyl() {
    const auto& pterodactyls = TheWorld().pterodactyls;
    for (int32_t i = 0; i < static_cast<int32_t>(pterodactyls.size()); ++i)
        if (pterodactyls[i].alive == 0) return i;
    return -1;
}

int32_t PickRandomPterodactyl() {
    const int32_t i = Rand() % 4;
    return TheWorld().pterodactyls[i].alive ? i : -1;
}

void RunFrame() {
    World& w = TheWorld();
    ClearFrame();
    const float cx = ArenaCentreX();
    const float cz = ArenaCentreZ();
    const float hc = TerrainHeight(cx, cz);

    if (w.frameCount == 1) PlaceInitially(cx, cz, hc);
    if (w.gameState == 0) DescendIntro();

    if (w.device->BeginScene()) {
        DrawArenaPasses(cx, cz);
        for (SoundId id : {SOUND_WELCOME, SOUND_PTERO, SOUND_PELLETS, SOUND_BARRIER})
            SetSoundPosition(w.sounds[id], w.guide->x, w.guide->z, 3);
        if (w.gameState == 3) FlyAway(hc);
        if (w.gameState == 2)
            StepPlay();
        else if (w.gameState == 1)
            CheckWelcome();
        if (w.guideTalkFrames != 0) {
            w.guide->Animate(w.player->x, w.player->z, 2);
            --w.guideTalkFrames;
        } else {
            w.guide->Animate(w.player->x, w.player->z, 1);
        }
        CheckRebuild();
        RunInteractions();
        if (w.gameState >= 3) w.pyramid->Update();
        DrawTexts();
    }
    if (w.frameCount == 5) Play(SOUND_ENTER, SOUND_PLAY_LOOPING);
    w.device->EndScene();
    w.device->Present();
}
