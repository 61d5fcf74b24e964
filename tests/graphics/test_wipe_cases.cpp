// Wipes under everything a scenario can ask for: every kind on random sizes
// (down to 1 × 1), pixel formats, parameters, durations and progress
// values. Run under the sanitizers, nothing may be read or written outside
// the surfaces, the pictures stay untouched and no render takes long.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

#include "graphics/blend_row.hpp"
#include "graphics/wipe_compose.hpp"
#include "vector_sets.hpp"
#include "wipe_fixture.hpp"

using namespace mivo;
using mivo::testing::Rng;
using mivo::testing::WipeScene;

namespace {

const int32_t kParams[] = {INT32_MIN, -100000, -1, 0,   1,    2,      3,
                           7,         16,      64, 255, 1000, 100000, INT32_MAX};
const int32_t kDurations[] = {INT32_MIN, -5, 0, 1, 2, 3, 7, 1000, 65536, INT32_MAX};
const int kBits[] = {32, 16, 15, 24, 8};
const char* const kNames[] = {"", "mask", "missing", "broken"};

TEST(WipeCases, AnyRequestStaysInsideTheSurfaces) {
    Rng rng(2024);
    for (int iter = 0; iter < 1200; ++iter) {
        const int kind = 1 + int(rng.Next() % 38);
        const int32_t w = rng.Range(1, 45), h = rng.Range(1, 37);
        const int bits = kBits[rng.Next() % std::size(kBits)];
        WipeScene s(w, h, bits);
        s.ctx.screen_width = rng.Range(0, 100);
        s.ctx.screen_height = rng.Range(0, 100);
        mivo::testing::PaintRandom(s.a, rng, 0xFFFFFFFF);
        const TDIBSurface a = s.a.Bitmap(), b = s.b.Bitmap();
        auto wipe = CreateWipe(kind, s.target, s.a, s.b, s.ctx);
        ASSERT_NE(wipe, nullptr);
        const int32_t t = kDurations[rng.Next() % std::size(kDurations)];
        wipe->SetDuration(t);
        wipe->SetReverse(rng.Next() & 1);
        if (rng.Next() & 1) wipe->SetParam(0, kParams[rng.Next() % std::size(kParams)]);
        if (rng.Next() & 1) wipe->SetParam(1, kParams[rng.Next() % std::size(kParams)]);
        wipe->SetName(kNames[rng.Next() % std::size(kNames)]);
        wipe->Prepare();
        for (int step = 0; step < 4; ++step) {
            int32_t p;
            switch (rng.Next() % 4) {
                case 0:
                    p = int32_t(rng.Next() % 2000) - 3;
                    break;
                case 1:
                    p = t > 0 ? int32_t(rng.Next() % uint32_t(t)) : 0;
                    break;
                case 2:
                    p = t > 0 ? t - 1 : t;
                    break;
                default:
                    p = kParams[rng.Next() % std::size(kParams)];
                    break;
            }
            wipe->SetProgress(p);
            const bool done = wipe->Render();
            if (p >= t) {
                EXPECT_TRUE(done);
            }
            const TRect c = wipe->ChangedRect();
            EXPECT_TRUE(c.IsEmpty() ||
                        (c.left >= 0 && c.top >= 0 && c.right <= w && c.bottom <= h));
        }
        ASSERT_TRUE(mivo::testing::SamePixels(a, s.a.Bitmap()))
            << "kind " << kind << " wrote into A";
        ASSERT_TRUE(mivo::testing::SamePixels(b, s.b.Bitmap()))
            << "kind " << kind << " wrote into B";
    }
}

// Huge parameters cost no more than ordinary ones: no table grows with them.
TEST(WipeCases, AbsurdParametersOnALargeScreen) {
    WipeScene s(640, 480);
    for (const WipeKindInfo& k : WipeKinds())
        for (int32_t p0 : {INT32_MIN, 0, 2, INT32_MAX}) {
            auto wipe = CreateWipe(k.id, s.target, s.a, s.b, s.ctx);
            wipe->SetDuration(INT32_MAX);
            wipe->SetParam(0, p0);
            wipe->SetParam(1, p0 == 2 ? 1 : p0);
            wipe->SetName("mask");
            wipe->Prepare();
            wipe->SetProgress(INT32_MAX / 3);
            EXPECT_FALSE(wipe->Render()) << k.name;
            wipe->SetProgress(INT32_MAX - 1);
            EXPECT_FALSE(wipe->Render()) << k.name;
        }
}

// The rows composed in one pass give the pixels of a whole copy followed by
// the drawing operation, with the fast loops and the reference alike.
TEST(WipeCases, ComposedRowsEqualTheDrawingOperations) {
    Rng rng(99);
    for (int iter = 0; iter < 200; ++iter) {
        const int bits = kBits[rng.Next() % 4];
        const int32_t w = rng.Range(1, 70), h = rng.Range(1, 9);
        TDIBX a(w, h, bits), b(w, h, bits), mask(w, rng.Range(1, h), 8), got(w, h, bits),
            want(w, h, bits);
        mivo::testing::PaintRandom(a, rng, 0xFFFFFFFF);
        mivo::testing::PaintRandom(b, rng, 0xFFFFFFFF);
        for (int32_t y = 0; y < h; y += 2)
            b.Draw(0, y, false, false, false, TRect{0, y, w, y + 1}, a);  // equal pixels
        mivo::testing::PaintRandom(mask, rng, 0xFF);
        const int v = int(rng.Next() % 256);
        SetFastRowsEnabled(rng.Next() & 1);
        const auto sets = mivo::testing::VectorSetsHere();
        const mivo::testing::VectorCap cap(sets[rng.Next() % sets.size()]);
        want.DrawAll(a);
        RowOp op;
        switch (iter % 3) {
            case 0:
                op = AlphaRowOp(got, std::max(v, 1));
                want.DrawAlpha(0, 0, std::max(v, 1), false, false, false, TRect{0, 0, w, h}, b);
                ComposeRows(got, a, &op, &b);
                break;
            case 1:
                op = GreyRowOp(got, v, iter & 1);
                if (iter & 1)
                    want.SubRect(TRect{0, 0, w, h}, Grey(want, v));
                else
                    want.AddRect(TRect{0, 0, w, h}, Grey(want, v));
                ComposeRows(got, a, &op);
                break;
            default: {
                // The mask repeats downwards: B is drawn through it band by band.
                const int32_t mh = mask.GetHeight();
                TDIBX band(w, mh, bits);
                for (int32_t y = 0; y < h; y += mh) {
                    band.Draw(0, 0, false, false, false, TRect{0, y, w, y + mh}, b);
                    want.DrawMask(0, y, mask, false, false, TRect{0, 0, w, std::min(mh, h - y)},
                                  band);
                }
                op = MaskRowOp(got);
                ComposeRows(got, a, &op, &b, &mask);
                break;
            }
        }
        SetFastRowsEnabled(true);
        ASSERT_TRUE(mivo::testing::SamePixels(want.Bitmap(), got.Bitmap()))
            << "case " << iter % 3 << " bits " << bits;
    }
}

}  // namespace

