#include "tools/sim/video.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/files/output_file.h"

namespace {

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The container's bytes, kept until the end: the muxer goes back to fill in
// the duration and the index once the last packet is written.
struct MemoryFile {
    std::vector<uint8_t> bytes;
    size_t pos = 0;

    static int Write(void* opaque, uint8_t* data, int size) {
        auto* m = static_cast<MemoryFile*>(opaque);
        if (size <= 0) return 0;
        const size_t n = static_cast<size_t>(size);
        if (m->pos + n > m->bytes.size()) m->bytes.resize(m->pos + n);
        std::memcpy(m->bytes.data() + m->pos, data, n);
        m->pos += n;
        return size;
    }

    static int64_t Seek(void* opaque, int64_t offset, int whence) {
        auto* m = static_cast<MemoryFile*>(opaque);
        const int64_t size = static_cast<int64_t>(m->bytes.size());
        if (whence & AVSEEK_SIZE) return size;
        int64_t at = 0;
        switch (whence & ~AVSEEK_FORCE) {
            case SEEK_SET:
                at = offset;
                break;
            case SEEK_CUR:
                at = static_cast<int64_t>(m->pos) + offset;
                break;
            case SEEK_END:
                at = size + offset;
                break;
            default:
                return AVERROR(EINVAL);
        }
        if (at < 0) return AVERROR(EINVAL);
        m->pos = static_cast<size_t>(at);
        return at;
    }
};

// One frame lasts 24 ms: 3/125 of a second.
constexpr AVRational kFrameTime = {3, 125};

}  // namespace

struct VideoWriter::State {
    platform::OutputFile file;
    MemoryFile memory;
    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    AVAudioFifo* fifo = nullptr;
    AVFrame* picture = nullptr;
    AVPacket* packet = nullptr;
    int64_t frames = 0;
    int64_t audioSamples = 0;  // at 48 kHz, handed to the encoder so far
    bool headerWritten = false;
    std::string failure;

    ~State() {
        av_packet_free(&packet);
        av_frame_free(&picture);
        if (fifo) av_audio_fifo_free(fifo);
        swr_free(&resampler);
        sws_freeContext(scaler);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
        if (format) {
            format->pb = nullptr;
            avformat_free_context(format);
        }
    }

    bool Fail(const std::string& what) {
        if (failure.empty()) failure = file.Path() + ": " + what;
        return false;
    }

    // Sends a frame (or the end, nullptr) to an encoder and muxes what comes out.
    bool Encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
        int r = avcodec_send_frame(codec, frame);
        if (r < 0) return Fail("encoding: " + AvError(r));
        for (;;) {
            r = avcodec_receive_packet(codec, packet);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) return Fail("encoding: " + AvError(r));
            // Every picture stands for one game frame.
            if (codec == video) packet->duration = 1;
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            r = av_interleaved_write_frame(format, packet);
            if (r < 0) return Fail("writing: " + AvError(r));
        }
    }

    // Encodes the sound waiting in the queue, in the encoder's frames; at the
    // end (`last`) the rest too, a shorter frame or one padded with silence.
    bool EncodeSound(bool last) {
        const int size = audio->frame_size;
        for (;;) {
            const int queued = av_audio_fifo_size(fifo);
            if (queued == 0 || (queued < size && !last)) return true;
            AVFrame* frame = av_frame_alloc();
            if (!frame) return Fail("out of memory");
            const bool shortLast =
                queued < size && (audio->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);
            frame->nb_samples = shortLast ? queued : size;
            frame->format = audio->sample_fmt;
            frame->sample_rate = audio->sample_rate;
            bool ok = av_channel_layout_copy(&frame->ch_layout, &audio->ch_layout) >= 0 &&
                      av_frame_get_buffer(frame, 0) >= 0;
            if (ok) {
                const int n = std::min(queued, frame->nb_samples);
                av_samples_set_silence(frame->data, 0, frame->nb_samples, 2, audio->sample_fmt);
                ok = av_audio_fifo_read(fifo, reinterpret_cast<void**>(frame->data), n) == n;
                frame->pts = audioSamples;
                audioSamples += frame->nb_samples;
                ok = ok && Encode(audio, audioStream, frame);
            }
            av_frame_free(&frame);
            if (!ok) return Fail("encoding the sound");
        }
    }

    // Resamples the mixer's sound (nullptr: what the resampler still holds)
    // into the queue.
    bool QueueSound(const int16_t* sound, size_t sampleFrames) {
        const int in = static_cast<int>(sampleFrames);
        const int most = swr_get_out_samples(resampler, in);
        if (most < 0) return Fail("resampling: " + AvError(most));
        if (most == 0) return true;
        uint8_t** out = nullptr;
        if (av_samples_alloc_array_and_samples(&out, nullptr, 2, most, audio->sample_fmt, 0) < 0)
            return Fail("out of memory");
        const uint8_t* input = reinterpret_cast<const uint8_t*>(sound);
        const int got = swr_convert(resampler, out, most, sound ? &input : nullptr, in);
        bool ok = got >= 0;
        if (ok && got > 0)
            ok = av_audio_fifo_write(fifo, reinterpret_cast<void**>(out), got) == got;
        av_freep(&out[0]);
        av_freep(&out);
        return ok || Fail("resampling the sound");
    }
};

