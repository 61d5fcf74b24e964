// The mixer: levels and pans, what a channel adds to the mix, loops,
// frequency, pause, position, length and the end.
#include <gtest/gtest.h>

#include "media/mixer.hpp"
#include "media/volume.hpp"
#include "media_rig.hpp"

using namespace mivo;
using namespace mivo::testing;

namespace {

// Render writes interleaved stereo, two int16 per frame, so the buffer holds frames × 2 samples.
std::vector<int16_t> Render(TMixer& m, int frames) {
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    m.Render(out.data(), frames);
    return out;
}

// Wraps samples as a 16-bit PCM source held in memory, stereo at 44100 Hz unless told otherwise.
std::unique_ptr<IPcmDecoder> Pcm(const std::vector<int16_t>& s, int channels = 2, int rate = 44100) {
    return std::make_unique<TPcmMemory>(TWaveFormat::Pcm(channels, rate, 16), PcmBytes(s));
}

}  // namespace

TEST(Levels, GainOfHundredthsOfADecibel) {
    struct Case {
        int32_t level, gain;
    } cases[] = {{0, 65536},  {100, 65536}, {-600, 32846}, {-2000, 6554}, {-4000, 655},
                 {-6000, 66}, {-9999, 1},   {-10000, 0},   {-20000, 0}};
    // LevelGain turns hundredths of a decibel into a 16.16 gain, 65536 × 10^(level/2000) rounded:
    // -600 gives 0.501 × 65536 = 32846. Levels above 0 stay at 65536, and -10000 or below is
    // silence, while -9999 still rounds to 1.
    for (const auto& c : cases) EXPECT_EQ(LevelGain(c.level), c.gain) << c.level;
}

TEST(Levels, PanLowersTheOtherSide) {
    struct Case {
        int32_t volume, pan, left, right;
    } cases[] = {{0, 0, 65536, 65536},       {0, 2000, 6554, 65536},      {0, -2000, 65536, 6554},
                 {-600, 600, 16462, 32846},  {0, 20000, 0, 65536},        {-10000, 0, 0, 0},
                 {-600, -10000, 32846, 0},   {500, 0, 65536, 65536}};
    // Pan lowers only the opposite side, by its magnitude on top of the volume. Volume -600 with
    // pan 600 puts left at -1200 (16462) and right at -600 (32846). A pan of 20000 silences the
    // left entirely.
    for (const auto& c : cases) {
        StereoGain g = PanGain(c.volume, c.pan);
        EXPECT_EQ(g.left, c.left) << c.volume << " " << c.pan;
        EXPECT_EQ(g.right, c.right) << c.volume << " " << c.pan;
    }
    // ScaleSample multiplies by gain / 65536: 10000 × 32846 / 65536 = 5012, with the same
    // magnitude for negatives. Full gain leaves both extremes intact.
    EXPECT_EQ(ScaleSample(10000, 32846), 5012);
    EXPECT_EQ(ScaleSample(-10000, 32846), -5012);
    EXPECT_EQ(ScaleSample(-32768, 65536), -32768);
    EXPECT_EQ(ScaleSample(32767, 65536), 32767);
}

TEST(Mixer, ChannelAddsItsScaledSamples) {
    TMixer m;
    TMixerChannel ch(m, Pcm(StereoRamp(100, [](int) { return 10000; })));
    ch.SetVolume(-600);
    ch.Play();
    auto out = Render(m, 4);
    // The expected output shows the right channel as the negation of the left. A volume of -600
    // halves both, to ±5012.
    EXPECT_EQ(out, (std::vector<int16_t>{5012, -5012, 5012, -5012, 5012, -5012, 5012, -5012}));
    ch.SetPan(600);  // the left side drops by another 6 dB
    out = Render(m, 1);
    // Pan 600 adds -600 to the left only, making -1200: 10000 × 16462 / 65536 = 2512.
    EXPECT_EQ(out, (std::vector<int16_t>{2512, -5012}));
}

