// The platform's sound: Ogg Vorbis and Windows Media decoded through window
// streams on archive entries, cut-short files refused by name, and the MIDI
// synthesizer placing notes on their samples.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "../media/media_rig.hpp"
#include "core/error.hpp"
#include "media/ogg_items.hpp"
#include "platform/av_backend.hpp"
#include "platform/midi_ports.hpp"
#include "core/text_encoding.hpp"

using namespace mivo;
using namespace mivo::testing;

namespace {

// The samples are interleaved, and channel c sounds at hz × (c + 1); with 440 Hz, the left channel
// is 440 Hz and the right is 880 Hz. Amplitude 12000 stays within int16.
std::vector<int16_t> Tone(int frames, int channels, int rate, double hz) {
    std::vector<int16_t> s;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s.push_back(static_cast<int16_t>(12000 * std::sin(2 * M_PI * hz * (c + 1) * i / rate)));
    return s;
}

std::vector<int16_t> ReadAll(IPcmDecoder& d, int64_t bytes) {
    std::string b(static_cast<size_t>(bytes), '\0');
    // Shrinks the buffer to the count Read returned, so a short read gives fewer samples; with an
    // odd count, the division by 2 drops the last byte.
    b.resize(static_cast<size_t>(d.Read(b.data(), bytes)));
    std::vector<int16_t> out(b.size() / 2);
    // The samples are copied in the machine's byte order; the copy is skipped when nothing was
    // read.
    if (!out.empty()) std::memcpy(out.data(), b.data(), out.size() * 2);
    return out;
}

// Compares n samples starting at index from; both vectors need at least from + n samples.
double Rms(const std::vector<int16_t>& a, const std::vector<int16_t>& b, size_t from, size_t n) {
    double sum = 0;
    for (size_t i = from; i < from + n; ++i) sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    return std::sqrt(sum / double(n));
}

// Built once before the tests run: one second of 44.1 kHz stereo tone, encoded at quality 0.4.
const std::string kOgg = [] {
    const auto s = Tone(44100, 2, 44100, 440);
    return EncodeOggVorbis(s.data(), 44100, 2, 44100, 0.4f);
}();

}  // namespace

TEST(OggVorbis, DecodedFromAnArchiveWindowWithExactSeeks) {
    ScratchDir dir;
    TVrFileManager files;
    OpenArchiveOf(files, dir, {{"bgm\\tone.ogg", kOgg}});
    auto d = OpenVorbis(files.OpenRange("bgm\\tone.ogg"), "bgm\\tone.ogg");
    EXPECT_EQ(d->Format(), TWaveFormat::Pcm(2, 44100, 16));
    // 44100 frames × 4 bytes = 176400 bytes, which is one second.
    EXPECT_EQ(d->Size(), 44100 * 4);
    EXPECT_EQ(d->LengthMs(), 1000);
    const auto all = ReadAll(*d, d->Size());
    ASSERT_EQ(all.size(), 88200u);
    // Skips the first 1000 frames and allows an RMS error of 400 against an amplitude of 12000.
    EXPECT_LT(Rms(all, Tone(44100, 2, 44100, 440), 2000, 80000), 400.0);  // lossy, but the tone
    // A seek to 88203 lands on 88200, the start of frame 22050, because seeks round down to a
    // 4-byte frame.
    EXPECT_EQ(d->Seek(22050 * 4 + 3), 22050 * 4);
    // 400 bytes are 200 samples, compared from sample 44100, which is frame 22050 of the straight
    // read.
    const auto half = ReadAll(*d, 400);
    for (size_t i = 0; i < half.size(); ++i) ASSERT_EQ(half[i], all[44100 + i]) << i;
    // The same sound makes the same file.
    const auto s = Tone(44100, 2, 44100, 440);
    EXPECT_EQ(EncodeOggVorbis(s.data(), 44100, 2, 44100, 0.4f), kOgg);
}

TEST(OggVorbis, CutShortOrNotOggIsRefusedByName) {
    // The inputs are half the file, its first 100 bytes, only the four magic bytes, and 5000 bytes
    // of 'x'.
    for (const std::string& bytes : {kOgg.substr(0, kOgg.size() / 2), kOgg.substr(0, 100), std::string("OggS"),
                                     std::string(5000, 'x')}) {
        try {
            OpenVorbis(std::make_unique<TMemoryStream>(bytes), "bgm\\cut.ogg");
            ADD_FAILURE() << bytes.size();
        } catch (const FormatError& e) {
            // rfind at 0 returns 0 only when the message begins with the name followed by ": ".
            EXPECT_EQ(std::string(e.what()).rfind("bgm\\cut.ogg: ", 0), 0u) << e.what();
        }
    }
    // Damage inside the stream: refused by name, or decoded as far as it
    // goes; nothing is read outside.
    for (size_t at : {kOgg.size() / 2, kOgg.size() * 2 / 3, kOgg.size() - 700}) {
        std::string hurt = kOgg;
        for (size_t i = at; i < at + 600; ++i) hurt[i] = static_cast<char>(i * 7);
        try {
            auto d = OpenVorbis(std::make_unique<TMemoryStream>(hurt), "hurt.ogg");
            // A damaged stream that still opens may give no more samples than the whole file's
            // 88200.
            EXPECT_LE(ReadAll(*d, d->Size()).size(), 88200u);
        } catch (const FormatError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("hurt.ogg: ", 0), 0u) << e.what();
        }
    }
}

