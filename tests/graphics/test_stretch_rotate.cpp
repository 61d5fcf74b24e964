/*
 * Tests the stretch and rotate blits using pictures whose pixels encode their own position, so a
 * wrong source read shows up as a wrong number. The stretch tests cover column doubling,
 * mirroring, very wide spans, left clipping and empty or zero-blend draws. The rotate tests cover
 * a quarter turn, zoom, extreme positions and two randomised comparisons. One compares the packed
 * row loops with the per-pixel path. The other compares DrawRotateOver with copying a base and
 * then drawing.
 */
#include <gtest/gtest.h>

#include <array>

#include "graphics/blend_row.hpp"
#include "graphics/blit.hpp"
#include "graphics/dibx.hpp"
#include "test_pictures_helpers.hpp"

using namespace mivo;

namespace {

// Each pixel says where it is: column + 1 in the low half, row + 1 in the high half.
struct Columns : TDIBX {
    // Width and height stay below 65535, so the two halves never overlap. Column 2 of row 0, for
    // example, holds 0x00010003.
    Columns(int32_t w, int32_t h) : TDIBX(w, h, 32) {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) SetPixel(x, y, uint32_t(x + 1) | uint32_t(y + 1) << 16);
    }
};

}  // namespace

TEST(Stretch, DoublesEveryColumn) {
    Columns src(10, 1);
    TDIBX dst(20, 1, 32);
    // Stretching 10 columns to 20 maps destination x to source x / 2, so destination 7 reads
    // source 3 and holds 4.
    dst.StretchDraw(TRect{0, 0, 20, 1}, src, 255, false, false, false, TRect{0, 0, 10, 1});
    for (int32_t x = 0; x < 20; ++x) EXPECT_EQ(dst.GetPixel(x, 0) & 0xFFFF, uint32_t(x / 2 + 1)) << x;
    // With the second flag set the columns are read in reverse, so the ends swap.
    dst.StretchDraw(TRect{0, 0, 20, 1}, src, 255, false, true, false, TRect{0, 0, 10, 1});
    EXPECT_EQ(dst.GetPixel(0, 0) & 0xFFFF, 10u);  // source column 9
    EXPECT_EQ(dst.GetPixel(19, 0) & 0xFFFF, 1u);
}

TEST(Stretch, SpansWiderThanAnyFixedTable) {
    Columns src(100, 2);
    TDIBX dst(3000, 2, 32);
    // One source row is spread over 3000 destination columns, a width each destination column
    // needs a source position for.
    dst.StretchDraw(TRect{0, 0, 3000, 2}, src, 255, false, false, false, TRect{0, 0, 100, 2});
    EXPECT_EQ(dst.GetPixel(0, 0) & 0xFFFF, 1u);
    EXPECT_EQ(dst.GetPixel(2999, 1) & 0xFFFF, 100u);
    // The 16.16 step is truncated (2184 for 100/3000), so column 1500 reads 49.98 → 49.
    EXPECT_EQ(dst.GetPixel(1500, 0) & 0xFFFF, 50u);
}

TEST(Stretch, ClippedOnTheLeftKeepsThePhase) {
    Columns src(10, 1);
    TDIBX dst(20, 1, 32);
    // The clip removes the five left columns. The rest must still read source x / 2, the same as
    // an unclipped draw, rather than restarting at source column 0.
    dst.AddClip(TRect{5, 0, 20, 1});
    dst.StretchDraw(TRect{0, 0, 20, 1}, src, 255, false, false, false, TRect{0, 0, 10, 1});
    EXPECT_EQ(dst.GetPixel(4, 0), 0u);
    for (int32_t x = 5; x < 20; ++x) EXPECT_EQ(dst.GetPixel(x, 0) & 0xFFFF, uint32_t(x / 2 + 1)) << x;
}

TEST(Stretch, EmptyDestinationDrawsNothing) {
    Columns src(10, 1);
    TDIBX dst(20, 1, 32);
    // A destination with zero width (left and right both 5) and a draw with blend 0 must each
    // leave every pixel unchanged.
    dst.StretchDraw(TRect{5, 0, 5, 1}, src, 255, false, false, false, TRect{0, 0, 10, 1});
    dst.StretchDraw(TRect{0, 0, 20, 1}, src, 0, false, false, false, TRect{0, 0, 10, 1});
    for (int32_t x = 0; x < 20; ++x) EXPECT_EQ(dst.GetPixel(x, 0), 0u);
}

