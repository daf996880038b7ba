// Running the harness binary from a test, and the temporary folders its
// outputs go to.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct SimRun {
    int status;       // the exit status, or -1 when it did not exit (a signal)
    std::string err;  // everything it wrote on standard error
    std::string out;  // and on standard output
};

// Runs velmarond-sim with `args` through the shell (test-made, no outside input).
SimRun Sim(const std::string& args);
// The same after shell commands that set up its process (`ulimit -f 8; ` say).
SimRun SimAfter(const std::string& setup, const std::string& args);

std::string Slurp(const std::filesystem::path& p);

// Runs a program (argv[0] a path) with no shell; its exit status, or -1.
int RunProgram(const std::vector<std::string>& args);

struct TempDir {
    TempDir();
    ~TempDir();
    std::filesystem::path operator/(const std::string& name) const { return path / name; }
    // The names in the folder, sorted, "a b c".
    std::string Listing() const;
    std::filesystem::path path;
};