VideoWriter::VideoWriter() : s_(std::make_unique<State>()) {}
VideoWriter::~VideoWriter() = default;

int64_t VideoWriter::FramesWritten() const {
    return s_->frames;
}

bool VideoWriter::Open(const std::string& path, std::string* error) {
    State& s = *s_;
    // The libraries' own notes (the encoder's version) would clutter the
    // harness's standard error; what fails is told by the harness.
    av_log_set_level(AV_LOG_FATAL);
    if (!s.file.Open(path, error)) return false;
    auto fail = [&](const std::string& what) {
        *error = path + ": " + what;
        return false;
    };
    int r = avformat_alloc_output_context2(&s.format, nullptr, "webm", nullptr);
    if (r < 0) return fail("no WebM muxer: " + AvError(r));
    const bool globalHeader = s.format->oformat->flags & AVFMT_GLOBALHEADER;

    // The pictures: VP9 at a constant quality, fast enough to keep a replay's
    // encoding to seconds. The colour is kept at full resolution (4:4:4): the
    // wireframes' one-pixel coloured lines, halved in colour as 4:2:0 does,
    // come out blurred however many bits they are given.
    const AVCodec* vp9 = avcodec_find_encoder_by_name("libvpx-vp9");
    if (!vp9) return fail("no VP9 encoder (libvpx-vp9)");
    s.video = avcodec_alloc_context3(vp9);
    if (!s.video) return fail("out of memory");
    s.video->width = kWidth;
    s.video->height = kHeight;
    s.video->pix_fmt = AV_PIX_FMT_YUV444P;
    s.video->time_base = kFrameTime;
    s.video->framerate = av_inv_q(kFrameTime);
    s.video->gop_size = 125;  // a key picture every 5 s
    s.video->bit_rate = 0;
    s.video->thread_count = 4;
    s.video->colorspace = AVCOL_SPC_BT470BG;  // what the RGB conversion below uses
    s.video->color_range = AVCOL_RANGE_MPEG;
    if (globalHeader) s.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(s.video->priv_data, "crf", "20", 0);
    av_opt_set(s.video->priv_data, "deadline", "realtime", 0);
    av_opt_set(s.video->priv_data, "cpu-used", "8", 0);
    av_opt_set(s.video->priv_data, "row-mt", "1", 0);
    r = avcodec_open2(s.video, vp9, nullptr);
    if (r < 0) return fail("the VP9 encoder refused its settings: " + AvError(r));

    // The sound: Opus at 48 kHz, stereo.
    const AVCodec* opus = avcodec_find_encoder_by_name("libopus");
    if (!opus) return fail("no Opus encoder (libopus)");
    s.audio = avcodec_alloc_context3(opus);
    if (!s.audio) return fail("out of memory");
    s.audio->sample_rate = kOpusRate;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_copy(&s.audio->ch_layout, &stereo);
    s.audio->sample_fmt = opus->sample_fmts ? opus->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    for (const AVSampleFormat* f = opus->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f)
        if (*f == AV_SAMPLE_FMT_FLT) s.audio->sample_fmt = *f;
    s.audio->bit_rate = 128000;
    s.audio->time_base = {1, kOpusRate};
    if (globalHeader) s.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    r = avcodec_open2(s.audio, opus, nullptr);
    if (r < 0) return fail("the Opus encoder refused its settings: " + AvError(r));

    s.videoStream = avformat_new_stream(s.format, nullptr);
    s.audioStream = avformat_new_stream(s.format, nullptr);
    if (!s.videoStream || !s.audioStream) return fail("out of memory");
    avcodec_parameters_from_context(s.videoStream->codecpar, s.video);
    avcodec_parameters_from_context(s.audioStream->codecpar, s.audio);
    s.videoStream->time_base = {1, 1000};
    s.videoStream->avg_frame_rate = s.video->framerate;
    s.audioStream->time_base = {1, kOpusRate};

    r = swr_alloc_set_opts2(&s.resampler, &stereo, s.audio->sample_fmt, kOpusRate, &stereo,
                            AV_SAMPLE_FMT_S16, kMixRate, 0, nullptr);
    if (r < 0 || swr_init(s.resampler) < 0) return fail("no resampler to 48 kHz");
    s.fifo = av_audio_fifo_alloc(s.audio->sample_fmt, 2, s.audio->frame_size * 4);
    s.scaler = sws_getContext(kWidth, kHeight, AV_PIX_FMT_RGBA, kWidth, kHeight, AV_PIX_FMT_YUV444P,
                              SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    s.picture = av_frame_alloc();
    s.packet = av_packet_alloc();
    if (!s.fifo || !s.scaler || !s.picture || !s.packet) return fail("out of memory");
    s.picture->format = AV_PIX_FMT_YUV444P;
    s.picture->width = kWidth;
    s.picture->height = kHeight;
    if (av_frame_get_buffer(s.picture, 0) < 0) return fail("out of memory");

    constexpr int kBufferSize = 1 << 16;
    auto* buffer = static_cast<uint8_t*>(av_malloc(kBufferSize));
    if (!buffer) return fail("out of memory");
    s.io = avio_alloc_context(buffer, kBufferSize, 1, &s.memory, nullptr, MemoryFile::Write,
                              MemoryFile::Seek);
    if (!s.io) {
        av_free(buffer);
        return fail("out of memory");
    }
    s.format->pb = s.io;
    // The sound's first block starts before zero by the encoder's delay, which
    // the container records and a player skips; shifting every time up to make
    // it non-negative would start the pictures late.
    s.format->avoid_negative_ts = 0;
    r = avformat_write_header(s.format, nullptr);
    if (r < 0) return fail("the WebM header: " + AvError(r));
    s.headerWritten = true;
    return true;
}

bool VideoWriter::AddFrame(const uint8_t* rgba, const int16_t* sound, size_t sampleFrames) {
    State& s = *s_;
    if (!s.failure.empty()) return false;
    if (!rgba) return s.Fail("frame " + std::to_string(s.frames + 1) + ": no picture to read");
    if (av_frame_make_writable(s.picture) < 0) return s.Fail("out of memory");
    const uint8_t* const planes[1] = {rgba};
    const int strides[1] = {kWidth * 4};
    sws_scale(s.scaler, planes, strides, 0, kHeight, s.picture->data, s.picture->linesize);
    s.picture->pts = s.frames;
    if (!s.Encode(s.video, s.videoStream, s.picture)) return false;
    ++s.frames;
    return s.QueueSound(sound, sampleFrames) && s.EncodeSound(false);
}

bool VideoWriter::Finish(std::string* error) {
    State& s = *s_;
    if (s.failure.empty() && s.headerWritten) {
        if (s.QueueSound(nullptr, 0) && s.EncodeSound(true) &&
            s.Encode(s.audio, s.audioStream, nullptr) &&
            s.Encode(s.video, s.videoStream, nullptr)) {
            const int r = av_write_trailer(s.format);
            if (r < 0) s.Fail("closing the container: " + AvError(r));
            avio_flush(s.io);
            if (s.io->error < 0) s.Fail("writing: " + AvError(s.io->error));
        }
    }
    if (!s.failure.empty()) {
        s.file.Discard();
        *error = s.failure;
        return false;
    }
    s.file.Write(s.memory.bytes.data(), s.memory.bytes.size());
    return s.file.Commit(error);
}
