// Sounds, timers and property motions in a world whose media play on a
// virtual device pulled by a test clock of 16 ms frames.
#include <gtest/gtest.h>

#include "../media/media_rig.hpp"
#include "components/world/base_list.hpp"
#include "components/pictures/box.hpp"
#include "components/media/prop_motion.hpp"
#include "components/media/sound.hpp"
#include "components/media/timer.hpp"
#include "data/streams.hpp"
#include "media/midi_items.hpp"
#include "media/midi_writer.hpp"
#include "media/ogg_items.hpp"

using namespace mivo;
using namespace mivo::testing;

namespace {

// The world asks this host for the frame length, the game clock and the media system; Frame moves
// the clock one frame at a time.
struct SoundHost : TWorldHost {
    // Both in milliseconds; frame may be raised to stand for one long frame, as
    // PropertyMotionWritesStartAndEnd does with 999.
    int32_t clock = 0, frame = 16;
    TMediaSystem* media = nullptr;
    int32_t LastFrame() const override { return frame; }
    int32_t GameClock() const override { return clock; }
    TMediaSystem* Media() override { return media; }
};

// One track holding a single note that lasts 4800 ticks at 480 ticks per quarter note, that is ten
// quarter notes; MidiSoundsScaleTheWholeRange expects a length of 5000 ms.
std::string Song() {
    TMidiWriter w(0, 480);
    int t = w.AddTrack();
    w.Note(t, 0, 0, 60, 100, 4800);
    return w.Bytes();
}

class SoundTest : public ::testing::Test {
protected:
    MediaRig rig{{{"se\\click.wav", FlatWave(4410)},          // 100 ms
                  {"bgm\\long.wav", FlatWave(44100 * 3)},     // 3 s
                  {"bgm\\song.mid", Song()}}};
    SoundHost host;
    std::unique_ptr<TMivoBaseList> world;

    void SetUp() override {
        // The media must be in place before the world is built, since the world reaches it through
        // the host.
        host.media = rig.media.get();
        world = std::make_unique<TMivoBaseList>(&host, nullptr, 64, 48);
    }
    // Drops the world, and with it its sounds' items, while the rig's media system still exists.
    void TearDown() override { world.reset(); }

    // One frame as the player runs it: the clock moves, the sound is made
    // up to it, the world updates.
    void Frame() {
        // The order matters: the device is pulled up to the new clock first, so that Update sees
        // sound state that is current for this frame.
        host.clock += host.frame;
        rig.device.AdvanceTo(host.clock);
        world->ProcessInput();
        world->Update();
    }
    TMivoSound* Sound(const std::string& name, const std::string& source) {
        auto* s = world->Create<TMivoSound>();
        s->SetName(name);
        s->SetSource(source);
        return s;
    }
    // Turns each queued event into "sender:kind" and empties the queue, so the next call sees only
    // events that arrived since.
    std::vector<std::string> TakeEvents() {
        std::vector<std::string> out;
        for (const TTimerData& e : world->EventQueue.Items()) out.push_back(e.SenderName() + ":" + std::to_string(e.Kind));
        world->EventQueue.Clear();
        return out;
    }
    std::string Saved(const TMivoBaseList& w) {
        TMemoryStream s;
        w.SaveToStream(s);
        return s.Bytes();
    }
};

}  // namespace

// Waves map volume v in 1..999 to -5000 + 5v (500 gives -2500, 1 gives -4995), and MIDI maps it to
// -10000 + 10v (500 gives -5000); 0 or less is -10000, 1000 or more is 0.
TEST(SoundVolume, ItemVolumesOfTheVolumeProperty) {
    struct Case {
        int32_t volume;
        bool midi;
        int32_t item;
    } cases[] = {{500, false, -2500}, {1000, false, 0}, {1200, false, 0}, {0, false, -10000}, {-5, false, -10000},
                 {1, false, -4995},   {500, true, -5000}, {0, true, -10000}, {1000, true, 0}};
    for (const auto& c : cases) EXPECT_EQ(TMivoSound::ItemVolume(c.volume, c.midi), c.item) << c.volume << c.midi;
}

