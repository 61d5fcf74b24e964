// Movies in a world whose media play on a virtual device pulled by a test
// clock of 16 ms frames. The movies are made here by the project's own
// encoder from pictures drawn here: Windows Media (WMV 2 and WMA 2 in ASF)
// and MPEG-4 part 2 with MPEG audio in AVI.
#include <gtest/gtest.h>

#include <cmath>

#include "../graphics/golden.hpp"
#include "../media/media_rig.hpp"
#include "components/media/video.hpp"
#include "components/pictures/box.hpp"
#include "components/world/base_list.hpp"
#include "data/streams.hpp"
#include "media/video_items.hpp"
#include "platform/av_backend.hpp"

using namespace mivo;
using namespace mivo::testing;

namespace {

// Picture i of a test movie: a background whose colour changes every ten
// pictures and a white square that moves 8 pixels a picture, so that each
// golden frame tells which picture was shown.
void DrawPicture(int i, uint32_t* pixels, ptrdiff_t pitch, int width, int height) {
    static const uint32_t kBack[] = {0x203080, 0x208030, 0x803020, 0x606000,
                                     0x006060, 0x600060, 0x404040};
    // The colour changes every ten pictures and wraps after seven colours: picture 23 takes
    // kBack[2], and picture 75 takes kBack[0] again, since 75 / 10 = 7 and 7 % 7 = 0.
    const uint32_t back = kBack[(i / 10) % 7];
    for (int y = 0; y < height; ++y) {
        // The pitch counts bytes, so each row is found by stepping through bytes before the row is
        // read as 32-bit pixels.
        auto* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels) + y * pitch);
        for (int x = 0; x < width; ++x) {
            // The square's left edge wraps with the width; at width 320, picture 45 puts it at 360
            // % 320 = 40. Near the right edge the square is cut at the width, not wrapped, and it
            // always fills rows 96 to 127.
            const bool square =
                x >= (i * 8) % width && x < (i * 8) % width + 32 && y >= 96 && y < 128;
            row[x] = square ? 0xF0F0F0 : back;
        }
    }
}

// Two seconds of a 440 Hz tone, stereo.
std::vector<int16_t> Tone(int rate, int ms) {
    std::vector<int16_t> s;
    // Integer division by 1000, then one value pushed twice per frame for the two channels; at
    // 44100 Hz and 2000 ms that is 88200 frames, 176400 samples.
    const int frames = rate * ms / 1000;
    for (int i = 0; i < frames; ++i) {
        // An amplitude of 8000 stays well inside the int16_t range, so the rounded value cannot
        // overflow.
        const auto v =
            static_cast<int16_t>(std::lround(8000 * std::sin(2 * M_PI * 440 * i / rate)));
        s.push_back(v);
        s.push_back(v);
    }
    return s;
}

std::string Movie(MovieRecipe::Kind kind, int frames, bool sound) {
    MovieRecipe recipe;
    recipe.kind = kind;
    recipe.frames = frames;
    // The callback reads recipe's width and height at the moment it is called, not when it is
    // made.
    recipe.draw = [&](int i, uint32_t* p, ptrdiff_t pitch) {
        DrawPicture(i, p, pitch, recipe.width, recipe.height);
    };
    // The sound lasts as long as the pictures: 60 pictures at 30 pictures a second would give 60 *
    // 1000 / 30 = 2000 ms.
    if (sound) recipe.samples = Tone(recipe.rate, frames * 1000 / recipe.fps);
    return EncodeMovie(recipe);
}

// The world reads the time from here, and Frame() moves clock on by frame, 16 ms each time.
struct MovieHost : TWorldHost {
    int32_t clock = 0, frame = 16;
    TMediaSystem* media = nullptr;
    int32_t LastFrame() const override { return frame; }
    int32_t GameClock() const override { return clock; }
    TMediaSystem* Media() override { return media; }
};

// Each movie is built once on first use and shared by every test; the cut file is the first 600
// bytes of this one.
const std::string& WmvMovie() {
    static const std::string m = Movie(MovieRecipe::kWindowsMedia, 60, true);
    return m;
}
const std::string& AviMovie() {
    static const std::string m = Movie(MovieRecipe::kMpeg4Avi, 45, true);
    return m;
}

class MovieTest : public ::testing::Test {
  protected:
    // The cut entry is a truncated copy and the noise entry is 4096 repeated bytes; none.wmv has
    // no entry, so it stands for a missing file.
    MediaRig rig{{{"movie\\open.wmv", WmvMovie()},
                  {"movie\\open.avi", AviMovie()},
                  {"movie\\cut.wmv", WmvMovie().substr(0, 600)},
                  {"movie\\noise.avi", std::string(4096, '\x5A')}},
                 MediaSettings{},
                 std::make_unique<TAvMediaBackend>()};
    MovieHost host;
    std::unique_ptr<TMivoBaseList> world;

