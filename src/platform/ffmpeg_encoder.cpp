// Windows Media and movies written through FFmpeg, for test material, fuzz
// seeds, the benchmark and the demo's opening: the player only reads them.
// Every encoder runs with FFmpeg's bit-exact flags, so the same input gives
// the same file.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>

#include "core/error.hpp"
#include "platform/av_backend.hpp"

namespace mivo {

namespace {

// A growing in-memory file that the muxer writes into and seeks within. pos can lie before the end
// after a seek back.
struct MemOut {
    std::string bytes;
    int64_t pos = 0;
};

int WriteCb(void* opaque, uint8_t* buf, int size) {
    auto* m = static_cast<MemOut*>(opaque);
    // The string grows only when a write runs past its end; writes after a seek back overwrite in
    // place.
    if (m->pos + size > static_cast<int64_t>(m->bytes.size())) m->bytes.resize(static_cast<size_t>(m->pos + size));
    std::memcpy(m->bytes.data() + m->pos, buf, static_cast<size_t>(size));
    m->pos += size;
    return size;
}

int64_t SeekCb(void* opaque, int64_t offset, int whence) {
    auto* m = static_cast<MemOut*>(opaque);
    // AVSEEK_SIZE asks only for the current length.
    if (whence & AVSEEK_SIZE) return static_cast<int64_t>(m->bytes.size());
    whence &= ~AVSEEK_FORCE;
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->pos : static_cast<int64_t>(m->bytes.size());
    // Seeking past the end is allowed. The next WriteCb's resize fills the gap with zero bytes.
    if (base + offset < 0) return -1;
    m->pos = base + offset;
    return m->pos;
}

// One encoded stream of a file being written.
struct Track {
    AVCodecContext* enc = nullptr;
    AVStream* st = nullptr;
    // Next presentation time in the encoder's time base. For sound it is also the index of the
    // next sample frame to send.
    int64_t next_pts = 0;
};

// A container written into memory, with its encoders.
class MemoryMuxer {
  public:
    explicit MemoryMuxer(const char* format) {
        // The encoders' remarks (coefficients clipped) are not for the user.
        av_log_set_level(AV_LOG_QUIET);
        const AVOutputFormat* of = av_guess_format(format, nullptr, nullptr);
        if (!of || avformat_alloc_output_context2(&fmt_, of, nullptr, nullptr) < 0 || !fmt_)
            throw Error(std::string("encoding: no ") + format + " muxer in this FFmpeg");
        auto* buf = static_cast<uint8_t*>(av_malloc(32768));
        // A write flag of 1 and a seek callback let the muxer go back and rewrite fields after
        // writing the data.
        io_ = buf ? avio_alloc_context(buf, 32768, 1, &mem_, nullptr, WriteCb, SeekCb) : nullptr;
        if (!io_) {
            av_free(buf);
            Free();
            throw Error("encoding: out of memory");
        }
        fmt_->pb = io_;
        // Bit-exact muxing leaves out varying fields such as version strings, so the same input
        // gives the same bytes.
        fmt_->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_BITEXACT;
        pkt_ = av_packet_alloc();
        frame_ = av_frame_alloc();
    }
    ~MemoryMuxer() { Free(); }

    // A stream with an encoder that `setup` configures before it opens.
    template <class Setup>
    Track& Add(AVCodecID id, Setup setup) {
        const AVCodec* codec = avcodec_find_encoder(id);
        if (!codec)
            throw Error(std::string("encoding: no ") + avcodec_get_name(id) +
                        " encoder in this FFmpeg");
        // tracks_ is a deque, so this reference stays valid when later tracks are added.
        Track& t = tracks_.emplace_back();
        t.st = avformat_new_stream(fmt_, nullptr);
        t.enc = avcodec_alloc_context3(codec);
        if (!t.st || !t.enc) throw Error("encoding: out of memory");
        t.enc->flags |= AV_CODEC_FLAG_BITEXACT;
        // Containers that want codec headers out of band get them as extradata.
        if (fmt_->oformat->flags & AVFMT_GLOBALHEADER) t.enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        // setup must set at least the time base, which the stream copies below.
        setup(*t.enc);
        if (avcodec_open2(t.enc, codec, nullptr) < 0)
            throw Error(std::string("encoding: the ") + avcodec_get_name(id) +
                        " encoder cannot be opened");
        avcodec_parameters_from_context(t.st->codecpar, t.enc);
        // The muxer may change the stream time base in Begin, which is why Send rescales every
        // packet.
        t.st->time_base = t.enc->time_base;
        return t;
    }

