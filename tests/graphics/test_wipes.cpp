// Every kind of wipe against golden pictures, the ends of a wipe, and the
// behaviours a scenario author relies on.
#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "golden.hpp"
#include "graphics/blend_row.hpp"
#include "vector_sets.hpp"
#include "wipe_fixture.hpp"

using namespace mivo;
using mivo::testing::SamePixels;
using mivo::testing::WipeScene;

namespace {

// Kinds whose direction flag changes the picture (Small and Big turn by P0).
const std::set<int> kReversible = {2,  3,  4,  5,  6,  7,  8,  9,  10, 16, 17, 18,
                                   19, 20, 21, 22, 23, 27, 28, 31, 32, 33, 36, 37};

constexpr int32_t kW = 80, kH = 60;

// One sheet per kind: 25 %, 50 % and 75 % across, forward above reverse.
TDIBSurface Sheet(int kind) {
    WipeScene scene(kW, kH);
    const int rows = kReversible.count(kind) ? 2 : 1;
    TDIBX sheet(3 * kW, rows * kH, 32);
    for (int r = 0; r < rows; ++r)
        for (int i = 0; i < 3; ++i) {
            WipeFrameRequest q;
            q.kind = kind;
            q.progress = 250 * (i + 1);
            q.reverse = r == 1;
            q.name = "mask";
            // Sizes that show several cells, chips and blocks on a small picture;
            // a quarter turn shows the direction of the scaled kinds.
            switch (kind) {
                case 8:
                case 9:
                case 10:
                    q.p0 = 20, q.p1 = 8;
                    break;
                case 22:
                case 23:
                    q.p0 = 64;
                    break;
                case 29:
                    q.p0 = 16, q.p1 = 30;
                    break;
                case 37:
                case 38:
                    q.p0 = 20;
                    break;
                default:
                    break;
            }
            RenderWipeFrame(q, scene.target, scene.a, scene.b, scene.ctx);
            sheet.Draw(i * kW, r * kH, false, false, false, TRect{0, 0, kW, kH}, scene.target);
        }
    return sheet.Bitmap();
}

class WipeGolden : public ::testing::TestWithParam<int> {};

TEST_P(WipeGolden, FramesMatchTheGoldenPicture) {
    const int kind = GetParam();
    SetFastRowsEnabled(false);
    const TDIBSurface plain = Sheet(kind);
    SetFastRowsEnabled(true);
    for (const VectorSet set : mivo::testing::VectorSetsHere()) {
        const mivo::testing::VectorCap cap(set);
        EXPECT_TRUE(SamePixels(plain, Sheet(kind)))
            << "the " << mivo::testing::VectorSetName(set) << " loops differ from the reference";
    }
    const TDIBSurface fast = Sheet(kind);
    std::string name = FindWipeKind(std::to_string(kind))->name;
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    mivo::testing::ExpectGolden("wipe_" + std::to_string(kind) + "_" + name.substr(3), fast);
}

INSTANTIATE_TEST_SUITE_P(Kinds, WipeGolden, ::testing::Range(1, 39));

// Frames 25 %, 50 % and 75 % across on a w × h picture, forward above
// reverse, drawn each way against one golden picture.
void ExpectSheetAtSize(int kind, int32_t w, int32_t h, std::optional<int32_t> p0 = {},
                       std::optional<int32_t> p1 = {}) {
    WipeScene scene(w, h);
    TDIBX sheet(3 * w, 2 * h, 32);
    for (const bool fast : {false, true}) {
        SetFastRowsEnabled(fast);
        for (int r = 0; r < 2; ++r)
            for (int i = 0; i < 3; ++i) {
                WipeFrameRequest q;
                q.kind = kind;
                q.progress = 250 * (i + 1);
                q.reverse = r == 1;
                q.p0 = p0;
                q.p1 = p1;
                RenderWipeFrame(q, scene.target, scene.a, scene.b, scene.ctx);
                sheet.Draw(i * w, r * h, false, false, false, TRect{0, 0, w, h}, scene.target);
            }
        mivo::testing::ExpectGolden(
            "wipe_" + std::to_string(kind) + "_" + std::to_string(w) + "x" + std::to_string(h),
            sheet.Bitmap());
    }
    SetFastRowsEnabled(true);
}

// The ripple and the spotlight keep tables over part of the picture and
// mirror them. On odd sizes the centre row and column belong to the top-left
// quarter; on a wide strip the directions come within a hair of the axis.
TEST(Wipes, RippleAndSpotlightMirrorTheirTablesOnOddSizesAndWideStrips) {
    for (const auto& [w, h] : {std::pair{81, 61}, std::pair{601, 5}})
        for (const int kind : {18, 24}) ExpectSheetAtSize(kind, w, h);
}

// The grids make their mask a row at a time from the cells' squares; cells
// that the right and bottom edges cut, and squares of every side.
TEST(Wipes, GridsCutByTheEdgesOpenTheirSquares) {
    for (const int kind : {8, 9, 10}) ExpectSheetAtSize(kind, 83, 57, 12, 5);
}

// Kinds whose first frame is not A: the flash starts white, the mosaic starts in blocks, the small
// picture starts just below full size, the block kinds show their first
// block at once, and the ripple samples B at the very centre.
const std::set<int> kFirstFrameNotA = {14, 15, 22, 24, 37, 38};

TEST(Wipes, TheFirstFrameIsAAndTheEndIsB) {
    for (const WipeKindInfo& k : WipeKinds()) {
        WipeScene s;
        for (bool reverse : {false, true}) {
            if (!kFirstFrameNotA.count(k.id)) {
                EXPECT_TRUE(SamePixels(s.Frame(k.id, 0, 1000, reverse), s.a.Bitmap()))
                    << k.name << " reverse " << reverse;
            }
            EXPECT_TRUE(SamePixels(s.Frame(k.id, 1000, 1000, reverse), s.b.Bitmap())) << k.name;
        }
    }
}

TEST(Wipes, RenderReportsTheEndAndTheChangedRectangle) {
    WipeScene s;
    auto wipe = CreateWipe(2, s.target, s.a, s.b, s.ctx);
    wipe->SetDuration(100);
    wipe->Prepare();
    wipe->SetProgress(99);
    EXPECT_FALSE(wipe->Render());
    EXPECT_EQ(wipe->ChangedRect(), (TRect{0, 0, kW, kH}));
    EXPECT_EQ(s.target.ClipRect, (TRect{0, 0, kW, kH}));
    wipe->SetProgress(100);
    EXPECT_TRUE(wipe->Render());
    EXPECT_EQ(wipe->Kind(), 2);
}

TEST(Wipes, KindsOutsideTheTableMakeNoWipe) {
    WipeScene s;
    for (int kind : {0, 39, -1, 1000})
        EXPECT_EQ(CreateWipe(kind, s.target, s.a, s.b, s.ctx), nullptr) << kind;
}

TEST(Wipes, KindsAreFoundByIdNameOrJapaneseName) {
    struct Case {
        const char* text;
        int id;  // 0: none
    } cases[] = {{"1", 1},       {"38", 38},       {"wp_fade", 1}, {"WP_BLOCKRANDOM", 38},
                 {"円", 36},     {"ゴム(縦)", 33}, {"0", 0},       {"39", 0},
                 {"WP_NONE", 0}, {"", 0},          {"12x", 0}};
    for (const Case& c : cases) {
        const WipeKindInfo* k = FindWipeKind(c.text);
        EXPECT_EQ(k ? k->id : 0, c.id) << c.text;
    }
    EXPECT_EQ(WipeKinds().size(), 38u);
}

TEST(Wipes, DefaultsAndParameterLimits) {
    WipeScene s;
    s.ctx.screen_width = 640;
    s.ctx.screen_height = 480;
    auto zoom = CreateWipe(30, s.target, s.a, s.b, s.ctx);
    EXPECT_EQ(zoom->GetParam(0), 320);
    EXPECT_EQ(zoom->GetParam(1), 240);
    auto grid = CreateWipe(8, s.target, s.a, s.b, s.ctx);
    EXPECT_EQ(grid->GetParam(0), 80);
    EXPECT_EQ(grid->GetParam(1), 30);
    grid->SetParam(0, -5);
    grid->SetParam(1, 0);
    EXPECT_EQ(grid->GetParam(0), 2);  // masks keep stripes of at least 2 and spans of at least 1
    EXPECT_EQ(grid->GetParam(1), 1);
    auto curtain = CreateWipe(4, s.target, s.a, s.b, s.ctx);
    curtain->SetParam(0, 0);
    EXPECT_EQ(curtain->GetParam(0), 1);
    EXPECT_EQ(curtain->GetParam(7), 0);
}

// Every pixel is A or B; columns 20 apart look alike.
TEST(Wipes, BlindsWithASpanOfOneOpenWholeStripes) {
    WipeScene s;
    const TDIBSurface f = s.Frame(2, 300);
    int from_b = 0;
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            const uint32_t p = f.GetPixel(x, y) & 0xFFFFFF;
            const bool is_b = p == (s.b.GetPixel(x, y) & 0xFFFFFF);
            ASSERT_TRUE(is_b || p == (s.a.GetPixel(x, y) & 0xFFFFFF)) << x << "," << y;
            if (x >= 20) {
                EXPECT_EQ(is_b, (f.GetPixel(x - 20, y) & 0xFFFFFF) ==
                                    (s.b.GetPixel(x - 20, y) & 0xFFFFFF));
            }
            from_b += is_b;
        }
    EXPECT_GT(from_b, 0);
    EXPECT_LT(from_b, kW * kH);
}

