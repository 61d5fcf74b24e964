/*
 * Reads RIFF WAVE files as 8- or 16-bit PCM and writes them in several codings. TWaveDecoder walks
 * the chunk list once in its constructor, notes the format and where the data lies, and computes
 * the decoded size. Read then serves any byte range of that decoded stream: 8- and 16-bit PCM is
 * copied straight from the file, µ-law, A-law and wider PCM are converted a run of frames at a
 * time, and IMA ADPCM is expanded a whole block at a time into a one-block cache. The writing half
 * builds headers and the µ-law, A-law and IMA encoders, and TWaveRecorder streams mixer frames to
 * a file and fixes the header's size on Close.
 */
#include "media/wave_file.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/byte_reader.hpp"
#include "core/error.hpp"

namespace mivo {

namespace {

// Bounds the walk, so a file of many tiny chunks is rejected instead of read at length.
constexpr int kMaxChunks = 4096;
constexpr uint32_t kMaxRate = 384000;

// The step sizes ImaState picks by index, which stays within 0 to 88.
constexpr std::array<int16_t, 89> kImaSteps = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// How the index moves for each nibble; the sign bit (8) does not matter, so 5 and 13 both raise it
// by 4.
constexpr std::array<int8_t, 16> kImaIndex = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

// One channel's IMA ADPCM state.
struct ImaState {
    int32_t predictor = 0;
    int32_t index = 0;
    int16_t Next(uint8_t nibble) {
        const int32_t step = kImaSteps[static_cast<size_t>(index)];
        // The difference is step/8, plus step/4, step/2 and step for bits 0, 1 and 2. With step 16
        // and nibble 5 it is 2 + 4 + 16 = 22, and bit 3 would subtract it instead.
        int32_t diff = step >> 3;
        if (nibble & 1) diff += step >> 2;
        if (nibble & 2) diff += step >> 1;
        if (nibble & 4) diff += step;
        predictor = std::clamp(nibble & 8 ? predictor - diff : predictor + diff, -32768, 32767);
        index = std::clamp(index + kImaIndex[nibble & 15], 0, 88);
        return static_cast<int16_t>(predictor);
    }
};

// Frames held by an IMA ADPCM block of n bytes: the header sample, then
// eight per group of four bytes a channel.
int64_t AdpcmFrames(int64_t n, int channels) {
    // Mono 256 bytes give 1 + 252 × 2 = 505 frames; stereo 512 bytes give 1 + 504 / 8 × 8 = 505,
    // with a partial group dropped.
    const int64_t header = 4 * channels;
    if (n < header) return 0;
    if (channels == 1) return 1 + (n - header) * 2;
    return 1 + (n - header) / header * 8;
}

// Packs four characters in the byte order U32 reads, so chunk ids compare as numbers.
uint32_t Tag(const char* t) {
    return uint32_t(uint8_t(t[0])) | uint32_t(uint8_t(t[1])) << 8 | uint32_t(uint8_t(t[2])) << 16 |
           uint32_t(uint8_t(t[3])) << 24;
}

}  // namespace

int16_t MulawToLinear(uint8_t u) {
    // The stored byte is inverted; its low four bits are the mantissa, bits 4 to 6 the shift, and
    // the top bit the sign. The bias 0x84 is added before the shift and taken off after it.
    u = static_cast<uint8_t>(~u);
    int32_t t = ((u & 0x0F) << 3) + 0x84;
    t <<= (u & 0x70) >> 4;
    return static_cast<int16_t>(u & 0x80 ? 0x84 - t : t - 0x84);
}

int16_t AlawToLinear(uint8_t a) {
    // Segment 0 is linear; each higher segment doubles the step. In this coding a set top bit
    // gives a positive sample.
    a ^= 0x55;
    int32_t t = (a & 0x0F) << 4;
    const int seg = (a & 0x70) >> 4;
    if (seg == 0)
        t += 8;
    else
        t = (t + 0x108) << (seg - 1);
    return static_cast<int16_t>(a & 0x80 ? t : -t);
}

// ---- reading ---------------------------------------------------------------------------------

TWaveDecoder::TWaveDecoder(std::unique_ptr<TStream> source, const std::string& name)
    : src_(std::move(source)), name_(name) {
    const int64_t file_size = src_->Size();
    // Each failure throws a FormatError with the file's name in front.
    auto fail = [&](const std::string& what) { throw FormatError(name_ + ": " + what); };
    uint8_t head[12];
    src_->SetPosition(0);
    if (src_->Read(head, 12) != 12 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        fail("not a RIFF WAVE file");
    bool have_fmt = false, have_data = false;
    int64_t at = 12;
    int n = 0;
    for (; n < kMaxChunks && at + 8 <= file_size && !(have_fmt && have_data); ++n) {
        uint8_t ch[8];
        src_->SetPosition(at);
        if (src_->Read(ch, 8) != 8) break;
        ByteReader r(ch, 8, name_);
        const uint32_t id = r.U32();
        // The 32-bit size is held in 64 bits so body + size cannot overflow.
        const int64_t size = r.U32();
        const int64_t body = at + 8;
        if (id == Tag("fmt ")) {
            if (size < 16) fail("format chunk too short");
            uint8_t f[40] = {};
            // Only the first 40 bytes are read; a longer format chunk's tail is ignored.
            const int64_t want = std::min<int64_t>(size, sizeof f);
            src_->SetPosition(body);
            if (src_->Read(f, want) != want) fail("truncated format chunk");
            ByteReader fr(f, static_cast<size_t>(want), name_);
            in_.format_tag = fr.U16();
            in_.channels = fr.U16();
            in_.samples_per_sec = fr.U32();
            in_.avg_bytes_per_sec = fr.U32();
            in_.block_align = fr.U16();
            in_.bits_per_sample = fr.U16();
            in_.extra_size = want >= 18 ? fr.U16() : 0;
            // The extensible form names the real coding in its sub-format.
            if (in_.format_tag == WAVE_FORMAT_EXTENSIBLE) {
                if (want < 26) fail("truncated extensible format");
                // The sub-format starts at byte 24, and its first two bytes carry the coding.
                fr.Seek(24);
                in_.format_tag = fr.U16();
            }
            have_fmt = true;
        } else if (id == Tag("data")) {
            // A data chunk that runs past the end of the file is refused rather than cut short.
            if (body + size > file_size) fail("data chunk runs past the end of the file (truncated)");
            data_start_ = body;
            data_size_ = size;
            have_data = true;
        }
        // Chunks are padded to an even length.
        at = body + size + (size & 1);
    }
    // The cap counts as damage only when it stopped the walk before both chunks were found.
    if (n == kMaxChunks && !(have_fmt && have_data))
        fail("its first " + std::to_string(kMaxChunks) + " chunks hold no " +
             (have_fmt ? "data" : "format") + " chunk; the file is damaged");
    if (!have_fmt) fail("no format chunk");
    if (!have_data) fail("no data chunk");
    const int ch = in_.channels;
    if (ch < 1 || ch > 2) fail("unsupported channel count " + std::to_string(ch));
    if (in_.samples_per_sec < 1 || in_.samples_per_sec > kMaxRate)
        fail("bad sample rate " + std::to_string(in_.samples_per_sec));
    int64_t frames = 0;
    switch (in_.format_tag) {
        case WAVE_FORMAT_PCM: {
            const int bits = in_.bits_per_sample;
            if (bits != 8 && bits != 16 && bits != 24 && bits != 32) fail("unsupported PCM sample size " + std::to_string(bits));
            // A trailing partial frame is ignored.
            frames = data_size_ / (ch * bits / 8);
            // 8-bit PCM stays 8 bits; 16, 24 and 32 bits all come out as 16.
            out_ = TWaveFormat::Pcm(ch, static_cast<int>(in_.samples_per_sec), bits == 8 ? 8 : 16);
            break;
        }
        case WAVE_FORMAT_MULAW:
        case WAVE_FORMAT_ALAW:
            if (in_.bits_per_sample != 8) fail("µ-law and A-law samples are 8 bits");
            // One byte a sample.
            frames = data_size_ / ch;
            out_ = TWaveFormat::Pcm(ch, static_cast<int>(in_.samples_per_sec), 16);
            break;
        case WAVE_FORMAT_IMA_ADPCM: {
            const int ba = in_.block_align;
            if (in_.bits_per_sample != 4) fail("IMA ADPCM samples are 4 bits");
            // A block must be longer than its header, and a stereo block's body must come in
            // 8-byte groups: 2048 stereo passes, since (2048 - 8) % 8 == 0, and holds 2041 frames.
            if (ba <= 4 * ch || (ch == 2 && (ba - 8) % 8 != 0)) fail("bad IMA ADPCM block size " + std::to_string(ba));
            frames_per_block_ = static_cast<int32_t>(AdpcmFrames(ba, ch));
            // A short last block still counts the frames it holds.
            frames = data_size_ / ba * frames_per_block_ + AdpcmFrames(data_size_ % ba, ch);
            out_ = TWaveFormat::Pcm(ch, static_cast<int>(in_.samples_per_sec), 16);
            break;
        }
        default: fail("unsupported coding " + std::to_string(in_.format_tag));
    }
    // The decoded size in output bytes, the range every Seek and Read works in.
    size_ = frames * out_.FrameBytes();
}

int64_t TWaveDecoder::Seek(int64_t position) {
    pos_ = AlignedPosition(position, size_, out_.FrameBytes());
    return pos_;
}

int64_t TWaveDecoder::Read(void* buffer, int64_t count) {
    // No more than what is left is read; a negative count reads nothing.
    count = std::clamp<int64_t>(count, 0, size_ - pos_);
    if (count == 0) return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    // 8- and 16-bit PCM already has the output layout, so it is copied straight from the file.
    const bool direct = in_.format_tag == WAVE_FORMAT_PCM && in_.bits_per_sample <= 16;
    int64_t got = direct ? 0 : in_.format_tag == WAVE_FORMAT_IMA_ADPCM ? ReadAdpcm(out, count) : ReadPcm(out, count);
    if (direct) {
        src_->SetPosition(data_start_ + pos_);
        got = std::max<int64_t>(0, src_->Read(out, count));
    }
    pos_ += got;
    return got;
}

// Samples that need converting (24 and 32 bits, µ-law, A-law), a frame at a
// time so that any byte position can be read.
int64_t TWaveDecoder::ReadPcm(uint8_t* out, int64_t count) {
    const int ofb = out_.FrameBytes();
    const int ifb = in_.FrameBytes();
    const int isb = in_.bits_per_sample / 8;
    int64_t done = 0;
    while (done < count) {
        // A byte position splits into a frame and an offset within it: for 16-bit stereo, position
        // 10 is frame 2, offset 2.
        const int64_t frame = (pos_ + done) / ofb, skip = (pos_ + done) % ofb;
        // Enough frames to cover the offset and the rest of the request, at most 4096: offset 2
        // and 9 bytes need (2 + 9 + 3) / 4 = 3.
        const int64_t frames = std::min<int64_t>(4096, (skip + count - done + ofb - 1) / ofb);
        raw_.resize(static_cast<size_t>(frames * ifb));
        src_->SetPosition(data_start_ + frame * ifb);
        const int64_t have = std::max<int64_t>(0, src_->Read(raw_.data(), frames * ifb)) / ifb;
        // Less than a whole frame left in the file ends the read.
        if (have == 0) break;
        std::vector<int16_t> pcm(static_cast<size_t>(have * in_.channels));
        const auto* in = reinterpret_cast<const uint8_t*>(raw_.data());
        for (size_t i = 0; i < pcm.size(); ++i) {
            if (in_.format_tag == WAVE_FORMAT_MULAW)
                pcm[i] = MulawToLinear(in[i]);
            else if (in_.format_tag == WAVE_FORMAT_ALAW)
                pcm[i] = AlawToLinear(in[i]);
            else  // the top 16 bits of a wider sample
                pcm[i] = static_cast<int16_t>(in[i * isb + isb - 2] | in[i * isb + isb - 1] << 8);
        }
        // The copy starts at the offset inside the first frame and stops at the request or the
        // frames converted.
        const int64_t n = std::min<int64_t>(have * ofb - skip, count - done);
        std::memcpy(out + done, reinterpret_cast<const uint8_t*>(pcm.data()) + skip, static_cast<size_t>(n));
        done += n;
    }
    return done;
}

bool TWaveDecoder::LoadBlock(int64_t block) {
    // Reading on through one block decodes it only once.
    if (block == cached_block_) return true;
    const int ch = in_.channels;
    const int64_t start = block * in_.block_align;
    // The last block may be shorter than block_align.
    const int64_t n = std::min<int64_t>(in_.block_align, data_size_ - start);
    if (n <= 0) return false;
    raw_.resize(static_cast<size_t>(n));
    src_->SetPosition(data_start_ + start);
    if (src_->Read(raw_.data(), n) != n) return false;
    const auto* p = reinterpret_cast<const uint8_t*>(raw_.data());
    const int64_t frames = AdpcmFrames(n, ch);
    block_.assign(static_cast<size_t>(frames * ch), 0);
    std::array<ImaState, 2> st;
    for (int c = 0; c < ch; ++c) {
        st[c].predictor = static_cast<int16_t>(p[4 * c] | p[4 * c + 1] << 8);
        // The header's index byte is held to 88, the last entry of the step table.
        st[c].index = std::min<int>(p[4 * c + 2], 88);
        // The header's own sample is frame 0.
        block_[static_cast<size_t>(c)] = static_cast<int16_t>(st[c].predictor);
    }
    const uint8_t* d = p + 4 * ch;
    if (ch == 1) {
        for (int64_t i = 1; i < frames; ++i) {
            // Mono: frame i takes byte (i - 1) / 2, low nibble first.
            const uint8_t b = d[(i - 1) / 2];
            block_[static_cast<size_t>(i)] = st[0].Next((i - 1) % 2 == 0 ? b & 15 : b >> 4);
        }
    } else {
        // Groups of four bytes a channel, eight samples each.
        for (int64_t g = 0; 1 + g * 8 < frames; ++g) {
            for (int c = 0; c < 2; ++c) {
                const uint8_t* q = d + g * 8 + c * 4;
                for (int k = 0; k < 8; ++k) {
                    const uint8_t b = q[k / 2];
                    block_[static_cast<size_t>((1 + g * 8 + k) * 2 + c)] = st[c].Next(k % 2 == 0 ? b & 15 : b >> 4);
                }
            }
        }
    }
    cached_block_ = block;
    return true;
}

int64_t TWaveDecoder::ReadAdpcm(uint8_t* out, int64_t count) {
    const int ofb = out_.FrameBytes();
    int64_t done = 0;
    while (done < count) {
        const int64_t frame = (pos_ + done) / ofb, skip = (pos_ + done) % ofb;
        const int64_t block = frame / frames_per_block_;
        if (!LoadBlock(block)) break;
        const int64_t first = frame - block * frames_per_block_;
        // Bytes left in the cached block from this frame and offset, at two bytes a sample. With
        // 505 mono frames a block, frame 510 lies in block 1 at frame 5.
        const int64_t avail = static_cast<int64_t>(block_.size()) * 2 - first * ofb - skip;
        // A short last block that ends before this frame ends the read.
        if (avail <= 0) break;
        const int64_t n = std::min(avail, count - done);
        std::memcpy(out + done, reinterpret_cast<const uint8_t*>(block_.data()) + first * ofb + skip,
                    static_cast<size_t>(n));
        done += n;
    }
    return done;
}

// ---- writing ---------------------------------------------------------------------------------

namespace {

// Both writers put the low byte first, as RIFF requires.
void PutU16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}
void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::string Header(const TWaveFormat& f, uint32_t data_size, std::string_view extra = {}) {
    std::string h = "RIFF";
    // 16 bytes for the plain form; an extra block adds its 2-byte length and its bytes, so a
    // 2-byte extra makes 20.
    const uint32_t fmt_size = 16 + (extra.empty() ? 0 : 2 + static_cast<uint32_t>(extra.size()));
    // The RIFF size counts everything after its own field, the data's pad byte included: 36 plus
    // the data for a plain header.
    PutU32(h, 4 + 8 + fmt_size + 8 + data_size + (data_size & 1));
    h += "WAVEfmt ";
    PutU32(h, fmt_size);
    PutU16(h, f.format_tag);
    PutU16(h, f.channels);
    PutU32(h, f.samples_per_sec);
    PutU32(h, f.avg_bytes_per_sec);
    PutU16(h, f.block_align);
    PutU16(h, f.bits_per_sample);
    if (!extra.empty()) {
        PutU16(h, static_cast<uint16_t>(extra.size()));
        h += extra;
    }
    h += "data";
    PutU32(h, data_size);
    return h;
}

uint8_t LinearToMulaw(int16_t s) {
    int32_t v = s, sign = 0;
    if (v < 0) {
        v = -v;
        sign = 0x80;
    }
    // The magnitude is capped at 32635 so adding the bias 0x84 stays within 32767.
    v = std::min(v, 32635) + 0x84;
    int seg = 7;
    // The segment is the place of the highest set bit from 14 down to 7; the four bits below it
    // become the mantissa, and the whole byte is stored inverted.
    for (int mask = 0x4000; (v & mask) == 0 && seg > 0; mask >>= 1) --seg;
    return static_cast<uint8_t>(~(sign | seg << 4 | ((v >> (seg + 3)) & 0x0F)));
}

uint8_t LinearToAlaw(int16_t s) {
    // The sample is reduced to 13 bits; a negative one becomes its one's complement with the sign
    // bit clear.
    int32_t v = s >> 3, sign = 0x80;
    if (v < 0) {
        v = -v - 1;
        sign = 0;
    }
    int seg = 0;
    // Each segment covers double the previous range; segments 0 and 1 take bits 1 to 4 of the
    // magnitude, higher ones bits seg to seg + 3, and a magnitude past segment 7 becomes 0x7F.
    for (int32_t top = 0x1F; v > top && seg < 8; top = (top << 1) | 1) ++seg;
    uint8_t a = seg >= 8 ? 0x7F : static_cast<uint8_t>(seg << 4 | (seg < 2 ? (v >> 1) & 0x0F : (v >> seg) & 0x0F));
    return static_cast<uint8_t>((a | sign) ^ 0x55);
}

// The nibble that brings the state closest to the sample.
uint8_t ImaEncode(ImaState& st, int16_t sample) {
    const int32_t step = kImaSteps[static_cast<size_t>(st.index)];
    int32_t diff = sample - st.predictor;
    uint8_t n = 0;
    if (diff < 0) {
        n = 8;
        diff = -diff;
    }
    // With step 16 and difference 30: 30 takes the 4 bit and leaves 14; 14 ≥ 8 takes the 2 bit and
    // leaves 6; 6 ≥ 4 sets the 1 bit, giving 7.
    if (diff >= step) n |= 4, diff -= step;
    if (diff >= step >> 1) n |= 2, diff -= step >> 1;
    if (diff >= step >> 2) n |= 1;
    // Stepping the state as the decoder will keeps both on the same predictor, so rounding errors
    // do not pile up.
    st.Next(n);
    return n;
}

std::string EncodeAdpcm(int channels, const std::vector<int16_t>& samples, int block_align, int32_t& fpb) {
    fpb = static_cast<int32_t>(AdpcmFrames(block_align, channels));
    const size_t frames = samples.size() / static_cast<size_t>(channels);
    std::string out;
    std::array<ImaState, 2> st;
    // Frames past the end read as zero, so the last block is always full.
    auto at = [&](size_t f, int c) { return f < frames ? samples[f * channels + c] : int16_t{0}; };
    for (size_t f0 = 0; f0 < frames; f0 += static_cast<size_t>(fpb)) {
        for (int c = 0; c < channels; ++c) {
            // Each block restarts its predictor at the real sample; the index carries over from
            // the previous block and is written into the header, followed by a zero byte.
            st[c].predictor = at(f0, c);
            PutU16(out, static_cast<uint16_t>(at(f0, c)));
            out.push_back(static_cast<char>(st[c].index));
            out.push_back(0);
        }
        if (channels == 1) {
            // fpb is odd for mono, so the pairs fill exactly the bytes after the header.
            for (int i = 1; i < fpb; i += 2) {
                uint8_t lo = ImaEncode(st[0], at(f0 + i, 0));
                uint8_t hi = ImaEncode(st[0], at(f0 + i + 1, 0));
                out.push_back(static_cast<char>(lo | hi << 4));
            }
        } else {
            // The same group layout LoadBlock reads: four bytes of left, then four of right, for
            // each eight frames.
            for (int g = 0; 1 + g * 8 < fpb; ++g)
                for (int c = 0; c < 2; ++c)
                    for (int k = 0; k < 8; k += 2) {
                        uint8_t lo = ImaEncode(st[c], at(f0 + 1 + g * 8 + k, c));
                        uint8_t hi = ImaEncode(st[c], at(f0 + 2 + g * 8 + k, c));
                        out.push_back(static_cast<char>(lo | hi << 4));
                    }
        }
    }
    return out;
}

}  // namespace

std::string WaveFileOfPcm(const TWaveFormat& format, std::string_view pcm) {
    std::string out = Header(format, static_cast<uint32_t>(pcm.size()));
    out += pcm;
    // The data chunk is padded to an even length; the pad byte is not counted in its size.
    if (pcm.size() & 1) out.push_back(0);
    return out;
}

std::string EncodeWaveFile(uint16_t format_tag, int channels, int rate, int bits, const std::vector<int16_t>& samples,
                           int block_align) {
    TWaveFormat f = TWaveFormat::Pcm(channels, rate, bits);
    f.format_tag = format_tag;
    std::string data;
    std::string extra;
    switch (format_tag) {
        case WAVE_FORMAT_PCM:
            for (int16_t s : samples) {
                if (bits == 8)
                    data.push_back(static_cast<char>((s >> 8) + 128));
                else
                    PutU16(data, static_cast<uint16_t>(s));
            }
            break;
        case WAVE_FORMAT_MULAW:
        case WAVE_FORMAT_ALAW:
            // The format is rebuilt for one byte a sample, whatever bits were passed.
            f = TWaveFormat::Pcm(channels, rate, 8);
            f.format_tag = format_tag;
            for (int16_t s : samples) data.push_back(static_cast<char>(format_tag == WAVE_FORMAT_MULAW ? LinearToMulaw(s) : LinearToAlaw(s)));
            break;
        case WAVE_FORMAT_IMA_ADPCM: {
            // The default block is 256 bytes a channel; mono that holds 505 frames, and at 22050
            // samples a second the average is 22050 × 256 / 505 = 11177 bytes a second.
            const int ba = block_align > 0 ? block_align : 256 * channels;
            int32_t fpb = 0;
            data = EncodeAdpcm(channels, samples, ba, fpb);
            f.format_tag = format_tag;
            f.bits_per_sample = 4;
            f.block_align = static_cast<uint16_t>(ba);
            f.avg_bytes_per_sec = static_cast<uint32_t>(int64_t(rate) * ba / fpb);
            // The format's extra bytes carry the frames per block.
            PutU16(extra, static_cast<uint16_t>(fpb));
            break;
        }
        default: throw Error("wave writer: unsupported coding " + std::to_string(format_tag));
    }
    std::string out = Header(f, static_cast<uint32_t>(data.size()), extra);
    out += data;
    if (data.size() & 1) out.push_back(0);
    return out;
}

// ---- recording ------------------------------------------------------------------------------

TWaveRecorder::TWaveRecorder(const std::string& path)
    : file_(std::make_unique<TFileStream>(path, TFileStream::Create)) {
    // A header with data size 0 goes first; Close rewrites it with the real size.
    std::string h = Header(TWaveFormat::Pcm(kMixChannels, kMixRate, 16), 0);
    file_->WriteBuffer(h.data(), static_cast<int64_t>(h.size()));
}

TWaveRecorder::~TWaveRecorder() {
    try {
        // Close can throw on a failed write; a caller who wants that reported calls Close first.
        Close();
    } catch (...) {
        // A destructor cannot report a full disk; Close does.
    }
}

void TWaveRecorder::Write(const int16_t* frames, int count) {
    if (!file_ || count <= 0) return;
    std::string b;
    b.reserve(static_cast<size_t>(count) * 4);
    // Each frame is two 16-bit samples, four bytes.
    for (int i = 0; i < count * 2; ++i) PutU16(b, static_cast<uint16_t>(frames[i]));
    file_->WriteBuffer(b.data(), static_cast<int64_t>(b.size()));
    frames_ += count;
}

void TWaveRecorder::Close() {
    if (!file_) return;
    // The size is capped below the 32-bit limit so the RIFF size field does not wrap.
    const auto data = static_cast<uint32_t>(std::min<int64_t>(frames_ * 4, 0xFFFFFFF0LL));
    std::string h = Header(TWaveFormat::Pcm(kMixChannels, kMixRate, 16), data);
    file_->SetPosition(0);
    file_->WriteBuffer(h.data(), static_cast<int64_t>(h.size()));
    file_->Flush();
    // Releasing the file makes later Write and Close calls do nothing.
    file_.reset();
}

}  // namespace mivo
