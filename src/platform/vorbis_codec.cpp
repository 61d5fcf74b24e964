// Ogg Vorbis: decoding through libvorbisfile over a stream, and encoding
// through libvorbisenc (for sounds made at build time).
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/error.hpp"
#include "platform/av_backend.hpp"

namespace mivo {

namespace {

// Returns the number of whole items read, as fread does, so a partial item is dropped. A size of 0
// returns 0 at once instead of dividing by it. A failed or empty read also gives 0.
size_t ReadCb(void* ptr, size_t size, size_t n, void* src) {
    if (size == 0) return 0;
    const int64_t got = static_cast<TStream*>(src)->Read(ptr, static_cast<int64_t>(size * n));
    return got > 0 ? static_cast<size_t>(got) / size : 0;
}

// Reports -1 to vorbisfile when SeekTarget gives a negative position, and leaves the stream where
// it was. Otherwise it moves the stream and reports success.
int SeekCb(void* src, ogg_int64_t offset, int whence) {
    TStream* s = static_cast<TStream*>(src);
    const int64_t target = SeekTarget(*s, offset, whence);
    if (target < 0) return -1;
    s->SetPosition(target);
    return 0;
}

long TellCb(void* src) { return static_cast<long>(static_cast<TStream*>(src)->Position()); }

// The last page of a whole Ogg stream is complete and ends the stream; a
// file cut short has neither.
bool EndsWhole(TStream& s) {
    // Scans at most the last 70000 bytes. That exceeds the largest Ogg page (27 + 255 + 255·255 =
    // 65307 bytes), so a last page that ends the file lies wholly inside it.
    const int64_t size = s.Size();
    const int64_t from = std::max<int64_t>(0, size - 70000);
    std::vector<uint8_t> tail(static_cast<size_t>(size - from));
    s.SetPosition(from);
    if (s.Read(tail.data(), static_cast<int64_t>(tail.size())) != static_cast<int64_t>(tail.size())) return false;
    // Searches backwards, so the first "OggS" found is taken as the last page. A tail shorter than
    // the 27-byte page header skips the loop and counts as cut short.
    for (int64_t i = static_cast<int64_t>(tail.size()) - 27; i >= 0; --i) {
        if (std::memcmp(tail.data() + i, "OggS", 4) != 0) continue;
        const size_t at = static_cast<size_t>(i);
        const int segs = tail[at + 26];
        if (at + 27 + static_cast<size_t>(segs) > tail.size()) return false;
        size_t body = 0;
        for (int k = 0; k < segs; ++k) body += tail[at + 27 + static_cast<size_t>(k)];
        // The body length is the sum of the lacing values. For example, 2 segments of 255 and 10
        // give 265, so the page must end at at + 27 + 2 + 265. Header byte 5 must also carry the
        // end-of-stream flag.
        return (tail[at + 5] & 0x04) && at + 27 + static_cast<size_t>(segs) + body == tail.size();
    }
    return false;
}

class TVorbisDecoder : public IPcmDecoder {
public:
    TVorbisDecoder(std::unique_ptr<TStream> source, const std::string& name) : src_(std::move(source)) {
        if (!EndsWhole(*src_)) throw FormatError(name + ": the Ogg stream is cut short (truncated or damaged)");
        // EndsWhole left the stream near its end, so it is rewound before vorbisfile reads the
        // headers.
        src_->SetPosition(0);
        // The close callback is null, so vorbisfile never closes the stream; src_ keeps ownership
        // of it.
        const ov_callbacks cb{ReadCb, SeekCb, nullptr, TellCb};
        if (ov_open_callbacks(src_.get(), &vf_, nullptr, 0, cb) != 0)
            throw FormatError(name + ": not an Ogg Vorbis stream");
        // Set only after a successful open, so the destructor calls ov_clear only on an opened
        // file.
        open_ = true;
        const vorbis_info* vi = ov_info(&vf_, -1);
        const ogg_int64_t total = ov_pcm_total(&vf_, -1);
        const char* problem = !vi || vi->channels < 1 || vi->rate < 1 || total < 0 ? "damaged Ogg Vorbis headers"
                              : total == 0 ? "damaged Ogg Vorbis data (no samples can be found)"
                                           : nullptr;
        if (problem) {
            // The destructor does not run for a decoder that is not made.
            ov_clear(&vf_);
            throw FormatError(name + ": " + problem);
        }
        channels_ = vi->channels;
        // The output is 16-bit PCM with at most 2 channels. Read writes only those first channels
        // of each frame.
        fmt_ = TWaveFormat::Pcm(std::min(channels_, 2), static_cast<int>(vi->rate), 16);
        // The size is in bytes. For example, 44100 frames in stereo (4 bytes per frame) give
        // 176400.
        size_ = total * fmt_.FrameBytes();
    }
    ~TVorbisDecoder() override {
        if (open_) ov_clear(&vf_);
    }

