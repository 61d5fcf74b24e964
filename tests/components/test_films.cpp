// Films as the world plays them: continuing tracks, the motion clock, a
// relative motion that follows its control, the cinema's clock and ends, the
// components a film makes, a film that cannot be played, the sound tracks'
// sounds, and golden pictures of a cinema both ways and of a button moving
// through its film. Run with --update-golden to rewrite the pictures, then
// look at them.
#include <gtest/gtest.h>

#include "../media/media_rig.hpp"
#include "components/films/cinema.hpp"
#include "components/films/film_motion.hpp"
#include "components/films/film_tracks.hpp"
#include "components/media/sound.hpp"
#include "components/pictures/box.hpp"
#include "components/pictures/button.hpp"
#include "data/streams.hpp"
#include "graphics/film_file.hpp"
#include "graphics/golden.hpp"
#include "picture_fixture.hpp"

namespace mivo::testing {
namespace {

// A host whose game files are a map, films among them.
struct FilmHost : PictureHost {
    // Every line the world passes to Warn, kept in order; the test of unplayable films counts them
    // and checks that each names its file.
    std::vector<std::string> warnings;
    // GameClock returns this value, and Frame adds 16 to it before the world runs, so motions and
    // cinemas see 16 ms pass per frame.
    int32_t clock = 0;
    TMediaSystem* media = nullptr;
    // A name missing from files gives nullopt, so "missing.zmt" reads as absent rather than as an
    // empty file.
    std::optional<std::string> ReadGameFile(const std::string& name) override {
        auto it = files.find(name);
        if (it == files.end()) return std::nullopt;
        return it->second;
    }
    bool GameFileExists(const std::string& name) override { return files.count(name) != 0; }
    void Warn(const std::string& line) override { warnings.push_back(line); }
    int32_t GameClock() const override { return clock; }
    TMediaSystem* Media() override { return media; }
};

class FilmTest : public ::testing::Test {
  protected:
    FilmHost host;
    // Declared after host, so the world is built with a host that already exists; TearDown
    // releases it while host is still alive.
    std::unique_ptr<TMivoBaseList> world =
        std::make_unique<TMivoBaseList>(&host, nullptr, 160, 120);

    // red.vkx is one 8 × 8 cell of 100 ms; blink.vkx has two 10 × 6 cells that differ only in
    // colour.
    void SetUp() override {
        host.files["red.vkx"] = Vkx({{8, 8, 0x0000FF, 100}});
        // Two frames of 100 ms: six film frames each.
        host.files["anim\\blink.vkx"] = Vkx({{10, 6, 0x00FF00, 100}, {10, 6, 0xFF0000, 100}});
    }
    void TearDown() override { world.reset(); }