namespace {

// The twists pixel by pixel as their rule says, on any pixel size: line i
// (a row, or a column for the vertical twist) at θ = φ − i / lines × π/2
// stays, turns, or shows B; a turning line is cleared and the picture's line
// stretched onto the card.
TDIBSurface TwistByTheRule(TDIBX& a, TDIBX& b, bool vertical, int32_t p, int32_t t, bool reverse) {
    const TDIBSurface& pa = a.Bitmap();
    const TDIBSurface& pb = b.Bitmap();
    TDIBSurface out = pa;
    const int32_t w = pa.Width(), h = pa.Height();
    const int32_t lines = vertical ? w : h, across = vertical ? h : w;
    const double pi = 3.14159265358979323846, phi = double(p) / double(t) * 1.5 * pi;
    for (int32_t i = 0; i < lines; ++i) {
        const int32_t r = reverse ? lines - 1 - i : i;
        const double theta = phi - double(r) / lines * (pi / 2);
        auto put = [&](int32_t k, uint32_t v) {
            vertical ? out.SetPixel(i, k, v) : out.SetPixel(k, i, v);
        };
        auto at = [&](const TDIBSurface& s, int32_t k) {
            return vertical ? s.GetPixel(i, k) : s.GetPixel(k, i);
        };
        if (theta < 0) continue;
        if (theta >= pi) {
            for (int32_t k = 0; k < across; ++k) put(k, at(pb, k));
            continue;
        }
        const int64_t signed_len = std::llrint(std::cos(theta) * across);
        const int64_t len = std::llabs(signed_len), start = (across - len) / 2;
        for (int32_t k = 0; k < across; ++k) put(k, 0);
        if (len == 0) continue;
        const int64_t step = int64_t(std::trunc(double(across) / double(len) * 65536.0));
        for (int64_t k = 0; k < len; ++k)
            put(int32_t(start + k), at(signed_len > 0 ? pa : pb,
                                       int32_t(std::min<int64_t>((k * step) >> 16, across - 1))));
    }
    return out;
}

}  // namespace