TEST(Rotate, QuarterTurnClockwise) {
    // A 3 × 2 picture turned by 64 about its top-left pixel lands left-down of the pivot.
    Columns src(3, 2);
    TDIBX dst(10, 10, 32);
    // Angle 64 with pivot (0, 0) and zoom 256 in both directions is a quarter turn at unit scale.
    dst.DrawRotate(5, 5, 255, false, false, false, 64, 0, 0, TRect{0, 0, 3, 2}, src, 256, 256);
    // Source (u, v) → (5 − v, 5 + u).
    for (int32_t v = 0; v < 2; ++v)
        for (int32_t u = 0; u < 3; ++u) EXPECT_EQ(dst.GetPixel(5 - v, 5 + u), src.GetPixel(u, v)) << u << "," << v;
}

TEST(Rotate, ZoomDoublesAndZeroDrawsNothing) {
    Columns src(2, 2);
    TDIBX dst(8, 8, 32);
    // Zoom 512 doubles both axes. Source (0, 0) covers destination 0 to 1, source (1, 1) covers 2
    // to 3, and (4, 4) stays untouched.
    dst.DrawRotate(0, 0, 255, false, false, false, 0, 0, 0, TRect{0, 0, 2, 2}, src, 512, 512);
    EXPECT_EQ(dst.GetPixel(0, 0), src.GetPixel(0, 0));
    EXPECT_EQ(dst.GetPixel(1, 1), src.GetPixel(0, 0));
    EXPECT_EQ(dst.GetPixel(3, 3), src.GetPixel(1, 1));
    EXPECT_EQ(dst.GetPixel(4, 4), 0u);
    TDIBX other(8, 8, 32);
    // A vertical zoom of 0, and then a blend of 0, must each draw nothing.
    other.DrawRotate(0, 0, 255, false, false, false, 0, 0, 0, TRect{0, 0, 2, 2}, src, 0, 256);
    other.DrawRotate(0, 0, 0, false, false, false, 0, 0, 0, TRect{0, 0, 2, 2}, src, 256, 256);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(other.GetPixel(x, y), 0u);
}

TEST(Rotate, FarPositionsAreClippedSafely) {
    Columns src(4, 4);
    TDIBX dst(8, 8, 32);
    // Extreme pivot coordinates, a source rectangle far larger than the picture, and zooms of 9000
    // and 1 test the clipping. The test passes if both calls return without a crash.
    dst.DrawRotate(INT32_MAX, INT32_MIN, 255, false, false, false, 37, 2, 2, TRect{-100, -100, 100, 100}, src, 9000,
                   1);
    dst.DrawRotate(4, 4, 300, true, true, false, 200, 2, 2, TRect{0, 0, 4, 4}, src, 256, 256);
    SUCCEED();
}

// Without a turn each row is gathered and blended by the row loops; the
// pixels are those of the per-pixel mapping.
TEST(Rotate, UnturnedRowsMatchThePixelByPixelMapping) {
    // A fixed seed makes all 300 cases repeat exactly on every run.
    mivo::testing::Rng rng(77);
    for (int iter = 0; iter < 300; ++iter) {
        const int bits = iter % 3 == 0 ? 16 : 32;
        TDIBX src(rng.Range(1, 30), rng.Range(1, 30), bits), mask(40, 40, 8);
        mivo::testing::PaintRandom(src, rng, 0xFFFFFFFF);
        mivo::testing::PaintRandom(mask, rng, 0xFF);
        src.TransparentColor = int32_t(src.GetPixel(0, 0));
        TDIBX base(37, 29, bits);
        mivo::testing::PaintRandom(base, rng, 0xFFFFFFFF);
        // The blends include the edge values 1, 254 and 255 and two values above 255.
        const int blend = std::array{255, 1, 100, 254, 300, 511}[rng.Next() % 6];
        const bool flip_v = rng.Next() & 1, flip_h = rng.Next() & 1, key = rng.Next() & 1,
                   masked = iter % 4 == 1;
        const int32_t x = rng.Range(-20, 50), y = rng.Range(-20, 40), px = rng.Range(-5, 35),
                      py = rng.Range(-5, 35);
        const int zx = rng.Range(1, 700), zy = rng.Range(1, 700);
        // Left can exceed right here, so some source rectangles are empty.
        const TRect r{rng.Range(-3, 10), rng.Range(-3, 10), rng.Range(5, 33), rng.Range(5, 33)};
        TDIBX want(37, 29, bits), got(37, 29, bits);
        for (TDIBX* d : {&want, &got}) {
            d->DrawAll(base);
            // Both targets start from the same base. want draws with the packed rows off and got
            // with them on.
            SetFastRowsEnabled(d == &got);
            if (masked)
                d->DrawRotateMask(x, y, blend, mask, flip_v, flip_h, 0, py, px, r, src, zy, zx);
            else
                d->DrawRotate(x, y, blend, flip_v, flip_h, key, 0, py, px, r, src, zy, zx);
        }
        // The packed rows are switched back on, so the comparison and later tests run in the
        // default state.
        SetFastRowsEnabled(true);
        for (int32_t yy = 0; yy < 29; ++yy)
            for (int32_t xx = 0; xx < 37; ++xx)
                ASSERT_EQ(want.GetPixel(xx, yy), got.GetPixel(xx, yy))
                    << "case " << iter << " at " << xx << "," << yy;
    }
}

