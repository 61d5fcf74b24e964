// Glyph drawing: the coverage rules one pixel at a time, then whole glyphs
// with borders, shadows and bars that join across a run, and the centring
// of narrow glyphs by their ABC widths.
#include <gtest/gtest.h>

#include "graphics/glyph_coverage.hpp"
#include "text/dummy_font_service.hpp"
#include "text/font_aliases.hpp"
#include "text/fontpixels.hpp"

using namespace mivo;

namespace {

// A glyph of the given coverage rows, placed at (left, top) in its cell.
std::unique_ptr<TFontPixel> MakeGlyph(const std::vector<std::vector<uint8_t>>& rows, int32_t left, int32_t top,
                                      int32_t right, int32_t size = 16) {
    auto g = std::make_unique<TFontPixel>();
    g->size = size;
    g->coverage.SetSize(int32_t(rows[0].size()), int32_t(rows.size()), 8);
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x) g->coverage.SetPixel(int32_t(x), int32_t(y), rows[y][x]);
    g->left_offset = left;
    g->top_offset = top;
    g->right_spacing = right;
    return g;
}

// A surface filled with one value.
struct Plane : TDIBX {
    Plane(int32_t w, int32_t h, int bits, uint32_t fill) : TDIBX(w, h, bits) { Fill(fill); }
};

}  // namespace

struct OverCase {
    uint8_t alpha, cov;
    uint32_t old, ink;
    uint8_t want_alpha;
    uint32_t want;
};

TEST(CoverageRules, OverRaisesAlphaAndMixesByTheInksShare) {
    const OverCase cases[] = {
        {0, 255, 0x123456, 0x0000FF, 255, 0x0000FF},    // full coverage writes
        {0, 128, 0x000000, 0x0000FF, 128, 0x0000FE},    // all of the new alpha is ink: weight 255
        {128, 128, 0x0000FE, 0x000000, 191, 0x000054},  // alpha 128 + 63, weight 170
        {255, 100, 0x0000FF, 0x000000, 255, 0x00009A},  // opaque stays, weight 100
        {40, 0, 0x111111, 0xFFFFFF, 40, 0x111111},      // no coverage, nothing
    };
    for (const OverCase& c : cases) {
        Plane colour(1, 1, 32, c.old), alpha(1, 1, 8, c.alpha), cov(1, 1, 8, c.cov);
        CoverageOver(colour, alpha, 0, 0, cov, c.ink);
        EXPECT_EQ(alpha.GetPixel(0, 0), c.want_alpha) << int(c.alpha) << "/" << int(c.cov);
        EXPECT_EQ(colour.GetPixel(0, 0), c.want) << int(c.alpha) << "/" << int(c.cov);
    }
}

TEST(CoverageRules, BlendMixesTextOverBorderNotOverTheSurface) {
    const std::pair<uint8_t, uint32_t> cases[] = {{255, 0xFFFFFF}, {128, 0x7F7F7F}, {1, 0x000000}, {0, 0x445566}};
    for (auto [cov, want] : cases) {
        Plane colour(1, 1, 32, 0x445566), c(1, 1, 8, cov);
        CoverageBlend(colour, 0, 0, c, 0xFFFFFF, 0x000000);
        EXPECT_EQ(colour.GetPixel(0, 0), want) << int(cov);
    }
    // 16 bits: each channel in place under its own mask.
    Plane colour(1, 1, 16, 0), c(1, 1, 8, 128);
    CoverageBlend(colour, 0, 0, c, 0xFFFF, 0x0000);
    EXPECT_EQ(colour.GetPixel(0, 0), ((0xF800u * 128 >> 8) & 0xF800) | ((0x07E0u * 128 >> 8) & 0x07E0) | (0x1Fu * 128 >> 8));
}

TEST(CoverageRules, AlphaRules) {
    TDIBX cov(3, 1, 8);
    cov.SetPixel(0, 0, 0);
    cov.SetPixel(1, 0, 100);
    cov.SetPixel(2, 0, 200);
    Plane a(3, 1, 8, 150);
    CoverageMaxAlpha(a, 0, 0, cov);
    EXPECT_EQ(a.GetPixel(0, 0), 150u);
    EXPECT_EQ(a.GetPixel(1, 0), 150u);
    EXPECT_EQ(a.GetPixel(2, 0), 200u);
    a.Fill(150);
    CoverageSolidAlpha(a, 0, 0, cov);
    EXPECT_EQ(a.GetPixel(0, 0), 150u);
    EXPECT_EQ(a.GetPixel(1, 0), 255u);
    a.Fill(150);
    CoverageCopyAlpha(a, 0, 0, cov);
    EXPECT_EQ(a.GetPixel(0, 0), 0u) << "the copy replaces the whole rectangle";
    EXPECT_EQ(a.GetPixel(2, 0), 200u);
}

