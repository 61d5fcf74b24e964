// The installed-font table, the choice between installed faces, pixel fonts
// and the standard face, the antialias levels and the glyph cache, over a
// font service that counts what it is asked.
#include <gtest/gtest.h>

#include "core/error.hpp"
#include "text/dummy_font_service.hpp"
#include "text/font_aliases.hpp"
#include "text/fontpixels.hpp"
#include "text/glyph_levels.hpp"
#include "zft_fixtures.hpp"

using namespace mivo;
using namespace mivo::testing;

namespace {

// The standard face names as strings, so they can be joined with "@" and compared inside vectors
// of names.
const std::string kGothic(kGothicFace), kMincho(kMinchoFace), kPGothic(kPGothicFace), kPMincho(kPMinchoFace);

// The table the dummy service reports as installed. The expected lists show which entries the
// manager keeps: the "@" variants come first, "alpha" sorts ahead of "Zeta" (so the order is not
// plain byte order), and "ALPHA" is dropped as a second spelling of "alpha", with the first
// spelling kept.
std::vector<FontFaceInfo> Faces() {
    return {
        {"Zeta", kShiftJisCharset, false, true},
        {kPGothic, kShiftJisCharset, false, true},
        {kGothic, kShiftJisCharset, true, true},
        {"Latin", kAnsiCharset, false, true},    // another character set: not offered
        {"Raster", kShiftJisCharset, true, false},  // no outlines: not offered
        {"@" + kGothic, kShiftJisCharset, true, true},
        {"@Latin", kAnsiCharset, false, true},   // vertical variants always are
        {"alpha", kShiftJisCharset, true, true},
        {"ALPHA", kShiftJisCharset, false, true},  // the same name again
        {kMincho, kShiftJisCharset, true, true},
    };
}

// The manager is held by pointer so it can be built only after the hidden face has been added to
// the service. The reserve argument is passed straight to TFontPixelManager.
struct Fixture {
    DummyFontService service{Faces()};
    TPixelFontManager pixels;
    std::unique_ptr<TFontPixelManager> fonts;
    explicit Fixture(size_t reserve = TGlyphCache::kDefaultReserve) {
        service.hidden_faces.push_back({"Hidden Sans", kAnsiCharset, false, true});
        fonts = std::make_unique<TFontPixelManager>(service, pixels, reserve);
    }
    // WriteZft serialises the font into a memory stream that the pixel manager registers under the
    // given name. The ASSERT only returns from this helper, so a failed registration does not stop
    // the calling test.
    void AddPixelFont(const ZftFont& f, const std::string& name) {
        ASSERT_NE(pixels.AddFontStream(std::make_unique<TMemoryStream>(WriteZft(f)), name), nullptr);
    }
};

// Returns the manager's name list. With fixed_only set, only the faces whose third field in
// Faces() is true are kept.
std::vector<std::string> Names(TFontPixelManager& fonts, bool fixed_only) {
    std::vector<std::string> list;
    fonts.GetFontNames(list, fixed_only);
    return list;
}

// Reads the surface row by row, left to right, keeping the low 8 bits of each pixel. This gives
// coverage and alpha values in reading order.
std::vector<uint8_t> Pixels(TCustomDIBX& s) {
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < s.GetHeight(); ++y)
        for (int32_t x = 0; x < s.GetWidth(); ++x) out.push_back(uint8_t(s.GetPixel(x, y)));
    return out;
}

}  // namespace

// Of the ten entries, "Latin" and "Raster" drop out for the reasons noted in Faces() and "ALPHA"
// is a duplicate, which leaves seven. Of these, "@Latin" and "Zeta" are not fixed, which leaves
// four. FontNamesText joins the names with "\r\n" and adds no break after the last one.
TEST(InstalledFonts, OutlineFacesOfTheJapaneseCharacterSetSortedOnce) {
    Fixture f;
    EXPECT_EQ(Names(*f.fonts, false),
              (std::vector<std::string>{"@Latin", "@" + kGothic, "alpha", "Zeta", kPGothic, kGothic, kMincho}));
    EXPECT_EQ(Names(*f.fonts, true), (std::vector<std::string>{"@" + kGothic, "alpha", kGothic, kMincho}));
    EXPECT_EQ(FontNamesText(*f.fonts, true), "@" + kGothic + "\r\nalpha\r\n" + kGothic + "\r\n" + kMincho);
}