TEST(Wipes, WhiteJustBeforeTheEndIsBarelyBrighterThanB) {
    WipeScene s;
    const TDIBSurface f = s.Frame(12, 999);
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
            for (int c = 0; c < 24; c += 8) {
                const int got = int(f.GetPixel(x, y) >> c & 255),
                          b = int(s.b.GetPixel(x, y) >> c & 255);
                ASSERT_TRUE(got == b || got == b + 1) << x << "," << y;
            }
}

TEST(Wipes, ZoominHalfWayFillsTheScreenWithThePixelAtItsPoint) {
    WipeScene s;
    WipeFrameRequest q;
    q.kind = 30;
    q.progress = 500;
    q.p0 = 13;
    q.p1 = 41;
    RenderWipeFrame(q, s.target, s.a, s.b, s.ctx);
    const uint32_t want = s.a.GetPixel(13, 41) & 0xFFFFFF;
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) ASSERT_EQ(s.target.GetPixel(x, y) & 0xFFFFFF, want);
}

TEST(Wipes, CircleGrowsBFromTheCentreOrShrinksAIntoIt) {
    WipeScene s;
    auto at = [&](const TDIBSurface& f, const TDIBX& pic, int32_t x, int32_t y) {
        return (f.GetPixel(x, y) & 0xFFFFFF) == (pic.GetPixel(x, y) & 0xFFFFFF);
    };
    const TDIBSurface grow = s.Frame(36, 300);
    EXPECT_TRUE(at(grow, s.b, kW / 2, kH / 2));
    EXPECT_TRUE(at(grow, s.a, 0, 0));
    const TDIBSurface shrink = s.Frame(36, 300, 1000, true);
    EXPECT_TRUE(at(shrink, s.a, kW / 2, kH / 2));
    EXPECT_TRUE(at(shrink, s.b, 0, 0));
}