    // The text is parsed into a film and written back in the film file format, so each load goes
    // through the same reader as a real game file.
    void AddFilm(const std::string& name, const std::string& source) {
        host.files[name] = WriteFilm(FilmFromText(source, name));
    }
    // The clock moves before input and update, so each update reads the time of the frame it is
    // drawing.
    void Frame() {
        host.clock += 16;
        world->ProcessInput();
        world->Update();
    }
    TMivoBox* Box(const std::string& name) {
        auto* b = world->Create<TMivoBox>();
        b->SetName(name);
        b->SetParent(world->CurrentBase());
        b->SetBounds(0, 0, 10, 10);
        b->SetColor(0x00FFFF);
        return b;
    }
    // Each queued event becomes "sender:kind" (e.g. "b:43"), and the queue is cleared so the next
    // call sees only newer events.
    std::vector<std::string> TakeEvents() {
        std::vector<std::string> out;
        for (const TTimerData& e : world->EventQueue.Items())
            out.push_back(e.SenderName() + ":" + std::to_string(e.Kind));
        world->EventQueue.Clear();
        return out;
    }
    TMivoImages* Image(const std::string& name, const std::string& source) {
        auto* i = world->Create<TMivoImages>();
        i->SetName(name);
        i->SetParent(world->CurrentBase());
        i->SetSource(source);
        return i;
    }
    // Always named "cine", the name that TakeEvents reports and FindObject looks up after a load.
    TMivoCinema* Cinema(const std::string& source) {
        auto* c = world->Create<TMivoCinema>();
        c->SetName("cine");
        c->SetParent(world->CurrentBase());
        c->SetSource(source);
        return c;
    }
    // The world's picture after drawing only what changed.
    const TDIBSurface& Drawn() {
        // Clearing the dirty marks after drawing means the next Drawn call redraws only what has
        // changed since.
        world->Draw();
        world->ClearDirty();
        return dynamic_cast<TDIBX&>(world->Screen()).Bitmap();
    }
};

// ---- tracks -------------------------------------------------------------------------------------

TEST_F(FilmTest, AChainOfTracksHandsOnItsEndValues) {
    // The second track gives "previous 0" and no start position, so it starts from where track 0
    // ended.
    AddFilm("chain.zmt", R"(film MivoMotion 109
size 160 120
track box
  length 5
  position.start 0 0
  position.end 100 0
track box
  previous 0
  length 5
  position.end 200 50
)");
    TMivoBox* b = Box("b");
    TMivoFilmMotion motion(*b);
    ASSERT_TRUE(motion.Load("chain.zmt"));
    std::vector<int32_t> xs, ys;
    for (int32_t f = 0; f < 10; ++f) {
        // Seek places the film at a frame directly, with no clock involved.
        motion.Manager.Seek(f);
        xs.push_back(b->MotionX);
        ys.push_back(b->MotionY);
    }
    // The first track stops one step short of its end: the second begins
    // there.
    EXPECT_EQ(xs, (std::vector<int32_t>{0, 20, 40, 60, 80, 100, 125, 150, 175, 200}));
    EXPECT_EQ(ys, (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 12, 25, 37, 50}));
}

// Version 106 doubles every frame number: start 10 and length 30 become frames 20 to 79, and the
// film has (10 + 30) × 2 = 80 frames.
TEST_F(FilmTest, OldFilmsPlayTheirFramesTwiceAsLong) {
    AddFilm("old.zmt", R"(film MivoCinema 106
size 160 120
track box
  start 10
  length 30
)");
    TMivoCinema* c = Cinema("old.zmt");
    ASSERT_TRUE(c->Manager);
    EXPECT_EQ(c->Manager->FrameCount, 80);
    auto shown = [&](int32_t f) {
        c->Manager->Seek(f);
        // The track's component exists only within the track's frames, so a non-null component
        // means the track is showing.
        return static_cast<TVisualFrameList&>(*c->Manager->Tracks[0]).Component() != nullptr;
    };
    EXPECT_FALSE(shown(19));
    EXPECT_TRUE(shown(20));
    EXPECT_TRUE(shown(79));
}

TEST_F(FilmTest, APictureTrackShowsItsCellsInTurn) {
    AddFilm("anim\\blink.zmt", R"(film MivoCinema 109
size 160 120
track image
  length 30
  source "blink.vkx"
)");
    TMivoCinema* c = Cinema("anim\\blink.zmt");
    ASSERT_TRUE(c->Manager);
    auto& track = static_cast<TImageFrameList&>(*c->Manager->Tracks[0]);
    ASSERT_EQ(track.Cells().size(), 2u);
    // Two cells of six frames make a cycle of 12.
    EXPECT_EQ(track.CycleLength, 12);
    std::vector<int> cells;
    for (int32_t f : {0, 5, 6, 11, 12, 18})
        cells.push_back(int(track.CellAt(f) - track.Cells().data()));
    // Frame 12 wraps to cell 0; frame 18 is 6 into its cycle, so it shows cell 1.
    EXPECT_EQ(cells, (std::vector<int>{0, 0, 1, 1, 0, 1}));
}

// ---- motions ------------------------------------------------------------------------------------

TEST_F(FilmTest, AMotionShowsFrameZeroTwiceThenRunsOnTheClock) {
    AddFilm("move.zmt", R"(film MivoMotion 109
size 160 120
track box
  length 10
  position.end 90 0
)");
    TMivoBox* b = Box("b");
    // With a play-end handler set, the motion's end raises event 43 from "b".
    b->OnPlayEnd = "end.zsb";
    b->SetSource("move.zmt");
    ASSERT_NE(b->GetMotion(), nullptr);
    std::vector<int32_t> xs;
    // At k = 9 the frame is Round(8.64) = 9, the last one, so x = 90; the frames after it hold
    // there, and the end event goes out once.
    for (int i = 0; i < 14; ++i) {
        Frame();
        xs.push_back(b->MotionX);
    }
    // Frames at 16 ms: 0, 0, then Round(16 k × 60 / 1000) for k = 1, 2, …
    EXPECT_EQ(xs, (std::vector<int32_t>{0, 0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 90, 90, 90}));
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"b:43"});
    // The box's place on screen follows the motion, not its bounds.
    EXPECT_EQ(b->GetScreenLeft(), 90);
}