    const TWaveFormat& Format() const override { return fmt_; }
    int64_t Size() override { return size_; }
    int64_t Position() override { return pos_; }
    int64_t Seek(int64_t position) override {
        const int fb = fmt_.FrameBytes();
        const int64_t p = AlignedPosition(position, size_, fb);
        // p is converted to a frame number. If the seek fails, pos_ keeps its old value and that
        // value is returned.
        if (ov_pcm_seek(&vf_, p / fb) == 0) pos_ = p;
        return pos_;
    }
    int64_t Read(void* buffer, int64_t count) override {
        // The count is limited to what remains and then cut to whole frames. For example, 10 bytes
        // with 4-byte frames gives 8.
        count = std::clamp<int64_t>(count, 0, size_ - pos_);
        const int fb = fmt_.FrameBytes();
        count -= count % fb;
        auto* out = static_cast<char*>(buffer);
        int64_t done = 0;
        int holes = 0;
        while (done < count) {
            float** pcm = nullptr;
            int section = 0;
            // Asks for no more frames than still fit in the buffer, and never more than 4096 per
            // call.
            const long frames = ov_read_float(&vf_, &pcm, static_cast<int>(std::min<int64_t>((count - done) / fb, 4096)), &section);
            // Up to 63 holes are skipped; the 64th ends the read.
            if (frames == OV_HOLE && ++holes < 64) continue;  // a gap in the data: go on after it
            if (frames <= 0) break;                            // the end, or data that cannot be read
            const vorbis_info* vi = ov_info(&vf_, section);
            if (!vi || vi->channels != channels_) break;       // a chained stream of another shape ends here
            for (long i = 0; i < frames; ++i)
                for (int c = 0; c < fmt_.channels; ++c) {
                    // The sample is clamped and then rounded to nearest. For example, 0.5 gives
                    // lrint(16383.5) = 16384. The two bytes are then written low byte first.
                    const float v = std::clamp(pcm[c][i], -1.0f, 1.0f);
                    const auto s = static_cast<int16_t>(std::lrint(v * 32767.0f));
                    out[done++] = static_cast<char>(s & 0xFF);
                    out[done++] = static_cast<char>((s >> 8) & 0xFF);
                }
        }
        pos_ += done;
        return done;
    }

private:
    std::unique_ptr<TStream> src_;
    OggVorbis_File vf_{};
    bool open_ = false;
    int channels_ = 0;
    TWaveFormat fmt_;
    int64_t size_ = 0, pos_ = 0;
};

}  // namespace

// A FormatError from the constructor reaches the caller, and no decoder is returned.
std::unique_ptr<IPcmDecoder> OpenVorbis(std::unique_ptr<TStream> source, const std::string& name) {
    return std::make_unique<TVorbisDecoder>(std::move(source), name);
}

// samples holds frames × channels interleaved values. quality is passed unchanged to
// vorbis_encode_init_vbr.
std::string EncodeOggVorbis(const int16_t* samples, size_t frames, int channels, int rate, float quality) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    // On failure, only vi has been set up, so it is the only thing cleared before throwing.
    if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
        vorbis_info_clear(&vi);
        throw Error("Ogg Vorbis: the encoder does not take " + std::to_string(channels) + " channels at " +
                    std::to_string(rate) + " Hz");
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "ENCODER", "mivotool");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 0x4D69766F);  // a fixed serial: the same sound gives the same file
    std::string out;
    auto put = [&](const ogg_page& pg) {
        out.append(reinterpret_cast<const char*>(pg.header), static_cast<size_t>(pg.header_len));
        out.append(reinterpret_cast<const char*>(pg.body), static_cast<size_t>(pg.body_len));
    };
    ogg_packet h, hc, hcode;
    // The three header packets are flushed into pages of their own, so the audio starts on a fresh
    // page.
    vorbis_analysis_headerout(&vd, &vc, &h, &hc, &hcode);
    ogg_stream_packetin(&os, &h);
    ogg_stream_packetin(&os, &hc);
    ogg_stream_packetin(&os, &hcode);
    ogg_page pg;
    while (ogg_stream_flush(&os, &pg)) put(pg);
    size_t at = 0;
    bool eos = false, all_in = false;
    // Input is fed in chunks of up to 1024 frames. Once it runs out, vorbis_analysis_wrote(0)
    // marks the end of the stream. The loop then keeps draining blocks until a page with the
    // end-of-stream flag has been written.
    while (!eos) {
        const size_t n = std::min<size_t>(1024, frames - at);
        if (n == 0 && !all_in) {
            vorbis_analysis_wrote(&vd, 0);
            all_in = true;
        } else if (n > 0) {
            float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c) buf[c][i] = samples[(at + i) * channels + c] / 32768.0f;
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            at += n;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &pg)) {
                    put(pg);
                    if (ogg_page_eos(&pg)) eos = true;
                }
            }
        }
    }
    // Every libvorbis and libogg state is released after the last page is appended.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

}  // namespace mivo
