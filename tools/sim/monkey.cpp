/*
 * Plays the game with random input and checks its rules frame by frame. Monkey::Next makes one
 * frame's input from its own generator and the current game; CheckInvariants then tests the game
 * by itself and against the previous frame, remembered in InvariantState. The caller therefore
 * passes the same InvariantState on every frame, in order, and sets its placed flag, which is only
 * read here. The choices come from Draw, so an added or removed draw changes all the input after
 * it.
 */
#include "tools/sim/monkey.h"

#include <cmath>

namespace {

constexpr Key kMoveKeys[] = {Key::Left, Key::Right, Key::Up, Key::Down,
                             Key::A,    Key::D,     Key::W,  Key::S};

// Whether the ground segments p0-p1 and q0-q1 cross (strictly).
bool Crosses(float ax, float az, float bx, float bz, float cx, float cz, float dx, float dz) {
    // Tells on which side of the line p-q the point r lies, as 1, -1 or 0 when it is on the line.
    // The products are taken in double, where two floats multiply exactly.
    auto side = [](float px, float pz, float qx, float qz, float rx, float rz) {
        const double v =
            static_cast<double>(qx - px) * (rz - pz) - static_cast<double>(qz - pz) * (rx - px);
        return (v > 0) - (v < 0);
    };
    const int s1 = side(ax, az, bx, bz, cx, cz), s2 = side(ax, az, bx, bz, dx, dz);
    const int s3 = side(cx, cz, dx, dz, ax, az), s4 = side(cx, cz, dx, dz, bx, bz);
    // Each segment must have the other's ends on opposite sides. (0,0)-(2,2) and (0,2)-(2,0) give
    // 1, -1 and -1, 1, so they cross. A segment that merely touches the other gives a 0 and does
    // not count.
    return s1 * s2 < 0 && s3 * s4 < 0;
}

bool Finite(float v) {
    return std::isfinite(v);
}

bool FiniteObject(const GameObject& o) {
    return Finite(o.x) && Finite(o.y) && Finite(o.z) && Finite(o.heading);
}

}  // namespace

// A xorshift step, then the remainder: the result is from 0 to n - 1, and n must not be 0.
uint32_t Monkey::Draw(uint32_t n) {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_ % n;
}

ScriptFrame Monkey::Next(const Game& w) {
    ScriptFrame in;
    const int state = static_cast<int>(w.gameState);
    // Returns before any draw, so the plan in heldFor_ and held_ pauses while focus is away.
    if (focusLostFor_ > 0) {
        --focusLostFor_;
        in.input.focus = false;
        return in;
    }
    // Takes effect from the next frame, for 1 to 40 frames; this one still has focus.
    if (Draw(700) == 0) focusLostFor_ = 1 + static_cast<int>(Draw(40));

    // A new plan: up to two movement keys, perhaps the same one twice, kept for 1 to 60 frames.
    // Two plans in three steer, and one in three goes on collecting pellets with one already in
    // hand.
    if (heldFor_ <= 0) {
        held_.clear();
        const uint32_t n = Draw(3);
        for (uint32_t i = 0; i < n; ++i) held_.push_back(kMoveKeys[Draw(8)]);
        heldFor_ = 1 + static_cast<int>(Draw(60));
        steering_ = Draw(3) != 0;
        huntPellets_ = Draw(3) == 0;
    }
    --heldFor_;
    for (Key k : held_) in.input.Hold(k);
    if (Draw(25) == 0) in.input.Hold(Key::LeftButton);

    // From -20 to 20 across and -10 to 10 up and down, replaced below when the monkey steers.
    in.input.mouseDx = static_cast<int>(Draw(41)) - 20;
    in.input.mouseDy = static_cast<int>(Draw(21)) - 10;
    if (steering_ && w.player && w.guide) {
        // Turn towards a goal and walk to it: the guide until play begins, then
        // a lying pellet while a hand is free, and with pellets in hand back to
        // the guide to shoot at the barriers round it.
        const Player& p = *w.player;
        float gx = w.guide->x, gz = w.guide->z;
        const bool armed = p.LoadedSlot() != -1;
        if (state >= 2 && p.FreeSlot() != -1 && (!armed || huntPellets_)) {
            // Takes the first lying pellet in the list, not the nearest. If none lies there, the
            // goal stays the guide.
            for (const Pellet& s : w.pellets)
                if (s.state == PelletState::OnGround) {
                    gx = s.x;
                    gz = s.z;
                    break;
                }
        }
        const double dist = std::hypot(gx - p.x, gz - p.z);
        const double want = std::atan2(gz - p.z, gx - p.x);
        // Brings the turn into the range from -pi to pi, so the monkey goes the short way round:
        // want 3 and yaw -3 give about -0.28, not 6.
        const double diff = std::remainder(want - p.yaw, 2 * M_PI);
        double wantPitch = -0.1;
        // Exact comparison works because gx and gz are plain copies of the guide's position unless
        // a pellet replaced them.
        const bool toGuide = gx == w.guide->x && gz == w.guide->z;
        if (toGuide && armed && state >= 2 && dist < 12) {
            wantPitch = std::atan2(w.guide->y - p.y, dist);
            // The clock advances only on frames with a loaded hand near the guide, so every sixth
            // of those fires.
            if (++shotClock_ % 6 == 0) in.input.Hold(Key::LeftButton);
        }
        // The maze defeats a walker that only heads straight for its goal: now
        // and then the monkey is put next to it, as a scenario's place= does.
        if (Draw(toGuide && !armed ? 250 : 40) == 0 && state >= 1)
            in.place = {toGuide ? gx - 7 : gx, gz};
        // One radian is asked for as 90 counts, with the sign reversed: a diff of 0.1 gives -9.
        in.input.mouseDx = static_cast<int>(std::lround(-diff * 180.0 * 0.5));
        in.input.mouseDy = static_cast<int>(std::lround((p.pitch - wantPitch) * 180.0 * 0.5));
        // Walks on unless it is armed and within 7 units of the guide. The distance is the one
        // before any placement made this frame.
        if (!(toGuide && armed && dist < 7)) in.input.Hold(Key::Up);
    }
    return in;
}