TEST(CoverageRules, SpreadLaysEveryNeighbourOverButNotThePixelItself) {
    Plane colour(3, 3, 32, 0), alpha(3, 3, 8, 0), cov(1, 1, 8, 255);
    CoverageSpread(colour, alpha, 1, 1, cov, 0x0000FF, 1);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 3; ++x) {
            const bool centre = x == 1 && y == 1;
            EXPECT_EQ(alpha.GetPixel(x, y), centre ? 0u : 255u) << x << "," << y;
            EXPECT_EQ(colour.GetPixel(x, y), centre ? 0u : 0xFFu) << x << "," << y;
        }
    // Two partial pixels side by side: the right one's neighbour sums both,
    // in reading order.
    TDIBX c2(2, 1, 8);
    c2.SetPixel(0, 0, 128);
    c2.SetPixel(1, 0, 128);
    Plane col2(4, 1, 32, 0), a2(4, 1, 8, 0);
    CoverageSpread(col2, a2, 1, 0, c2, 0x0000FF, 1);
    EXPECT_EQ(a2.GetPixel(0, 0), 128u);
    EXPECT_EQ(a2.GetPixel(1, 0), 128u) << "from the right pixel only";
    EXPECT_EQ(a2.GetPixel(2, 0), 128u) << "from the left pixel only";
    EXPECT_EQ(a2.GetPixel(3, 0), 128u);
}

TEST(CoverageRules, ColoursOnlyOnColourSurfacesAndOnlyInsideTheDrawingArea) {
    Plane cov(4, 1, 8, 255);
    Plane eight(4, 1, 8, 7);
    CoverageInk(eight, 0, 0, cov, 1);
    EXPECT_EQ(eight.GetPixel(0, 0), 7u);
    for (int bits : {15, 16, 32}) {
        Plane colour(4, 1, bits, 0);
        colour.AddClip(TRect{1, 0, 3, 1});
        CoverageInk(colour, -1, 0, cov, 0x1234);
        EXPECT_EQ(colour.GetPixel(0, 0), 0u) << bits;
        EXPECT_EQ(colour.GetPixel(1, 0), 0x1234u) << bits;
        EXPECT_EQ(colour.GetPixel(2, 0), 0x1234u) << bits;
        EXPECT_EQ(colour.GetPixel(3, 0), 0u) << bits;
    }
    // Far outside: nothing, and nothing read out of bounds.
    Plane colour(4, 1, 32, 0), alpha(4, 1, 8, 0);
    CoverageSpread(colour, alpha, INT32_MAX - 2, INT32_MIN + 1, cov, 1, 3);
    CoverageOver(colour, alpha, -1000000, 0, cov, 1);
    EXPECT_EQ(alpha.GetPixel(0, 0), 0u);
}

TEST(DrawGlyph, PlainInkWithMaxAlphaAndAlphaOnlyBars) {
    auto g = MakeGlyph({{255, 128}, {64, 0}}, 2, 3, 1);
    g->underline_thickness = 1;
    g->strikeout_top = 6;
    g->strikeout_thickness = 2;
    Plane colour(10, 16, 32, 0x101010), alpha(10, 16, 8, 100);
    const TRect r = g->DrawGlyph(colour, alpha, TRect{1, 0, 6, 16}, 0xABCDEF, 0x111111, 0x222222, 0, 0, true, true);
    EXPECT_EQ(colour.GetPixel(3, 3), 0xABCDEFu);
    EXPECT_EQ(colour.GetPixel(4, 3), 0xABCDEFu);
    EXPECT_EQ(colour.GetPixel(3, 4), 0xABCDEFu);
    EXPECT_EQ(colour.GetPixel(4, 4), 0x101010u);
    EXPECT_EQ(alpha.GetPixel(3, 3), 255u);
    EXPECT_EQ(alpha.GetPixel(4, 3), 128u);
    EXPECT_EQ(alpha.GetPixel(3, 4), 100u) << "max of 100 and 64";
    for (int32_t x = 1; x < 6; ++x) {
        EXPECT_EQ(alpha.GetPixel(x, 15), 255u) << "underline at the cell's foot";
        EXPECT_EQ(alpha.GetPixel(x, 6), 255u);
        EXPECT_EQ(alpha.GetPixel(x, 7), 255u);
        EXPECT_EQ(colour.GetPixel(x, 15), 0x101010u) << "bars of plain text touch only the alpha";
    }
    EXPECT_EQ(alpha.GetPixel(0, 15), 100u);
    EXPECT_EQ(alpha.GetPixel(6, 15), 100u);
    EXPECT_EQ(r, (TRect{1, 3, 6, 16})) << "the picture joined with the bars";
}