TEST(WipeCases, TwistsFollowTheirRuleAtEveryPixelSize) {
    for (const int bits : kBits)
        for (const bool vertical : {false, true})
            for (const bool reverse : {false, true})
                for (const int32_t p : {0, 130, 333, 500, 667, 999}) {
                    mivo::testing::WipeScene s(45, 37, bits);
                    const TDIBSurface want = TwistByTheRule(s.a, s.b, vertical, p, 1000, reverse);
                    const TDIBSurface got = s.Frame(vertical ? 28 : 27, p, 1000, reverse);
                    EXPECT_TRUE(mivo::testing::SamePixels(got, want))
                        << "bits " << bits << (vertical ? " vertical" : " horizontal")
                        << (reverse ? " reversed" : "") << " at " << p;
                }
}

// The twists follow the cosine from line to line by turning the angle, and
// ask the library only near rounding points: over a fine sweep of progress,
// both ways, every card has the length the library's cosine gives.
TEST(WipeCases, TwistsFollowTheirRuleOverTheWholeTurn) {
    for (const auto& [w, h] : {std::pair{200, 150}, std::pair{150, 200}})
        for (const bool vertical : {false, true})
            for (int32_t p = 0; p < 1000; p += 17) {
                const bool reverse = p % 2 == 1;
                mivo::testing::WipeScene s(w, h, 32);
                const TDIBSurface want = TwistByTheRule(s.a, s.b, vertical, p, 1000, reverse);
                const TDIBSurface got = s.Frame(vertical ? 28 : 27, p, 1000, reverse);
                ASSERT_TRUE(mivo::testing::SamePixels(got, want))
                    << w << " × " << h << (vertical ? " vertical" : " horizontal")
                    << (reverse ? " reversed" : "") << " at " << p;
            }
}

namespace {

// The frame r asks for, drawn by the reference loops and by the vector
// paths, is the same both ways.
// The frame the reference loops draw, drawn again by the loops of every
// vector set this processor runs; the sets that differ.
std::string FastEqualsReference(const WipeFrameRequest& r, WipeScene& s) {
    SetFastRowsEnabled(false);
    RenderWipeFrame(r, s.target, s.a, s.b, s.ctx);
    const TDIBSurface want = s.target.Bitmap();
    SetFastRowsEnabled(true);
    std::string differ;
    for (const VectorSet set : mivo::testing::VectorSetsHere()) {
        const mivo::testing::VectorCap cap(set);
        RenderWipeFrame(r, s.target, s.a, s.b, s.ctx);
        if (!mivo::testing::SamePixels(want, s.target.Bitmap()))
            differ += std::string(differ.empty() ? "" : ", ") + mivo::testing::VectorSetName(set);
    }
    return differ;
}

}  // namespace

// The vector paths of every kind give the reference loops' pixels on odd
// sizes, where rows end part way through a vector and quarters and cards
// are cut short.
TEST(WipeCases, FastPathsEqualTheReferenceOnOddSizes) {
    Rng rng(4711);
    for (int iter = 0; iter < 400; ++iter) {
        const int kind = 1 + iter % 38;
        const int32_t w = rng.Range(1, 90), h = rng.Range(1, 50);
        WipeScene s(w, h, 32);
        mivo::testing::PaintRandom(s.b, rng, 0xFFFFFF);
        WipeFrameRequest r;
        r.kind = kind;
        r.duration = 1000;
        r.progress = rng.Range(0, 999);
        r.reverse = rng.Next() & 1;
        r.name = "mask";
        if (rng.Next() & 1) r.p0 = rng.Range(-20, 70);
        ASSERT_EQ(FastEqualsReference(r, s), "")
            << "kind " << kind << " at " << w << " × " << h << ", progress " << r.progress
            << (r.reverse ? " reversed" : "") << ", P0 " << r.p0.value_or(-999);
    }
}

