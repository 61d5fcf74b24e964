// The sound and media commands in running games: Sound, MovieStop,
// MediaPlay, PropMotion, and the sound and MIDI system variables.
#include <gtest/gtest.h>

#include "../media/media_rig.hpp"
#include "components/media/sound.hpp"
#include "game_harness.hpp"
#include "media/media_manager.hpp"
#include "media/ogg_items.hpp"

using namespace mivo;
using namespace mivo::testing;

namespace {

// The world's host: the game clock of the harness and the rig's media.
struct MediaHost : TWorldHost {
    MediaRig* rig = nullptr;
    PlayerState* state = nullptr;
    int32_t LastFrame() const override { return state ? state->clock.LastFrame() : 16; }
    int32_t GameClock() const override { return state ? state->clock.Now() : 0; }
    TMediaSystem* Media() override { return rig->media.get(); }
    void SoundOnChanged(bool on) override { rig->media->SetSoundOn(on); }
};

class MediaGame {
public:
    explicit MediaGame(const std::string& start_page)
        : rig_({{"bgm.wav", FlatWave(44100)}, {"click.wav", FlatWave(441)}}),
          game_({{"start", start_page}}, "", {}, "start.zsb", "", &host_) {
        host_.rig = &rig_;
        host_.state = &game_.State();
    }
    // Frames as the player runs them: the sound made up to the clock, then
    // the step.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            rig_.device.AdvanceTo(game_.State().clock.Now() + GameClock::kFramePeriod);
            game_.Frames(1);
        }
    }
    TMivoSound* Sound(const std::string& name) { return dynamic_cast<TMivoSound*>(game_.World().FindObject(name)); }
    std::string Var(const std::string& name) { return game_.Var(name); }
    TMivoBaseList& World() { return game_.World(); }
    MediaRig& Rig() { return rig_; }

private:
    MediaHost host_;
    MediaRig rig_;
    GameHarness game_;
};

}  // namespace

TEST(MediaCommands, SoundStartsOnceItsPropertiesAreSet) {
    MediaGame g("Sound NAME=\"\\\"bgm\\\"\" SOURCE=\"\\\"bgm.wav\\\"\" REPEAT=TRUE VOLUME=500 runon\n"
                "Sound NAME=\"\\\"fade\\\"\" SOURCE=\"\\\"bgm.wav\\\"\" DELAY=300 runon\n"
                "Wait time=10000\n");
    g.Frames(2);
    TMivoSound* bgm = g.Sound("bgm");
    ASSERT_NE(bgm, nullptr);
    EXPECT_EQ(bgm->PlayState, LP_PLAY);
    EXPECT_TRUE(bgm->GetPlaying());
    EXPECT_EQ(bgm->Item->GetVolume(), -2500);
    EXPECT_TRUE(bgm->Item->GetRepeat());
    TMivoSound* fade = g.Sound("fade");
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->PlayState, LP_PLAYFADE);
    EXPECT_NE(fade->Mixer, nullptr);
}

TEST(MediaCommands, StopWithoutAFadeDeletesAtOnceAndNeverWaits) {
    MediaGame g("Sound NAME=\"\\\"bgm\\\"\" SOURCE=\"\\\"bgm.wav\\\"\" runon\n"
                "Wait time=50\n"
                "VarNew name=\"after\" type=int value=0 scope=global runon\n"
                "MovieStop component=\"\\\"bgm\\\"\" fade=0 afterfade=TRUE runon\n"
                "Calc expr=\"after = @TickCount\" runon\n"
                "Wait time=10000\n");
    g.Frames(6);
    EXPECT_EQ(g.Sound("bgm"), nullptr);
    EXPECT_EQ(g.Rig().media->Ogg()->Count(), 0u);
    EXPECT_EQ(g.Var("after"), "96");  // the step after the wait, with no wait of its own
}

TEST(MediaCommands, StopWithAFadeWaitsUntilTheSoundHasGone) {
    MediaGame g("Sound NAME=\"\\\"bgm\\\"\" SOURCE=\"\\\"bgm.wav\\\"\" runon\n"
                "VarNew name=\"after\" type=int value=0 scope=global runon\n"
                "MovieStop component=\"\\\"bgm\\\"\" fade=160 afterfade=TRUE runon\n"
                "Calc expr=\"after = @TickCount\" runon\n"
                "Wait time=10000\n");
    g.Frames(3);
    EXPECT_EQ(g.Sound("bgm"), nullptr);  // its name is free at once
    EXPECT_EQ(g.Var("after"), "0");
    g.Frames(12);
    EXPECT_EQ(g.Rig().media->Ogg()->Count(), 0u);
    EXPECT_EQ(g.Var("after"), "192");
}