TEST(Mixer, MonoAndEightBitSourcesBecomeStereo) {
    TMixer m;
    TMixerChannel mono(m, Pcm({100, -200, 300}, 1));
    mono.Play();
    EXPECT_EQ(Render(m, 3), (std::vector<int16_t>{100, 100, -200, -200, 300, 300}));
    TMixer m8;
    TMixerChannel eight(m8, std::make_unique<TPcmMemory>(TWaveFormat::Pcm(1, 44100, 8), std::string("\x80\xFF\x00", 3)));
    eight.Play();
    // Eight-bit samples are unsigned around 0x80 and shifted up by 8 bits: 0xFF gives 127 × 256 =
    // 32512, and 0x00 gives -32768.
    EXPECT_EQ(Render(m8, 3), (std::vector<int16_t>{0, 0, 32512, 32512, -32768, -32768}));
}

TEST(Mixer, SumsSaturate) {
    TMixer m;
    TMixerChannel a(m, Pcm(StereoRamp(4, [](int) { return 30000; })));
    TMixerChannel b(m, Pcm(StereoRamp(4, [](int) { return 30000; })));
    a.Play();
    b.Play();
    // 30000 + 30000 overflows int16 and is clamped to 32767 on the left and -32768 on the right.
    EXPECT_EQ(Render(m, 1), (std::vector<int16_t>{32767, -32768}));
}

TEST(Mixer, RepeatGoesOnFromTheLoopStart) {
    TMixer m;
    TMixerChannel ch(m, Pcm(StereoRamp(441, [](int i) { return i; })));  // 10 ms
    ch.SetRepeat(true);
    // 5 ms at 44100 Hz is 220.5 frames, taken as 220.
    ch.SetRepeatPos(5);  // 220 frames in
    ch.Play();
    auto out = Render(m, 441 + 300);
    for (int k = 0; k < 441; ++k) ASSERT_EQ(out[static_cast<size_t>(2 * k)], k);
    // After the full first pass of 441 frames, the loop replays frames 220 to 440, 221 in all.
    for (int k = 0; k < 221; ++k) ASSERT_EQ(out[static_cast<size_t>(2 * (441 + k))], 220 + k) << k;
    // ... and round again.
    EXPECT_EQ(out[2 * (441 + 221)], 220);
    EXPECT_FALSE(ch.IsEnd());
    EXPECT_EQ(ch.GetLength(), 10);
}

TEST(Mixer, HalfRateSourcesAreInterpolated) {
    TMixer m;
    TMixerChannel ch(m, Pcm(StereoRamp(4, [](int i) { return i * 100; }), 2, 22050));
    ch.Play();
    auto out = Render(m, 6);
    std::vector<int16_t> left;
    for (size_t i = 0; i < out.size(); i += 2) left.push_back(out[i]);
    // At half rate each source frame spans two output frames, and the frame between two of them is
    // their midpoint: 0, 50, 100 and so on.
    EXPECT_EQ(left, (std::vector<int16_t>{0, 50, 100, 150, 200, 250}));
    // Another frequency: the same source twice as fast.
    TMixer m2;
    TMixerChannel fast(m2, Pcm(StereoRamp(8, [](int i) { return i * 100; }), 2, 22050));
    // Setting the frequency to the mix rate plays one source frame per output frame.
    fast.SetFrequency(44100);
    fast.Play();
    auto out2 = Render(m2, 3);
    EXPECT_EQ(out2, (std::vector<int16_t>{0, 0, 100, -100, 200, -200}));
    EXPECT_EQ(fast.GetFrequency(), 44100);
}