TEST_F(SoundTest, PlayingAgainDoesNotRestartAndStoppingRemovesIt) {
    TMivoSound* s = Sound("bgm", "bgm\\long.wav");
    s->SetPlayState(LP_PLAY);
    ASSERT_NE(s->Item, nullptr);
    EXPECT_TRUE(s->GetPlaying());
    for (int i = 0; i < 10; ++i) Frame();
    // Ten frames of 16 ms give position 160; playing again while already playing must not reset
    // it.
    EXPECT_EQ(s->GetIndex(), 160);
    s->SetPlayState(LP_PLAY);
    EXPECT_EQ(s->GetIndex(), 160);
    EXPECT_EQ(s->GetCount(), 3000);
    s->SetPlayState(LP_STOP);
    // Stopping releases the item at once, leaving the media's list empty, and the sound itself is
    // gone after the next frame.
    EXPECT_EQ(s->Item, nullptr);
    EXPECT_EQ(rig.media->Ogg()->Count(), 0u);
    Frame();
    EXPECT_EQ(world->FindObject("bgm"), nullptr);
}

TEST_F(SoundTest, TheEndEventComesOnAFixedFrame) {
    TMivoSound* s = Sound("click", "se\\click.wav");
    s->SetOnPlayEnd("end.zsb");
    s->SetPlayState(LP_PLAY);
    // 100 ms of sound is all made by the pull of frame 7 (112 ms).
    for (int frame = 1; frame <= 6; ++frame) {
        Frame();
        EXPECT_TRUE(TakeEvents().empty()) << frame;
    }
    Frame();
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"click:43"}));
    EXPECT_TRUE(s->Finished);
    Frame();
    EXPECT_TRUE(TakeEvents().empty());  // told once
    // A one-shot with AutoScrap goes at its end instead.
    TMivoSound* t = Sound("once", "se\\click.wav");
    t->SetAutoScrap(true);
    t->SetPlayState(LP_PLAY);
    // Eight frames reach 128 ms, past the clip's end, so the AutoScrap sound is gone; the single
    // item left is the first click's, which was not scrapped.
    for (int i = 0; i < 8; ++i) Frame();
    EXPECT_EQ(world->FindObject("once"), nullptr);
    EXPECT_EQ(rig.media->Ogg()->Count(), 1u);
}

// With a 1000 ms delay the fade goes linearly from -5000 to 0: 16 ms in gives -5000 + 5000 × 16 /
// 1000 = -4920, 496 ms gives -2520, and the first frame at or past 1000 ms sets 0 and frees the
// mixer.
TEST_F(SoundTest, FadeInCoversTheUpperHalfOfTheRange) {
    TMivoSound* s = Sound("bgm", "bgm\\long.wav");
    s->SetDelay(1000);
    s->SetPlayState(LP_PLAYFADE);
    ASSERT_NE(s->Mixer, nullptr);
    EXPECT_FALSE(s->GetPlaying());
    Frame();  // 16 ms: the fade starts
    EXPECT_TRUE(s->GetPlaying());
    // On the frame the fade starts, the item still sits at the bottom of the range.
    EXPECT_EQ(s->Item->GetVolume(), -10000);
    Frame();  // 16 ms into it
    EXPECT_EQ(s->Item->GetVolume(), -5000 + 80);
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_EQ(s->Item->GetVolume(), -5000 + 2480);  // 496 ms
    for (int i = 0; i < 31; ++i) Frame();
    EXPECT_EQ(s->Item->GetVolume(), -5000 + 4960);  // 992 ms
    EXPECT_NE(s->Mixer, nullptr);
    Frame();
    EXPECT_EQ(s->Item->GetVolume(), 0);
    EXPECT_EQ(s->Mixer, nullptr);
}

