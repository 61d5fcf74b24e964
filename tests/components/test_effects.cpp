// The effect kinds: the fire's cooling and steps, the wave's phase and rows,
// the particle emitter's emissions, rules and end, the map image's regions,
// pointer, clicks and keys, the film tracks that drive fire and particles,
// and golden pictures of fire, wave and particles. Run with --update-golden
// to rewrite the pictures, then look at them.
#include <gtest/gtest.h>

#include <cmath>

#include "components/effects/fire.hpp"
#include "components/effects/map_image.hpp"
#include "components/effects/particle.hpp"
#include "components/effects/wave.hpp"
#include "components/films/cinema.hpp"
#include "core/error.hpp"
#include "data/map_regions.hpp"
#include "data/streams.hpp"
#include "graphics/film_file.hpp"
#include "graphics/golden.hpp"
#include "picture_fixture.hpp"
#include "script/build_parser.hpp"
#include "script/mivo_parser.hpp"

namespace mivo::testing {
namespace {

// The host serves files from its map and records the last selection and every warning. The
// starting "unset" and -99 differ from a cancel's "" and -1.
struct EffectHost : PictureHost {
    std::string sel_str = "unset";
    int32_t sel_index = -99;
    std::vector<std::string> warnings;
    std::optional<std::string> ReadGameFile(const std::string& name) override {
        auto it = files.find(name);
        if (it == files.end()) return std::nullopt;
        return it->second;
    }
    bool GameFileExists(const std::string& name) override { return files.count(name) != 0; }
    void SelectionMade(const std::string& text, int32_t index) override {
        sel_str = text, sel_index = index;
    }
    void Warn(const std::string& line) override { warnings.push_back(line); }
};

class EffectTest : public ::testing::Test {
  protected:
    EffectHost host;
    std::unique_ptr<TMivoBaseList> world =
        std::make_unique<TMivoBaseList>(&host, nullptr, 160, 120);

    // The world and its controls are destroyed before the fixture's other members, while the host
    // they point to still exists.
    void TearDown() override { world.reset(); }

