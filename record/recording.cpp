#include "record/recording.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files/output_file.h"
#include "platform/system/last_words.h"

namespace {

// Writes all of `bytes` at `offset` (at the end where it is -1), however many
// writes it takes: 0, or the error that stopped it.
int WriteAll(int fd, const std::string& bytes, off_t offset) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = offset < 0 ? ::write(fd, bytes.data() + done, bytes.size() - done)
                                     : ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                                                offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return ENOSPC;
        done += static_cast<size_t>(n);
    }
    return 0;
}

// The comment that tells what the file is, and the seed.
std::string RecordingHead(uint32_t seed) {
    std::string head =
        "# velmarond recording: replay with velmarond --replay FILE, or velmarond-sim --input "
        "FILE\n";
    head.append("seed ").append(std::to_string(seed)).append("\n");
    return head;
}

}  // namespace

Recorder::~Recorder() {
    Finish();
    if (fd_ >= 0) ::close(fd_);
}

bool Recorder::CanWrite(const std::string& path, std::string* error) {
    if (platform::MayWrite(path, error)) return true;
    *error = "cannot write " + *error;
    return false;
}

bool Recorder::Open(const std::string& path, uint32_t seed, std::string* error) {
    path_ = path;
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    seekable_ = ::lseek(fd_, 0, SEEK_CUR) >= 0;
    const std::string head = RecordingHead(seed);
    const int failed = WriteAll(fd_, head, -1);
    if (failed != 0) {
        *error = "cannot write " + path + ": " + std::strerror(failed);
        // Nothing of a recording is left: not even half its header.
        if (seekable_) (void)!::ftruncate(fd_, 0);
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    runStart_ = head.size();
    return true;
}

void Recorder::OpenInMemory(uint32_t seed) {
    inMemory_ = true;
    text_ = RecordingHead(seed);
    runStart_ = text_.size();
}

void Recorder::Add(const FrameInput& input) {
    if ((fd_ < 0 && !inMemory_) || !failure_.empty()) return;
    ++frames_;
    if (frames_ == 1 || !(input == run_)) {
        // The finished run's line stays as it was last written; on a pipe it
        // is written now that it is finished.
        if (frames_ > 1 && !seekable_) WriteRun(frames_ - 1);
        if (!failure_.empty()) return;
        runStart_ += written_.size();
        written_.clear();
        runFirst_ = frames_;
        run_ = input;
    }
    if (seekable_) WriteRun(frames_);
}

void Recorder::Finish() {
    if (fd_ < 0 || seekable_ || !failure_.empty() || frames_ == 0 || !written_.empty()) return;
    WriteRun(frames_);
}

void Recorder::WriteRun(int32_t last) {
    std::string line = std::to_string(runFirst_);
    if (last > runFirst_) line.append("-").append(std::to_string(last));
    line.append(" ").append(InputTokens(run_)).append("\n");
    if (inMemory_) {
        // The run's line in place of its last writing, as on a file.
        text_.resize(static_cast<size_t>(runStart_));
        text_.append(line);
        written_ = line;
        return;
    }
    // The run only grows: its line never gets shorter, so nothing is left behind it.
    const int error = WriteAll(fd_, line, seekable_ ? static_cast<off_t>(runStart_) : -1);
    if (error == 0) {
        written_ = line;
        return;
    }
    Fail(error);
}

void Recorder::Fail(int error) {
    failure_ = "cannot write the recording " + path_ + ": " + std::strerror(error);
    if (!seekable_) return;  // what went down a pipe cannot be taken back
    // The line being written may now be cut off, or be a longer run's head on
    // a shorter run's tail: the file goes back to the line as it was last
    // written whole, which needs no more room than it had, or else to the
    // end of the run before it.
    const off_t start = static_cast<off_t>(runStart_);
    if (!written_.empty() && WriteAll(fd_, written_, start) == 0 &&
        ::ftruncate(fd_, start + static_cast<off_t>(written_.size())) == 0)
        return;
    // Should even that fail, nothing more can be done; the failure is told.
    (void)!::ftruncate(fd_, start);
}

FrameInput RecordingSource::ReadFrameInput() {
    const FrameInput input = inner_.ReadFrameInput();
    const bool wasFailed = !recorder_.Failed().empty();
    {
        // Never in the middle of a line when the game must end at once.
        const platform::OutputsGuard writing;
        recorder_.Add(input);
    }
    if (!wasFailed && !recorder_.Failed().empty())
        std::fprintf(stderr, "velmarond: %s\n", recorder_.Failed().c_str());
    return input;
}

FrameInput ReplaySource::ReadFrameInput() {
    const FrameInput live = inner_.ReadFrameInput();
    ++frame_;
    FrameInput input = InputForFrame(recording_, frame_).input;
    if (live.Held(Key::Escape)) input.Hold(Key::Escape);
    return input;
}
