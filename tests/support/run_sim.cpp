/*
 * Runs child programs for tests and collects their exit status and output. Sim and SimAfter go
 * through the shell and capture both streams in temporary files; RunProgram starts a program
 * directly and leaves its output alone.
 */
#include "support/run_sim.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

extern char** environ;

namespace {
// Joined to the process id in file names, so neither two runs in one process nor two test
// processes at once share a name.
int counter = 0;
}

SimRun SimAfter(const std::string& setup, const std::string& args) {
    const std::string stem = "sim_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    const fs::path err = fs::temp_directory_path() / (stem + ".err");
    const fs::path out = fs::temp_directory_path() / (stem + ".out");
    // The brackets put the setup's output in the captured files too. `setup` must end with its own
    // separator, as none is added.
    const std::string cmd = "(" + setup + std::string(VELMAROND_SIM) + " " + args + ") >" +
                            out.string() + " 2>" + err.string();
    const int raw = std::system(cmd.c_str());
    SimRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(err), Slurp(out)};
    fs::remove(err);
    fs::remove(out);
    return run;
}

SimRun Sim(const std::string& args) {
    return SimAfter("", args);
}

std::string Slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

TempDir::TempDir() {
    path = fs::temp_directory_path() /
           ("velmarond_sim_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    fs::create_directories(path);
}

TempDir::~TempDir() {
    fs::remove_all(path);
}

std::string TempDir::Listing() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(path))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string s;
    for (const auto& n : names) s += (s.empty() ? "" : " ") + n;
    return s;
}

int RunProgram(const std::vector<std::string>& args) {
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    // The pointers lead into `copy`, which must stay unchanged until the spawn.
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    // posix_spawn returns the error number itself and does not search PATH.
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
