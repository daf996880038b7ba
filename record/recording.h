// Recording a real game and playing one back. A recording is an input script
// whose first rule is the arena's seed, then one rule for every run of frames
// with the same input. Both stand between the game and the player's input:
// they are input sources themselves, each over another.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/frame_input.h"
#include "platform/system/system.h"
#include "record/input_script.h"

// Writes the frames' input as they are played. The line of the run in
// progress is written again in place after every frame, so that the file is
// a whole, valid recording of every frame it holds even if the game is killed.
// A write that fails (a full disk) cuts the file back to its last whole line:
// it stays a recording of the game's first frames, and nothing more is
// written. Where the target cannot seek (a pipe), each run's line is written
// once the run has ended, and the last one by Finish. Opened in memory (the
// page's game, which has no file to write), the text after every frame is
// what the file would hold, byte for byte.
class Recorder {
  public:
    Recorder() = default;
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;
    ~Recorder();

    // Whether `path` could be recorded to, without touching it: a file the
    // user may write, or a new one in a folder the user may write. False with
    // *error, one line.
    static bool CanWrite(const std::string& path, std::string* error);
    // Creates (or empties) `path` and writes the seed. False with *error.
    bool Open(const std::string& path, uint32_t seed, std::string* error);
    // Records into Text() instead, from the seed on; nothing can fail.
    void OpenInMemory(uint32_t seed);
    // The next frame's input. After a failed write nothing more is written,
    // and Failed() says why.
    void Add(const FrameInput& input);
    // Writes what is still held back (a pipe's last run). Called again, or
    // on a file, it does nothing.
    void Finish();
    // Empty while every write has succeeded, else one line.
    const std::string& Failed() const { return failure_; }
    int32_t Frames() const { return frames_; }
    // The recording so far, when opened in memory.
    const std::string& Text() const { return text_; }

  private:
    void WriteRun(int32_t last);  // the run in progress, up to frame `last`
    void Fail(int error);

    int fd_ = -1;
    bool inMemory_ = false;
    std::string text_;  // in memory: the whole recording
    bool seekable_ = true;
    std::string path_;
    uint64_t runStart_ = 0;  // where the line of the run in progress begins
    std::string written_;    // that line as it was last written whole
    int32_t runFirst_ = 0, frames_ = 0;
    FrameInput run_;
    std::string failure_;
};

// Records every frame's input as the source under it gives it, and passes it
// on unchanged. A write that fails is told on standard error as it happens,
// once.
class RecordingSource : public platform::InputSource {
  public:
    RecordingSource(platform::InputSource& inner, Recorder& recorder)
        : inner_(inner), recorder_(recorder) {}
    FrameInput ReadFrameInput() override;

  private:
    platform::InputSource& inner_;
    Recorder& recorder_;
};

// Plays a recording back in place of the player: each frame's input is the
// recording's. The source under it is still read every frame, and Escape
// there still ends the game.
class ReplaySource : public platform::InputSource {
  public:
    ReplaySource(platform::InputSource& inner, InputScript recording)
        : inner_(inner), recording_(std::move(recording)) {}
    FrameInput ReadFrameInput() override;
    // Every frame of the recording has been played.
    bool Finished() const { return frame_ >= recording_.lastFrame; }

  private:
    platform::InputSource& inner_;
    InputScript recording_;
    int32_t frame_ = 0;
};