    template <class T>
    T* Make(const std::string& name, TMivoControl* parent = nullptr) {
        auto* c = world->Create<T>();
        c->SetName(name);
        c->SetParent(parent ? parent : world->CurrentBase());
        return c;
    }
    void Frame() {
        // Input is processed before the update, so a press set up by a test takes effect in the
        // same frame.
        world->ProcessInput();
        world->Update();
    }
    void MoveTo(int32_t x, int32_t y) {
        TMivoBase* b = world->CurrentBase();
        // Moved is set only when the position really changes.
        b->Moved = b->MouseX != x || b->MouseY != y;
        b->MouseX = x, b->MouseY = y;
    }
    // The button is held with a pending press for one frame, then released for a second frame.
    void Click(bool left = true) {
        TMivoBase& b = *world->CurrentBase();
        (left ? b.LeftHeld : b.RightHeld) = true;
        (left ? b.LeftPressPending : b.RightPressPending) = true;
        Frame();
        b.LeftHeld = b.RightHeld = false;
        Frame();
    }
    // The key is down and typed for one frame and up on the next.
    void Key(int code) {
        world->SetKey(code, true);
        world->SetKeyTyped(code, true);
        Frame();
        world->SetKey(code, false);
        Frame();
    }
    // Each event becomes "sender:kind(param,param)", without parentheses when it has no
    // parameters. The queue is then emptied, so each call sees only new events.
    std::vector<std::string> TakeEvents() {
        std::vector<std::string> out;
        for (const TTimerData& e : world->EventQueue.Items()) {
            std::string s = e.SenderName() + ":" + std::to_string(e.Kind);
            for (size_t i = 0; i < e.Params.size(); ++i) s += (i ? "," : "(") + e.Params[i];
            out.push_back(s + (e.Params.empty() ? "" : ")"));
        }
        world->EventQueue.Clear();
        return out;
    }
    const TDIBSurface& Drawn() {
        world->Draw();
        // Clearing the dirty list after drawing makes the next draw cover only later changes.
        world->ClearDirty();
        return dynamic_cast<TDIBX&>(world->Screen()).Bitmap();
    }
    // The expression is built, written to a stream and read back, so the particle uses the parser
    // as loaded from its stream form.
    static std::unique_ptr<script::TMivoParser> Expr(const std::string& text) {
        script::TBuildMivoParser b;
        b.Build(text);
        TMemoryStream out;
        b.SaveToStream(out);
        TMemoryStream in(out.Bytes());
        auto p = std::make_unique<script::TMivoParser>();
        p->LoadFromStream(in);
        return p;
    }
};

// ---- fire ---------------------------------------------------------------------------------------

TEST(Fire, PowerSetsTheDivisor) {
    // The divisor falls linearly from 5.5 at power 0 to 4.2175 at 128, slope 1.2825 per 128. A
    // negative power gives the same 5.5 as 0.
    EXPECT_NEAR(double(TMivoFire::DivisorOf(128)), 4.2175, 1e-12);
    EXPECT_NEAR(double(TMivoFire::DivisorOf(0)), 5.5, 1e-12);
    EXPECT_NEAR(double(TMivoFire::DivisorOf(-7)), 5.5, 1e-12);
    EXPECT_NEAR(double(TMivoFire::DivisorOf(255)), (128 - 255) / 128.0 * 1.2825 + 4.2175, 1e-12);
}

TEST(Fire, TheCoolingTable) {
    TMivoFire f(nullptr);
    // At creation the divisor is 4.5; the top stays below 255.
    EXPECT_EQ(f.Cooling[0], 0);
    // An entry is its index, the sum of four heats, divided by the divisor less a small cubic
    // term. The divisor is 4.5 at creation.
    EXPECT_EQ(f.Cooling[100], int(std::nearbyint(100 / (4.5 - std::pow(923 / 1023.0, 3) * 0.05))));
    EXPECT_EQ(f.Cooling[1023], 227);
    f.SetPower(0);
    // Power 0 gives divisor 5.5: 1023 / 5.5 rounds to 186.
    EXPECT_EQ(f.Cooling[1023], 186);
    f.SetPower(255);
    EXPECT_EQ(f.Cooling[1023], 254);
}

TEST_F(EffectTest, AFireStepsEvery40ms) {
    auto* f = Make<TMivoFire>("fire");
    f->SetOrigWidth(16);
    f->SetOrigHeight(12);
    f->SetZoomX(512);
    // Zoom is in 256ths: 16 × 512 / 256 = 32. The height keeps its zoom of 1.
    EXPECT_EQ(f->Width, 32);
    EXPECT_EQ(f->Height, 12);
    f->SetWidth(5);
    // The width comes from the original size and zoom, so setting it has no effect.
    EXPECT_EQ(f->Width, 32);
    Frame();
    ASSERT_TRUE(f->Initialised);
    // The first frame fills the heat with 16.
    EXPECT_EQ(f->Heat.GetPixel(5, 5), 16u);
    // 16 + 16 = 32 ms: no step yet; 48 ms: one.
    Frame();
    EXPECT_EQ(f->Heat.GetPixel(5, 11), 16u);
    Frame();
    EXPECT_EQ(f->Heat.GetPixel(5, 11), 254u);
    // Frames are 16 ms: 48 ms gives one 40 ms step and leaves 8 over.
    EXPECT_EQ(f->Elapsed, 8);
    EXPECT_EQ(f->RowPhase, 1);
    // Row 7 took the cooled heat of the bed below it (the noise aside):
    // its two neighbours below, itself and the cell two below.
    const int s = 254 + 254 + 16 + 254;
    EXPECT_LE(int(f->Heat.GetPixel(5, 7)), int(f->Cooling[size_t(s)]));
    // The 8 below the table value allows for the noise.
    EXPECT_GE(int(f->Heat.GetPixel(5, 7)), int(f->Cooling[size_t(s)]) - 8);
}

// ---- wave ---------------------------------------------------------------------------------------

TEST_F(EffectTest, AWavesPhaseWrapsTo254) {
    auto* w = Make<TMivoWave>("wave");
    w->SetBounds(0, 0, 100, 50);
    // A Delay of 4096 gives one phase step per 16 ms frame.
    w->SetDelay(4096);  // one step of the phase per 16 ms frame
    Frame();
    EXPECT_EQ(w->Phase, 254);
    Frame();
    EXPECT_EQ(w->Phase, 253);
    w->SetDelay(2000);  // 4096 per frame: two steps and 96 over
    Frame();
    EXPECT_EQ(w->Phase, 251);
    EXPECT_EQ(w->PhaseRemainder, 96);
    ASSERT_EQ(w->Offsets().size(), 50u);
    // Each row's offset is 10 × sin of the phase in 256ths plus the row over 200, rounded to the
    // nearest.
    for (size_t i : {size_t(0), size_t(13), size_t(49)})
        EXPECT_EQ(
            w->Offsets()[i],
            int32_t(std::nearbyint(10 * std::sin(2 * M_PI * (251 / 256.0 + double(i) / 200)))));
}

TEST_F(EffectTest, AWaveOfAbsurdHeightKeepsNoMoreRowsThanASurfaceHas) {
    // A saved wave 2^31 - 1 rows tall (a damaged record): no gigabytes of
    // row offsets, and nothing to do again every frame.
    auto* w = Make<TMivoWave>("wave");
    w->SetBounds(0, 0, 100, INT32_MAX);
    w->SetAmp(3);
    // The row count is capped when set and stays capped after a frame.
    EXPECT_EQ(w->Offsets().size(), size_t(kMaxSurfaceSide));
    Frame();
    EXPECT_EQ(w->Offsets().size(), size_t(kMaxSurfaceSide));
}

TEST_F(EffectTest, AWavesChildrenRedrawAsFarAsTheyMove) {
    auto* w = Make<TMivoWave>("wave");
    w->SetBounds(40, 20, 60, 40);
    w->SetAmp(7);
    auto* b = world->Create<TMivoBox>();
    b->SetName("b");
    b->SetParent(w);
    b->SetBounds(10, 10, 20, 20);
    // Earlier dirty areas are cleared so that only the colour change is recorded.
    world->ClearDirty();
    b->SetColor(0x00FF00);
    const std::vector<TRect> dirty = world->CurrentBase()->DirtyList.Rects();
    ASSERT_FALSE(dirty.empty());
    // The box stands at 40 + 10 = 50 to 70, widened by the amplitude of 7 on either side.
    EXPECT_EQ(dirty[0].left, 50 - 7);
    EXPECT_EQ(dirty[0].right, 70 + 7);
}

// ---- particles ----------------------------------------------------------------------------------

TEST_F(EffectTest, AnEmitterStopsAfterItsDurationAndGoesWithItsLastParticle) {
    host.files["dot.vkx"] = Vkx({{4, 4, 0xFFFFFF, 100}});
    auto* p = Make<TMivoParticle>("snow");
    p->SetBounds(0, 0, 160, 120);
    p->SetSource("dot.vkx");
    p->IntervalExpr = Expr("100");
    p->XExpr = Expr("80");
    p->YExpr = Expr("100");
    // The host answers every expression with 100, so the expression texts only fill their slots.
    host.evaluate_result = 100;  // every expression gives 100
    p->SetPartMotion(1);
    p->Params = {0.2L, 10.0L, 0.0L};
    p->SetDuration(1000);
    int most = 0;
    // Registration is checked before each frame, so the emitter is no longer read once the world
    // has dropped it.
    for (int i = 0; i < 70 && world->IsRegistered(p); ++i) {
        Frame();
        most = std::max(most, int(p->Particles.size()));
        if (i == 62) {
            EXPECT_EQ(p->State, 1);  // 62 frames of 16 ms: not yet a second
        }
    }
    EXPECT_GE(most, 8);
    // State 1 is emitting and 2 is ended; after the 1000 ms Duration it no longer emits.
    EXPECT_EQ(p->State, 2);
    // Falling a pixel in five units from 100, they leave the 120 rows 1.6 s
    // after they appear.
    for (int i = 0; i < 120 && world->IsRegistered(p); ++i) Frame();
    EXPECT_FALSE(world->IsRegistered(p));
}

TEST_F(EffectTest, AnEmittersIndexIsSimulatedAtOnce) {
    host.evaluate_result = 100;
    auto* p = Make<TMivoParticle>("rain");
    p->SetBounds(0, 0, 160, 120);
    p->IntervalExpr = Expr("100");
    p->SetPartMotion(2);
    p->Params = {0.0L, 1.0L, 0.0L};
    // The index runs 1000 ms at once: one particle per 100 ms gives 10, the first the oldest.
    p->SetIndex(1000);
    Frame();
    // 1000 ms at one particle per 100 ms.
    EXPECT_EQ(p->Particles.size(), 10u);
    EXPECT_GT(p->Particles.front()->Age, p->Particles.back()->Age);
}

TEST_F(EffectTest, ARule2ParticleWithP2Of1NeverGrows) {
    // An interval of 100000 ms leaves one particle for all 500 frames.
    host.evaluate_result = 100000;  // far apart, and one particle only
    auto* p = Make<TMivoParticle>("swirl");
    p->SetBounds(0, 0, 160, 120);
    p->IntervalExpr = Expr("100000");
    p->SetPartMotion(2);
    p->Params = {5.0L, 1.0L, 0.1L};
    Frame();
    ASSERT_EQ(p->Particles.size(), 1u);
    TMivoParticleImages* q = p->Particles[0];
    const long double w = q->W;
    for (int i = 0; i < 500; ++i) Frame();
    EXPECT_EQ(q->W, w);
    EXPECT_FALSE(q->Finished);
    EXPECT_TRUE(world->IsRegistered(q));
}

TEST_F(EffectTest, AnEmitterHoldsAtMostItsCap) {
    host.evaluate_result = 2;  // the shortest interval
    auto* p = Make<TMivoParticle>("flood");
    p->SetBounds(0, 0, 160, 120);
    p->IntervalExpr = Expr("2");
    p->SetPartMotion(2);
    p->Params = {0.0L, 1.0L, 0.0L};
    // At the largest index the shortest interval would emit more than the cap, so the count stops
    // at kMaxParticles.
    p->SetIndex(TMivoParticle::kMaxIndex);
    Frame();
    EXPECT_EQ(p->Particles.size(), TMivoParticle::kMaxParticles);
}

TEST_F(EffectTest, ParticlesPlayTheEmittersFilmFromWhereTheyAre) {
    host.files["dot.vkx"] = Vkx({{4, 4, 0xFFFFFF, 100}});
    host.files["twinkle.zmt"] = WriteFilm(FilmFromText(R"(film MivoMotion 109
size 160 120
track image
  length 20
  position.start 0 0
  position.end 10 0
  source "dot.vkx"
)",
                                                       "twinkle.txt"));
    host.evaluate_result = 60;  // at (60, 60), every 60 ms
    auto* p = Make<TMivoParticle>("stars");
    p->SetBounds(0, 0, 160, 120);
    p->SetSource("twinkle.zmt");
    p->IntervalExpr = Expr("60");
    p->XExpr = Expr("60");
    p->YExpr = Expr("60");
    p->SetPartMotion(3);
    // With no motion the particle only follows the film: x goes 0 to 10 over 20 frames, so about
    // half way it is 5 right of 60.
    p->Params = {0.0L, 0.0L, 0.0L};  // thrown nowhere: it stays where it appears
    Frame();
    ASSERT_EQ(p->Particles.size(), 1u);
    TMivoParticleImages* q = p->Particles[0];
    ASSERT_NE(q->GetMotion(), nullptr);
    for (int i = 0; i < 10; ++i) Frame();
    ASSERT_EQ(p->Particles[0], q);
    // About ten film frames in: the film's x, from where the particle is.
    EXPECT_GE(q->MotionX, 60 + 4);
    EXPECT_LE(q->MotionX, 60 + 6);
    EXPECT_NE(q->GetImage(), nullptr);
    // The film ends after 20 frames (about 21 of 16 ms), and so does the
    // particle.
    for (int i = 0; i < 14; ++i) Frame();
    // When the film ends the particle goes, and the first place holds a later one.
    EXPECT_NE(p->Particles[0], q);
}

TEST_F(EffectTest, FilmTracksDriveFireAndParticles) {
    host.files["dot.vkx"] = Vkx({{4, 4, 0xFFFFFF, 100}});
    host.files["fx.zmt"] = WriteFilm(FilmFromText(R"(film MivoCinema 109
size 160 120
track particle
  length 100
  source "dot.vkx"
  partmotion 1
  interval 50 50
  spread 10 10
  emitter.start 30 0
  emitter.end 30 0
  range.start 40 1
  range.end 40 1
  param.start 2 5 0
  param.end 2 5 0
track fire
  length 100
  position.start 10 60
  position.end 10 60
  size.start 40 30
  size.end 40 30
  zoom.start 2 2
  zoom.end 2 2
  power 200
)",
                                                  "fx.txt"));
    auto* c = world->Create<TMivoCinema>();
    c->SetName("fx");
    c->SetParent(world->CurrentBase());
    c->SetSource("fx.zmt");
    // Ten frames let the cinema make its children from the tracks and emit.
    for (int i = 0; i < 10; ++i) Frame();
    TMivoParticle* p = nullptr;
    TMivoFire* f = nullptr;
    for (TMivoControl* k : c->Children) {
        if (!p) p = dynamic_cast<TMivoParticle*>(k);
        if (!f) f = dynamic_cast<TMivoFire*>(k);
    }
    ASSERT_NE(p, nullptr);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(p->Emission);
    EXPECT_EQ(p->Emission->IntervalBase, 45);
    EXPECT_EQ(p->Emission->XRange, 40);
    EXPECT_EQ(p->PartMotion, 1);
    EXPECT_EQ(p->Source, "dot.vkx");
    EXPECT_FALSE(p->Particles.empty());
    for (TMivoParticleImages* q : p->Particles) {
        // The emitter's x of 30 plus a range of 40 puts every start in [30, 70).
        EXPECT_GE(q->X0, 30);
        EXPECT_LT(q->X0, 70);
    }
    EXPECT_EQ(f->OrigWidth, 40);
    EXPECT_EQ(f->Power, 200);
    // The fire's original width of 40 doubled by its zoom of 2.
    EXPECT_EQ(f->Width, 80);
    EXPECT_EQ(f->Left, 10);
}