// A picture drawn turned over a base is the base copied, then the picture
// drawn over it: with and without turns, zooms, mirrors, keys, blends, clips
// and pixel sizes (the one-pass path and every way around it).
TEST(Rotate, DrawnOverABaseEqualsTheBaseThenTheDrawing) {
    // A fixed seed makes the cases repeat. One case in five is at 16 bits and the rest are at 32.
    mivo::testing::Rng rng(6502);
    for (int iter = 0; iter < 300; ++iter) {
        const int bits = iter % 5 == 4 ? 16 : 32;
        const int32_t w = rng.Range(1, 80), h = rng.Range(1, 40);
        TDIBX base(w, h, bits), source(rng.Range(1, 60), rng.Range(1, 30), bits), want(w, h, bits),
            got(w, h, bits);
        mivo::testing::PaintRandom(base, rng, 0xFFFFFF);
        mivo::testing::PaintRandom(source, rng, 0xFFFFFF);
        mivo::testing::PaintRandom(got, rng, 0xFFFFFF);
        // want starts as a copy of got's random pixels, so pixels outside any clip compare equal.
        want.DrawAll(got);  // outside a clip both keep what they held
        // Two cases in three draw without a key.
        source.TransparentColor = rng.Next() % 3 ? -1 : int32_t(source.GetPixel(0, 0));
        if (rng.Next() % 4 == 0) {
            // The bounds are drawn independently, so the clip can be empty or reversed.
            const TRect clip{rng.Range(0, w), rng.Range(0, h), rng.Range(0, w + 1), rng.Range(0, h + 1)};
            want.AddClip(clip);
            got.AddClip(clip);
        }
        const int32_t x = rng.Range(-10, w + 10), y = rng.Range(-10, h + 10);
        const int blend = rng.Next() % 3 ? int(rng.Range(1, 255)) : 255;
        // One case in three is turned. The rest exercise the unturned path.
        const int angle = rng.Next() % 3 ? 0 : int(rng.Range(0, 255));
        // Half the cases use equal zooms on both axes.
        const int zoom_x = rng.Range(20, 700), zoom_y = rng.Next() & 1 ? zoom_x : rng.Range(20, 700);
        const bool fv = rng.Next() & 1, fh = rng.Next() & 1, key = rng.Next() & 1;
        // The pivot can fall on the source's far edge, one past its last pixel.
        const int32_t py = rng.Range(0, source.GetHeight()), px = rng.Range(0, source.GetWidth());
        // want copies the base and then draws, in two calls. got must reach the same pixels with
        // the single DrawRotateOver call.
        want.DrawAll(base);
        want.DrawRotate(x, y, blend, fv, fh, key, angle, py, px, Bounds(source), source, zoom_y, zoom_x);
        got.DrawRotateOver(base, x, y, blend, fv, fh, key, angle, py, px, Bounds(source), source, zoom_y,
                           zoom_x);
        for (int32_t r = 0; r < h; ++r)
            for (int32_t c = 0; c < w; ++c)
                ASSERT_EQ(want.GetPixel(c, r), got.GetPixel(c, r))
                    << "at " << c << "," << r << " iteration " << iter << " angle " << angle << " zoom "
                    << zoom_x << "×" << zoom_y << " blend " << blend;
    }
}