TEST(DrawGlyph, AnyRequestedSizeLeavesTheGlyphInItsCell) {
    // A size of any value (a font file's or a script's) is no cell wider
    // than the one given: the glyph sits at its offset, not somewhere past
    // a wrapped subtraction.
    for (int32_t size : {INT32_MIN, -5, 0}) {
        auto g = MakeGlyph({{255, 255}, {255, 255}}, 2, 3, 1, size);
        Plane colour(10, 16, 32, 0), alpha(10, 16, 8, 0);
        const TRect r =
            g->DrawGlyph(colour, alpha, TRect{1, 0, 9, 16}, 0xFFFFFF, 0, 0, 0, 0, true, true);
        EXPECT_EQ(r, (TRect{3, 3, 5, 5})) << size;
        EXPECT_EQ(alpha.GetPixel(3, 3), 255u) << size;
    }
}

TEST(DrawGlyph, ARunOfUnderlinedCharactersWithABorderJoinsIntoOneBar) {
    Plane colour(30, 16, 32, 0), alpha(30, 16, 8, 0);
    for (int i = 0; i < 3; ++i) {
        auto g = MakeGlyph({{255, 255}}, 3, 2, 5);  // spacing fills the cell: no centring
        g->underline_thickness = 2;
        g->DrawGlyph(colour, alpha, TRect{10 * i, 0, 10 * i + 10, 16}, 0xFFFFFF, 0x0000FF, 0, 1, 0, i == 0, i == 2);
    }
    for (int32_t x = 0; x < 30; ++x) {
        EXPECT_EQ(colour.GetPixel(x, 12), 0x0000FFu) << x;  // border above
        EXPECT_EQ(colour.GetPixel(x, 13), 0xFFFFFFu) << x;
        EXPECT_EQ(colour.GetPixel(x, 14), 0xFFFFFFu) << x;
        EXPECT_EQ(colour.GetPixel(x, 15), 0x0000FFu) << x;  // border below
        for (int32_t y = 12; y < 16; ++y) EXPECT_EQ(alpha.GetPixel(x, y), 255u) << x << "," << y;
    }
    // The picture: border spread around the ink, ink blended on top.
    EXPECT_EQ(colour.GetPixel(4, 3), 0xFFFFFFu);
    EXPECT_EQ(colour.GetPixel(3, 2), 0x0000FFu);
    EXPECT_EQ(alpha.GetPixel(3, 2), 255u);
    EXPECT_EQ(alpha.GetPixel(3, 5), 0u);
}

TEST(DrawGlyph, AShadowedRunStartsItsShadowLateAndEndsItsMainBarEarly) {
    Plane colour(30, 16, 32, 0), alpha(30, 16, 8, 0);
    TRect all{};
    for (int i = 0; i < 3; ++i) {
        auto g = MakeGlyph({{255}}, 4, 2, 4);
        g->underline_thickness = 2;
        const TRect r =
            g->DrawGlyph(colour, alpha, TRect{10 * i, 0, 10 * i + 10, 16}, 0xFFFFFF, 0, 0x00FF00, 0, 2, i == 0, i == 2);
        all = i == 0 ? r : Union(all, r);
    }
    for (int32_t x = 0; x < 30; ++x) {
        // Main bar: rows 12-13 from the run's left edge to 2 before its right edge.
        EXPECT_EQ(colour.GetPixel(x, 12), x < 28 ? 0xFFFFFFu : 0u) << x;
        // Shadow bar: rows 14-15 from 2 right of the run's left edge.
        EXPECT_EQ(colour.GetPixel(x, 14), x >= 2 ? 0x00FF00u : 0u) << x;
        EXPECT_EQ(alpha.GetPixel(x, 13), x < 28 ? 255u : 0u) << x;
        EXPECT_EQ(alpha.GetPixel(x, 15), x >= 2 ? 255u : 0u) << x;
    }
    // Picture: shadow copied 2 right and down, ink over it.
    EXPECT_EQ(colour.GetPixel(4, 2), 0xFFFFFFu);
    EXPECT_EQ(colour.GetPixel(6, 4), 0x00FF00u);
    EXPECT_EQ(all, (TRect{0, 2, 30, 16}));
}

