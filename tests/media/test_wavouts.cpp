// The player's own wave output: blocks of the sound delay, the eight source
// formats, volume, loops, the end and the position.
#include <gtest/gtest.h>

#include "media/wavouts.hpp"
#include "media_rig.hpp"

using namespace mivo;
using namespace mivo::testing;

namespace {

// Time comes only from the field ms, which the tests set by hand; NowUs turns it into
// microseconds, so 1211 ms reads as 1211000.
struct FakeClock : IMediaClock {
    int64_t ms = 0;
    int64_t NowUs() const override { return ms * 1000; }
};

// A wave output whose feeding is called by hand.
struct Out {
    // The members are built in the order they are declared, so mixer, clock and driver exist
    // before out is built with them; Open is then called on the finished output.
    explicit Out(int32_t delay) : out(&mixer, clock, &driver, delay) { out.Open(); }
    TMixer mixer;
    FakeClock clock;
    TTimerDriver driver;
    TWavOut out;
    // Plays what is queued, as the device would.
    std::vector<int16_t> Play(int frames) {
        // Holds frames × 2 samples, because the mixer's output is interleaved stereo; the cast to
        // size_t comes before the multiply.
        std::vector<int16_t> s(static_cast<size_t>(frames) * 2);
        mixer.Render(s.data(), frames);
        return s;
    }
};

TPcmMemory Source(int channels, int rate, int bits, const std::string& bytes) {
    return TPcmMemory(TWaveFormat::Pcm(channels, rate, bits), bytes);
}

}  // namespace

TEST(WavOut, BlockSizeIsTheDelay) {
    // The block holds the delay's worth of 44.1 kHz 16-bit stereo, which is 176400 bytes a second;
    // 100 ms gives 17640 and 500 ms gives 88200.
    for (auto [d, size] : std::vector<std::pair<int, int>>{{100, 17640}, {300, 52920}, {500, 88200}}) {
        Out o(d);
        EXPECT_EQ(o.out.BlockSize(), size) << d;
    }
}

TEST(WavOut, ASourceThatRunsOutIsFinishedTwoDelaysAndTenMsAfterItsLastMix) {
    Out o(500);
    // The source is 1000 frames, which is 4000 bytes and far less than one 88200-byte block, so
    // one Feed reads all of it.
    TPcmMemory src = Source(2, 44100, 16, PcmBytes(StereoRamp(1000, [](int) { return 5; })));
    TWavBuffer* b = o.out.AddBuffer(src.Format(), &src);
    b->Play();
    o.clock.ms = 200;
    o.out.Feed();  // the one mix that reads it all
    EXPECT_TRUE(b->Exhausted());
    EXPECT_EQ(o.out.QueuedBlocks(), 1);
    // The mix happened at 200 ms and the limit is 2 × 500 + 10 = 1010 ms after it; at exactly 1010
    // ms the buffer is not yet finished, and at 1011 ms it is.
    o.clock.ms = 200 + 1010;
    EXPECT_FALSE(b->IsFinished());
    o.clock.ms = 200 + 1011;
    EXPECT_TRUE(b->IsFinished());
}

TEST(WavOut, VolumeScalesBelow255) {
    struct Case {
        int32_t volume;
        int16_t in, out;
    } cases[] = {{128, 1000, 500}, {128, -1001, -501}, {255, 1000, 1000}, {256, -1001, -1001}, {0, 1000, 0}, {64, 400, 100}};
    for (const auto& c : cases) {
        Out o(100);
        TPcmMemory src = Source(2, 44100, 16, PcmBytes({c.in, c.in}));
        TWavBuffer* b = o.out.AddBuffer(src.Format(), &src);
        b->SetVolume(c.volume);
        b->Play();
        o.out.Feed();
        EXPECT_EQ(o.Play(1), (std::vector<int16_t>{c.out, c.out})) << c.volume << " " << c.in;
    }
}