// ---- map image ----------------------------------------------------------------------------------

std::string Regions() {
    // The order matters: region indices are 0 rect, 1 ellipse, 2 polygon, and the rect overlaps
    // the ellipse.
    return WriteMapRegions(MapRegionsFromText(R"(rect "left" 0 0 59 59
ellipse "round" 40 20 99 79
polygon "tri" 100 0 159 0 130 59
)",
                                              "r.txt"));
}

class MapTest : public EffectTest {
  protected:
    TMivoMapImage* map = nullptr;
    void SetUp() override {
        // The plain map is dark and the hover picture light, the same size, so a lit region shows
        // in light pixels.
        host.files["map.vkx"] = Vkx({{160, 100, 0x404040, 100}});
        host.files["lit.vkx"] = Vkx({{160, 100, 0xF0F0F0, 100}});
        host.files["map.rgn"] = Regions();
        map = Make<TMivoMapImage>("map");
        map->SetSource("map.vkx");
        map->SetHoverSource("lit.vkx");
        map->SetMapSource("map.rgn");
        map->OnMapIn = "in.zsb";
        map->OnMapOut = "out.zsb";
        map->OnSelect = "sel.zsb";
        map->SetHandleKey(1);
    }
};

TEST_F(MapTest, OverlappingRegionsAnswerTheFirst) {
    EXPECT_EQ(map->Width, 160);
    // The point lies in both the rect (0..59) and the ellipse; the earlier region wins.
    EXPECT_EQ(map->RegionAt(50, 50), 0);  // in both the rectangle and the ellipse
    EXPECT_EQ(map->RegionAt(70, 50), 1);
    EXPECT_EQ(map->RegionAt(130, 10), 2);
    EXPECT_EQ(map->RegionAt(105, 55), -1);  // beside the triangle's tip
    MoveTo(70, 50);
    Frame();
    MoveTo(50, 50);
    Frame();
    // 104 is entering a region and 105 leaving it, each with the name and index. Moving from the
    // ellipse to the overlap leaves "round" and enters "left".
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"map:104(round,1)", "map:105(round,1)",
                                                      "map:104(left,0)"}));
}