// "Pix" is appended after the seven installed names, giving eight. "zeta" matches "Zeta" without
// regard to case, so it is not added again. "Quiet" is unlisted, so it is not added. "Zeta" is not
// in the fixed list, so "zeta" does join that one.
TEST(InstalledFonts, ListedPixelFacesFollowWhenTheListLacksThem) {
    Fixture f;
    ZftFont pix = SmallFont();
    f.AddPixelFont(pix, "a.zft");
    pix.face = "zeta";  // the list holds "Zeta" already
    f.AddPixelFont(pix, "b.zft");
    pix.face = "Quiet";
    pix.listed = false;
    f.AddPixelFont(pix, "c.zft");
    const std::vector<std::string> all = Names(*f.fonts, false);
    EXPECT_EQ(all.back(), "Pix");
    EXPECT_EQ(all.size(), 8u);
    const std::vector<std::string> fixed = Names(*f.fonts, true);
    EXPECT_EQ(std::vector<std::string>(fixed.end() - 2, fixed.end()), (std::vector<std::string>{"Pix", "zeta"}))
        << "pixel faces join the fixed list too, checked against that list";
}

// Lookups ignore case. "Latin" was kept out of the table, so its lookup falls back to the default
// character set.
TEST(InstalledFonts, CharacterSetsAndNamesFoundOnlyByName) {
    Fixture f;
    EXPECT_EQ(f.fonts->GetCharset(kGothic), kShiftJisCharset);
    EXPECT_EQ(f.fonts->GetCharset("Latin"), kDefaultCharset) << "not installed";
    EXPECT_EQ(f.fonts->GetCharset("hidden sans"), kAnsiCharset);
    const TInstalledFont* hidden = f.fonts->FindInstalledFont("HIDDEN Sans");
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->info.name, "hidden sans") << "kept as the game first wrote it";
    EXPECT_EQ(Names(*f.fonts, false).size(), 7u) << "found by name, never listed";
    EXPECT_EQ(f.fonts->FindInstalledFont("Nowhere"), nullptr);
}

// Only the standard faces that Faces() contained remain. kPMincho is not among them, and neither
// is the "@" variant of kGothic.
TEST(InstalledFonts, KeepingTheDefaultsForgetsEveryOtherFace) {
    Fixture f;
    f.fonts->KeepDefaultFontsOnly();
    EXPECT_EQ(Names(*f.fonts, false), (std::vector<std::string>{kPGothic, kGothic, kMincho}));
    EXPECT_EQ(f.fonts->FindInstalledFont("Hidden Sans"), nullptr);
    EXPECT_EQ(f.fonts->FindInstalledFont("Zeta"), nullptr);
}

// A pixel font is registered under the installed face's name. The service still renders the glyph,
// and its width differs from the pixel 'A', which is 3 pixels wide.
TEST(Glyphs, AnInstalledFaceBeatsAPixelFontOfTheSameName) {
    Fixture f;
    ZftFont pix = SmallFont();
    pix.face = kGothic;
    f.AddPixelFont(pix, "gothic.zft");
    const TFontPixel& g = f.fonts->GetGlyph('A', kGothic, 0, 16);
    EXPECT_EQ(f.service.renders, 1);
    EXPECT_NE(g.coverage.GetWidth(), 3);
}

