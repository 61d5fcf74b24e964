// The pictures of movies through FFmpeg: every video format Debian's FFmpeg
// decodes, read through the player's stream (no working file), converted
// to the 32-bit pixels of the player's surfaces by libswscale.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <memory>

#include "core/error.hpp"
#include "platform/av_backend.hpp"
#include "platform/av_input.hpp"

namespace mivo {

namespace {

// Pictures larger than this are refused before anything is allocated.
constexpr int kMaxSide = 8192;
constexpr int64_t kMaxPixels = int64_t(4096) * 4096;
// Packets read in a row without a picture before a stream counts as broken.
constexpr int kMaxBarrenPackets = 4096;

class TFfmpegVideo : public IVideoDecoder {
  public:
    // The source is moved into src_ before input_ is built from *src_, and src_ is declared first,
    // so it exists while input_ reads through it. Any failure calls Fail, which frees what was
    // allocated so far and throws FormatError.
    TFfmpegVideo(std::unique_ptr<TStream> source, const std::string& name, bool exact)
        : src_(std::move(source)), name_(name), input_(std::make_unique<TAvInput>(*src_, name)) {
        fmt_ = input_->Context();
        const AVCodec* codec = nullptr;
        // Gives the stream index and the decoder FFmpeg picks for it; a negative index means no
        // video stream.
        stream_ = av_find_best_stream(fmt_, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        if (stream_ < 0 || !codec) Fail("no pictures that can be decoded");
        // Only records whether an audio stream exists; no sound is decoded here.
        has_sound_ = av_find_best_stream(fmt_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0;
        AVStream* st = fmt_->streams[stream_];
        codec_ = avcodec_alloc_context3(codec);
        if (!codec_ || avcodec_parameters_to_context(codec_, st->codecpar) < 0)
            Fail("the pictures' codec cannot be opened");
        // Headless runs compare pictures exactly: the decoder and the
        // conversion then take the paths that give the same bytes on every
        // processor.
        if (exact) codec_->flags |= AV_CODEC_FLAG_BITEXACT;
        // A thread_count of 0 lets FFmpeg choose; 1 keeps decoding on one thread when exact.
        codec_->thread_count = exact ? 1 : 0;
        if (avcodec_open2(codec_, codec, nullptr) < 0) Fail("the pictures' codec cannot be opened");
        width_ = codec_->width;
        height_ = codec_->height;
        if (width_ < 1 || height_ < 1 || width_ > kMaxSide || height_ > kMaxSide ||
            int64_t(width_) * height_ > kMaxPixels)
            Fail("bad picture size " + std::to_string(width_) + " x " + std::to_string(height_));
        // The duration is clipped to INT32_MAX to fit the interface's int32_t; an unknown or
        // non-positive length is refused.
        length_ = static_cast<int32_t>(std::min<int64_t>(input_->DurationMs(stream_), INT32_MAX));
        if (length_ <= 0) Fail("the length is not known");
        const AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
        // The length of one frame in ms: at 25/1 frames a second, av_rescale(1000, 1, 25) = 40; at
        // 30000/1001 it is 1000·1001/30000 ≈ 33. It is clamped to 1..1000, and is 40 when no rate
        // is known. Decode uses it for frames that carry no duration.
        frame_ms_ = rate.num > 0 && rate.den > 0
                        ? std::clamp<int64_t>(av_rescale(1000, rate.den, rate.num), 1, 1000)
                        : 40;
        // Timestamps are measured from the stream's start, so the first picture lands near 0 ms.
        start_ = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
        // Source and target have the same size, so point sampling only changes the pixel format.
        sws_flags_ = exact ? SWS_POINT | SWS_BITEXACT | SWS_ACCURATE_RND : SWS_POINT;
        packet_ = av_packet_alloc();
        frame_ = av_frame_alloc();
        if (!packet_ || !frame_) Fail("out of memory");
    }
    ~TFfmpegVideo() override { Free(); }

    int32_t Width() const override { return width_; }
    int32_t Height() const override { return height_; }
    int32_t LengthMs() const override { return length_; }
    bool HasSound() const override { return has_sound_; }
    std::string Problem() const override { return problem_; }

    // Alternates between asking for a frame and feeding one more packet until a frame comes, the
    // data ends, or an error occurs. It returns false at the end or on damage, with the first
    // reason kept in problem_.
    bool Decode(int32_t& start_ms, int32_t& end_ms) override {
        av_frame_unref(frame_);
        int barren = 0;
        for (;;) {
            const int r = avcodec_receive_frame(codec_, frame_);
            if (r == 0) break;
            // Once eof_ is set, the decoder has been flushed, so EAGAIN also ends the stream. EOF
            // and EAGAIN end quietly; any other error is recorded as damage.
            if (r != AVERROR(EAGAIN) || eof_) {
                if (r != AVERROR_EOF && r != AVERROR(EAGAIN))
                    Damaged("a picture cannot be decoded");
                return false;
            }
            // Packets of other streams count too, since every packet read raises barren.
            if (++barren > kMaxBarrenPackets) {
                Damaged("no picture in the stream's data");
                return false;
            }
            const int rd = av_read_frame(fmt_, packet_);
            if (rd < 0) {
                if (rd != AVERROR_EOF) Damaged("the file cannot be read to its end");
                eof_ = true;
                // A null packet switches the decoder to draining, so its buffered frames come out
                // on the next receive.
                avcodec_send_packet(codec_, nullptr);
                continue;
            }
            if (packet_->stream_index == stream_) {
                const int sr = avcodec_send_packet(codec_, packet_);
                // A damaged packet is skipped; the pictures go on with the
                // next one the decoder can use.
                if (sr < 0 && sr != AVERROR(EAGAIN)) ++errors_;
            }
            // Packets of other streams are dropped here unread.
            av_packet_unref(packet_);
        }
        // Convert and the player's surfaces keep the size fixed at opening.
        if (frame_->width != width_ || frame_->height != height_) {
            Damaged("the picture size changes inside the movie");
            return false;
        }
        const AVStream* st = fmt_->streams[stream_];
        // A picture without a timestamp follows the previous one's end.
        int64_t start = next_ms_;
        if (frame_->best_effort_timestamp != AV_NOPTS_VALUE)
            start = av_rescale_q(frame_->best_effort_timestamp - start_, st->time_base,
                                 AVRational{1, 1000});
        // The upper bound leaves room for a duration of up to 1000 ms, so end_ms still fits
        // int32_t. Example: timestamp 90000 at time base 1/90000 and start 0 gives 1000 ms; a
        // pkt_duration of 3600 gives 40 ms, so the picture spans 1000–1040.
        start = std::clamp<int64_t>(start, 0, INT32_MAX - 1000);
        int64_t duration =
            frame_->pkt_duration > 0
                ? av_rescale_q(frame_->pkt_duration, st->time_base, AVRational{1, 1000})
                : frame_ms_;
        duration = std::clamp<int64_t>(duration, 1, 1000);
        start_ms = static_cast<int32_t>(start);
        end_ms = static_cast<int32_t>(start + duration);
        next_ms_ = end_ms;
        return true;
    }

    void Convert(uint8_t* pixels, ptrdiff_t pitch) override {
        // After Seek or before the first Decode, the frame is unreferenced and nothing is written.
        if (!frame_->data[0]) return;
        // The cached context is reused while the frame's format stays the same.
        sws_ = sws_getCachedContext(sws_, width_, height_,
                                    static_cast<AVPixelFormat>(frame_->format), width_, height_,
                                    AV_PIX_FMT_BGR0, sws_flags_, nullptr, nullptr, nullptr);
        if (!sws_) return;
        uint8_t* dst[4] = {pixels, nullptr, nullptr, nullptr};
        const int dst_pitch[4] = {static_cast<int>(pitch), 0, 0, 0};
        // pitch is in bytes and must hold at least 4 × width bytes a row.
        sws_scale(sws_, frame_->data, frame_->linesize, 0, height_, dst, dst_pitch);
        // The fourth byte of the player's 32-bit pixels is 0.
        for (int y = 0; y < height_; ++y) {
            // Only the width pixels of each row are masked; any padding past them is left as
            // sws_scale wrote it.
            auto* row = reinterpret_cast<uint32_t*>(pixels + y * pitch);
            for (int x = 0; x < width_; ++x) row[x] &= 0x00FFFFFFu;
        }
    }

    void Seek(int32_t ms) override {
        const AVStream* st = fmt_->streams[stream_];
        // This is the inverse of Decode's timing: ms is turned into the stream's time base and
        // start_ is added. Negative ms counts as 0.
        const int64_t ts =
            av_rescale_q(std::max(ms, 0), AVRational{1, 1000}, st->time_base) + start_;
        // BACKWARD lands on a keyframe at or before the target; if that fails, the seek goes back
        // to the stream's start.
        if (av_seek_frame(fmt_, stream_, ts, AVSEEK_FLAG_BACKWARD) < 0)
            av_seek_frame(fmt_, stream_, start_, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
        // Drops the frames the decoder buffered from the old position; next_ms_ restarts at 0 for
        // pictures without timestamps.
        avcodec_flush_buffers(codec_);
        av_frame_unref(frame_);
        eof_ = false;
        next_ms_ = 0;
    }

  private:
    void Damaged(const std::string& what) {
        // Only the first problem is kept.
        if (problem_.empty()) problem_ = name_ + ": " + what;
    }
    [[noreturn]] void Fail(const std::string& what) {
        // A constructor that throws runs no destructor, so the raw FFmpeg objects are released
        // here; src_ and input_ free themselves.
        Free();
        throw FormatError(name_ + ": " + what);
    }
    void Free() {
        // Each release leaves its pointer null, so the objects are freed at most once.
        sws_freeContext(sws_);
        sws_ = nullptr;
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        avcodec_free_context(&codec_);
    }

    std::unique_ptr<TStream> src_;
    std::string name_;
    std::unique_ptr<TAvInput> input_;
    // Owned by input_ and never freed here.
    AVFormatContext* fmt_ = nullptr;  // the input's
    AVCodecContext* codec_ = nullptr;
    SwsContext* sws_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    int stream_ = -1;
    int width_ = 0, height_ = 0;
    int32_t length_ = 0;
    // frame_ms_ is the fallback duration, start_ the stream's start in its time base, and next_ms_
    // the end of the last picture.
    int64_t frame_ms_ = 40, start_ = 0, next_ms_ = 0;
    int sws_flags_ = SWS_POINT;
    bool has_sound_ = false, eof_ = false;
    // Counts packets the decoder refused; it is only counted, never reported.
    int errors_ = 0;
    std::string problem_;
};

}  // namespace

std::unique_ptr<IVideoDecoder> OpenFfmpegVideo(std::unique_ptr<TStream> source,
                                               const std::string& name, bool exact) {
    // The constructor's FormatError passes through to the caller.
    return std::make_unique<TFfmpegVideo>(std::move(source), name, exact);
}

}  // namespace mivo