TEST(Mixer, PausePositionAndEnd) {
    TMixer m;
    TMixerChannel ch(m, Pcm(StereoRamp(4410, [](int) { return 1; })));  // 100 ms
    EXPECT_EQ(ch.GetLength(), 100);
    EXPECT_FALSE(ch.IsPlaying());
    Render(m, 100);
    EXPECT_EQ(ch.GetPosition(), 0);  // not started: nothing moves
    ch.Play();
    Render(m, 2205);
    // 2205 frames of a 44100 Hz source is 50 ms.
    EXPECT_EQ(ch.GetPosition(), 50);
    ch.Pause();
    EXPECT_TRUE(ch.IsPaused());
    EXPECT_FALSE(ch.IsPlaying());
    // A paused channel adds nothing to the mix and does not advance.
    EXPECT_EQ(Render(m, 2), (std::vector<int16_t>{0, 0, 0, 0}));
    EXPECT_EQ(ch.GetPosition(), 50);
    ch.Play();
    Render(m, 2204);
    EXPECT_FALSE(ch.IsEnd());
    Render(m, 1);
    // After 2205 + 2204 = 4409 frames one frame is left. The render that mixes frame 4410 ends the
    // channel and stops it.
    EXPECT_TRUE(ch.IsEnd());
    EXPECT_FALSE(ch.IsPlaying());
    EXPECT_EQ(ch.GetPosition(), 100);
    ch.SetPosition(-5);
    // A negative position is clamped to 0, which also clears the end.
    EXPECT_EQ(ch.GetPosition(), 0);
    EXPECT_FALSE(ch.IsEnd());
}

TEST(Mixer, ChannelWithoutSourceEndsWhenPlayed) {
    TMixer m;
    TMixerChannel ch(m, nullptr);
    EXPECT_EQ(ch.GetLength(), 0);
    ch.SetRepeat(true);
    ch.Play();
    Render(m, 10);
    // With no source the length is 0, and the channel ends at its first render even with repeat
    // on.
    EXPECT_TRUE(ch.IsEnd());
}

TEST(Mixer, VirtualDeviceRendersUpToTheGameClock) {
    TMixer m;
    TVirtualAudioDevice d(m);
    d.AdvanceTo(16);
    // 16 ms at 44.1 frames per ms is 705.6 frames, rendered as 705.
    EXPECT_EQ(m.FramesRendered(), 705);
    d.AdvanceTo(32);
    // The result is 1411, not 705 × 2, because the count comes from the absolute time (32 × 44.1 =
    // 1411.2). Rounding therefore does not accumulate across calls.
    EXPECT_EQ(m.FramesRendered(), 1411);
    d.AdvanceTo(20);  // time does not go back
    EXPECT_EQ(m.FramesRendered(), 1411);
    EXPECT_EQ(d.NowMs(), 32);
    EXPECT_EQ(m.FrameAtMs(1000), 44100);
}

TEST(Mixer, EndsOnTheMixOfTheLastFrameWhateverTheChunks) {
    struct Case {
        int frames;
        std::vector<int> renders;
    } cases[] = {{1024, {1024}}, {1500, {700, 800}}, {2049, {1, 2047, 1}}, {5, {2, 2, 1}}};
    // Each case splits the same source into renders whose sizes sum to its length. The channel
    // must not report its end before the render holding the last frame, must report it right
    // after, and must mix silence from then on.
    for (const auto& c : cases) {
        TMixer m;
        TMixerChannel ch(m, Pcm(StereoRamp(c.frames, [](int i) { return i % 1000; })));
        ch.Play();
        std::vector<int16_t> all;
        for (size_t r = 0; r < c.renders.size(); ++r) {
            EXPECT_FALSE(ch.IsEnd()) << c.frames << " render " << r;
            auto out = Render(m, c.renders[r]);
            all.insert(all.end(), out.begin(), out.end());
        }
        EXPECT_TRUE(ch.IsEnd()) << c.frames;
        for (int i = 0; i < c.frames; ++i) ASSERT_EQ(all[static_cast<size_t>(2 * i)], i % 1000) << c.frames << " " << i;
        EXPECT_EQ(Render(m, 3), std::vector<int16_t>(6, 0));
    }
}
