// velmarond-sim: the game, frame for frame, on the headless system.
#pragma once

int RunSim(int argc, char** argv);
