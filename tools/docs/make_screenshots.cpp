// Renders the pictures in docs/ from fixed seeds and scripted play, through the
// same offscreen path as `velmarond-sim --screenshot`. Usage: make-screenshots OUTDIR
#include <cmath>
#include <cstdio>
#include <string>

#include "flow/run_frame.h"
#include "platform/files/png_image.h"
#include "tools/sim/sim.h"

namespace {

bool Save(Simulation& sim, const std::string& path) {
    std::vector<uint8_t> rgba;
    std::string error;
    if (!sim.ReadPicture(&rgba) || !platform::WritePng(path, 800, 600, rgba.data(), &error)) {
        std::fprintf(stderr, "make-screenshots: %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    std::printf("wrote %s (frame %d)\n", path.c_str(), sim.game().frameCount);
    return true;
}

bool Start(Simulation& sim, uint32_t seed, const char* script) {
    SimOptions o;
    o.seed = seed;
    o.renderGl = true;
    std::string error;
    if (!ParseInputScript(script, &o.input, &error) || !sim.Start(o, &error)) {
        std::fprintf(stderr, "make-screenshots: %s\n", error.c_str());
        return false;
    }
    return true;
}

bool RunTo(Simulation& sim, int frame) {
    std::vector<int16_t> audio;
    while (sim.game().frameCount < frame)
        if (!sim.StepFrame()) return false;
    return true;
}

// Turns the player to look at (x, z) from where it stands.
void Face(Simulation& sim, float x, float z) {
    Player& p = *sim.game().player;
    p.yaw = std::atan2(z - p.z, x - p.x);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-screenshots OUTDIR\n");
        return 2;
    }
    const std::string out = argv[1];
    bool ok = true;
    {
        // The start position once the eye has come down: (10, 8), yaw 0.7.
        Simulation sim;
        ok = ok && Start(sim, 1, "1-300 nofocus\n") && RunTo(sim, 300) &&
             Save(sim, out + "/arena.png");
    }
    {
        // The title and the credit line on the way down.
        Simulation sim;
        ok = ok && Start(sim, 1, "1-300 nofocus\n") && RunTo(sim, 160) &&
             Save(sim, out + "/title.png");
    }
    {
        // Walked up to the guide: the welcome is typed out, the pellets leave it.
        Simulation sim;
        ok = ok && Start(sim, 2, "1-299 nofocus\n300-340 place=58,33.5\n") && RunTo(sim, 299);
        Face(sim, 64, 36.95f);
        ok = ok && RunTo(sim, 345) && Save(sim, out + "/welcome.png");
    }
    {
        // In play, a little way from the guide: the barriers circle it and the
        // pterodactyls fly past.
        Simulation sim;
        ok = ok && Start(sim, 7, "1-299 nofocus\n300 place=64,29\n") && RunTo(sim, 420);
        Game& w = sim.game();
        w.player->x = 55;
        w.player->z = 32;
        for (int i = 0; i < 4; ++i) {
            // Bring the pterodactyls round the guide so that they are in view.
            w.pterodactyls[i].SetPosition(64.0f + 5 * i, 0, 44.0f - 3 * i, 1.2f * i);
            w.pterodactyls[i].targetX = 64 + 10 * std::cos(1.6f * i);
            w.pterodactyls[i].targetZ = 37 + 10 * std::sin(1.6f * i);
        }
        ok = ok && RunTo(sim, 426);
        Face(sim, 64, 36.95f);
        w.player->pitch = 0.1f;
        ok = ok && RunTo(sim, 428) && Save(sim, out + "/entities.png");
    }
    {
        // The end: the last barrier is down, the walls have flown, the pyramid rises.
        Simulation sim;
        ok = ok && Start(sim, 3, "1-299 nofocus\n300 place=64,29\n") && RunTo(sim, 320);
        Game& w = sim.game();
        for (Barrier& b : w.barriers) b.raised = false;
        w.player->x = 44;
        w.player->z = 36.95f;
        ok = ok && RunTo(sim, 320 + 1 + 440);
        Face(sim, 64, 36.95f);
        w.player->pitch = 0.2f;
        ok = ok && RunTo(sim, 762) && Save(sim, out + "/pyramid.png");
    }
    return ok ? 0 : 1;
}