TEST(DrawGlyph, StrikeOutBarsWithABorder) {
    Plane colour(10, 16, 32, 0), alpha(10, 16, 8, 0);
    auto g = MakeGlyph({{255}}, 4, 0, 4);
    g->strikeout_top = 6;
    g->strikeout_thickness = 1;
    g->DrawGlyph(colour, alpha, TRect{0, 0, 10, 16}, 0xFFFFFF, 0x0000FF, 0, 2, 0, true, true);
    // Border bars at strike-out top (2 rows), the bar at top + 2, border below.
    const uint32_t want[] = {0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFFFFFF, 0xFF, 0xFF, 0};
    for (int32_t y = 0; y < 12; ++y) EXPECT_EQ(colour.GetPixel(9, y), want[y]) << y;
}

TEST(DrawGlyph, ResultRectangleGrowsByBorderAndShadow) {
    auto g = MakeGlyph({{255, 255, 255}, {255, 255, 255}}, 1, 2, 1);
    Plane colour(20, 20, 16, 0), alpha(20, 20, 8, 0);
    EXPECT_EQ(g->DrawGlyph(colour, alpha, TRect{5, 5, 10, 21}, 1, 2, 3, 0, 0, false, false), (TRect{6, 7, 9, 9}));
    EXPECT_EQ(g->DrawGlyph(colour, alpha, TRect{5, 5, 10, 21}, 1, 2, 3, 2, 0, false, false), (TRect{6, 7, 13, 13}));
    EXPECT_EQ(g->DrawGlyph(colour, alpha, TRect{5, 5, 10, 21}, 1, 2, 3, 0, 3, false, false), (TRect{6, 7, 12, 12}));
    EXPECT_EQ(g->DrawGlyph(colour, alpha, TRect{5, 5, 10, 21}, 1, 2, 3, 1, 2, false, false), (TRect{6, 7, 13, 13}));
    EXPECT_EQ(g->DrawGlyph(colour, alpha, TRect{5, 5, 10, 21}, 1, 2, 3, -4, -4, false, false), (TRect{6, 7, 9, 9}))
        << "negative widths count as 0";
}

TEST(DrawGlyph, NarrowGlyphsAreCentredByTheirAbcWidths) {
    DummyFontService service({{std::string(kGothicFace), kShiftJisCharset, true, true}});
    TPixelFontManager pixels;
    TFontPixelManager fonts(service, pixels);
    // The dummy's 'i' at 16: origin 1, width 6, advance 8: ABC 1, 6, 1.
    TFontPixel& g = fonts.GetGlyph('i', kGothicFace, 0, 16);
    ASSERT_EQ(g.left_offset, 1);
    ASSERT_EQ(g.coverage.GetWidth(), 6);
    ASSERT_EQ(g.right_spacing, 1);
    Plane colour(40, 20, 32, 0), alpha(40, 20, 8, 0);
    struct Case {
        int32_t cell_width;
        int32_t left;
    };
    // free = min(cell, 16) - 6; c = round((1 + 3) × free / 8), ties to even, less the left offset.
    const Case cases[] = {
        {8, 1},    // free 2: not above the glyph's own spacing, no centring
        {11, 2},   // free 5: 2.5 → 2, c = 1
        {13, 4},   // free 7: 3.5 → 4, c = 3
        {16, 5},   // free 10: 5, c = 4
        {30, 5},   // the cell counts up to the size only
    };
    for (const Case& c : cases) {
        const TRect r = g.DrawGlyph(colour, alpha, TRect{0, 0, c.cell_width, 16}, 1, 0, 0, 0, 0, true, true);
        EXPECT_EQ(r.left, c.left) << c.cell_width;
    }
    // Without ABC widths (a glyph made outside a manager): half the free space.
    auto loose = MakeGlyph({{255, 255}}, 1, 0, 1);
    EXPECT_EQ(loose->DrawGlyph(colour, alpha, TRect{0, 0, 16, 16}, 1, 0, 0, 0, 0, true, true).left, 1 + 7 - 1);
}
