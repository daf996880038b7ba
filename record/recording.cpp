/*
 * Turns per-frame input into script rules on disk, and feeds a parsed script back as input. Open
 * writes the head and leaves runStart_ just behind it; Add then extends the current run or starts
 * a new one, and WriteRun writes that run's line at runStart_. Replay asks InputForFrame for a
 * frame number that moves on once per read.
 */
#include "record/recording.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

Recorder::~Recorder() {
    if (fd_ >= 0) ::close(fd_);
}

bool Recorder::Open(const std::string& path, uint32_t seed, std::string* error) {
    path_ = path;
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    std::string head =
        "# velmarond recording: replay with velmarond --replay FILE, or velmarond-sim --input "
        "FILE\n";
    head.append("seed ").append(std::to_string(seed)).append("\n");
    if (::write(fd_, head.data(), head.size()) != static_cast<ssize_t>(head.size())) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    runStart_ = head.size();
    return true;
}

void Recorder::Add(const FrameInput& input) {
    if (fd_ < 0 || !failure_.empty()) return;
    ++frames_;
    // Inputs A, A, B give "1 A", rewritten as "1-2 A", then "3 B" on the next line. The first
    // frame always starts a run, as its input may equal the default run_.
    if (frames_ == 1 || !(input == run_)) {
        // The finished run's line stays as it was last written.
        runStart_ += lineSize_;
        lineSize_ = 0;
        runFirst_ = frames_;
        run_ = input;
    }
    WriteRun();
}

void Recorder::WriteRun() {
    std::string line = std::to_string(runFirst_);
    if (frames_ > runFirst_) line.append("-").append(std::to_string(frames_));
    line.append(" ").append(InputTokens(run_)).append("\n");
    // The run only grows: its line never gets shorter, so nothing is left behind it.
    const ssize_t n = ::pwrite(fd_, line.data(), line.size(), static_cast<off_t>(runStart_));
    lineSize_ = line.size();
    if (n != static_cast<ssize_t>(line.size()))
        failure_ = "cannot write the recording " + path_ + ": " +
                   (n < 0 ? std::strerror(errno) : "the disk is full");
}

FrameInput ReplaySystem::ReadFrameInput() {
    const FrameInput live = inner_.ReadFrameInput();
    // Counted up before the lookup, because script frames start at 1.
    ++frame_;
    FrameInput input = InputForFrame(recording_, frame_).input;
    if (live.Held(Key::Escape)) input.Hold(Key::Escape);
    return input;
}