TEST_F(FilmTest, ARelativeMotionFollowsItsControlAfterItEnded) {
    AddFilm("nudge.zmt", R"(film MivoMotion 109
size 160 120
relative 1
origin 5 0
track box
  length 3
  position.start 5 0
  position.end 15 2
)");
    TMivoBox* b = Box("b");
    b->SetBounds(100, 40, 10, 10);
    b->SetSource("nudge.zmt");
    // Eight frames is more than enough time for the three-frame track to finish.
    for (int i = 0; i < 8; ++i) Frame();
    EXPECT_TRUE(b->GetMotion()->Finished());
    EXPECT_EQ(b->MotionX, 110);
    EXPECT_EQ(b->MotionY, 42);
    // A command moves it: the last frame shows again from there.
    b->SetLeft(200);
    Frame();
    EXPECT_EQ(b->MotionX, 210);
    EXPECT_EQ(b->MotionY, 42);
}

TEST_F(FilmTest, AnIndexSetUnderAMotionMovesItsClock) {
    AddFilm("move.zmt", R"(film MivoMotion 109
size 160 120
track image
  length 60
  position.end 59 0
  source "red.vkx"
)");
    auto* i = Image("i", "move.zmt");
    // With a motion as its source, the image's count is the track's length of 60.
    EXPECT_EQ(i->GetCount(), 60);
    Frame();
    Frame();
    i->SetIndex(30);
    Frame();
    // 30 film frames are 500 ms; the frame adds 16.
    EXPECT_EQ(i->MotionX, 31);
    EXPECT_NE(i->GetImage(), nullptr);
    // The width comes from the cell in red.vkx, not from the film.
    EXPECT_EQ(i->Width, 8);
}

TEST_F(FilmTest, AFilmThatCannotBePlayedSaysSoOnceAndMovesNothing) {
    host.files["bad.zmt"] = "MivoMotion109" + std::string(5, '\0');
    // bad.zmt exists but does not load as a film, while missing.zmt does not exist at all; each
    // gives a null motion and a single warning.
    TMivoBox* b = Box("b");
    b->SetSource("bad.zmt");
    EXPECT_EQ(b->GetMotion(), nullptr);
    b->SetSource("missing.zmt");
    EXPECT_EQ(b->GetMotion(), nullptr);
    ASSERT_EQ(host.warnings.size(), 2u);
    EXPECT_NE(host.warnings[0].find("bad.zmt"), std::string::npos) << host.warnings[0];
    EXPECT_NE(host.warnings[1].find("missing.zmt"), std::string::npos) << host.warnings[1];
    // A cinema on a damaged film plays nothing and raises nothing.
    TMivoCinema* c = Cinema("bad.zmt");
    EXPECT_EQ(c->Manager, nullptr);
    EXPECT_EQ(c->GetCount(), 0);
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_FALSE(c->GetPlaying());
    EXPECT_TRUE(TakeEvents().empty());
}

