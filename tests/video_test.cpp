// The harness's replay as a video, read back with the FFmpeg libraries: its
// length, its pictures against the harness's screenshots of the same frames,
// its sound against the harness's WAV, and a write that fails.
#include <ebur128.h>
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/files/png_image.h"
#include "support/run_sim.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFrames = 400;
constexpr int64_t kFrameUs = 24000;
const std::string kRecording = std::string(VELMAROND_SOURCE_DIR) + "/tests/data/five_effects.txt";

struct Decoded {
    bool ok = false;
    std::string error;
    int64_t durationUs = 0;  // the container's
    std::string videoCodec, audioCodec;
    int width = 0, height = 0, audioRate = 0, audioChannels = 0;
    std::vector<int64_t> picturesUs;               // each picture's time
    std::map<int, std::vector<uint8_t>> pictures;  // the ones asked for, 1-based, RGBA
    std::vector<float> sound;                      // interleaved stereo
};

std::string CodecName(const AVStream* s) {
    return avcodec_get_name(s->codecpar->codec_id);
}

// Reads the whole file, keeping the pictures of `wanted` (1-based).
Decoded Decode(const fs::path& path, const std::vector<int>& wanted) {
    Decoded d;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
        d.error = "cannot open";
        return d;
    }
    std::unique_ptr<AVFormatContext*, void (*)(AVFormatContext**)> closeFormat(
        &format, avformat_close_input);
    if (avformat_find_stream_info(format, nullptr) < 0) {
        d.error = "no stream info";
        return d;
    }
    d.durationUs = format->duration;
    const int vi = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int ai = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (vi < 0 || ai < 0) {
        d.error = "a stream is missing";
        return d;
    }
    AVStream* vs = format->streams[vi];
    AVStream* as = format->streams[ai];
    d.videoCodec = CodecName(vs);
    d.audioCodec = CodecName(as);
    AVCodecContext* codecs[2] = {};
    for (int i = 0; i < 2; ++i) {
        const AVStream* s = i == 0 ? vs : as;
        const AVCodec* c = avcodec_find_decoder(s->codecpar->codec_id);
        codecs[i] = avcodec_alloc_context3(c);
        avcodec_parameters_to_context(codecs[i], s->codecpar);
        codecs[i]->pkt_timebase = s->time_base;
        if (avcodec_open2(codecs[i], c, nullptr) < 0) {
            d.error = "no decoder";
            avcodec_free_context(&codecs[0]);
            avcodec_free_context(&codecs[1]);
            return d;
        }
    }
    d.width = codecs[0]->width;
    d.height = codecs[0]->height;
    d.audioRate = codecs[1]->sample_rate;
    d.audioChannels = codecs[1]->ch_layout.nb_channels;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto take = [&](int which) {
        while (avcodec_receive_frame(codecs[which], frame) >= 0) {
            if (which == 0) {
                d.picturesUs.push_back(
                    av_rescale_q(frame->best_effort_timestamp, vs->time_base, {1, 1000000}));
                const int n = static_cast<int>(d.picturesUs.size());
                if (std::find(wanted.begin(), wanted.end(), n) != wanted.end()) {
                    std::vector<uint8_t>& rgba = d.pictures[n];
                    rgba.resize(static_cast<size_t>(frame->width) * frame->height * 4);
                    SwsContext* sws = sws_getContext(
                        frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                        frame->width, frame->height, AV_PIX_FMT_RGBA,
                        SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
                    uint8_t* planes[1] = {rgba.data()};
                    const int strides[1] = {frame->width * 4};
                    sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, strides);
                    sws_freeContext(sws);
                }
            } else {
                const auto fmt = static_cast<AVSampleFormat>(frame->format);
                const int channels = frame->ch_layout.nb_channels;
                for (int i = 0; i < frame->nb_samples; ++i)
                    for (int c = 0; c < channels; ++c)
                        d.sound.push_back(
                            fmt == AV_SAMPLE_FMT_FLTP
                                ? reinterpret_cast<const float*>(frame->data[c])[i]
                                : reinterpret_cast<const float*>(frame->data[0])[i * channels + c]);
            }
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        const int which = packet->stream_index == vi ? 0 : packet->stream_index == ai ? 1 : -1;
        if (which >= 0 && avcodec_send_packet(codecs[which], packet) >= 0) take(which);
        av_packet_unref(packet);
    }
    for (int i = 0; i < 2; ++i) {
        avcodec_send_packet(codecs[i], nullptr);
        take(i);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codecs[0]);
    avcodec_free_context(&codecs[1]);
    d.ok = true;
    return d;
}

// Peak signal to noise over the colour channels of two RGBA pictures, in dB.
double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size() || a.empty()) return 0;
    double squares = 0;
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        if (i % 4 == 3) continue;
        const double e = static_cast<double>(a[i]) - b[i];
        squares += e * e;
        ++n;
    }
    if (squares == 0) return std::numeric_limits<double>::infinity();
    return 10 * std::log10(255.0 * 255.0 / (squares / static_cast<double>(n)));
}

