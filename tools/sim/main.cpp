/*
 * Passes the command line to RunSim and exits with its result.
 */
#include "tools/sim/sim.h"

int main(int argc, char** argv) {
    return RunSim(argc, argv);
}