TEST_F(MapTest, AClickChoosesTheRegionUnderThePointer) {
    map->AutoScrap = true;
    MoveTo(130, 10);
    Frame();
    TakeEvents();
    TMivoBase& b = *world->CurrentBase();
    b.LeftHeld = b.LeftPressPending = true;
    Frame();
    EXPECT_EQ(host.sel_str, "tri");
    EXPECT_EQ(host.sel_index, 2);
    // The selection goes to the host and is also queued as kind 72.
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"map:72(tri,2)"});
    // AutoScrap: it closes and goes.
    b.LeftHeld = false;
    // AutoScrap closes the map once the button is released, and it is removed then.
    Frame();
    EXPECT_FALSE(world->IsRegistered(map));
}

TEST_F(MapTest, KeysWalkTheRegionsAndChoose) {
    // Row 115 is below the 100-row picture, so the pointer hovers no region and Current starts
    // empty.
    MoveTo(150, 115);  // below the picture
    world->SetFocus(map);
    // Up and down wrap at the ends, and so does right.
    Key(40);  // down: from none to the first
    EXPECT_EQ(map->Current, 0);
    Key(38);  // up: from the first to the last
    EXPECT_EQ(map->Current, 2);
    Key(39);  // right: from the last to the first
    EXPECT_EQ(map->Current, 0);
    // Enter chooses the current region.
    Key(13);
    EXPECT_EQ(host.sel_str, "left");
    EXPECT_EQ(host.sel_index, 0);
    map->RClickScrap = true;
    // Escape with RClickScrap cancels: "" and -1, then removal on the next frame.
    Key(27);
    EXPECT_EQ(host.sel_str, "");
    EXPECT_EQ(host.sel_index, -1);
    Frame();
    EXPECT_FALSE(world->IsRegistered(map));
}

