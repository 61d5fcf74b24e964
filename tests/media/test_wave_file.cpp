// WAVE files: every coding read, from an archive through window streams;
// damaged and truncated files refused with their name.
#include <gtest/gtest.h>

#include <cmath>

#include "core/error.hpp"
#include "media/wave_file.hpp"
#include "media_rig.hpp"

using namespace mivo;
using namespace mivo::testing;

namespace {

// Reads the whole decoded stream in one call, which must return Size() bytes, and joins byte pairs
// into little-endian int16 samples.
std::vector<int16_t> Decode(IPcmDecoder& d) {
    std::string bytes(static_cast<size_t>(d.Size()), '\0');
    EXPECT_EQ(d.Read(bytes.data(), d.Size()), d.Size());
    std::vector<int16_t> out;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        out.push_back(static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8));
    return out;
}

// Decodes bytes held in memory; errors carry the given name as their prefix.
std::unique_ptr<TWaveDecoder> Open(const std::string& file, const std::string& name = "t.wav") {
    return std::make_unique<TWaveDecoder>(std::make_unique<TMemoryStream>(file), name);
}

// Interleaved samples step by 997 per frame and are offset by 5000 per channel. The modulo keeps
// them within -30000 to 29999.
std::vector<int16_t> Sweep(int n, int channels) {
    std::vector<int16_t> s;
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c) s.push_back(static_cast<int16_t>((i * 997 + c * 5000) % 60000 - 30000));
    return s;
}

}  // namespace

TEST(WaveFile, PcmReadsAsWritten) {
    const auto s = Sweep(300, 2);
    auto d = Open(EncodeWaveFile(WAVE_FORMAT_PCM, 2, 22050, 16, s));
    EXPECT_EQ(d->Format(), TWaveFormat::Pcm(2, 22050, 16));
    // 300 frames × 2 channels × 2 bytes = 1200.
    EXPECT_EQ(d->Size(), 1200);
    EXPECT_EQ(Decode(*d), s);
    // Eight bits stay eight bits, unsigned.
    auto d8 = Open(EncodeWaveFile(WAVE_FORMAT_PCM, 1, 8000, 8, {0, 256, -32768, 32767}));
    EXPECT_EQ(d8->Format(), TWaveFormat::Pcm(1, 8000, 8));
    std::string b(4, '\0');
    d8->Read(b.data(), 4);
    // Each byte is the sample's top byte plus 0x80: 0 gives 0x80, 256 gives 0x81, -32768 gives
    // 0x00 and 32767 gives 0xFF.
    EXPECT_EQ(b, std::string("\x80\x81\x00\xFF", 4));
    // Four frames at 8000 Hz are half a millisecond, truncated to 0.
    EXPECT_EQ(d8->LengthMs(), 0);
}

TEST(WaveFile, LawCodingsDecodeToTheirTables) {
    struct Case {
        uint8_t code;
        int16_t mu, a;
    } cases[] = {{0x00, -32124, -5504}, {0x7F, 0, -848}, {0x80, 32124, 5504}, {0xFF, 0, 848}, {0x55, -716, -8}, {0xD5, 716, 8}};
    for (const auto& c : cases) {
        // In every case, codes 0x80 apart decode to the same magnitude with opposite signs.
        EXPECT_EQ(MulawToLinear(c.code), c.mu) << int(c.code);
        EXPECT_EQ(AlawToLinear(c.code), c.a) << int(c.code);
    }
    // A file of each: the samples come back within the coding's step.
    const auto s = Sweep(100, 1);
    for (uint16_t tag : {uint16_t(WAVE_FORMAT_MULAW), uint16_t(WAVE_FORMAT_ALAW)}) {
        auto d = Open(EncodeWaveFile(tag, 1, 8000, 16, s));
        // Law-coded files report 16-bit PCM, the form they decode to.
        EXPECT_EQ(d->Format(), TWaveFormat::Pcm(1, 8000, 16));
        auto out = Decode(*d);
        ASSERT_EQ(out.size(), s.size());
        // The allowed error grows with the sample's magnitude, since the coding's steps widen as
        // values grow.
        for (size_t i = 0; i < s.size(); ++i) EXPECT_NEAR(out[i], s[i], std::abs(s[i]) / 16 + 40) << tag << " " << i;
    }
}

TEST(WaveFile, ImaAdpcmBlocksDecodeLikeTheEncoderPredicts) {
    for (int ch : {1, 2}) {
        // Smooth signals: ADPCM follows them closely.
        std::vector<int16_t> s;
        for (int i = 0; i < 3000; ++i)
            for (int c = 0; c < ch; ++c) s.push_back(static_cast<int16_t>(8000 * std::sin(i * (0.01 + 0.005 * c))));
        const std::string file = EncodeWaveFile(WAVE_FORMAT_IMA_ADPCM, ch, 22050, 16, s, 256 * ch);
        auto d = Open(file);
        // Each channel's 256-byte block holds one sample in its 4-byte header and 252 bytes of
        // 4-bit codes, 504 more samples, so 505 frames a block.
        const int per_block = 505;  // 256 bytes a channel
        const int blocks = (3000 + per_block - 1) / per_block;
        // ceil(3000 / 505) = 6 blocks. Size counts every block whole, padding included: 6 × 505 ×
        // ch × 2 bytes.
        EXPECT_EQ(d->Size(), int64_t(blocks) * per_block * ch * 2) << ch;
        auto out = Decode(*d);
        for (size_t i = 0; i < s.size(); ++i) ASSERT_NEAR(out[i], s[i], 600) << ch << " " << i;
        // Any frame can be read on its own.
        d->Seek(int64_t(1234) * ch * 2);
        std::string one(static_cast<size_t>(2 * ch), '\0');
        d->Read(one.data(), 2 * ch);
        EXPECT_EQ(static_cast<int16_t>(uint8_t(one[0]) | uint8_t(one[1]) << 8), out[static_cast<size_t>(1234 * ch)]);
    }
}