// Underline and strike-out do not stop the pixel font from serving a glyph, but size 15, bold and
// italic do. Its 3×2 'A' reads 1 to 6 in reading order.
TEST(Glyphs, APixelFontServesOnlyItsSizeAndStyle) {
    Fixture f;
    f.AddPixelFont(SmallFont(), "pix.zft");
    TFontPixel& a = f.fonts->GetGlyph('A', "Pix", kStyleUnderline | kStyleStrikeOut, 16);
    EXPECT_EQ(f.service.renders, 0);
    EXPECT_EQ(Pixels(a.coverage), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(a.left_offset, 1);
    EXPECT_EQ(a.top_offset, 3) << "ascent 13 - origin 10";
    EXPECT_EQ(a.right_spacing, 4) << "advance 8 - width 3 - left offset 1";
    EXPECT_EQ(a.underline_thickness, 2);
    EXPECT_EQ(a.strikeout_top, 8) << "ascent 13 - position 5";
    EXPECT_EQ(a.strikeout_thickness, 1);
    EXPECT_EQ(a.Advance(), 8);

    // The stored left bearing is -2 and the width is 5, which with trailing space 12 gives an
    // advance of 15. Once the left offset is clamped to 0, the right spacing is 15 - 5 - 0 = 10.
    TFontPixel& kana = f.fonts->GetGlyph(0x82A0, "Pix", 0, 16);
    EXPECT_EQ(kana.left_offset, 0) << "origin -2 clamps to 0";
    EXPECT_EQ(kana.top_offset, 0) << "ascent 13 - origin 15 clamps to 0";
    EXPECT_EQ(kana.right_spacing, 10);
    EXPECT_EQ(kana.underline_thickness, 0);

    TFontPixel& space = f.fonts->GetGlyph(' ', "Pix", 0, 16);
    EXPECT_TRUE(space.IsBlank());
    EXPECT_EQ(space.right_spacing, 7);
    EXPECT_EQ(f.service.renders, 0);

    // Size 15, bold, italic and a character the font lacks go to the standard face.
    f.fonts->GetGlyph('A', "Pix", 0, 15);
    f.fonts->GetGlyph('A', "Pix", kStyleBold, 16);
    f.fonts->GetGlyph('A', "Pix", kStyleItalic, 16);
    f.fonts->GetGlyph('B', "Pix", 0, 16);
    EXPECT_EQ(f.service.renders, 4);
}

// This service offers no standard face, so a face that is neither installed nor a pixel font has
// nothing to fall back on.
TEST(Glyphs, WithoutTheStandardFaceAnUnknownFaceIsAnError) {
    DummyFontService service({{"Only", kShiftJisCharset, true, true}});
    TPixelFontManager pixels;
    TFontPixelManager fonts(service, pixels);
    EXPECT_NO_THROW(fonts.GetGlyph('A', "Only", 0, 16));
    try {
        fonts.GetGlyph('A', "Unknown", 0, 16);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "標準フォントがインストールされていません");
    }
    EXPECT_THROW(fonts.GetGlyphMetrics('A', "Unknown", 0, 16), Error);
    // The second identical request throws again rather than returning a cached result.
    EXPECT_THROW(fonts.GetGlyph('A', "Unknown", 0, 16), Error) << "the failure is not cached";
}

// The level is part of the cache key, so the same code is rendered once for each level. For level
// 0 the reference uses a 64-step ramp cut at 32. For example, at (0,0), 0x88A0 mod 65 = 6, which
// is below 32, so the pixel is 0.
TEST(Glyphs, GreyLevelsConvertThroughTheirTables) {
    Fixture f;
    for (int level = 0; level <= 3; ++level) {
        f.fonts->SetAntialiasLevel(level);
        TFontPixel& g = f.fonts->GetGlyph(0x88A0, kGothic, 0, 16);
        EXPECT_EQ(g.level, level);
        // The dummy's ramp: (7x + 3y + code) mod (steps + 1).
        const int steps = GreyStepsOfLevel(level);
        for (int32_t y = 0; y < g.coverage.GetHeight(); ++y)
            for (int32_t x = 0; x < g.coverage.GetWidth(); ++x) {
                const int ramp = int((7 * x + 3 * y + 0x88A0) % ((level == 0 ? 64 : steps) + 1));
                const int want = level == 0 ? (ramp >= 32 ? 255 : 0) : CoverageOfGrey(level, ramp);
                ASSERT_EQ(int(g.coverage.GetPixel(x, y)), want) << level << " " << x << "," << y;
            }
    }
    EXPECT_EQ(f.service.renders, 4) << "glyphs of each level coexist";
}