TEST_F(MapTest, ARightClickCancels) {
    map->RClickScrap = true;
    MoveTo(70, 50);
    Frame();
    TMivoBase& b = *world->CurrentBase();
    b.RightHeld = b.RightPressPending = true;
    Frame();
    EXPECT_EQ(host.sel_index, -1);
    // A right press cancels and marks the map closing; it is removed after the release frame.
    EXPECT_TRUE(map->Closing);
    b.RightHeld = false;
    Frame();
    EXPECT_FALSE(world->IsRegistered(map));
}

TEST_F(MapTest, TheRegionUnderThePointerLightsUp) {
    Drawn();
    MoveTo(70, 50);
    Frame();
    const TDIBSurface& s = Drawn();
    const uint32_t lit = uint32_t(world->Screen().ColorToPixel(0xF0F0F0));
    const uint32_t dark = uint32_t(world->Screen().ColorToPixel(0x404040));
    EXPECT_EQ(world->Screen().GetPixel(70, 50), lit);
    // The point is inside the ellipse's bounding box but outside the ellipse, so it keeps the dark
    // map. The rect's pixel stays dark because only the hovered region lights.
    EXPECT_EQ(world->Screen().GetPixel(45, 25), dark);  // the ellipse's corner box, outside it
    EXPECT_EQ(world->Screen().GetPixel(20, 20), dark);
    (void)s;
}

