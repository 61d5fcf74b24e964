// Windows Media Audio written through FFmpeg (WMA v2 in ASF), for test
// material and fuzz seeds: the player only reads it.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cstring>

#include "core/error.hpp"
#include "platform/av_backend.hpp"

namespace mivo {

namespace {

struct MemOut {
    std::string bytes;
    int64_t pos = 0;
};

int WriteCb(void* opaque, uint8_t* buf, int size) {
    auto* m = static_cast<MemOut*>(opaque);
    if (m->pos + size > static_cast<int64_t>(m->bytes.size())) m->bytes.resize(static_cast<size_t>(m->pos + size));
    std::memcpy(m->bytes.data() + m->pos, buf, static_cast<size_t>(size));
    m->pos += size;
    return size;
}

int64_t SeekCb(void* opaque, int64_t offset, int whence) {
    auto* m = static_cast<MemOut*>(opaque);
    if (whence & AVSEEK_SIZE) return static_cast<int64_t>(m->bytes.size());
    whence &= ~AVSEEK_FORCE;
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->pos : static_cast<int64_t>(m->bytes.size());
    if (base + offset < 0) return -1;
    m->pos = base + offset;
    return m->pos;
}

}  // namespace

std::string EncodeWindowsMedia(const int16_t* samples, size_t frames, int channels, int rate) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_WMAV2);
    const AVOutputFormat* asf = av_guess_format("asf", nullptr, nullptr);
    if (!codec || !asf) throw Error("Windows Media: no encoder in this FFmpeg");
    MemOut mem;
    AVFormatContext* fmt = nullptr;
    AVCodecContext* enc = nullptr;
    AVIOContext* io = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* pkt = nullptr;
    auto cleanup = [&] {
        av_packet_free(&pkt);
        av_frame_free(&frame);
        avcodec_free_context(&enc);
        if (fmt) avformat_free_context(fmt);
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    };
    try {
        if (avformat_alloc_output_context2(&fmt, asf, nullptr, nullptr) < 0) throw Error("Windows Media: no muxer");
        auto* buf = static_cast<uint8_t*>(av_malloc(32768));
        io = avio_alloc_context(buf, 32768, 1, &mem, nullptr, WriteCb, SeekCb);
        fmt->pb = io;
        fmt->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_BITEXACT;
        AVStream* st = avformat_new_stream(fmt, nullptr);
        enc = avcodec_alloc_context3(codec);
        enc->sample_rate = rate;
        av_channel_layout_default(&enc->ch_layout, channels);
        enc->sample_fmt = AV_SAMPLE_FMT_FLTP;
        enc->bit_rate = 64000 * channels;
        enc->flags |= AV_CODEC_FLAG_BITEXACT;
        if (fmt->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(enc, codec, nullptr) < 0) throw Error("Windows Media: the encoder cannot be opened");
        avcodec_parameters_from_context(st->codecpar, enc);
        st->time_base = AVRational{1, rate};
        if (avformat_write_header(fmt, nullptr) < 0) throw Error("Windows Media: no header");
        frame = av_frame_alloc();
        pkt = av_packet_alloc();
        const int n = enc->frame_size > 0 ? enc->frame_size : 1024;
        auto drain = [&] {
            while (avcodec_receive_packet(enc, pkt) == 0) {
                av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
                pkt->stream_index = st->index;
                av_interleaved_write_frame(fmt, pkt);
            }
        };
        for (size_t at = 0; at < frames; at += static_cast<size_t>(n)) {
            frame->nb_samples = n;
            frame->format = enc->sample_fmt;
            av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout);
            frame->sample_rate = rate;
            frame->pts = static_cast<int64_t>(at);
            av_frame_get_buffer(frame, 0);
            for (int c = 0; c < channels; ++c) {
                auto* dst = reinterpret_cast<float*>(frame->data[c]);
                for (int i = 0; i < n; ++i) {
                    const size_t f = at + static_cast<size_t>(i);
                    dst[i] = f < frames ? samples[f * static_cast<size_t>(channels) + static_cast<size_t>(c)] / 32768.0f : 0.0f;
                }
            }
            avcodec_send_frame(enc, frame);
            av_frame_unref(frame);
            drain();
        }
        avcodec_send_frame(enc, nullptr);
        drain();
        av_write_trailer(fmt);
        avio_flush(io);
    } catch (...) {
        cleanup();
        throw;
    }
    cleanup();
    return mem.bytes;
}

}  // namespace mivo