// Handlers that run while it waits (two a frame here, as a game's timers
// and animations give them) leave it waiting: the target it keeps across a
// handler is kept across the next one too.
TEST(MediaCommands, AFadeStillWaitsWhileHandlersRun) {
    MediaGame g(
        "Sound NAME=\"\\\"bgm\\\"\" SOURCE=\"\\\"bgm.wav\\\"\" runon\n"
        "VarNew name=\"after\" type=int value=0 scope=global runon\n"
        "VarNew name=\"ticks\" type=int value=0 scope=global runon\n"
        "Timer NAME=\"\\\"t1\\\"\" DELAY=16 ONNOTIFY=\"\\\"start.zsb:tick\\\"\" runon\n"
        "Timer NAME=\"\\\"t2\\\"\" DELAY=16 ONNOTIFY=\"\\\"start.zsb:tick\\\"\" runon\n"
        "MovieStop component=\"\\\"bgm\\\"\" fade=160 afterfade=TRUE\n"
        "Calc expr=\"after = @TickCount\" runon\n"
        "Wait time=10000\n"
        "Label name=\"tick\"\n"
        "Calc expr=\"ticks = ticks + 1\"\n");
    g.Frames(6);
    EXPECT_EQ(g.Var("after"), "0");
    EXPECT_GE(std::stoi(g.Var("ticks")), 6);
    g.Frames(12);
    EXPECT_EQ(g.Rig().media->Ogg()->Count(), 0u);
    EXPECT_GE(std::stoi(g.Var("after")), 160);
}

TEST(MediaCommands, MediaPlayStartsASoundAgain) {
    MediaGame g("Sound NAME=\"\\\"click\\\"\" SOURCE=\"\\\"click.wav\\\"\" runon\n"
                "Wait time=100\n"
                "MediaPlay component=\"\\\"click\\\"\" runon\n"
                "Wait time=10000\n");
    g.Frames(4);
    TMivoSound* click = g.Sound("click");
    ASSERT_NE(click, nullptr);
    EXPECT_TRUE(click->Finished);
    EXPECT_FALSE(click->GetPlaying());
    g.Frames(5);  // the wait ends at frame 8, MediaPlay runs in frame 9
    EXPECT_FALSE(click->Finished);
    EXPECT_TRUE(click->GetPlaying());
    EXPECT_EQ(click->GetIndex(), 0);
    g.Frames(1);
    // It plays its 10 ms once more; an Ogg-family item tells its end only
    // once in its life, so the sound does not finish a second time.
    EXPECT_FALSE(click->GetPlaying());
    EXPECT_FALSE(click->Finished);
}

TEST(MediaCommands, PropMotionMovesAProperty) {
    MediaGame g("VarNew name=\"never\" type=int value=0 scope=global runon\n"
                "BoxNew NAME=\"\\\"a\\\"\" LEFT=0 runon\n"
                "PropMotion name=\"\\\"m\\\"\" component=\"\\\"a\\\"\" property=3 value=100 time=160 kind=0 runon\n"
                "PropMotion component=\"\\\"a\\\"\" value=5 runon\n"
                "Calc expr=\"never = 1\" runon\n");
    g.Frames(1);
    EXPECT_EQ(g.Var("never"), "0");  // no property: the page ends there
    EXPECT_EQ(g.World().FindObject("a")->GetLeft(), 0);
    g.Frames(11);
    EXPECT_EQ(g.World().FindObject("a")->GetLeft(), 100);
    EXPECT_EQ(g.World().FindObject("m"), nullptr);
}

TEST(MediaCommands, SoundAndMidiVariables) {
    MediaGame g("VarNew name=\"ports\" type=int value=0 scope=global runon\n"
                "VarNew name=\"second\" type=str value=0 scope=global runon\n"
                "VarNew name=\"now\" type=str value=0 scope=global runon\n"
                "VarNew name=\"off\" type=bool value=TRUE scope=global runon\n"
                "Calc expr=\"ports = GetArraySize(@MidiPorts)\" runon\n"
                "Calc expr=\"second = @MidiPorts[1]\" runon\n"
                "Calc expr=\"@MidiPort = \\\"outside\\\"\" runon\n"
                "Calc expr=\"now = @MidiPort\" runon\n"
                "Calc expr=\"@SoundON = FALSE\" runon\n"
                "Calc expr=\"off = @SoundON\" runon\n");
    g.Frames(2);
    EXPECT_EQ(g.Var("ports"), "3");
    EXPECT_EQ(g.Var("second"), "synth");
    EXPECT_EQ(g.Var("now"), "outside");
    EXPECT_EQ(g.Var("off"), "FALSE");
    EXPECT_FALSE(g.Rig().media->Ogg()->SoundOn());
}