    // Must come after every Add and before any Send.
    void Begin() {
        if (avformat_write_header(fmt_, nullptr) < 0)
            throw Error("encoding: the header cannot be written");
    }

    AVFrame* Frame() { return frame_; }

    // Sends a frame (null: the end) to a track's encoder and writes what
    // comes out.
    void Send(Track& t, AVFrame* frame) {
        avcodec_send_frame(t.enc, frame);
        // One frame can give zero or many packets; all of them are written before Send returns.
        while (avcodec_receive_packet(t.enc, pkt_) == 0) {
            av_packet_rescale_ts(pkt_, t.enc->time_base, t.st->time_base);
            pkt_->stream_index = t.st->index;
            av_interleaved_write_frame(fmt_, pkt_);
        }
    }

    // Sound from `at` up to `until` (frames; the end of the samples pads
    // with silence to a whole encoder frame).
    void SendSound(Track& t, const int16_t* samples, size_t frames, int channels, size_t until) {
        // Codecs that report no fixed frame size are given 1024 samples a frame.
        const int n = t.enc->frame_size > 0 ? t.enc->frame_size : 1024;
        // Whole frames are sent while the next frame starts below both until and the end of the
        // samples. For example, with n at 1152 and until at 1470, frames at 0 and 1152 are sent
        // and next_pts becomes 2304.
        for (; static_cast<size_t>(t.next_pts) < std::min(until, frames); t.next_pts += n) {
            const auto at = static_cast<size_t>(t.next_pts);
            frame_->nb_samples = n;
            frame_->format = t.enc->sample_fmt;
            av_channel_layout_copy(&frame_->ch_layout, &t.enc->ch_layout);
            frame_->sample_rate = t.enc->sample_rate;
            frame_->pts = t.next_pts;
            av_frame_get_buffer(frame_, 0);
            const bool planar = av_sample_fmt_is_planar(t.enc->sample_fmt);
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < n; ++i) {
                    const size_t f = at + static_cast<size_t>(i);
                    const int16_t v =
                        f < frames
                            ? samples[f * static_cast<size_t>(channels) + static_cast<size_t>(c)]
                            : 0;
                    // There are three layouts: planar float scaled by 32768 into about -1 to 1,
                    // planar 16-bit, or 16-bit interleaved in data[0].
                    if (t.enc->sample_fmt == AV_SAMPLE_FMT_FLTP)
                        reinterpret_cast<float*>(frame_->data[c])[i] = v / 32768.0f;
                    else if (planar)
                        reinterpret_cast<int16_t*>(frame_->data[c])[i] = v;
                    else
                        reinterpret_cast<int16_t*>(frame_->data[0])[i * channels + c] = v;
                }
            Send(t, frame_);
            av_frame_unref(frame_);
        }
    }

    std::string Finish() {
        // A null frame for each track flushes the frames its encoder still holds before the
        // trailer is written.
        for (Track& t : tracks_) Send(t, nullptr);
        av_write_trailer(fmt_);
        // Pushes the last buffered bytes through WriteCb before the string is taken.
        avio_flush(io_);
        return std::move(mem_.bytes);
    }

  private:
    void Free() {
        av_packet_free(&pkt_);
        av_frame_free(&frame_);
        for (Track& t : tracks_) avcodec_free_context(&t.enc);
        // Also frees the streams made by Add; the custom io_ is released separately below.
        if (fmt_) avformat_free_context(fmt_);
        fmt_ = nullptr;
        if (io_) {
            av_freep(&io_->buffer);
            avio_context_free(&io_);
        }
    }

    MemOut mem_;
    AVFormatContext* fmt_ = nullptr;
    AVIOContext* io_ = nullptr;
    AVPacket* pkt_ = nullptr;
    AVFrame* frame_ = nullptr;
    std::deque<Track> tracks_;  // tracks keep their places as more are added
};

Track& AddSound(MemoryMuxer& mux, AVCodecID id, int channels, int rate, AVSampleFormat fmt,
                int64_t bit_rate) {
    return mux.Add(id, [&](AVCodecContext& c) {
        c.sample_rate = rate;
        av_channel_layout_default(&c.ch_layout, channels);
        c.sample_fmt = fmt;
        c.bit_rate = bit_rate;
        c.time_base = AVRational{1, rate};
    });
}

}  // namespace