// Each 64 × 64 tile has p × 4096 / T dots of B.
TEST(Wipes, DitherTurnsItsShareOfDotsInEveryTile) {
    WipeScene s(128, 64);
    for (int32_t p : {1, 250, 777, 999}) {
        const TDIBSurface f = s.Frame(11, p);
        for (int32_t tile = 0; tile < 2; ++tile) {
            int n = 0;
            for (int32_t y = 0; y < 64; ++y)
                for (int32_t x = 0; x < 64; ++x)
                    n += (f.GetPixel(tile * 64 + x, y) & 0xFFFFFF) !=
                         (s.a.GetPixel(tile * 64 + x, y) & 0xFFFFFF);
            // Pixels where A and B agree cannot be told apart; the pictures differ almost
            // everywhere.
            EXPECT_NEAR(n, p * 4096 / 1000, 40) << p;
        }
    }
}

TEST(Wipes, AMissingMaskPictureMakesAUniformChangeAndSaysSo) {
    for (const char* name : {"missing", "broken"}) {
        WipeScene s;
        EXPECT_TRUE(SamePixels(s.Frame(19, 500, 1000, false, name), s.b.Bitmap())) << name;
        ASSERT_EQ(s.trace.size(), 1u) << name;
        EXPECT_NE(s.trace[0].find(name), std::string::npos) << s.trace[0];
    }
}

TEST(Wipes, PicturesOfAnotherSizeFinishAtOnceWithAReason) {
    WipeScene s;
    TDIBX small(10, 10, 32);
    auto wipe = CreateWipe(1, s.target, small, s.b, s.ctx);
    wipe->SetDuration(1000);
    wipe->Prepare();
    EXPECT_TRUE(wipe->Render());
    ASSERT_EQ(s.trace.size(), 1u);
    EXPECT_NE(s.trace[0].find("WP_FADE finished at once because"), std::string::npos) << s.trace[0];
}

TEST(Wipes, ADurationOfZeroOrBelowIsFinishedAtOnce) {
    for (int32_t t : {0, -1, -1000}) {
        WipeScene s;
        auto wipe = CreateWipe(12, s.target, s.a, s.b, s.ctx);
        wipe->SetDuration(t);
        wipe->SetProgress(-5);
        EXPECT_TRUE(wipe->Render()) << t;
    }
}

}  // namespace
