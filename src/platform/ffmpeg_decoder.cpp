// Windows Media (and FLAC) through FFmpeg, reading the source stream through
// a custom I/O context: no working file is made.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/error.hpp"
#include "platform/av_backend.hpp"
#include "platform/av_input.hpp"

namespace mivo {

namespace {

// Decodes the best audio stream of a TAvInput into interleaved 16-bit PCM of at most two channels,
// at the source's rate, and presents it as a byte stream. Read drains pending_, which Decode
// refills one decoded frame at a time. Seek either jumps through the container index and lets
// Decode drop the samples before seek_target_, or decodes forward and throws the bytes away.
class TFfmpegDecoder : public IPcmDecoder {
public:
  TFfmpegDecoder(std::unique_ptr<TStream> source, const std::string& name)
      : src_(std::move(source)), name_(name), input_(std::make_unique<TAvInput>(*src_, name)) {
      fmt_ctx_ = input_->Context();
      const AVCodec* codec = nullptr;
      stream_ = av_find_best_stream(fmt_ctx_, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
      if (stream_ < 0 || !codec) Fail("no sound that can be decoded");
      AVStream* st = fmt_ctx_->streams[stream_];
      codec_ = avcodec_alloc_context3(codec);
      if (!codec_ || avcodec_parameters_to_context(codec_, st->codecpar) < 0 ||
          avcodec_open2(codec_, codec, nullptr) < 0)
          Fail("the sound's codec cannot be opened");
      const int rate = codec_->sample_rate;
      const int channels = codec_->ch_layout.nb_channels;
      if (rate < 1 || rate > 384000 || channels < 1) Fail("bad sound format");
      // Sources with more than two channels are mixed down to stereo by the resampler.
      fmt_ = TWaveFormat::Pcm(std::min(channels, 2), rate, 16);
      AVChannelLayout out_layout;
      av_channel_layout_default(&out_layout, fmt_.channels);
      // Only the layout and sample format change; the rates are equal, so each input frame gives
      // about as many output frames.
      if (swr_alloc_set_opts2(&swr_, &out_layout, AV_SAMPLE_FMT_S16, rate, &codec_->ch_layout,
                              codec_->sample_fmt, rate, 0, nullptr) < 0 ||
          swr_init(swr_) < 0)
          Fail("the samples cannot be converted");
      int64_t frames = 0;
      // Length in sample frames at the output rate. For example, a duration of 90000 at a time
      // base of 1/1000 and a rate of 44100 gives 3969000 frames.
      if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
          frames = av_rescale_q(st->duration, st->time_base, AVRational{1, rate});
      else if (fmt_ctx_->duration != AV_NOPTS_VALUE && fmt_ctx_->duration > 0)
          frames =
              av_rescale_q(fmt_ctx_->duration, AVRational{1, AV_TIME_BASE}, AVRational{1, rate});
      if (frames <= 0) Fail("the length is not known");
      // Size in bytes is frames times FrameBytes; Read never passes it.
      size_ = frames * fmt_.FrameBytes();
      packet_ = av_packet_alloc();
      frame_ = av_frame_alloc();
  }
    ~TFfmpegDecoder() override { Free(); }

    const TWaveFormat& Format() const override { return fmt_; }
    int64_t Size() override { return size_; }
    int64_t Position() override { return pos_; }

    int64_t Seek(int64_t position) override {
        const int fb = fmt_.FrameBytes();
        // AlignedPosition limits the request to size_ and to whole frames of fb bytes.
        const int64_t target = AlignedPosition(position, size_, fb);
        if (target == pos_) return pos_;
        AVStream* st = fmt_ctx_->streams[stream_];
        // Where the file's times count samples (FLAC), a far jump goes
        // through the index and the samples before the target are dropped
        // by their times. Elsewhere (Windows Media counts milliseconds) the
        // exact place is found by decoding up to it: on from here when it
        // lies ahead, from the start when it lies behind.
        const bool exact = st->time_base.num == 1 && st->time_base.den == static_cast<int>(fmt_.samples_per_sec);
        // Only jumps longer than two seconds use the index. At 44100 Hz stereo, avg_bytes_per_sec
        // is 176400, so the jump must exceed 352800 bytes.
        if (exact && std::abs(target - pos_) > 2 * static_cast<int64_t>(fmt_.avg_bytes_per_sec)) {
            // Stream timestamps count from start_time, so start_time is added to the target frame.
            Restart(target / fb + (st->start_time != AV_NOPTS_VALUE ? st->start_time : 0));
            // -1 tells Decode to take its position from the next frame's timestamp. seek_target_
            // is set after Restart, which clears it, so Decode drops whatever lies before the
            // target.
            decoded_ = -1;
            seek_target_ = target;
            pos_ = target;
            return pos_;
        }
        if (target < pos_) {
            // A jump backward without exact times restarts from the beginning and decodes forward
            // again.
            Restart(0);
            decoded_ = 0;
            pos_ = 0;
        }
        std::vector<uint8_t> skip(65536);
        // Read advances pos_. If decoding stops first, the loop ends with pos_ short of the
        // target, and that is the value returned.
        while (pos_ < target && Read(skip.data(), std::min<int64_t>(target - pos_, 65536)) > 0) {
        }
        return pos_;
    }

    int64_t Read(void* buffer, int64_t count) override {
        // The clamp keeps any samples a codec gives beyond the known length from ever being
        // exposed.
        count = std::clamp<int64_t>(count, 0, size_ - pos_);
        auto* out = static_cast<uint8_t*>(buffer);
        int64_t done = 0;
        while (done < count) {
            // When pending_ is spent, Decode refills it. False means no more samples, so the read
            // returns short.
            if (pending_at_ >= pending_.size() && !Decode()) break;
            const int64_t n = std::min<int64_t>(count - done, static_cast<int64_t>(pending_.size() - pending_at_));
            std::memcpy(out + done, pending_.data() + pending_at_, static_cast<size_t>(n));
            pending_at_ += static_cast<size_t>(n);
            done += n;
        }
        pos_ += done;
        return done;
    }

private:
    void Restart(int64_t ts) {
        // If the index seek fails, the stream falls back to its very start with AVSEEK_FLAG_ANY,
        // so decoding can go on.
        if (av_seek_frame(fmt_ctx_, stream_, ts, AVSEEK_FLAG_BACKWARD) < 0)
            av_seek_frame(fmt_ctx_, stream_, 0, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
        // Flushing the codec and re-initialising swr drops samples held from before the jump, so
        // they do not appear after it.
        avcodec_flush_buffers(codec_);
        swr_init(swr_);
        pending_.clear();
        pending_at_ = 0;
        eof_ = false;
        seek_target_ = 0;
    }
    [[noreturn]] void Fail(const std::string& what) {
        Free();
        throw FormatError(name_ + ": " + what);
    }
    void Free() {
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        swr_free(&swr_);
        avcodec_free_context(&codec_);
    }

    // The next decoded samples into pending_; false at the end. After a seek
    // the samples before the target are dropped, by the frames' times.
    bool Decode() {
        const int fb = fmt_.FrameBytes();
        for (;;) {
            // Takes a ready frame first; on EAGAIN it feeds the next packet and tries again.
            const int r = avcodec_receive_frame(codec_, frame_);
            if (r == 0) {
                if (decoded_ < 0) {
                    // The first samples after a jump: their place from their time.
                    AVStream* st = fmt_ctx_->streams[stream_];
                    const int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
                    // The timestamp minus start_time, times the frame bytes, gives the byte
                    // position. For example, 44100 with a start of 0 at 4 bytes a frame gives
                    // 176400. Without a timestamp, the target itself is taken.
                    decoded_ = frame_->best_effort_timestamp != AV_NOPTS_VALUE
                                   ? (frame_->best_effort_timestamp - start) * fb
                                   : seek_target_;
                }
                // An upper bound on output frames, including what swr still holds. The buffer is
                // sized to it before converting and trimmed afterwards to what was produced.
                const int max_out = swr_get_out_samples(swr_, frame_->nb_samples);
                pending_.resize(static_cast<size_t>(std::max(max_out, 0)) * fb);
                uint8_t* dst = pending_.data();
                const int got = swr_convert(swr_, &dst, max_out, const_cast<const uint8_t**>(frame_->extended_data),
                                            frame_->nb_samples);
                av_frame_unref(frame_);
                pending_.resize(static_cast<size_t>(std::max(got, 0)) * fb);
                pending_at_ = 0;
                const int64_t first = decoded_;
                decoded_ += static_cast<int64_t>(pending_.size());
                // Skips the bytes before seek_target_. For example, a frame starting at 176000
                // with a target of 176400 skips 400 of its 4096 bytes.
                if (seek_target_ > first) pending_at_ = static_cast<size_t>(std::min<int64_t>(seek_target_ - first, static_cast<int64_t>(pending_.size())));
                // A frame lying wholly before the target is dropped and the loop goes on; once any
                // byte is kept, the target is cleared.
                if (pending_at_ < pending_.size()) {
                    seek_target_ = 0;
                    return true;
                }
                continue;
            }
            // The end, or damaged data that ends the sound.
            if (r != AVERROR(EAGAIN) || eof_) return false;
            const int rd = av_read_frame(fmt_ctx_, packet_);
            // Out of packets: a null packet drains the codec, which then hands out its last frames
            // and finally returns AVERROR_EOF.
            if (rd < 0) {
                eof_ = true;
                avcodec_send_packet(codec_, nullptr);
                continue;
            }
            // Packets of other streams are discarded.
            if (packet_->stream_index == stream_) avcodec_send_packet(codec_, packet_);
            av_packet_unref(packet_);
        }
    }

    std::unique_ptr<TStream> src_;
    std::string name_;
    std::unique_ptr<TAvInput> input_;
    AVFormatContext* fmt_ctx_ = nullptr;  // the input's
    AVCodecContext* codec_ = nullptr;
    SwrContext* swr_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    int stream_ = -1;
    TWaveFormat fmt_;
    int64_t size_ = 0, pos_ = 0;
    // Converted bytes of one decoded frame; pending_at_ is the next unread byte.
    std::vector<uint8_t> pending_;
    size_t pending_at_ = 0;
    bool eof_ = false;
    int64_t decoded_ = 0;      // byte position of the next decoded sample; -1 until known after a seek
    int64_t seek_target_ = 0;  // samples before this are dropped
};

}  // namespace

std::unique_ptr<IPcmDecoder> OpenFfmpeg(std::unique_ptr<TStream> source, const std::string& name) {
    return std::make_unique<TFfmpegDecoder>(std::move(source), name);
}

}  // namespace mivo