std::string EncodeWindowsMedia(const int16_t* samples, size_t frames, int channels, int rate) {
    MemoryMuxer mux("asf");
    Track& sound =
        AddSound(mux, AV_CODEC_ID_WMAV2, channels, rate, AV_SAMPLE_FMT_FLTP, 64000 * channels);
    mux.Begin();
    mux.SendSound(sound, samples, frames, channels, frames);
    return mux.Finish();
}

std::string EncodeMovie(const MovieRecipe& recipe) {
    if (recipe.width < 2 || recipe.height < 2 || recipe.fps < 1 || recipe.frames < 1 ||
        !recipe.draw)
        throw Error("encoding: a movie needs a size, a rate, pictures and a way to draw them");
    const bool wm = recipe.kind == MovieRecipe::kWindowsMedia;
    MemoryMuxer mux(wm ? "asf" : "avi");
    Track& video = mux.Add(wm ? AV_CODEC_ID_WMV2 : AV_CODEC_ID_MPEG4, [&](AVCodecContext& c) {
        c.width = recipe.width;
        c.height = recipe.height;
        c.pix_fmt = AV_PIX_FMT_YUV420P;
        c.time_base = AVRational{1, recipe.fps};
        c.framerate = AVRational{recipe.fps, 1};
        c.gop_size = recipe.key_interval;
        c.max_b_frames = 0;
        c.bit_rate = recipe.bit_rate;
        c.thread_count = 1;
    });
    // The AVI carries the MPEG-4 part 2 pictures under the FMP4 tag.
    if (!wm) video.st->codecpar->codec_tag = MKTAG('F', 'M', 'P', '4');
    // Samples are read as interleaved in the clamped channel count, and a trailing partial frame
    // is ignored.
    const int channels = std::clamp(recipe.channels, 1, 2);
    const size_t sound_frames = recipe.samples.size() / static_cast<size_t>(channels);
    Track* sound = nullptr;
    // A sound track is added only when the samples hold at least one whole frame.
    if (sound_frames > 0)
        sound = &AddSound(mux, wm ? AV_CODEC_ID_WMAV2 : AV_CODEC_ID_MP2, channels, recipe.rate,
                          wm ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_S16,
                          wm ? 64000 * channels : 96000 * channels);
    mux.Begin();

    std::vector<uint32_t> rgb(static_cast<size_t>(recipe.width) *
                              static_cast<size_t>(recipe.height));
    const ptrdiff_t pitch = static_cast<ptrdiff_t>(recipe.width) * 4;
    // At equal sizes, with point sampling and bit-exact flags, only the colour format changes, and
    // deterministically. BGR0 in memory matches 0x00RRGGBB words on a little-endian machine.
    std::unique_ptr<SwsContext, void (*)(SwsContext*)> sws(
        sws_getContext(recipe.width, recipe.height, AV_PIX_FMT_BGR0, recipe.width, recipe.height,
                       AV_PIX_FMT_YUV420P, SWS_POINT | SWS_BITEXACT | SWS_ACCURATE_RND, nullptr,
                       nullptr, nullptr),
        sws_freeContext);
    if (!sws) throw Error("encoding: the pictures cannot be converted");
    AVFrame* f = mux.Frame();
    for (int i = 0; i < recipe.frames; ++i) {
        recipe.draw(i, rgb.data(), pitch);
        f->format = AV_PIX_FMT_YUV420P;
        f->width = recipe.width;
        f->height = recipe.height;
        // Picture i has time i in the 1/fps time base.
        f->pts = i;
        // Each picture gets a fresh buffer, because the unref below releases the previous one.
        if (av_frame_get_buffer(f, 0) < 0) throw Error("encoding: out of memory");
        const uint8_t* src[4] = {reinterpret_cast<const uint8_t*>(rgb.data()), nullptr, nullptr,
                                 nullptr};
        const int src_pitch[4] = {static_cast<int>(pitch), 0, 0, 0};
        sws_scale(sws.get(), src, src_pitch, 0, recipe.height, f->data, f->linesize);
        mux.Send(video, f);
        av_frame_unref(f);
        // The sound up to the end of this picture, so the file interleaves.
        if (sound)
            mux.SendSound(*sound, recipe.samples.data(), sound_frames, channels,
                          static_cast<size_t>(int64_t(i + 1) * recipe.rate / recipe.fps));
    }
    // Sends the sound that lasts beyond the last picture, padding the final frame with silence.
    if (sound) mux.SendSound(*sound, recipe.samples.data(), sound_frames, channels, sound_frames);
    return mux.Finish();
}

}  // namespace mivo
