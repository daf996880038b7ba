// Recording a real game and playing one back. A recording is an input script
// whose first rule is the arena's seed, then one rule for every run of frames
// with the same input. Both stand between the game and the system: they are
// systems themselves, passing everything on but the frame's input.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/frame_input.h"
#include "platform/audio/sound.h"
#include "platform/system/system.h"
#include "record/input_script.h"

// Writes the frames' input as they are played. The line of the run in
// progress is written again in place after every frame, so that the file is
// a whole, valid recording of every frame it holds even if the game is killed.
// A write that fails (a full disk) cuts the file back to its last whole line:
// it stays a recording of the game's first frames, and nothing more is
// written. Where the target cannot seek (a pipe), each run's line is written
// once the run has ended, and the last one by Finish.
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
    // The next frame's input. After a failed write nothing more is written,
    // and Failed() says why.
    void Add(const FrameInput& input);
    // Writes what is still held back (a pipe's last run). Called again, or
    // on a file, it does nothing.
    void Finish();
    // Empty while every write has succeeded, else one line.
    const std::string& Failed() const { return failure_; }
    int32_t Frames() const { return frames_; }

  private:
    void WriteRun(int32_t last);  // the run in progress, up to frame `last`
    void Fail(int error);

    int fd_ = -1;
    bool seekable_ = true;
    std::string path_;
    uint64_t runStart_ = 0;  // where the line of the run in progress begins
    std::string written_;    // that line as it was last written whole
    int32_t runFirst_ = 0, frames_ = 0;
    FrameInput run_;
    std::string failure_;
};

// Passes every call on to another system.
class ForwardingSystem : public platform::System {
  public:
    explicit ForwardingSystem(platform::System& inner) : inner_(inner) {}
    bool CreateMainWindow(const char* title, int width, int height) override {
        return inner_.CreateMainWindow(title, width, height);
    }
    void ShowMainWindow() override { inner_.ShowMainWindow(); }
    const std::string& Error() const override { return inner_.Error(); }
    bool PeekEvent(platform::Event* event) override { return inner_.PeekEvent(event); }
    FrameInput ReadFrameInput() override { return inner_.ReadFrameInput(); }
    void SetCursorPos(int x, int y) override { inner_.SetCursorPos(x, y); }
    uint32_t TickCount() override { return inner_.TickCount(); }
    void WaitFrameEnd(uint32_t start, uint32_t period) override {
        inner_.WaitFrameEnd(start, period);
    }
    int64_t CalendarTime() override { return inner_.CalendarTime(); }
    void DebugOutput(const char* text) override { inner_.DebugOutput(text); }
    std::unique_ptr<platform::GraphicsSystem> CreateGraphics() override {
        return inner_.CreateGraphics();
    }
    std::unique_ptr<platform::SoundDevice> CreateSound() override { return inner_.CreateSound(); }

  protected:
    platform::System& inner_;
};

// Records every frame's input as the system under it gives it.
// A write that fails is told on standard error as it happens, once.
class RecordingSystem : public ForwardingSystem {
  public:
    RecordingSystem(platform::System& inner, Recorder& recorder)
        : ForwardingSystem(inner), recorder_(recorder) {}
    FrameInput ReadFrameInput() override;

  private:
    Recorder& recorder_;
};

// Plays a recording back in place of the player: each frame's input is the
// recording's. Escape on the real keyboard still ends the game.
class ReplaySystem : public ForwardingSystem {
  public:
    ReplaySystem(platform::System& inner, InputScript recording)
        : ForwardingSystem(inner), recording_(std::move(recording)) {}
    FrameInput ReadFrameInput() override;
    // Every frame of the recording has been played.
    bool Finished() const { return frame_ >= recording_.lastFrame; }

  private:
    InputScript recording_;
    int32_t frame_ = 0;
};