// The hover film is used only while the button's state is 1.
TEST_F(FilmTest, AButtonPlaysTheFilmOfItsState) {
    AddFilm("hover.zmt", R"(film MivoMotion 109
size 160 120
track image
  length 12
  position.start 20 20
  position.end 20 8
  source "red.vkx"
)");
    host.files["normal.vkx"] = Vkx({{12, 12, 0x808080, 100}});
    auto* b = world->Create<TMivoButton>();
    b->SetName("b");
    b->SetParent(world->CurrentBase());
    b->SetBounds(20, 20, 0, 0);
    b->SetSource("normal.vkx");
    b->SetHoverSource("hover.zmt");
    EXPECT_EQ(b->GetMotion(), nullptr);
    b->SetState(1);
    ASSERT_NE(b->GetMotion(), nullptr);
    // (No pointer moves: the state stays as set.)
    for (int i = 0; i < 20; ++i) world->Update();
    // Without the host clock moving, these updates alone bring the hover film to its end position
    // of 8.
    EXPECT_EQ(b->GetScreenTop(), 8);
    b->SetState(0);
    // Going back to state 0 drops the motion, and the top returns to the bounds' 20.
    EXPECT_EQ(b->GetMotion(), nullptr);
    EXPECT_EQ(b->GetScreenTop(), 20);
}

// ---- the cinema ---------------------------------------------------------------------------------

constexpr const char* kHundredFrames = R"(film MivoCinema 109
size 160 120
loopstart 30
track box
  length 100
  position.end 99 0
)";

// Frame 105 is 5 past the end of frames 0..99, so it wraps to loopstart 30 plus 5; with Repeat on,
// no end event is raised.
TEST_F(FilmTest, ARepeatingCinemaWrapsToItsLoopStart) {
    AddFilm("hundred.zmt", kHundredFrames);
    TMivoCinema* c = Cinema("hundred.zmt");
    c->SetRepeat(true);
    c->SetIndex(105);
    Frame();
    EXPECT_EQ(c->GetIndex(), 35);
    Frame();
    Frame();
    EXPECT_EQ(c->GetIndex(), 36);
    EXPECT_TRUE(TakeEvents().empty());
}

// Without Repeat, an index past the end stops on frame 99 and raises the end event once.
TEST_F(FilmTest, ACinemaEndsOnceOnItsLastFrame) {
    AddFilm("hundred.zmt", kHundredFrames);
    TMivoCinema* c = Cinema("hundred.zmt");
    c->OnPlayEnd = "end.zsb";
    c->SetIndex(105);
    for (int i = 0; i < 4; ++i) Frame();
    EXPECT_EQ(c->GetIndex(), 99);
    EXPECT_FALSE(c->GetPlaying());
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"cine:43"});
    // With Repeat it goes round again.
    c->SetRepeat(true);
    Frame();
    EXPECT_GE(c->GetIndex(), 30);
    EXPECT_LT(c->GetIndex(), 40);
    // With AutoScrap set, a cinema that ends is removed from the world.
    c->SetAutoScrap(true);
    c->SetRepeat(false);
    c->SetIndex(200);
    Frame();
    EXPECT_FALSE(world->IsRegistered(c));
}

TEST_F(FilmTest, ACinemaCountsFramesFromItsThirdUpdate) {
    AddFilm("hundred.zmt", kHundredFrames);
    TMivoCinema* c = Cinema("hundred.zmt");
    std::vector<int32_t> frames;
    for (int i = 0; i < 6; ++i) {
        Frame();
        frames.push_back(c->GetIndex());
    }
    // The first two updates show frame 0; counting starts on the third.
    EXPECT_EQ(frames, (std::vector<int32_t>{0, 0, 1, 2, 3, 4}));
    EXPECT_TRUE(c->GetPlaying());
}