// The 16-bit stereo samples of the harness's WAV, as floats.
std::vector<float> WavSamples(const fs::path& path) {
    const std::string bytes = Slurp(path);
    std::vector<float> out;
    for (size_t i = 44; i + 1 < bytes.size(); i += 2) {
        const auto v = static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) |
                                            (static_cast<uint8_t>(bytes[i + 1]) << 8));
        out.push_back(static_cast<float>(v) / 32768.0f);
    }
    return out;
}

double IntegratedLoudness(const std::vector<float>& stereo, unsigned rate) {
    ebur128_state* meter = ebur128_init(2, rate, EBUR128_MODE_I);
    ebur128_add_frames_float(meter, stereo.data(), stereo.size() / 2);
    double lufs = 0;
    ebur128_loudness_global(meter, &lufs);
    ebur128_destroy(&meter);
    return lufs;
}

// The energy of the sound in blocks of 5 ms.
std::vector<double> Envelope(const std::vector<float>& stereo, int rate) {
    std::vector<double> blocks;
    for (size_t i = 0; i < stereo.size() / 2; ++i) {
        const size_t b = i * 200 / static_cast<size_t>(rate);
        if (b >= blocks.size()) blocks.resize(b + 1, 0.0);
        blocks[b] += stereo[2 * i] * stereo[2 * i] + stereo[2 * i + 1] * stereo[2 * i + 1];
    }
    return blocks;
}

// The shift of `b` against `a`, in blocks, at which the two match best.
int BestLag(const std::vector<double>& a, const std::vector<double>& b, int most) {
    int best = 0;
    double bestScore = -1;
    for (int lag = -most; lag <= most; ++lag) {
        double score = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            const long j = static_cast<long>(i) + lag;
            if (j >= 0 && j < static_cast<long>(b.size()))
                score += a[i] * b[static_cast<size_t>(j)];
        }
        if (score > bestScore) {
            bestScore = score;
            best = lag;
        }
    }
    return best;
}

// One run of the recording with every output compared below.
class VideoOfARecording : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        run_ = new SimRun(
            Sim("--input " + kRecording + " --frames " + std::to_string(kFrames) + " --video " +
                (*dir_ / "replay.webm").string() + " --audio " + (*dir_ / "replay.wav").string() +
                " --screenshot 100:" + (*dir_ / "100.png").string() +
                " --screenshot 275:" + (*dir_ / "275.png").string() + " --screenshot " +
                std::to_string(kFrames) + ":" + (*dir_ / "last.png").string()));
        decoded_ = new Decoded(Decode(*dir_ / "replay.webm", {100, 275, kFrames}));
    }
    static void TearDownTestSuite() {
        delete decoded_;
        delete run_;
        delete dir_;
    }
    void SetUp() override {
        ASSERT_EQ(run_->status, 0) << run_->err;
        ASSERT_TRUE(decoded_->ok) << decoded_->error;
    }
    static std::vector<uint8_t> Screenshot(const std::string& name) {
        int w = 0, h = 0;
        std::vector<uint8_t> rgba;
        EXPECT_TRUE(platform::ReadPng((*dir_ / name).string(), &w, &h, &rgba)) << name;
        EXPECT_EQ(w, 800);
        EXPECT_EQ(h, 600);
        return rgba;
    }

    static TempDir* dir_;
    static SimRun* run_;
    static Decoded* decoded_;
};

TempDir* VideoOfARecording::dir_ = nullptr;
SimRun* VideoOfARecording::run_ = nullptr;
Decoded* VideoOfARecording::decoded_ = nullptr;

TEST_F(VideoOfARecording, HoldsOnePicturePerFrameOf24Ms) {
    const Decoded& d = *decoded_;
    EXPECT_EQ(d.videoCodec, "vp9");
    EXPECT_EQ(d.audioCodec, "opus");
    EXPECT_EQ(d.width, 800);
    EXPECT_EQ(d.height, 600);
    EXPECT_NEAR(d.durationUs, kFrames * kFrameUs, kFrameUs);
    ASSERT_EQ(d.picturesUs.size(), static_cast<size_t>(kFrames));
    for (size_t i = 0; i < d.picturesUs.size(); ++i)
        ASSERT_EQ(d.picturesUs[i], static_cast<int64_t>(i) * kFrameUs) << "picture " << i + 1;
    // Not being a terminal, standard error is told nothing.
    EXPECT_EQ(run_->err, "");
}