// The level starts at 3. After a failed grey render it drops to 0 and stays there once the service
// recovers, and every picture is one-bit 0 or 255.
TEST(Glyphs, AServiceWithoutGreyPicturesDropsTheLevelToOneBitForGood) {
    Fixture f;
    f.service.fail_grey = true;
    ASSERT_EQ(f.fonts->AntialiasLevel(), 3);
    TFontPixel& g = f.fonts->GetGlyph(0x88A0, kGothic, 0, 16);
    EXPECT_EQ(f.fonts->AntialiasLevel(), 0);
    EXPECT_FALSE(g.IsBlank());
    for (uint8_t v : Pixels(g.coverage)) EXPECT_TRUE(v == 0 || v == 255);
    f.service.fail_grey = false;
    TFontPixel& again = f.fonts->GetGlyph(0x88A1, kGothic, 0, 16);
    EXPECT_EQ(again.level, 0);
    for (uint8_t v : Pixels(again.coverage)) EXPECT_TRUE(v == 0 || v == 255);
}

// When rendering fails, the glyph is blank with no advance, but the metrics still report a width
// of 16 for size 16. The same holds when a face's font cannot be created.
TEST(Glyphs, WhatCannotBeRenderedIsBlankWithoutAdvance) {
    Fixture f;
    f.service.fail_all = true;
    TFontPixel& g = f.fonts->GetGlyph(0x88A0, kGothic, 0, 16);
    EXPECT_TRUE(g.IsBlank());
    EXPECT_EQ(g.Advance(), 0);
    EXPECT_EQ(f.fonts->GetGlyphMetrics(0x88A1, kGothic, 0, 16).width, 16);
    f.service.fail_all = false;
    f.service.broken_faces.insert("Zeta");
    EXPECT_TRUE(f.fonts->GetGlyph('A', "Zeta", 0, 16).IsBlank()) << "a font that cannot be made";
    EXPECT_EQ(f.fonts->GetGlyphMetrics('A', "Zeta", 0, 16).width, 16);
}

// The second upright request uses a different code, so it is rendered anew rather than served from
// the cache. Its width shows that no slant is carried over from the italic request.
TEST(Glyphs, AnItalicRequestDoesNotLeaveTheNextOneSlanted) {
    Fixture f;
    const int32_t upright = f.fonts->GetGlyph(0x88A0, kGothic, 0, 20).coverage.GetWidth();
    EXPECT_GT(f.fonts->GetGlyph(0x88A0, kGothic, kStyleItalic, 16).coverage.GetWidth(), 15);
    EXPECT_EQ(f.fonts->GetGlyph(0x88A1, kGothic, 0, 20).coverage.GetWidth(), upright);
}

// A space advances by its right spacing of 8. Even with underline style, a border and a shadow,
// drawing it marks nothing and returns an empty rectangle.
TEST(Glyphs, ASpaceIsBlankAndAdvancesByItsTextWidth) {
    Fixture f;
    TFontPixel& g = f.fonts->GetGlyph(' ', kGothic, kStyleUnderline, 16);
    EXPECT_TRUE(g.IsBlank());
    EXPECT_EQ(g.right_spacing, 8);
    EXPECT_EQ(g.Advance(), 8);
    TDIBX colour(20, 20, 32), alpha(20, 20, 8);
    const TRect r = g.DrawGlyph(colour, alpha, TRect{0, 0, 8, 16}, 0xFFFFFF, 0, 0, 1, 1, true, true);
    EXPECT_TRUE(r.IsEmpty());
    for (uint8_t v : Pixels(alpha)) ASSERT_EQ(v, 0) << "no underline either";
}

