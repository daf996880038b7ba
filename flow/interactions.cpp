#include <cmath>

#include "arena/random_placement.h"
#include "flow/run_frame.h"
#include "flow/world.h"

namespace {

void PlayAt(SoundId id, float x, float z) {
    World& w = TheWorld();
    PlaySoundEffect(w.sounds[id], 0);
    SetSoundPosition(w.sounds[id], x, z, 1);
}

}  // namespace

// Pterodactyls re-target near their target, fly at five above the ground, and move.
void FlyPterodactyls() {
    for (Pterodactyl& p : TheWorld().pterodactyls) {
        while (HorizontalDistance(p.targetX, p.targetZ, p.x, p.z) < 3) PickWanderTarget(p);
        const float h = TerrainHeight(p.x, p.z);
        if (h != OUTSIDE_ARENA) p.y = h + 5;
        p.Update();
    }
}

// Fired pellets strike living pterodactyls or home in on them; of several
// within reach the highest index wins.
void ShootPterodactyls() {
    World& w = TheWorld();
    for (int32_t i = 0; i < static_cast<int32_t>(w.pterodactyls.size()); ++i) {
        Pterodactyl& p = w.pterodactyls[i];
        if (!p.alive) continue;
        for (Pellet& s : w.pellets) {
            if (s.state != -1) continue;
            const float d = ObjectDistance(s, p);
            if (d < 1) {
                BurstDebrisAt(p);
                RespawnPellet(s);
                PlayAt(SOUND_PTEROGONE, p.x, p.z);
                p.alive = 0;
                if (w.selectedPterodactyl == i) w.selectedPterodactyl = -1;
            } else if (d < 6) {
                s.homingDistance = d;
                s.homingX = p.x;
                s.homingY = p.y;
                s.homingZ = p.z;
            }
        }
    }
}

// Fired pellets knock raised barriers down, or home in on one that is nearer
// than the current target by more than a unit.
void ShootBarriers() {
    World& w = TheWorld();
    for (Barrier& b : w.barriers) {
        for (Pellet& s : w.pellets) {
            if (s.state != -1 || b.raised != 1) continue;
            const float d = ObjectDistance(s, b);
            if (d < 1) {
                b.raised = 0;
                RespawnPellet(s);
                PlayAt(SOUND_WALLDOWN, b.x, b.z);
            } else if (d < 5 && (d + 1 < s.homingDistance || s.homingDistance == 0)) {
                s.homingDistance = d;
                s.homingX = b.x;
                s.homingY = b.y;
                s.homingZ = b.z;
            }
        }
    }
}

// Carried pellets ride above the ground, lying ones are picked up, fired ones
// that enter the ground or fall off the world return; then each moves.
void StepPellets() {
    World& w = TheWorld();
    Player& player = *w.player;
    for (int32_t j = 0; j < static_cast<int32_t>(w.pellets.size()); ++j) {
        Pellet& s = w.pellets[j];
        if (s.state > 0) {
            const float h = TerrainHeight(s.x, s.z);
            if (h != OUTSIDE_ARENA) s.y = static_cast<float>(h + 1.2);
        }
        if (s.state == 0) {
            const int32_t slot = player.FreeSlot();
            if (HorizontalDistance(s.x, s.z, player.x, player.z) < 1 && slot != -1) {
                s.state = slot + 1;
                player.pelletSlots[slot] = j + 1;
                PlaySoundEffect(w.sounds[SOUND_GRAB], 0);
            }
        }
        if (s.state == -1) {
            const float h = TerrainHeight(s.x, s.z);
            if (h > s.y && h != OUTSIDE_ARENA) {
                RespawnPellet(s);
                PlayAt(SOUND_BANG, s.x, s.z);
            } else if (h == OUTSIDE_ARENA && s.y < -80) {
                RespawnPellet(s);
            }
        }
        s.Update(player, *w.guide);
    }
}

void RunInteractions() {
    World& w = TheWorld();
    FlyPterodactyls();
    for (Debris& d : w.debris) d.Update();
    ShootPterodactyls();
    ShootBarriers();
    StepPellets();
    for (Barrier& b : w.barriers) b.Orbit(*w.guide);
    if (w.selectedPterodactyl >= 0) w.carriedBarrier->Carry(w.pterodactyls[w.selectedPterodactyl]);
}