TEST_F(VideoOfARecording, PicturesMatchTheScreenshotsOfTheirFrames) {
    // Frame 275 looks over the whole maze, its wireframe at its densest.
    const std::vector<uint8_t> at100 = Screenshot("100.png"), at275 = Screenshot("275.png"),
                               last = Screenshot("last.png");
    const double psnr100 = Psnr(decoded_->pictures.at(100), at100);
    const double psnr275 = Psnr(decoded_->pictures.at(275), at275);
    const double psnrLast = Psnr(decoded_->pictures.at(kFrames), last);
    EXPECT_GE(psnr100, 35.0);
    EXPECT_GE(psnr275, 35.0);
    EXPECT_GE(psnrLast, 35.0);
    // The comparison tells frames apart: picture 100 is not the last frame's.
    EXPECT_LT(Psnr(decoded_->pictures.at(100), last), 30.0);
    std::printf("PSNR frame 100: %.2f dB, 275: %.2f dB, %d: %.2f dB; %ju bytes\n", psnr100, psnr275,
                kFrames, psnrLast, static_cast<uintmax_t>(fs::file_size(*dir_ / "replay.webm")));
}

TEST_F(VideoOfARecording, SoundMatchesTheHarnessMixInLoudnessAndTime) {
    const Decoded& d = *decoded_;
    EXPECT_EQ(d.audioRate, 48000);
    EXPECT_EQ(d.audioChannels, 2);
    const std::vector<float> wav = WavSamples(*dir_ / "replay.wav");
    ASSERT_EQ(wav.size(), static_cast<size_t>(kFrames) * 44100 * 24 / 1000 * 2);
    // As long as the pictures, within a frame.
    EXPECT_NEAR(static_cast<double>(d.sound.size() / 2) / 48.0, kFrames * 24.0, 24.0);
    const double video = IntegratedLoudness(d.sound, 48000);
    const double mix = IntegratedLoudness(wav, 44100);
    ASSERT_TRUE(std::isfinite(mix) && mix > -70) << "the recording's sound is silent: " << mix;
    EXPECT_NEAR(video, mix, 0.5);
    // In step with the pictures: the sound's envelope lines up with the mix's
    // within a 5 ms block.
    const int lag = BestLag(Envelope(wav, 44100), Envelope(d.sound, 48000), 40);
    EXPECT_LE(std::abs(lag), 1) << "the video's sound is " << lag * 5 << " ms off";
    std::printf("loudness: video %.2f LUFS, mix %.2f LUFS; offset %d ms\n", video, mix, lag * 5);
}

TEST(VideoOutput, AFailedWriteLeavesNoHalfFile) {
    {
        // A file that was there, and a write past the size the process may
        // write (1 KiB): the file keeps its bytes and nothing is left beside it.
        TempDir dir;
        std::ofstream(dir / "out.webm") << "what was there";
        const SimRun run = SimAfter("trap '' XFSZ; ulimit -f 1; ",
                                    "--seed 4 --frames 60 --video " + (dir / "out.webm").string());
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("cannot write " + (dir / "out.webm").string()), std::string::npos)
            << run.err;
        EXPECT_EQ(Slurp(dir / "out.webm"), "what was there");
        EXPECT_EQ(dir.Listing(), "out.webm");
    }
    {
        // Through a link to a full device: the link stays.
        TempDir dir;
        fs::create_symlink("/dev/full", dir / "full");
        const SimRun run = Sim("--seed 4 --frames 10 --video " + (dir / "full").string());
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("No space left"), std::string::npos) << run.err;
        EXPECT_EQ(dir.Listing(), "full");
    }
    {
        // A folder that is not there: refused before the first frame.
        TempDir dir;
        const SimRun run = Sim("--seed 4 --frames 10 --video " + (dir / "no" / "v.webm").string());
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("cannot write"), std::string::npos) << run.err;
        EXPECT_EQ(dir.Listing(), "");
    }
}

TEST(VideoOutput, RefusedBesideAnOutputOfTheSameNameOrWithoutDrawing) {
    TempDir dir;
    const std::string v = (dir / "v.webm").string();
    struct Case {
        std::string args, error;
    } cases[] = {
        {"--video " + v + " --audio " + v, "--video"},
        {"--video " + v + " --render none", "--render none cannot go with"},
    };
    for (const Case& c : cases) {
        const SimRun run = Sim("--seed 4 --frames 10 " + c.args);
        EXPECT_EQ(run.status, 2) << c.args;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << c.args << ": " << run.err;
        EXPECT_EQ(dir.Listing(), "") << c.args;
    }
}

TEST(VideoOutput, ATerminalSeesTheProgress) {
    if (std::system("command -v script >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no script(1) to give the harness a terminal";
    TempDir dir;
    const std::string cmd = "script -qec '" + std::string(VELMAROND_SIM) +
                            " --seed 4 --frames 12 --video " + (dir / "v.webm").string() +
                            "' /dev/null >" + (dir / "tty").string() + " 2>&1";
    const int status = std::system(cmd.c_str());
    const std::string seen = Slurp(dir / "tty");
    ASSERT_EQ(status, 0) << seen;
    EXPECT_NE(seen.find("video: frame 1 of 12"), std::string::npos) << seen;
    EXPECT_NE(seen.find("video: frame 12 of 12"), std::string::npos) << seen;
    EXPECT_TRUE(fs::file_size(dir / "v.webm") > 0);
}

}  // namespace