TEST(WavOut, EightFormatsFillTheBlock) {
    // channels, rate, bits: the bytes of one block read, and each source
    // frame's repetitions in the output.
    struct Case {
        // divisor is the output's 176400 bytes a second over the source's byte rate; for example
        // mono 22050 Hz 8-bit is 22050 bytes a second, giving 8.
        int ch, rate, bits, divisor;
    } cases[] = {{2, 44100, 16, 1}, {1, 44100, 16, 2}, {2, 22050, 16, 2}, {2, 44100, 8, 2},
                 {1, 44100, 8, 4},  {2, 22050, 8, 4},  {1, 22050, 16, 4}, {1, 22050, 8, 8}};
    for (const auto& c : cases) {
        Out o(100);
        const int frame = c.ch * c.bits / 8;
        // For the case {1, 22050, 8, 8} this is 3 × 17640 / 8 / 1 = 6615 frames.
        const int frames = 3 * 17640 / c.divisor / frame;  // three blocks' worth
        std::string bytes;
        for (int i = 0; i < frames; ++i)
            for (int k = 0; k < c.ch; ++k) {
                if (c.bits == 8) {
                    // 8-bit samples are unsigned and centred on 128; the check at the end of the
                    // loop expects (value − 128) × 256, and the right channel one step higher.
                    bytes.push_back(static_cast<char>(128 + (i % 100) + k));
                } else {
                    const int16_t v = static_cast<int16_t>((i % 100) * 256 + k * 256);
                    // 16-bit samples are written little-endian, low byte first.
                    bytes.push_back(static_cast<char>(v & 0xFF));
                    bytes.push_back(static_cast<char>(v >> 8));
                }
            }
        TPcmMemory src = Source(c.ch, c.rate, c.bits, bytes);
        TWavBuffer* b = o.out.AddBuffer(src.Format(), &src);
        b->Play();
        o.out.Feed();
        // One Feed fills two blocks and no more, so the source's read position is two output
        // blocks scaled down by the divisor.
        EXPECT_EQ(o.out.QueuedBlocks(), 2);
        EXPECT_EQ(b->ReadPosition(), 2 * 17640 / c.divisor) << c.ch << " " << c.rate << " " << c.bits;
        // A 22050 Hz frame is repeated twice in the output, and a mono sample goes to both
        // channels (r equals l).
        const int rep = c.rate == 22050 ? 2 : 1;
        auto out = o.Play(2 * 4410);
        bool same = true;
        for (int f = 0; f < 2 * 4410 && same; ++f) {
            const int i = f / rep;
            const int l = (i % 100) * 256, r = c.ch == 2 ? l + 256 : l;
            same = out[static_cast<size_t>(2 * f)] == l && out[static_cast<size_t>(2 * f + 1)] == r;
            EXPECT_TRUE(same) << c.ch << " " << c.rate << " " << c.bits << " frame " << f;
        }
    }
}

// 48000 Hz is none of the handled rates, so nothing is queued, and even after 100 s the buffer is
// neither exhausted nor finished.
TEST(WavOut, OtherRatesAreSilentAndNeverFinish) {
    Out o(100);
    TPcmMemory src = Source(2, 48000, 16, PcmBytes(StereoRamp(100, [](int) { return 9; })));
    TWavBuffer* b = o.out.AddBuffer(src.Format(), &src);
    b->Play();
    o.out.Feed();
    EXPECT_EQ(o.out.QueuedBlocks(), 0);
    o.clock.ms = 100000;
    EXPECT_FALSE(b->IsFinished());
    EXPECT_FALSE(b->Exhausted());
}

