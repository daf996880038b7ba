// A replay as a video: WebM with VP9 pictures and Opus sound, one picture per
// game frame of 24 ms, the mixer's sound beside it. The file is made whole in
// memory and put in place only at the end, as every output of the harness.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class VideoWriter {
  public:
    static constexpr int kWidth = 800, kHeight = 600;
    static constexpr int kFrameMs = 24;
    static constexpr int kMixRate = 44100;  // the mixer's rate
    static constexpr int kOpusRate = 48000;

    VideoWriter();
    ~VideoWriter();
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    // Checks that `path` may be written and sets up the encoders. False with
    // *error ("PATH: what is wrong", or what the encoders refused).
    bool Open(const std::string& path, std::string* error);
    // One game frame: its picture (800 x 600 RGBA, top row first) and its sound
    // (16-bit stereo at 44,100 Hz, `sampleFrames` pairs); no picture (nullptr)
    // gives the video up. False once anything
    // has failed; the failure is told by Finish.
    bool AddFrame(const uint8_t* rgba, const int16_t* sound, size_t sampleFrames);
    // Drains the encoders, closes the container and puts the file in place.
    // False with *error, and then nothing is left of the file.
    bool Finish(std::string* error);

    int64_t FramesWritten() const;

  private:
    struct State;
    std::unique_ptr<State> s_;
};