// A fading stop renames the old sound to \x01SCRAP_bgm right away, so a new sound can take "bgm"
// while the old one fades out.
TEST_F(SoundTest, StoppingWithAFadeFreesTheNameAtOnce) {
    TMivoSound* old = Sound("bgm", "bgm\\long.wav");
    old->SetPlayState(LP_PLAY);
    old->SetDelay(160);
    old->SetPlayState(LP_STOPFADE);
    EXPECT_EQ(old->Name, "\x01SCRAP_bgm");
    EXPECT_EQ(world->FindObject("bgm"), nullptr);
    TMivoSound* fresh = Sound("bgm", "bgm\\long.wav");
    fresh->SetPlayState(LP_PLAY);
    Frame();  // the fade-out starts at volume 0
    Frame();
    // The fade runs from 0 toward -5000 over 160 ms: 16 ms in gives -5000 × 16 / 160 = -500.
    EXPECT_EQ(old->Item->GetVolume(), -500);  // 16 ms of 160 toward -5000
    // Eight more frames reach 144 ms, short of 160, so the old sound is still registered.
    for (int i = 0; i < 8; ++i) Frame();
    EXPECT_TRUE(world->IsRegistered(old));
    Frame();  // 160 ms: gone
    EXPECT_FALSE(world->IsRegistered(old));
    EXPECT_EQ(world->FindObject("bgm"), fresh);
    EXPECT_TRUE(fresh->GetPlaying());
}

TEST_F(SoundTest, PausingSilencesAndResumes) {
    TMivoSound* s = Sound("bgm", "bgm\\long.wav");
    s->SetVolume(500);
    s->SetPlayState(LP_PLAY);
    EXPECT_EQ(s->Item->GetVolume(), -2500);
    // Pausing forces the item to -10000, and unpausing restores the volume the Volume property
    // gives (500 gives -2500).
    s->SetPaused(true);
    EXPECT_TRUE(s->Item->IsPaused());
    EXPECT_EQ(s->Item->GetVolume(), -10000);
    s->SetPaused(false);
    EXPECT_TRUE(s->GetPlaying());
    EXPECT_EQ(s->Item->GetVolume(), -2500);
    // Balance is clamped to 10000, and the clamped value is what reaches the item's pan.
    s->SetBalance(30000);
    EXPECT_EQ(s->Balance, 10000);
    EXPECT_EQ(s->Item->GetPan(), 10000);
    // An animation pause alone already makes GetPlaying report false.
    s->SetAniPaused(true);
    EXPECT_FALSE(s->GetPlaying());
}

TEST_F(SoundTest, MidiSoundsScaleTheWholeRange) {
    TMivoSound* s = Sound("song", "bgm\\song.mid");
    s->SetVolume(500);
    s->SetPlayState(LP_PLAY);
    ASSERT_NE(s->Item, nullptr);
    EXPECT_TRUE(s->Item->IsMidi());
    EXPECT_EQ(s->Item->GetVolume(), -5000);
    // Half volume reaches the MIDI player as 50.
    EXPECT_EQ(rig.media->Midi()->GetPlayer()->Master(0, 7), 50);
    EXPECT_EQ(s->GetCount(), 5000);
    Frame();
    EXPECT_TRUE(s->GetPlaying());
}

// With a missing file no item is made, and AutoScrap schedules the sound's removal at once; a CD
// track with no disc neither plays nor reports a length.
TEST_F(SoundTest, MissingSourcesAndCdTracksWithoutADisc) {
    TMivoSound* s = Sound("a", "nothing.wav");
    s->SetAutoScrap(true);
    s->SetPlayState(LP_PLAY);
    EXPECT_EQ(s->Item, nullptr);
    EXPECT_TRUE(s->IsScheduledForDestroy());
    TMivoSound* cd = Sound("cd", "CD_05");
    cd->SetPlayState(LP_PLAY);
    EXPECT_FALSE(cd->GetPlaying());
    EXPECT_EQ(cd->GetCount(), 0);
}