// With no wipe, no other base and no background, the track's box is a child of the cinema, and the
// cinema takes the hit at a point inside it.
TEST_F(FilmTest, AFilmWithoutScenesPlaysAsChildrenThatAreNotHit) {
    AddFilm("kids.zmt", R"(film MivoCinema 109
size 60 40
track box
  length 100
  size.start 60 40
  size.end 60 40
)");
    TMivoCinema* c = Cinema("kids.zmt");
    c->SetLeft(10);
    c->SetTop(10);
    c->OnLBtnDown = "click.zsb";
    Frame();
    EXPECT_FALSE(c->PlaysInOwnWorld());
    EXPECT_EQ(c->Width, 60);
    ASSERT_EQ(c->Children.size(), 1u);
    // The child's name is the cinema's name and the track number 0, each after a \x01.
    EXPECT_EQ(c->Children[0]->Name, std::string("\x01") + "cine\x01" + "0");
    EXPECT_EQ(c->Children[0]->Parent, c);
    EXPECT_EQ(world->CurrentBase()->HitTest(20, 20, kHitAny), c);
    // A new film lets the old one's components go.
    c->SetSource("");
    Frame();
    EXPECT_TRUE(c->Children.empty());
}

// With RewindOnLoad off, the index saved in the record survives the load, and so does the volume.
TEST_F(FilmTest, ASavedCinemaPlaysOnWhereItWas) {
    AddFilm("hundred.zmt", kHundredFrames);
    TMivoCinema* c = Cinema("hundred.zmt");
    c->SetRewindOnLoad(false);
    c->SetVolume(600);
    c->SetIndex(40);
    Frame();
    TMemoryStream s;
    world->SaveToStream(s);
    auto again = std::make_unique<TMivoBaseList>(&host, nullptr, 160, 120);
    TMemoryStream in(s.Bytes());
    // The saved bytes are loaded into a second, fresh world, so nothing is carried over from the
    // first one.
    again->LoadFromStream(in, 141);
    auto* d = dynamic_cast<TMivoCinema*>(again->FindObject("cine"));
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->Manager);
    EXPECT_EQ(d->Volume, 600);
    again->Update();
    EXPECT_EQ(d->GetIndex(), 40);
}

// ---- sounds -------------------------------------------------------------------------------------

class FilmSoundTest : public FilmTest {
  protected:
    MediaRig rig{{{"se\\long.wav", FlatWave(44100 * 10)}}};
    void SetUp() override {
        FilmTest::SetUp();
        host.media = rig.media.get();
        AddFilm("se\\tune.zmt", R"(film MivoCinema 109
size 160 120
track sound
  length 600
  source "long.wav"
  volume 1000 500
)");
    }
    // Hides FilmTest::Frame: it runs the world first and then brings the audio device up to the
    // same clock.
    void Frame() {
        FilmTest::Frame();
        rig.device.AdvanceTo(host.clock);
    }
    TMivoSound* SoundOf(TMivoCinema& c) {
        // Assumes track 0 of the film is its sound track.
        return static_cast<TSoundFrameList&>(*c.Manager->Tracks[0]).Sound();
    }
};

TEST_F(FilmSoundTest, ASoundFollowsTheFilmOnlyWhenFarFromIt) {
    TMivoCinema* c = Cinema("se\\tune.zmt");
    for (int i = 0; i < 4; ++i) Frame();
    TMivoSound* s = SoundOf(*c);
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->GetPaused());
    EXPECT_EQ(s->Source, "se\\long.wav");
    // A drift below three seconds stays.
    s->SetIndex(s->GetIndex() + 2000);
    const int32_t drifted = s->GetIndex();
    Frame();
    EXPECT_GE(s->GetIndex(), drifted);
    // Three seconds or more: the sound goes to the film's time.
    s->SetIndex(s->GetIndex() + 4000);
    Frame();
    // Only a few frames in, the film's time is well under a second, so the sound is sent back
    // below 1000.
    EXPECT_LT(s->GetIndex(), 1000);
    // The volume moves with the film and the cinema's volume.
    c->SetVolume(500);
    Frame();
    // Early in the film the track's volume is still near 1000, so with the cinema at 500 the sound
    // sits just below 500.
    EXPECT_LT(s->Volume, 500);
    EXPECT_GT(s->Volume, 480);
}

