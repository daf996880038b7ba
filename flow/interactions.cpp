#include <cmath>

#include "arena/random_placement.h"
#include "flow/run_frame.h"

namespace {

// An event sound, placed where it happened.
void PlayAt(World& world, SoundId id, float x, float z) {
    StartSound(world, id);
    SetSoundPosition(world.devices.Sound(id), x, z, 1, *world.game.player);
}

}  // namespace

// Pterodactyls re-target near their target, fly at five above the ground, and move.
void FlyPterodactyls(Game& w) {
    for (Pterodactyl& p : w.pterodactyls) {
        while (HorizontalDistance(p.targetX, p.targetZ, p.x, p.z) < 3)
            PickWanderTarget(p, w.arena, w.random);
        const float h = TerrainHeight(w.arena, p.x, p.z);
        if (h != OUTSIDE_ARENA) p.y = h + 5;
        p.Update(w.random);
    }
}

// Fired pellets strike living pterodactyls or home in on them; of several
// within reach the highest index wins.
void ShootPterodactyls(World& world) {
    Game& w = world.game;
    for (int32_t i = 0; i < static_cast<int32_t>(w.pterodactyls.size()); ++i) {
        Pterodactyl& p = w.pterodactyls[i];
        if (!p.alive) continue;
        for (Pellet& s : w.pellets) {
            if (s.state != PelletState::Fired) continue;
            const float d = ObjectDistance(s, p);
            if (d < 1) {
                BurstDebrisAt(p, w.debris, w.random);
                RespawnPellet(s, w.arena, w.random);
                PlayAt(world, SoundId::PteroGone, p.x, p.z);
                p.alive = false;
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
void ShootBarriers(World& world) {
    Game& w = world.game;
    for (Barrier& b : w.barriers) {
        for (Pellet& s : w.pellets) {
            if (s.state != PelletState::Fired || !b.raised) continue;
            const float d = ObjectDistance(s, b);
            if (d < 1) {
                b.raised = false;
                RespawnPellet(s, w.arena, w.random);
                PlayAt(world, SoundId::WallDown, b.x, b.z);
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
void StepPellets(World& world) {
    Game& w = world.game;
    Player& player = *w.player;
    for (int32_t j = 0; j < static_cast<int32_t>(w.pellets.size()); ++j) {
        Pellet& s = w.pellets[j];
        if (IsCarried(s.state)) {
            const float h = TerrainHeight(w.arena, s.x, s.z);
            if (h != OUTSIDE_ARENA) s.y = static_cast<float>(h + 1.2);
        }
        if (s.state == PelletState::OnGround) {
            const int32_t slot = player.FreeSlot();
            if (HorizontalDistance(s.x, s.z, player.x, player.z) < 1 && slot != -1) {
                s.state = CarriedIn(slot);
                player.pelletSlots[slot] = j + 1;
                StartSound(world, SoundId::Grab);
            }
        }
        if (s.state == PelletState::Fired) {
            const float h = TerrainHeight(w.arena, s.x, s.z);
            if (h > s.y && h != OUTSIDE_ARENA) {
                RespawnPellet(s, w.arena, w.random);
                PlayAt(world, SoundId::Bang, s.x, s.z);
            } else if (h == OUTSIDE_ARENA && s.y < -80) {
                RespawnPellet(s, w.arena, w.random);
            }
        }
        s.Update(player, *w.guide);
    }
}

void RunInteractions(World& world) {
    Game& w = world.game;
    FlyPterodactyls(w);
    for (Debris& d : w.debris) d.Update();
    ShootPterodactyls(world);
    ShootBarriers(world);
    StepPellets(world);
    for (Barrier& b : w.barriers) b.Orbit(*w.guide);
    if (w.selectedPterodactyl >= 0) w.carriedBarrier->Carry(w.pterodactyls[w.selectedPterodactyl]);
}