TEST_F(MapTest, ADamagedRegionFileGivesNoRegionsAndOneLine) {
    host.files["bad.rgn"] = std::string("\x01\x00\x00\x00\x00\x00\x00\x00\x02\xFF\xFF\xFF\x7F", 13);
    map->SetMapSource("bad.rgn");
    // A damaged region file leaves the map with no regions and one warning naming the file.
    EXPECT_TRUE(map->Regions.empty());
    ASSERT_EQ(host.warnings.size(), 1u);
    EXPECT_NE(host.warnings[0].find("bad.rgn"), std::string::npos) << host.warnings[0];
}

TEST_F(MapTest, EffectsKeepTheirFieldsInSavedGames) {
    auto* f = Make<TMivoFire>("fire");
    f->SetPower(90);
    f->SetOrigWidth(20);
    f->SetOrigHeight(10);
    f->SetZoomY(300);
    auto* w = Make<TMivoWave>("wave");
    w->SetBounds(0, 0, 50, 40);
    w->SetAmp(3);
    w->SetWaveLen(60);
    host.files["dot.vkx"] = Vkx({{4, 4, 0xFFFFFF, 100}});
    auto* p = Make<TMivoParticle>("snow");
    p->SetSource("dot.vkx");
    p->XExpr = Expr("10 + 5");
    p->SetPartMotion(3);
    p->Params = {0.5L, -2.0L, 1.25L};
    p->SetDuration(700);
    map->RClickScrap = true;
    map->SetBrightness(-20);
    for (int i = 0; i < 5; ++i) Frame();
    TMemoryStream out;
    world->SaveToStream(out);
    auto again = std::make_unique<TMivoBaseList>(&host, nullptr, 160, 120);
    TMemoryStream in(out.Bytes());
    again->LoadFromStream(in, 141);
    TMemoryStream out2;
    again->SaveToStream(out2);
    // Saving the reloaded world must give the same bytes as the first save.
    EXPECT_EQ(out2.Bytes(), out.Bytes());
    auto* p2 = dynamic_cast<TMivoParticle*>(again->FindObject("snow"));
    ASSERT_NE(p2, nullptr);
    // An emitter comes back at state 0 with no live particles.
    EXPECT_EQ(p2->State, 0);
    EXPECT_TRUE(p2->Particles.empty());
    EXPECT_EQ(p2->Params[2], 1.25L);
    auto* m2 = dynamic_cast<TMivoMapImage*>(again->FindObject("map"));
    ASSERT_NE(m2, nullptr);
    // Regions are read again from the map source on load.
    EXPECT_EQ(m2->Regions.size(), 3u);
    EXPECT_EQ(m2->Width, 160);
}