TEST_F(FilmSoundTest, GoingBackPausesTheSoundBeforeItIsPlacedAgain) {
    TMivoCinema* c = Cinema("se\\tune.zmt");
    for (int i = 0; i < 30; ++i) Frame();
    TMivoSound* s = SoundOf(*c);
    ASSERT_NE(s, nullptr);
    auto& track = static_cast<TSoundFrameList&>(*c->Manager->Tracks[0]);
    c->Manager->SoundOn = true;
    // A seek back from about frame 28 to frame 5 with sound on; the sound is placed again near its
    // start and keeps playing.
    c->Manager->Seek(5);
    // Paused by the step back, then played again from its start.
    EXPECT_FALSE(s->GetPaused());
    EXPECT_LT(s->GetIndex(), 100);
    // Pausing the cinema pauses the sound of its track.
    c->SetPaused(true);
    EXPECT_TRUE(s->GetPaused());
    (void)track;
}

// ---- pictures -----------------------------------------------------------------------------------

constexpr const char* kScenes = R"(film MivoCinema 109
size 64 48
backcolor $402010
track box
  length 40
  position.start 4 4
  position.end 36 20
  size.start 24 24
  size.end 24 24
  color $00C0FF $FF6000
  border 2 2
  bordercolor $FFFFFF $FFFFFF
track image
  length 40
  anchor 4 3
  position.start 40 10
  position.end 40 30
  angle 0 45
  source "anim\\blink.vkx"
track wipe
  start 30
  length 10
  wipe 1
track box
  start 30
  length 20
  otherbase 1
  position.start 0 0
  position.end 0 0
  size.start 64 16
  size.end 64 16
  color $00FF00 $00FF00
  alpha 128 128
)";

// The wipe and the box on the other base make this film play in its own world; its width is the
// film's size of 64.
TEST_F(FilmTest, GoldenACinemaInItsOwnWorld) {
    AddFilm("scenes.zmt", kScenes);
    TMivoCinema* c = Cinema("scenes.zmt");
    c->SetLeft(40);
    c->SetTop(30);
    ASSERT_TRUE(c->PlaysInOwnWorld());
    EXPECT_EQ(c->Width, 64);
    // Frame 12 is before the wipe (frames 30 to 39), 35 is during it, and 45 is after it.
    for (int32_t frame : {12, 35, 45}) {
        c->SetIndex(frame);
        Frame();
        ExpectGolden("film_cinema_own_" + std::to_string(frame), Drawn());
    }
}

TEST_F(FilmTest, GoldenACinemaAsChildren) {
    std::string film = kScenes;
    // Without the transition, the other screen and the background, the
    // film's components are the cinema's children.
    film = film.substr(0, film.find("track wipe"));
    // "backcolor $402010" is 17 characters, so the whole setting is replaced.
    film.replace(film.find("backcolor $402010"), 17, "backcolor -1");
    AddFilm("kids.zmt", film);
    TMivoCinema* c = Cinema("kids.zmt");
    c->SetLeft(40);
    c->SetTop(30);
    ASSERT_FALSE(c->PlaysInOwnWorld());
    c->SetIndex(20);
    Frame();
    ExpectGolden("film_cinema_children_20", Drawn());
}

// Two linked tracks move the button up 12 while it grows by half, then back down as it shrinks;
// with Repeat it goes round, and golden pictures are taken at 20 and at 40 frames.
TEST_F(FilmTest, GoldenAButtonMovesThroughItsFilm) {
    AddFilm("bob.zmt", R"(film MivoMotion 109
size 160 120
relative 1
track image
  length 30
  position.end 0 -12
  position.motion normal dec
  zoomx 1 1.5
  zoomy 1 1.5
  source "anim\\blink.vkx"
track image
  previous 0
  length 30
  position.end 0 0
  position.motion normal inc
  zoomx 1.5 1
  zoomy 1.5 1
  source "anim\\blink.vkx"
)");
    auto* b = world->Create<TMivoButton>();
    b->SetName("b");
    b->SetParent(world->CurrentBase());
    b->SetBounds(70, 60, 0, 0);
    b->SetRepeat(true);
    b->SetSource("bob.zmt");
    for (int i = 0; i < 20; ++i) Frame();
    ExpectGolden("film_button_20", Drawn());
    for (int i = 0; i < 20; ++i) Frame();
    ExpectGolden("film_button_40", Drawn());
}

}  // namespace
}  // namespace mivo::testing