    // The media pointer is set before the world is built on this host.
    void SetUp() override {
        host.media = rig.media.get();
        world = std::make_unique<TMivoBaseList>(&host, nullptr, 320, 240);
    }
    void TearDown() override { world.reset(); }

    // The clock comes first, and the device is moved to the same time before input and update, so
    // the world sees media that has already caught up.
    void Frame() {
        host.clock += host.frame;
        rig.device.AdvanceTo(host.clock);
        world->ProcessInput();
        world->Update();
    }
    // ClearDirty after drawing lets the next Draw start from a clean state; the cast throws
    // std::bad_cast if the screen is not a TDIBX.
    const TDIBSurface& Drawn() {
        world->Draw();
        world->ClearDirty();
        return dynamic_cast<TDIBX&>(world->Screen()).Bitmap();
    }
    TMivoVideo* Video(const std::string& name, const std::string& source,
                      TMivoControl* parent = nullptr) {
        auto* v = world->Create<TMivoVideo>();
        v->SetName(name);
        v->SetParent(parent ? parent : world->CurrentBase());
        v->SetSource(source);
        return v;
    }
    // Clearing the queue means each call returns only the events queued since the previous call,
    // as "sender:kind".
    std::vector<std::string> TakeEvents() {
        std::vector<std::string> out;
        for (const TTimerData& e : world->EventQueue.Items())
            out.push_back(e.SenderName() + ":" + std::to_string(e.Kind));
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

TEST_F(MovieTest, WindowsMediaPlaysIntoItsSurfaceWithGoldenFramesAndEndsOnTime) {
    TMivoVideo* v = Video("op", "movie\\open.wmv");
    v->SetOverlay(false);
    v->SetOnPlayEnd("end.zsb");
    v->SetPlayState(LP_PLAY);
    ASSERT_NE(v->Item, nullptr);
    // The count is the item's length; 60 pictures make at least two seconds.
    EXPECT_EQ(v->GetCount(), v->Item->GetLength());
    EXPECT_GE(v->GetCount(), 2000);
    EXPECT_EQ(v->GetWidth(), 320);
    EXPECT_EQ(v->GetHeight(), 240);
    int ended_at = 0;
    for (int frame = 1; frame <= 200 && !ended_at; ++frame) {
        Frame();
        if (frame == 20) ExpectGolden("movie_wmv_frame20", Drawn());
        if (frame == 75) ExpectGolden("movie_wmv_frame75", Drawn());
        if (!TakeEvents().empty()) ended_at = frame;
    }
    // The end comes on the first frame at or after the movie's length.
    EXPECT_EQ(ended_at, (v->GetCount() + 15) / 16);
    EXPECT_FALSE(v->GetPlaying());
    EXPECT_TRUE(rig.reports.empty()) << rig.reports.front();
}

TEST_F(MovieTest, Mpeg4InAviShowsItselfOverTheScreenClippedByItsParent) {
    TMivoBox* frame = world->Create<TMivoBox>();
    frame->SetParent(world->CurrentBase());
    frame->SetBounds(40, 20, 200, 160);
    TMivoVideo* v = Video("op", "movie\\open.avi", frame);
    v->SetLeft(-20);
    v->SetTop(10);
    v->SetPlayState(LP_PLAY);
    ASSERT_NE(v->Item, nullptr);
    // The movie at (20, 30) on the screen, 320 × 240, within the parent's
    // (40, 20)-(240, 180): the part from (20, 0) to (220, 150).
    EXPECT_EQ(v->Item->Source(), (VideoRect{20, 0, 220, 150}));
    // Clipped to the parent: x runs from max(20, 40) = 40 to min(340, 240) = 240, and y from 30 to
    // min(270, 180) = 180.
    EXPECT_EQ(v->Item->Destination(), (VideoRect{40, 30, 240, 180}));
    EXPECT_TRUE(v->Item->GetVisible());
    for (int f = 1; f <= 30; ++f) Frame();
    ExpectGolden("movie_avi_overlay_frame30", Drawn());
    // Twice as wide: the same place, half as many movie pixels across.
    v->SetZoomX(512);
    // A zoom of 256 is one to one, so 512 halves the movie pixels: 20 becomes 10 and 220 becomes
    // 110.
    EXPECT_EQ(v->Item->Source(), (VideoRect{10, 0, 110, 150}));
    // Out of its parent: not shown at all.
    v->SetLeft(400);
    EXPECT_FALSE(v->Item->GetVisible());
}

TEST_F(MovieTest, ZoomSizesTheMovieAndZeroCountsAsOne) {
    TMivoVideo* v = Video("op", "movie\\open.avi");
    v->SetOverlay(false);
    v->SetZoomX(512);
    EXPECT_EQ(v->GetWidth(), 0);  // no movie yet
    v->SetPlayState(LP_PLAY);
    // 320 * 512 / 256 = 640; the height keeps its own zoom.
    EXPECT_EQ(v->GetWidth(), 640);
    EXPECT_EQ(v->GetHeight(), 240);
    v->SetZoomX(0);
    // A zoom of zero is raised to one, so the width is 320 * 1 / 256, truncated to 1.
    EXPECT_EQ(v->ZoomX, 1);
    EXPECT_EQ(v->GetWidth(), 1);
    v->SetZoomY(128);
    EXPECT_EQ(v->GetHeight(), 120);
}

TEST_F(MovieTest, SourceStopsAndOverlayGoesOnFromTheSamePlace) {
    TMivoVideo* v = Video("op", "movie\\open.wmv");
    v->SetPlayState(LP_PLAY);
    for (int f = 1; f <= 40; ++f) Frame();
    const int32_t at = v->GetIndex();
    // 40 frames of 16 ms make 640 ms, which leaves room for a late start.
    EXPECT_GT(at, 500);
    v->SetOverlay(false);
    ASSERT_NE(v->Item, nullptr);
    // Turning the overlay off rebuilds the item at the same place, within 1 ms.
    EXPECT_NEAR(v->GetIndex(), at, 1);
    EXPECT_EQ(v->PlayState, LP_PLAY);
    // A new source: stopped, and it stays so.
    v->SetSource("movie\\open.avi");
    EXPECT_EQ(v->Item, nullptr);
    EXPECT_EQ(v->PlayState, LP_STOP);
    for (int f = 1; f <= 5; ++f) Frame();
    EXPECT_EQ(v->Item, nullptr);
    // A count of zero means the media system holds no video item at all.
    EXPECT_EQ(rig.media->Video()->Count(), 0u);
    // Its length is read without playing it.
    EXPECT_GT(v->GetCount(), 1400);
    EXPECT_EQ(rig.media->Video()->Count(), 0u);
}

TEST_F(MovieTest, SavedWhilePlayingLoadsAtTheSamePlace) {
    TMivoVideo* v = Video("op", "movie\\open.wmv");
    v->SetOverlay(false);
    v->SetVolume(800);
    v->SetPlayState(LP_PLAY);
    for (int f = 1; f <= 50; ++f) Frame();
    const int32_t at = v->GetIndex();
    // 50 frames of 16 ms make 800 ms.
    EXPECT_GT(at, 700);
    const std::string saved = Saved(*world);
    world.reset();
    world = std::make_unique<TMivoBaseList>(&host, nullptr, 320, 240);
    TMemoryStream in(saved);
    world->LoadFromStream(in, 141);
    auto* w = dynamic_cast<TMivoVideo*>(world->FindObject("op"));
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->Item, nullptr);
    EXPECT_FALSE(w->Overlay);
    EXPECT_EQ(w->Volume, 800);
    EXPECT_NEAR(w->GetIndex(), at, 1);
    EXPECT_TRUE(w->GetPlaying());
    Frame();
    // The record's size does not change as the movie goes on.
    EXPECT_EQ(Saved(*world).size(), saved.size());
}

TEST_F(MovieTest, AMovieThatCannotBePlayedSaysSoOnceAndEndsAtOnce) {
    for (const char* name : {"movie\\cut.wmv", "movie\\noise.avi", "movie\\none.wmv"}) {
        rig.reports.clear();
        TMivoVideo* v = Video("bad", name);
        v->SetOnPlayEnd("end.zsb");
        v->SetPlayState(LP_PLAY);
        EXPECT_EQ(v->Item, nullptr) << name;
        EXPECT_EQ(v->GetCount(), 0) << name;
        Frame();
        // The end event comes on the first frame after the failed start and is not repeated.
        EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"bad:43"})) << name;
        Frame();
        EXPECT_TRUE(TakeEvents().empty()) << name;
        // A missing file ends the same way, but no report is checked for it.
        if (std::string(name) != "movie\\none.wmv") {
            ASSERT_EQ(rig.reports.size(), 1u) << name << ": " << rig.reports.back();
            EXPECT_NE(rig.reports[0].find(name), std::string::npos) << rig.reports[0];
        }
        // Destroying the box frees the name "bad" for the next case.
        world->Destroy(v);
    }
}

TEST_F(MovieTest, AFadeOutGivesTheMovieBackAndGoes) {
    TMivoVideo* v = Video("op", "movie\\open.wmv");
    v->SetPlayState(LP_PLAY);
    Frame();
    v->SetDelay(100);
    v->SetPlayState(LP_STOPFADE);
    EXPECT_EQ(v->Item, nullptr);
    // The item has left the box, but the media system keeps it until the 100 ms fade is over; 10
    // frames make 160 ms.
    EXPECT_EQ(rig.media->Video()->Count(), 1u);  // still fading
    for (int f = 1; f <= 10; ++f) Frame();
    EXPECT_EQ(world->FindObject("op"), nullptr);
    EXPECT_EQ(rig.media->Video()->Count(), 0u);
}