TEST_F(SoundTest, ShortOneShotsAreNotPlayedAgainAfterALoad) {
    TMivoSound* click = Sound("click", "se\\click.wav");
    click->SetPlayState(LP_PLAY);
    TMivoSound* bgm = Sound("bgm", "bgm\\long.wav");
    bgm->SetRepeat(true);
    bgm->SetPlayState(LP_PLAY);
    TMivoSound* muted = Sound("muted", "bgm\\long.wav");
    muted->SetMuteOnLoad(true);
    muted->SetPlayState(LP_PLAY);
    // Three frames, 48 ms: the 100 ms click is still sounding when the world is saved.
    for (int i = 0; i < 3; ++i) Frame();
    const std::string saved = Saved(*world);
    SoundHost host2;
    host2.media = rig.media.get();
    TMivoBaseList other(&host2, nullptr, 64, 48);
    TMemoryStream in(saved);
    other.LoadFromStream(in, 141);
    // Saved as stopped: loaded, it goes at once, unheard.
    EXPECT_EQ(other.FindObject("click"), nullptr);
    // The first world's three items are still alive; the loaded world adds two, for bgm and muted,
    // and none for click.
    EXPECT_EQ(rig.media->Ogg()->Count(), 3u + 2u);
    auto* b2 = static_cast<TMivoSound*>(other.FindObject("bgm"));
    ASSERT_NE(b2, nullptr);
    EXPECT_TRUE(b2->GetPlaying());
    EXPECT_EQ(bgm->GetIndex(), 47);
    EXPECT_NEAR(b2->GetIndex(), 47, 1);  // where it was, to the millisecond
    auto* m2 = static_cast<TMivoSound*>(other.FindObject("muted"));
    // MuteOnLoad brings the sound back at volume 0, and its item at -10000.
    EXPECT_EQ(m2->Volume, 0);
    EXPECT_EQ(m2->Item->GetVolume(), -10000);
}

TEST_F(SoundTest, TimerDropsTicksWhileItsEventIsQueued) {
    auto* t = world->Create<TMivoTimer>();
    t->SetName("t");
    t->SetOnNotify("tick.zsb");
    t->SetDelay(100);
    std::vector<int> fired;
    for (int frame = 1; frame <= 40; ++frame) {
        Frame();
        if (!TakeEvents().empty()) fired.push_back(host.clock);
    }
    // Ticks land on the first frame at or past each multiple of 100 ms (112 for 100, 208 for 200,
    // 400 for 400, 512 for 500), so a late frame does not push later ticks back.
    EXPECT_EQ(fired, (std::vector<int>{112, 208, 304, 400, 512, 608}));
    // A handler that runs for three seconds: ticks are dropped meanwhile.
    Frame();
    TTimerData* e = nullptr;
    // Waits up to ten frames for a tick, then marks it as running to stand for a handler still at
    // work.
    for (int i = 0; i < 10 && !(e = world->EventQueue.FirstWaiting()); ++i) Frame();
    ASSERT_NE(e, nullptr);
    e->RunLevel = 1;
    const int32_t started = host.clock;
    while (host.clock < started + 3000) Frame();
    // For the three seconds the handler runs, no further ticks are queued.
    EXPECT_EQ(world->EventQueue.Size(), 1u);
    world->EventQueue.RemoveLevel(1);
    // Seven frames cover 112 ms, more than one 100 ms interval, so exactly one new tick has
    // arrived.
    for (int i = 0; i < 7; ++i) Frame();
    EXPECT_EQ(world->EventQueue.Size(), 1u);  // once, after the handler is over
    // A one-shot goes once its handler has run.
    t->SetAutoScrap(true);
    world->EventQueue.Clear();
    // Once the queue holds nothing for it, an AutoScrap timer is removed on the next frame.
    Frame();
    EXPECT_FALSE(world->IsRegistered(t));
}

TEST_F(SoundTest, TimerWritesRestartTheInterval) {
    auto* t = world->Create<TMivoTimer>();
    t->SetOnNotify("tick.zsb");
    t->SetDelay(50);
    // Four frames reach 64 ms, past the 50 ms delay, so one tick is queued.
    for (int i = 0; i < 4; ++i) Frame();
    EXPECT_EQ(world->EventQueue.Size(), 1u);
    // Writing the delay drops the timer's queued tick and restarts the interval from the current
    // clock.
    t->SetDelay(1000);
    EXPECT_EQ(world->EventQueue.Size(), 0u);
    EXPECT_EQ(t->LastTime, host.clock);
    t->SetDelay(-1);
    // A negative delay never fires: 100 frames, 1600 ms, queue nothing.
    for (int i = 0; i < 100; ++i) Frame();
    EXPECT_EQ(world->EventQueue.Size(), 0u);
}