// The ripple picks its sources out of row windows around each pixel and
// gathers what lies further; the vertical twist turns whole bands on their
// side. Both on pictures large enough for those paths, with bends from none
// to far past the windows, against the reference loops.
TEST(WipeCases, RipplesAndTwistsMatchTheReferenceOnLargerPictures) {
    Rng rng(2024);
    const std::pair<int32_t, int32_t> sizes[] = {
        {64, 40}, {97, 61}, {130, 77}, {33, 200}, {200, 33}, {90, 16}, {64, 48}};
    for (const auto& [w, h] : sizes)
        for (const int kind : {24, 27, 28})
            for (const int32_t p0 : {5, 0, -7, 40, 300}) {
                if (kind != 24 && p0 != 5) continue;
                WipeScene s(w, h, 32);
                mivo::testing::PaintRandom(s.b, rng, 0xFFFFFF);
                for (const int32_t progress : {130, 420, 610, 880}) {
                    WipeFrameRequest r;
                    r.kind = kind;
                    r.duration = 1000;
                    r.progress = progress;
                    r.reverse = progress == 610;
                    r.p0 = p0;
                    ASSERT_EQ(FastEqualsReference(r, s), "")
                        << "kind " << kind << " at " << w << " × " << h << ", progress " << progress
                        << ", P0 " << p0;
                }
            }
}

// Tall pictures and a fine sweep of progress give cards of nearly every
// length, so the vertical twist stretches columns by nearly every step.
TEST(WipeCases, VerticalTwistMatchesTheReferenceForCardsOfEveryLength) {
    Rng rng(77);
    for (const auto& [w, h] : {std::pair{48, 600}, std::pair{32, 1081}}) {
        WipeScene s(w, h, 32);
        mivo::testing::PaintRandom(s.a, rng, 0xFFFFFF);
        mivo::testing::PaintRandom(s.b, rng, 0xFFFFFF);
        for (int32_t progress = 0; progress < 1000; progress += 7) {
            WipeFrameRequest r;
            r.kind = 28;
            r.duration = 1000;
            r.progress = progress;
            r.reverse = progress % 2 == 1;
            ASSERT_EQ(FastEqualsReference(r, s), "") << w << " × " << h << ", progress " << progress;
        }
    }
}

// The vertical twist keeps A and B on their side from frame to frame. One
// wipe run through the whole turn, both ways, draws each frame as a wipe made
// for that frame alone does, although the turning columns begin at another
// column each time; and once A and B are drawn on, whole or in part, and the
// owner says where, its frames show the new pictures.
TEST(WipeCases, VerticalTwistKeepsItsPicturesOnTheirSideUntilTheyChange) {
    Rng rng(5);
    for (const VectorSet set : mivo::testing::VectorSetsHere()) {
        const mivo::testing::VectorCap cap(set);
        for (const bool reverse : {false, true}) {
            WipeScene s(97, 61, 32);
            WipeScene fresh(97, 61, 32);
            TDIBX screen(97, 61, 32);
            screen.DrawAll(s.a);
            std::unique_ptr<TCustomWipe> wipe = CreateWipe(28, screen, s.a, s.b, s.ctx);
            wipe->SetDuration(1000);
            wipe->SetReverse(reverse);
            wipe->Prepare();
            // Everything, then columns 47 … 51 (the last of one block of sixteen
            // and the first of the next), then the last five columns (the last
            // block, which ends at the edge).
            struct Change {
                int32_t at;
                TRect where;
            };
            const Change changes[] = {
                {414, {0, 0, 97, 61}}, {575, {47, 10, 52, 20}}, {805, {92, 0, 97, 5}}};
            for (int32_t p = 0; p < 1000; p += 23) {
                for (const auto& [at, where] : changes) {
                    if (at != p) continue;
                    TDIBX patch(97, 61, 32);
                    for (TDIBX* picture : {&s.a, &s.b}) {
                        mivo::testing::PaintRandom(patch, rng, 0xFFFFFF);
                        picture->Draw(where.left, where.top, false, false, false, where, patch);
                    }
                    fresh.a.DrawAll(s.a);
                    fresh.b.DrawAll(s.b);
                    screen.DrawAll(s.a);  // columns not reached yet are left as they are
                    wipe->PicturesChanged(where);
                }
                wipe->SetProgress(p);
                wipe->Render();
                const TDIBSurface want = fresh.Frame(28, p, 1000, reverse);
                ASSERT_TRUE(mivo::testing::SamePixels(screen.Bitmap(), want))
                    << mivo::testing::VectorSetName(set) << ", progress " << p
                    << (reverse ? " reversed" : "");
            }
        }
    }
}