// ---- region files -------------------------------------------------------------------------------

TEST(MapRegions, SpansAreThePixelsTheRegionContains) {
    // Every pixel of a 20 × 20 grid must be covered by exactly one span when Contains says it is
    // inside, and by none otherwise. Polygon c crosses itself and d is a star.
    for (const TMapRegion& r : MapRegionsFromText(R"(rect "a" 3 4 10 9
ellipse "b" 2 2 17 11
polygon "c" 0 0 20 0 0 20 20 20
polygon "d" 5 1 9 18 1 6 17 6 0 18
)",
                                                  "t.txt")) {
        std::vector<uint8_t> in(20 * 20, 0);
        r.ForEachSpan(20, 20, [&](int32_t y, int32_t x0, int32_t x1) {
            for (int32_t x = x0; x < x1; ++x) in[size_t(y * 20 + x)] += 1;
        });
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 0; x < 20; ++x)
                EXPECT_EQ(in[size_t(y * 20 + x)], r.Contains(x, y) ? 1 : 0)
                    << r.Name << x << "," << y;
    }
    // The star's middle is inside by the winding rule.
    const auto star = MapRegionsFromText("polygon \"d\" 5 1 9 18 1 6 17 6 0 18\n", "s.txt");
    // The star's centre is wound twice, and the winding rule counts it as inside.
    EXPECT_TRUE(star[0].Contains(8, 9));
}