TEST(OggVorbis, ADamagedSourceIsReportedOnceAndPlaysAsNothing) {
    MediaRig rig({{"good.ogg", kOgg}, {"cut.ogg", kOgg.substr(0, 3000)}}, {}, std::make_unique<TAvMediaBackend>());
    TDMediaItem* good = rig.media->Ogg()->Add("good.ogg");
    EXPECT_EQ(good->GetLength(), 1000);
    TDMediaItem* cut = rig.media->Ogg()->Add("cut.ogg");
    EXPECT_EQ(cut->GetLength(), 0);
    // Adding the cut file gives exactly one report, and the report names it.
    ASSERT_EQ(rig.reports.size(), 1u);
    EXPECT_NE(rig.reports[0].find("cut.ogg"), std::string::npos);
    cut->Play();
    good->Play();
    rig.device.AdvanceTo(100);
    // At 100 ms the cut item is already at its end, while the good one plays on at position 100.
    EXPECT_TRUE(cut->IsEnd());
    EXPECT_TRUE(good->IsPlaying());
    EXPECT_EQ(good->GetPosition(), 100);
}

TEST(WindowsMedia, DecodedFromAnArchiveWindow) {
    const auto s = Tone(44100, 2, 44100, 330);
    const std::string wma = EncodeWindowsMedia(s.data(), 44100, 2, 44100);
    ScratchDir dir;
    TVrFileManager files;
    OpenArchiveOf(files, dir, {{"v\\a.wma", wma}});
    auto d = OpenFfmpeg(files.OpenRange("v\\a.wma"), "v\\a.wma");
    EXPECT_EQ(d->Format(), TWaveFormat::Pcm(2, 44100, 16));
    // The length only has to be within 100 ms of one second.
    EXPECT_NEAR(d->LengthMs(), 1000, 100);
    const auto all = ReadAll(*d, d->Size());
    EXPECT_GT(all.size(), 80000u);
    // From the middle after a seek: the same samples as read straight on.
    d->Seek(22050 * 4);
    EXPECT_EQ(d->Position(), 22050 * 4);
    const auto half = ReadAll(*d, 4000);
    ASSERT_EQ(half.size(), 2000u);
    // 4000 bytes are 2000 samples, checked against samples 44100 to 46100 of the straight read
    // with an RMS limit of 200.
    EXPECT_LT(Rms(half, std::vector<int16_t>(all.begin() + 44100, all.begin() + 46100), 0, 2000), 200.0);
    // Cut short: refused by name.
    EXPECT_THROW(OpenFfmpeg(std::make_unique<TMemoryStream>(wma.substr(0, wma.size() / 2)), "v\\cut.wma"), FormatError);
    EXPECT_THROW(OpenFfmpeg(std::make_unique<TMemoryStream>(std::string(3000, '\0')), "v\\zero.wma"), FormatError);
}

TEST(MidiSynth, NotesSoundOnTheirSamples) {
    // The test is skipped, not failed, when the sound font file is absent.
    if (!std::filesystem::exists(kDefaultSoundFont)) GTEST_SKIP() << "no " << kDefaultSoundFont;
    TMixer mixer;
    TVirtualAudioDevice device(mixer);
    TSynthPorts ports(mixer, kDefaultSoundFont, false, nullptr);
    const auto names = ports.DeviceNames();
    ASSERT_EQ(names.size(), 1u);
    // The device name is compared after conversion to UTF-8.
    EXPECT_EQ(SjisToUtf8(names[0]), "MivoPlayer GM シンセサイザー");
    auto out = ports.Open(-1);
    ASSERT_NE(out, nullptr);
    std::vector<int64_t> applied;
    ports.Synth()->on_applied = [&](int64_t frame, uint8_t status, uint8_t, uint8_t velocity) {
        // Records only note-ons with a velocity above zero; in MIDI, a note-on with velocity 0
        // stops a note.
        if ((status & 0xF0) == 0x90 && velocity > 0) applied.push_back(frame);
    };
    out->Short(0xC0, 0, 0, 0);
    out->Short(0x90, 60, 110, 100);  // meant for 100 ms
    out->Short(0x90, 64, 110, 233);
    std::vector<int16_t> pcm(44100 * 2);
    mixer.Render(pcm.data(), 44100);
    // 20 ms after their times, on the frame.
    EXPECT_EQ(applied, (std::vector<int64_t>{(100 + 20) * 441 / 10, (233 + 20) * 441 / 10}));
    // Before its frame only the synthesizer's dither; within 10 ms of it,
    // the note.
    auto loudest = [&](size_t from, size_t to) {
        int m = 0;
        // Both channels are scanned because the samples are interleaved stereo.
        for (size_t i = from * 2; i < to * 2; ++i) m = std::max(m, std::abs(int(pcm[i])));
        return m;
    };
    // Frames 0 to 5292 stay below 64, and the next 441 frames (10 ms) reach at least 256.
    EXPECT_LT(loudest(0, 5292), 64);
    EXPECT_GE(loudest(5292, 5292 + 441), 256);
    out.reset();  // closed: out of the mix
    std::vector<int16_t> after(200);
    mixer.Render(after.data(), 100);
    // Once the port is closed, nothing renders into the mix, so the output is all zeros.
    EXPECT_EQ(after, std::vector<int16_t>(200, 0));
}