// Returns the first broken rule, and then leaves most of the remembered state as it was. The
// player, guide, pyramid and carried barrier are used without a null test, and four barriers are
// indexed, so the world must be set up first.
std::string CheckInvariants(const Game& w, InvariantState& s) {
    const int state = static_cast<int>(w.gameState);
    const Player& p = *w.player;
    if (!Finite(p.x) || !Finite(p.y) || !Finite(p.z) || !Finite(p.pitch) || !Finite(p.yaw))
        return "the player's position or view is not finite";
    if (!FiniteObject(*w.guide) || !FiniteObject(*w.pyramid) || !FiniteObject(*w.carriedBarrier))
        return "the guide, the pyramid or the carried piece is not finite";
    for (const Pterodactyl& t : w.pterodactyls)
        if (!FiniteObject(t) || !Finite(t.targetX) || !Finite(t.targetZ))
            return "a pterodactyl is not finite";
    for (const Barrier& b : w.barriers)
        if (!FiniteObject(b) || !Finite(b.riseOffset)) return "a barrier is not finite";
    for (const Debris& d : w.debris)
        if (!FiniteObject(d) || !Finite(d.vx) || !Finite(d.vy) || !Finite(d.vz))
            return "a debris shard is not finite";
    if (w.pellets.size() != 15) return "there are not fifteen pellets";
    int carried[3] = {0, 0, 0};
    for (size_t j = 0; j < w.pellets.size(); ++j) {
        const Pellet& q = w.pellets[j];
        if (!FiniteObject(q) || !Finite(q.vx) || !Finite(q.vy) || !Finite(q.vz))
            return "pellet " + std::to_string(j + 1) + " is not finite";
        const int32_t qs = static_cast<int32_t>(q.state);
        if (qs < -3 || qs > 3)
            return "pellet " + std::to_string(j + 1) + " has state " + std::to_string(qs);
        // Carrying is recorded on both sides. The pellet at index 4, carried in slot 1, needs
        // pelletSlots[1] to be 5.
        if (IsCarried(q.state)) {
            const int32_t slot = SlotOf(q.state);
            if (p.pelletSlots[slot] != static_cast<int32_t>(j + 1))
                return "pellet " + std::to_string(j + 1) + " is carried in slot " +
                       std::to_string(slot) + " but the slot holds " +
                       std::to_string(p.pelletSlots[slot]);
            ++carried[slot];
        }
    }
    for (int k = 0; k < 3; ++k) {
        const int32_t n = p.pelletSlots[k];
        if (n < 0 || n > 15) return "slot " + std::to_string(k) + " holds " + std::to_string(n);
        // The other direction: a filled slot needs exactly one pellet that claims it, and an empty
        // slot none.
        if ((n != 0) != (carried[k] == 1))
            return "slot " + std::to_string(k) + " and the pellets disagree";
    }
    if (TerrainHeight(w.arena, p.x, p.z) == OUTSIDE_ARENA && state > 0)
        return "the player left the arena";
    // The first call has no earlier frame to compare with and only records.
    if (!s.first) {
        if (state < s.lastGameState) return "the game state went back";
        const bool moving = state == 3;
        // The floats are compared exactly because outside state 3 the values must not be touched
        // at all.
        if (!moving && w.pyramid->y != s.lastPyramidY)
            return "the pyramid moved before the walls were away";
        for (int k = 0; k < 4; ++k)
            if (!moving && w.barriers[k].riseOffset != s.lastRise[k])
                return "a barrier rose before the walls were away";
        // A step that ends on the other side of a wall panel than it began.
        if (state > 0 && !s.placed) {
            // Each panel is reduced to the ground line between its vertices 0 and 2, and negative
            // directions are skipped. Crossings are counted for the caller and do not fail the
            // check. A placed frame is left out, since its jump is not a walked step.
            for (size_t i = 0; i < w.arena.wallDirections.size(); ++i) {
                if (w.arena.wallDirections[i] < 0) continue;
                const WallPanel& wp = w.arena.wallVertices[i];
                if (Crosses(s.lastX, s.lastZ, p.x, p.z, wp.v[0].x, wp.v[0].z, wp.v[2].x, wp.v[2].z))
                    ++s.wallCrossings;
            }
        }
    }
    // Zero means not yet entered, so the first frame number seen is kept. The range test protects
    // the four-entry array.
    if (state >= 0 && state < 4 && s.stateFrames[state] == 0) s.stateFrames[state] = w.frameCount;
    // Stored after all comparisons; earlier, the frame would be compared with itself.
    s.first = false;
    s.lastGameState = state;
    s.lastPyramidY = w.pyramid->y;
    for (int k = 0; k < 4; ++k) s.lastRise[k] = w.barriers[k].riseOffset;
    s.lastX = p.x;
    s.lastZ = p.z;
    return {};
}