TEST_F(SoundTest, PropertyMotionWritesStartAndEnd) {
    TMivoBox* box = world->Create<TMivoBox>();
    box->SetName("box");
    box->SetParent(world->CurrentBase());
    auto* m = world->Create<TMivoPropMotion>();
    m->TargetName = "box";
    m->PropId = PR_LEFT;
    m->EndValue = 100;
    m->Duration = 1000;
    // The value at the time of writing does not count: the motion starts from wherever the
    // property is when its first frame runs, which is 0 here.
    box->SetLeft(37);
    // The second frame is 999 ms long, and 999 of 1000 ms already counts as finished (see
    // ValuesAlongTheWay), so that single frame writes the end value and the motion unregisters.
    host.frame = 999;
    box->SetLeft(0);
    Frame();
    EXPECT_EQ(box->GetLeft(), 0);
    EXPECT_TRUE(world->IsRegistered(m));
    Frame();
    EXPECT_EQ(box->GetLeft(), 100);
    EXPECT_FALSE(world->IsRegistered(m));
}

TEST(PropMotion, ValuesAlongTheWay) {
    struct Case {
        uint8_t mode;
        int32_t elapsed;
        long double value;
        bool finished;
    } cases[] = {{MT_NORMAL, 0, 0, false},   {MT_NORMAL, 250, 25, false}, {MT_NORMAL, 998, 99.8L, false},
                 {MT_NORMAL, 999, 100, true}, {MT_DEC, 500, 70.710678L, false}, {MT_INC, 500, 29.4005L, false},
                 {MT_INC, 1, 0.0005L, false},  {MT_DEC, 2000, 100, true}};
    for (const auto& c : cases) {
        bool finished = false;
        const long double v = TMivoPropMotion::ValueAt(c.mode, 0, 100, c.elapsed, 1000, finished);
        EXPECT_NEAR(static_cast<double>(v), static_cast<double>(c.value), 0.01) << int(c.mode) << " " << c.elapsed;
        EXPECT_EQ(finished, c.finished) << int(c.mode) << " " << c.elapsed;
    }
}

// A motion whose target name matches nothing, or whose property id is 200, goes away on its first
// frame.
TEST_F(SoundTest, PropertyMotionEndsWithItsTargetLoopsAndKeepsItsStartWhenLoaded) {
    TMivoBox* box = world->Create<TMivoBox>();
    box->SetName("box");
    box->SetParent(world->CurrentBase());
    auto* gone = world->Create<TMivoPropMotion>();
    gone->TargetName = "nobody";
    gone->PropId = PR_LEFT;
    auto* bad = world->Create<TMivoPropMotion>();
    bad->TargetName = "box";
    bad->PropId = 200;
    auto* loop = world->Create<TMivoPropMotion>();
    loop->SetName("loop");
    loop->TargetName = "box";
    loop->PropId = PR_TOP;
    loop->EndValue = 10;
    loop->Duration = 64;
    loop->Loop = true;
    Frame();
    EXPECT_FALSE(world->IsRegistered(gone));
    EXPECT_FALSE(world->IsRegistered(bad));
    std::vector<int32_t> tops{box->GetTop()};
    for (int i = 0; i < 6; ++i) {
        Frame();
        tops.push_back(box->GetTop());
    }
    // Over 64 ms toward 10, each 16 ms frame adds 2.5, truncated to 2, 5, 7 and 10; the loop then
    // starts again from 0.
    EXPECT_EQ(tops, (std::vector<int32_t>{0, 2, 5, 7, 10, 0, 2}));  // integer properties truncate
    // Saved half-way and loaded: it goes on from where it was, looping.
    const std::string saved = Saved(*world);
    SoundHost host2;
    TMivoBaseList other(&host2, nullptr, 64, 48);
    TMemoryStream in(saved);
    other.LoadFromStream(in, 141);
    auto* l2 = static_cast<TMivoPropMotion*>(other.FindObject("loop"));
    ASSERT_NE(l2, nullptr);
    EXPECT_TRUE(l2->Loop);
    // The record was taken 32 ms into the current loop, and that elapsed time comes back as it
    // was.
    EXPECT_EQ(l2->Elapsed, 32);
    EXPECT_EQ(Saved(other), saved);
    // The first update after loading writes 5, the value at the saved 32 ms.
    other.Update();
    EXPECT_EQ(other.FindObject("box")->GetTop(), 5);
}
