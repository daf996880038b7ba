#include "tools/sim/sim.h"

#include <cstdio>

int RunSim(int, char**) {
    std::fprintf(stderr, "velmarond-sim: not built yet\n");
    return 2;
}