TEST(WavOut, ARepeatingSourceGoesOnFromItsLoopStartInTheSameBlock) {
    Out o(100);
    TPcmMemory src = Source(2, 44100, 16, PcmBytes(StereoRamp(1000, [](int i) { return i; })));
    TWavBuffer* b = o.out.AddBuffer(src.Format(), &src);
    b->SetRepeat(true);
    // At 4 bytes a frame, 400 bytes is frame 100.
    b->SetLoopStart(400);  // frame 100
    b->Play();
    o.out.Feed();
    auto out = o.Play(4410);
    for (int f = 0; f < 4410; ++f) {
        // After frame 999 the output goes back to frame 100, a period of 900: f = 1000 gives 100,
        // f = 1899 gives 999, and f = 1900 gives 100 again.
        const int expect = f < 1000 ? f : 100 + (f - 1000) % 900;
        ASSERT_EQ(out[static_cast<size_t>(2 * f)], expect) << f;
    }
    EXPECT_FALSE(b->Exhausted());
}

TEST(WavOut, ABufferNotStartedAddsNothing) {
    Out o(100);
    TPcmMemory a = Source(2, 44100, 16, PcmBytes(StereoRamp(5000, [](int) { return 7; })));
    TPcmMemory s = Source(2, 44100, 16, PcmBytes(StereoRamp(5000, [](int) { return 1000; })));
    o.out.AddBuffer(s.Format(), &s);
    TWavBuffer* playing = o.out.AddBuffer(a.Format(), &a);
    playing->Play();
    o.out.Feed();
    // Only the playing source is heard: 7 and −7, not added to the stopped source's 1000.
    EXPECT_EQ(o.Play(2), (std::vector<int16_t>{7, -7, 7, -7}));
}

TEST(WavOut, PauseThenPlayResumesAndThePositionTrailsByOneBlock) {
    Out o(500);
    TPcmMemory src = Source(2, 44100, 16, PcmBytes(StereoRamp(200000, [](int) { return 3; })));
    TWavBuffer* b = o.out.AddBuffer(src.Format(), &src);
    b->Play();
    o.clock.ms = 1000;
    o.out.Feed();
    // The feed at 1000 ms read two 88200-byte blocks.
    EXPECT_EQ(b->ReadPosition(), 2 * 88200);
    EXPECT_EQ(b->GetPosition(), 88200);  // right after the mix: one block behind
    o.clock.ms = 1100;
    // 100 ms later the position has gained BytesOfMs(100) = 17640 bytes.
    EXPECT_EQ(b->GetPosition(), 88200 + 17640);  // and moving on with the clock
    o.clock.ms = 2001;
    EXPECT_EQ(b->GetPosition(), 2 * 88200);  // more than 2 × D: the read position
    b->Pause();
    b->Play();
    EXPECT_EQ(b->ReadPosition(), 2 * 88200);
    EXPECT_EQ(BytesOfMs(500, src.Format()), 88200);
    EXPECT_EQ(BytesOfMs(1, TWaveFormat::Pcm(1, 22050, 8)), 22);   // 22.05
    EXPECT_EQ(BytesOfMs(3, TWaveFormat::Pcm(1, 22050, 8)), 66);   // 66.15
    EXPECT_EQ(BytesOfMs(10, TWaveFormat::Pcm(1, 11025, 8)), 110); // 110.25
    // BytesOfMs is ms × byte rate / 1000 rounded to the nearest whole byte, with ties going to the
    // even value.
    EXPECT_EQ(BytesOfMs(1, TWaveFormat::Pcm(1, 500, 8)), 0);      // 0.5: ties go to even
    EXPECT_EQ(BytesOfMs(3, TWaveFormat::Pcm(1, 500, 8)), 2);      // 1.5
}

TEST(WavOut, FeedingKeepsAtMostTwoBlocksQueued) {
    Out o(100);
    TPcmMemory src = Source(2, 44100, 16, PcmBytes(StereoRamp(100000, [](int) { return 3; })));
    o.out.AddBuffer(src.Format(), &src)->Play();
    o.out.Feed();
    EXPECT_EQ(o.out.QueuedBlocks(), 2);
    o.out.Feed();
    EXPECT_EQ(o.out.QueuedBlocks(), 2);
    // At 100 ms a block is 4410 frames, so this plays exactly one block.
    o.Play(4410);  // one block played
    o.out.Feed();  // it goes, one more comes
    EXPECT_EQ(o.out.QueuedBlocks(), 2);
}