TEST(WaveFile, WiderSamplesKeepTheirTopSixteenBits) {
    // 24-bit stereo written by hand: 0x123456 and -2 (0xFFFFFE).
    TWaveFormat f = TWaveFormat::Pcm(2, 44100, 24);
    auto d = Open(WaveFileOfPcm(f, std::string("\x56\x34\x12\xFE\xFF\xFF", 6)));
    // Samples wider than 16 bits are reported as 16-bit. 0x123456 keeps 0x1234, and 0xFFFFFE keeps
    // 0xFFFF, which is -1.
    EXPECT_EQ(d->Format(), TWaveFormat::Pcm(2, 44100, 16));
    EXPECT_EQ(Decode(*d), (std::vector<int16_t>{0x1234, -1}));
}

TEST(WaveFile, DamagedFilesAreRefusedWithTheirName) {
    const std::string good = EncodeWaveFile(WAVE_FORMAT_PCM, 2, 44100, 16, Sweep(100, 2));
    std::string bad_rate = good;
    // In the standard 44-byte header, bytes 24 to 27 are the sample rate and byte 22 the channel
    // count.
    bad_rate[24] = 0, bad_rate[25] = 0, bad_rate[26] = 0, bad_rate[27] = 0;
    std::string three_channels = good;
    three_channels[22] = 3;
    std::string adpcm_block = EncodeWaveFile(WAVE_FORMAT_IMA_ADPCM, 2, 8000, 16, Sweep(100, 2), 512);
    adpcm_block[32] = 9;  // block align 9
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {{"empty", ""},
                 {"not RIFF", "RIFX" + good.substr(4)},
                 {"truncated data", good.substr(0, good.size() - 10)},
                 {"cut in the header", good.substr(0, 30)},
                 {"no rate", bad_rate},
                 {"three channels", three_channels},
                 {"bad ADPCM block", adpcm_block}};
    // Each damaged file must throw a FormatError whose message starts with the given name and ":
    // ". A decoder that opens without throwing fails the case.
    for (const auto& c : cases) {
        try {
            Open(c.bytes, "sound\\bad.wav");
            ADD_FAILURE() << c.what;
        } catch (const FormatError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("sound\\bad.wav: ", 0), 0u) << c.what << ": " << e.what();
        }
    }
}

TEST(WaveFile, EmptyChunksBeforeTheFormatAreNamedForWhatTheyAre) {
    // 200000 empty chunks, then the file's own format and data.
    const std::string good = EncodeWaveFile(WAVE_FORMAT_PCM, 1, 8000, 16, Sweep(10, 1));
    std::string padded = good.substr(0, 12);
    // Each chunk is eight bytes, the tag and a zero length, with no body.
    for (int i = 0; i < 200000; ++i) padded += std::string("junk\0\0\0\0", 8);
    padded += good.substr(12);
    try {
        Open(padded, "padded.wav");
        ADD_FAILURE() << "read";
    } catch (const FormatError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "padded.wav: its first 4096 chunks hold no format chunk; the file is damaged");
    }
    // A few such chunks are passed over.
    padded = good.substr(0, 12) + std::string(100 * 8, '\0') + good.substr(12);
    // The zeroed 8-byte headers get the junk tag, leaving 100 empty chunks for the reader to pass
    // over.
    for (size_t i = 0; i < 100; ++i) padded.replace(12 + i * 8, 4, "junk");
    EXPECT_EQ(Decode(*Open(padded)), Sweep(10, 1));
}

TEST(WaveFile, ReadFromAnArchiveThroughAWindow) {
    ScratchDir dir;
    TVrFileManager files;
    const auto s = Sweep(1000, 2);
    OpenArchiveOf(files, dir, {{"se\\a.wav", EncodeWaveFile(WAVE_FORMAT_PCM, 2, 44100, 16, s)}, {"other.txt", "x"}});
    auto window = files.OpenRange("se\\a.wav");
    EXPECT_GT(window->Start(), 0);  // a window into game.dat, not a copy
    TWaveDecoder d(std::move(window), "se\\a.wav");
    // 1000 frames at 44100 Hz is 22.7 ms, truncated to 22.
    EXPECT_EQ(d.LengthMs(), 22);
    d.Seek(400);
    std::string part(8, '\0');
    EXPECT_EQ(d.Read(part.data(), 8), 8);
    // Byte 400 is frame 100 at 4 bytes a frame, so its left sample is s[200].
    EXPECT_EQ(static_cast<int16_t>(uint8_t(part[0]) | uint8_t(part[1]) << 8), s[200]);
    // A seek past the end clamps to the data size, 1000 × 4 = 4000, after which reads return 0.
    EXPECT_EQ(d.Seek(1 << 30), 4000);
    EXPECT_EQ(d.Read(part.data(), 8), 0);
}

TEST(WaveFile, RecorderWritesAFileThatReadsBack) {
    ScratchDir dir;
    {
        TWaveRecorder r(dir / "out.wav");
        const int16_t frames[] = {1, -1, 2, -2, 3, -3};
        // Three stereo frames, six samples.
        r.Write(frames, 3);
    }
    // The file is read back only after the block above has destroyed the recorder.
    TWaveDecoder d(std::make_unique<TMemoryStream>(ReadFile(dir / "out.wav")), "out.wav");
    EXPECT_EQ(d.Format(), TWaveFormat::Pcm(2, 44100, 16));
    EXPECT_EQ(Decode(d), (std::vector<int16_t>{1, -1, 2, -2, 3, -3}));
}