TEST(MapRegions, DamagedFilesAreRefusedWithTheirName) {
    const std::string good = WriteMapRegions(
        MapRegionsFromText("rect \"a\" 0 0 1 1\npolygon \"b\" 0 0 5 0 0 5\n", "g.txt"));
    // The binary form round-trips, and every shorter prefix of it is refused with FormatError.
    EXPECT_EQ(WriteMapRegions(ReadMapRegions(good, "g.rgn")), good);
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_THROW(ReadMapRegions(good.substr(0, n), "cut.rgn"), FormatError);
    const std::string polygon_bomb =
        std::string("\x01\0\0\0\0\0\0\0\x02\x00\x94\x35\x77", 13);  // 2 000 000 000 points
    const std::string negative = std::string("\xFF\xFF\xFF\xFF", 4);
    // Each damaged input must throw a FormatError whose message names the file.
    for (const std::string& bad : {polygon_bomb, negative}) {
        try {
            ReadMapRegions(bad, "bad.rgn");
            ADD_FAILURE();
        } catch (const FormatError& e) {
            EXPECT_NE(std::string(e.what()).find("bad.rgn"), std::string::npos);
        }
    }
    // A polygon's other kind bytes come back as they were.
    const auto kinds = MapRegionsFromText("polygon:7 \"x\" 1 2 3 4\n", "k.txt");
    // The number after "polygon:" is kept as the region's Kind and written back unchanged.
    EXPECT_EQ(kinds[0].Kind, 7);
    EXPECT_NE(MapRegionsToText(kinds).find("\npolygon:7 \"x\" 1 2 3 4\n"), std::string::npos);
}

// ---- pictures -----------------------------------------------------------------------------------

TEST_F(EffectTest, GoldenFireWaveAndParticles) {
    host.files["bg.vkx"] = Vkx({{160, 120, 0x604020, 100}});
    host.files["petal.vkx"] = Vkx({{6, 4, 0xA080FF, 100, true}});
    auto* bg = Make<TMivoImages>("bg");
    bg->SetSource("bg.vkx");
    auto* wave = Make<TMivoWave>("wave");
    wave->SetBounds(0, 70, 160, 50);
    wave->SetAmp(4);
    wave->SetWaveLen(16);
    auto* stripes = world->Create<TMivoBox>();
    stripes->SetName("stripes");
    stripes->SetParent(wave);
    stripes->SetBounds(60, 0, 40, 50);
    stripes->SetColor(0x40C0F0);
    auto* fire = Make<TMivoFire>("fire");
    // The fire's size comes from its original size and zoom: 40 × 30 at double zoom gives 80 × 60.
    fire->SetBounds(10, 0, 0, 0);
    fire->SetPower(60);
    fire->SetOrigWidth(40);
    fire->SetOrigHeight(30);
    fire->SetZoomX(512);
    fire->SetZoomY(512);
    auto* petals = Make<TMivoParticle>("petals");
    petals->SetBounds(0, 0, 160, 120);
    petals->SetSource("petal.vkx");
    // Anywhere along the top, every 30 to 50 ms.
    TParticleEmission e;
    e.IntervalBase = 30, e.IntervalRange = 20, e.XRange = 160, e.YRange = 10;
    petals->SetEmission(e);
    petals->SetPartMotion(1);
    petals->Params = {1.0L, 12.0L, 20.0L};
    // The screen after 30 and then 60 frames is compared with its stored golden picture.
    for (int i = 0; i < 30; ++i) Frame();
    ExpectGolden("effects_30", Drawn());
    for (int i = 0; i < 30; ++i) Frame();
    ExpectGolden("effects_60", Drawn());
}

}  // namespace
}  // namespace mivo::testing