// Metrics report the pixel font's bearing unclamped, whereas GetGlyph clamps its left offset to 0.
TEST(Glyphs, MetricsWithoutPictures) {
    Fixture f;
    f.AddPixelFont(SmallFont(), "pix.zft");
    const GlyphMetricsInfo kana = f.fonts->GetGlyphMetrics(0x82A0, "Pix", 0, 16);
    EXPECT_EQ(kana.height, 16);
    EXPECT_EQ(kana.left_bearing, -2) << "as stored";
    EXPECT_EQ(kana.width, 5);
    EXPECT_EQ(kana.trailing_space, 12);
    const GlyphMetricsInfo a = f.fonts->GetGlyphMetrics(0x88A0, kGothic, 0, 16);
    EXPECT_EQ(a.left_bearing, 1);
    EXPECT_EQ(a.width, 14);
    EXPECT_EQ(a.trailing_space, 1);
    const GlyphMetricsInfo space = f.fonts->GetGlyphMetrics(' ', kGothic, 0, 16);
    EXPECT_EQ(space.width, 0);
    EXPECT_EQ(space.trailing_space, 8);
    EXPECT_EQ(f.fonts->Cache().Count(), 0u) << "metrics never fill the glyph cache";
}

// Levels are clamped into the range 0 to 3.
TEST(Glyphs, LevelsOutsideTheRangeAreBroughtIntoIt) {
    Fixture f;
    const std::pair<int, int> cases[] = {{-5, 0}, {0, 0}, {2, 2}, {3, 3}, {4, 3}, {100, 3}};
    for (auto [in, want] : cases) {
        f.fonts->SetAntialiasLevel(in);
        EXPECT_EQ(f.fonts->AntialiasLevel(), want) << in;
    }
}

// The codes run in three blocks of 93 + 188 + 319 = 600. In the second block 0x897F is swapped for
// 0x8A40, because 0x7F is not a Shift JIS trail byte. The second pass renders nothing, so the
// recent glyphs and the default reserve together hold all 600.
TEST(GlyphCache, APageDrawnTwiceRasterisesNothingTheSecondTime) {
    Fixture f;
    std::vector<uint16_t> page;
    for (uint16_t c = 0x889F; c < 0x889F + 93; ++c) page.push_back(c);
    for (uint16_t c = 0x8940; c < 0x8940 + 188; ++c) page.push_back(c == 0x897F ? 0x8A40 : c);
    for (uint16_t c = 0x8B40; c < 0x8B40 + 319; ++c) page.push_back(c);  // 600 distinct in all
    for (uint16_t c : page) f.fonts->GetGlyph(c, kGothic, 0, 24);
    const int first = f.service.renders;
    EXPECT_EQ(f.fonts->Cache().RecentCount(), TGlyphCache::kRecentGlyphs);
    for (uint16_t c : page) f.fonts->GetGlyph(c, kGothic, 0, 24);
    EXPECT_EQ(f.service.renders, first);
}

// With a reserve of 10, a change of size, style or letter case in the face name each makes a
// separate entry. Requesting 300 more codes then pushes the first glyph out of the cache.
TEST(GlyphCache, TheSameKeyGivesTheSameGlyphAndTheReserveIsBounded) {
    Fixture f(10);
    TFontPixel* a = &f.fonts->GetGlyph(0x88A0, kGothic, 0, 24);
    EXPECT_EQ(&f.fonts->GetGlyph(0x88A0, kGothic, 0, 24), a);
    EXPECT_NE(&f.fonts->GetGlyph(0x88A0, kGothic, 0, 25), a);
    EXPECT_NE(&f.fonts->GetGlyph(0x88A0, kGothic, kStyleBold, 24), a);
    EXPECT_NE(&f.fonts->GetGlyph(0x88A0, "ms gothic", 0, 24), a) << "names are compared with case in the cache";
    for (uint16_t c = 0x8940; c < 0x8940 + 300; ++c) f.fonts->GetGlyph(c, kGothic, 0, 24);
    EXPECT_EQ(f.fonts->Cache().Count(), TGlyphCache::kRecentGlyphs + 10);
    const int before = f.service.renders;
    f.fonts->GetGlyph(0x88A0, kGothic, 0, 24);
    EXPECT_EQ(f.service.renders, before + 1) << "pushed out of the reserve, made again";
    // This is code 43 of the 300, and 256 codes were requested after it, yet it is still cached
    // and no new render is needed.
    f.fonts->GetGlyph(0x8940 + 299 - 256, kGothic, 0, 24);
    EXPECT_EQ(f.service.renders, before + 1) << "still in the reserve";
    f.fonts->ClearGlyphCache();
    EXPECT_EQ(f.fonts->Cache().Count(), 0u);
}
