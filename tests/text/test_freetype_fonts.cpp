// The installed fonts through fontconfig and FreeType, with only the IPA
// fonts configured: the face table, Windows cell sizing, synthesised
// styles, aliases, character fallback, and pixel fonts built from a face
// drawing exactly as the face does.
#include <gtest/gtest.h>

#include <filesystem>

#include "font_fixtures.hpp"
#include "text/fontpixels.hpp"
#include "text/glyph_levels.hpp"
#include "text/pixel_font_builder.hpp"

using namespace mivo;
using namespace mivo::testing;

namespace {

// std::string copies of the face constants, so they can sit in std::string initializer lists and
// be passed where a string is taken.
const std::string kGothic(kGothicFace), kMincho(kMinchoFace), kPGothic(kPGothicFace), kPMincho(kPMinchoFace);
// Used only by the fallback test, which asserts the file exists first.
const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class FreeTypeFonts : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(IpaFontsPresent()) << "the IPA fonts are missing: run make setup"; }
};

// What a glyph looks like and where it sits.
struct Shot {
    // The coverage values row by row, top row first, as Snap collects them.
    std::vector<uint8_t> pixels;
    int32_t width = 0, height = 0, left = 0, top = 0, right = 0, underline = 0, strike_top = 0, strike = 0;
    // Two shots are equal only if every pixel and every placement field match.
    bool operator==(const Shot&) const = default;
};

// A blank glyph draws nothing: only its advance counts.
Shot Snap(const TFontPixel& g) {
    Shot s;
    // A blank glyph's shot carries only its advance in right, so two blank glyphs compare by
    // advance alone.
    if (g.IsBlank()) {
        s.right = g.Advance();
        return s;
    }
    s.width = g.coverage.GetWidth();
    s.height = g.coverage.GetHeight();
    for (int32_t y = 0; y < s.height; ++y)
        for (int32_t x = 0; x < s.width; ++x) s.pixels.push_back(uint8_t(g.coverage.GetPixel(x, y)));
    s.left = g.left_offset;
    s.top = g.top_offset;
    s.right = g.right_spacing;
    s.underline = g.underline_thickness;
    s.strike_top = g.strikeout_top;
    s.strike = g.strikeout_thickness;
    return s;
}

// A failed font creation is recorded as a test failure, and an empty picture is returned so the
// caller can go on and report further mismatches.
GlyphPicture Render(IFontService& service, const std::string& face, int32_t height, uint8_t style, uint16_t code,
                    GlyphFormat format = GlyphFormat::Grey65) {
    std::unique_ptr<IFont> font = service.CreateFont(FontRequest::From(face, height, style));
    EXPECT_NE(font, nullptr) << face;
    GlyphPicture p;
    if (font) {
        EXPECT_TRUE(font->RenderGlyph(code, format, p));
    }
    return p;
}

// Pictures match only in size, origin, advance and every bit.
bool SamePicture(const GlyphPicture& a, const GlyphPicture& b) {
    return a.width == b.width && a.height == b.height && a.origin_x == b.origin_x && a.origin_y == b.origin_y &&
           a.advance == b.advance && a.bits == b.bits;
}

}  // namespace

// The standard names and the IPA Japanese names must all be listed, with the non-P faces fixed
// pitch, all Shift JIS and outline.
TEST_F(FreeTypeFonts, TheStandardFacesStandForTheIpaFonts) {
    std::vector<FontFaceInfo> faces = IpaService().EnumerateFaces();
    auto find = [&](const std::string& name) -> const FontFaceInfo* {
        for (const FontFaceInfo& f : faces)
            if (f.name == name) return &f;
        return nullptr;
    };
    const std::pair<std::string, bool> expected[] = {
        {kGothic, true},          {kMincho, true},          {kPGothic, false},       {kPMincho, false},
        {Sjis("IPAゴシック"), true}, {Sjis("IPA明朝"), true}, {Sjis("IPA Pゴシック"), false}, {Sjis("IPA P明朝"), false},
    };
    for (const auto& [name, fixed] : expected) {
        const FontFaceInfo* f = find(name);
        ASSERT_NE(f, nullptr) << SjisToUtf8(name);
        EXPECT_EQ(f->fixed_pitch, fixed) << SjisToUtf8(name);
        EXPECT_EQ(f->charset, kShiftJisCharset);
        EXPECT_TRUE(f->outline);
    }
    TPixelFontManager pixels;
    TFontPixelManager fonts(IpaService(), pixels);
    EXPECT_EQ(fonts.InstalledCount(), 8);
    // The expected list is exactly the four faces marked fixed pitch in the table above, joined
    // with CR LF.
    EXPECT_EQ(FontNamesText(fonts, true),
              Sjis("IPAゴシック\r\nIPA明朝\r\nＭＳ ゴシック\r\nＭＳ 明朝"));
    // Other spellings of an installed family are found by name.
    const TInstalledFont* english = fonts.FindInstalledFont("IPA Gothic");
    ASSERT_NE(english, nullptr);
    EXPECT_EQ(english->info.name, "IPA Gothic");
    // "ipagothic" finds the "IPA Gothic" family, so this lookup is expected to ignore case and
    // spaces.
    EXPECT_EQ(fonts.GetCharset("ipagothic"), kShiftJisCharset);
    EXPECT_EQ(fonts.FindInstalledFont("DejaVu Sans"), nullptr) << "not configured";
}

// For every height the requested size must equal ascent plus descent, with the strikeout line
// inside the ascent.
TEST_F(FreeTypeFonts, TheHeightIsTheWholeCell) {
    for (int32_t h : {8, 12, 16, 20, 24, 32, 48, 64}) {
        for (const std::string& face : {kGothic, kMincho}) {
            std::unique_ptr<IFont> font = IpaService().CreateFont(FontRequest::From(face, h, 0));
            ASSERT_NE(font, nullptr);
            const FontMetrics& m = font->Metrics();
            EXPECT_EQ(m.ascent + m.descent, h);
            EXPECT_GT(m.ascent, m.descent);
            EXPECT_GE(m.underline_size, 1);
            EXPECT_GE(m.strikeout_size, 1);
            EXPECT_GT(m.strikeout_position, 0);
            EXPECT_LT(m.strikeout_position, m.ascent);
            // Tall characters stay inside the cell (hinting may round a
            // stroke one pixel past the ascent).
            for (const char* c : {"漢", "｜", "g", "Ｗ"}) {
                const std::string s = Sjis(c);
                // Two-byte Shift JIS becomes lead byte times 256 plus trail, so 漢 becomes 0x8ABF,
                // as used in later tests; a one-byte character is its own code.
                const uint16_t code = s.size() == 2 ? uint16_t(uint8_t(s[0]) << 8 | uint8_t(s[1])) : uint8_t(s[0]);
                GlyphPicture p;
                ASSERT_TRUE(font->RenderGlyph(code, GlyphFormat::Grey65, p));
                // origin_y is the picture's top above the baseline and origin_y minus height its
                // bottom, each allowed one pixel outside the cell.
                EXPECT_LE(p.origin_y, m.ascent + 1) << c << " at " << h;
                EXPECT_GE(p.origin_y - p.height, -m.descent - 1) << c << " at " << h;
            }
        }
    }
}

TEST_F(FreeTypeFonts, PicturesInEveryFormat) {
    for (GlyphFormat format : {GlyphFormat::Mono, GlyphFormat::Grey5, GlyphFormat::Grey17, GlyphFormat::Grey65}) {
        const GlyphPicture p = Render(IpaService(), kGothic, 24, 0, 0x8ABF, format);  // 漢
        ASSERT_GT(p.width, 10);
        ASSERT_GT(p.height, 10);
        const int level = int(format);
        // Level 0 is one bit per pixel with rows padded to 32 bits, the others one byte per pixel
        // padded to 4 bytes: for a width of 23, a mono row is (23+31)/32*4 = 4 bytes and a grey
        // row (23+3)/4*4 = 24.
        const size_t stride = level == 0 ? size_t(p.width + 31) / 32 * 4 : size_t(p.width + 3) / 4 * 4;
        ASSERT_EQ(p.bits.size(), stride * size_t(p.height));
        if (level > 0) {
            // Grey values may not exceed the number of steps of the format's level.
            for (uint8_t v : p.bits) ASSERT_LE(int(v), GreyStepsOfLevel(level));
        }
        TDIBX cov(0, 0, 8);
        // Conversion to 8-bit coverage must reach 255 somewhere at every level, and at level 0 no
        // value other than 0 or 255 may appear.
        PictureToCoverage(p, level, cov);
        bool full = false;
        for (int32_t y = 0; y < cov.GetHeight(); ++y)
            for (int32_t x = 0; x < cov.GetWidth(); ++x) {
                const uint32_t v = cov.GetPixel(x, y);
                full |= v == 255;
                if (level == 0) {
                    ASSERT_TRUE(v == 0 || v == 255);
                }
            }
        EXPECT_TRUE(full) << level;
    }
}

TEST_F(FreeTypeFonts, BoldAndItalicAreSynthesisedForFacesWithoutThem) {
    for (int32_t h : {16, 48}) {
        const GlyphPicture regular = Render(IpaService(), kGothic, h, 0, 0x8ABF);
        const GlyphPicture bold = Render(IpaService(), kGothic, h, kStyleBold, 0x8ABF);
        const GlyphPicture italic = Render(IpaService(), kGothic, h, kStyleItalic, 0x8ABF);
        // Synthetic bold widens by at least one pixel and one more per 24 pixels of height: 1 at
        // 16, 2 at 48.
        const int32_t strength = std::max(1, h / 24);
        EXPECT_EQ(bold.advance, regular.advance + strength) << h;
        // Thicker strokes: the picture grows by the strength, or a pixel
        // more on either side where the new edges cross into one.
        EXPECT_GE(bold.width, regular.width + strength) << h;
        EXPECT_LE(bold.width, regular.width + strength + 2) << h;
        // Italic slants the picture wider but keeps the advance and the height.
        EXPECT_EQ(italic.advance, regular.advance) << h;
        EXPECT_GT(italic.width, regular.width) << h;
        EXPECT_EQ(italic.height, regular.height) << h;
    }
}

TEST_F(FreeTypeFonts, AliasesChooseTheFaceAndUnknownFacesGetTheStandardOne) {
    FontServiceOptions o = IpaOnlyOptions();
    o.aliases.ApplySettings({{"ＭＳ ゴシック", "NotInstalled, IPAMincho"}, {"Handwriting", "IPAPGothic"}});
    std::unique_ptr<IFontService> service = CreateFreeTypeFontService(o);
    // "NotInstalled" is skipped and the next target, IPAMincho, draws ＭＳ ゴシック.
    EXPECT_TRUE(SamePicture(Render(*service, kGothic, 20, 0, 0x8ABF), Render(IpaService(), "IPAMincho", 20, 0, 0x8ABF)));
    EXPECT_TRUE(SamePicture(Render(*service, "Handwriting", 20, 0, 'W'), Render(IpaService(), kPGothic, 20, 0, 'W')));
    // A face given only in the aliases resolves under a name that differs in case.
    EXPECT_TRUE(service->ResolveFace("handwriting").has_value());
    EXPECT_TRUE(SamePicture(Render(IpaService(), "Nowhere", 20, 0, 0x8ABF), Render(IpaService(), kGothic, 20, 0, 0x8ABF)))
        << "an unknown face is drawn with the standard Gothic face";
    // The same options are reused, so the Handwriting alias stays while the empty value removes ＭＳ
    // ゴシック from resolution and from the face list.
    o.aliases.ApplySettings({{"ＭＳ ゴシック", ""}});
    std::unique_ptr<IFontService> without = CreateFreeTypeFontService(o);
    EXPECT_FALSE(without->ResolveFace(kGothic).has_value());
    for (const FontFaceInfo& f : without->EnumerateFaces()) EXPECT_NE(f.name, kGothic);
}

// A height of 0, a negative one or 5000 creates no font, while 1 still does.
TEST_F(FreeTypeFonts, HeightsOutsideTheUsableRangeMakeNoFont) {
    EXPECT_EQ(IpaService().CreateFont(FontRequest::From(kGothic, 0, 0)), nullptr);
    EXPECT_EQ(IpaService().CreateFont(FontRequest::From(kGothic, -16, 0)), nullptr);
    EXPECT_EQ(IpaService().CreateFont(FontRequest::From(kGothic, 5000, 0)), nullptr);
    EXPECT_NE(IpaService().CreateFont(FontRequest::From(kGothic, 1, 0)), nullptr);
}

// Rendering these codes still succeeds but gives an empty picture, and neither HasGlyph nor
// TextWidth counts them.
TEST_F(FreeTypeFonts, CodesThatAreNoCharactersAreBlank) {
    std::unique_ptr<IFont> font = IpaService().CreateFont(FontRequest::From(kGothic, 16, 0));
    for (uint16_t code : {uint16_t(0x4142), uint16_t(0x81FF), uint16_t(0xFFFF), uint16_t(0x0000)}) {
        GlyphPicture p;
        ASSERT_TRUE(font->RenderGlyph(code, GlyphFormat::Grey65, p)) << code;
        EXPECT_EQ(p.width, 0) << code;
        EXPECT_TRUE(p.bits.empty()) << code;
        EXPECT_FALSE(font->HasGlyph(code)) << code;
    }
    EXPECT_EQ(font->TextWidth(0x4142), 0);
}

TEST_F(FreeTypeFonts, AMissingCharacterFallsBackToAFaceThatHasIt) {
    ASSERT_TRUE(std::filesystem::exists(kDejaVu)) << "DejaVu Sans is missing: run make setup";
    // With only the IPA fonts the character is missing, so the picture is blank yet advances.
    const uint16_t sum = 0x8794;  // ∑, which the IPA fonts lack
    std::unique_ptr<IFont> ipa = IpaService().CreateFont(FontRequest::From(kGothic, 20, 0));
    EXPECT_FALSE(ipa->HasGlyph(sum));
    GlyphPicture blank;
    ASSERT_TRUE(ipa->RenderGlyph(sum, GlyphFormat::Grey65, blank));
    EXPECT_EQ(blank.width, 0) << "no face has it: blank";
    EXPECT_GT(blank.advance, 0) << "advancing like the face's missing-glyph box";

    FontServiceOptions o = IpaOnlyOptions();
    o.font_files.push_back(kDejaVu);
    // DejaVu is added as a fallback file and also aliased by path under a face name of its own.
    o.aliases.ApplySettings({{"Latin Only", kDejaVu}});
    std::unique_ptr<IFontService> service = CreateFreeTypeFontService(o);
    std::unique_ptr<IFont> gothic = service->CreateFont(FontRequest::From(kGothic, 20, 0));
    // The Gothic face now reports the character because the fallback face has it.
    EXPECT_TRUE(gothic->HasGlyph(sum));
    EXPECT_GT(Render(*service, kGothic, 20, 0, sum).width, 0);
    // A Latin face draws kana with a Japanese face.
    std::unique_ptr<IFont> latin = service->CreateFont(FontRequest::From("Latin Only", 20, 0));
    // The Latin face reports the ANSI charset yet still draws kana code 0x82A0 through a Japanese
    // face.
    EXPECT_EQ(latin->Metrics().charset, kAnsiCharset);
    EXPECT_TRUE(latin->HasGlyph(0x82A0));
    EXPECT_GT(Render(*service, "Latin Only", 20, 0, 0x82A0).width, 0);

    // Through the glyph cache: a picture, not a blank.
    TPixelFontManager pixels;
    // The glyph cache must go through the same fallback and return a picture.
    TFontPixelManager fonts(*service, pixels);
    EXPECT_FALSE(fonts.GetGlyph(sum, kGothic, 0, 20).IsBlank());
}

// For each character the three ABC parts sum to the advance and the middle part is never negative;
// a space has no ink, so its b is 0.
TEST_F(FreeTypeFonts, AbcWidthsAddUpToTheTextWidth) {
    std::unique_ptr<IFont> font = IpaService().CreateFont(FontRequest::From(kPMincho, 24, 0));
    for (uint16_t code : {uint16_t('i'), uint16_t('W'), uint16_t(' '), uint16_t(0x82A0), uint16_t(0x8ABF)}) {
        const AbcWidths abc = font->CharAbc(code);
        EXPECT_EQ(abc.a + abc.b + abc.c, font->TextWidth(code)) << code;
        EXPECT_GE(abc.b, 0);
    }
    EXPECT_EQ(font->CharAbc(' ').b, 0);
}

TEST_F(FreeTypeFonts, APixelFontBuiltFromAFaceDrawsAsTheFaceDoes) {
    const std::string text = Sjis("あいう漢字、。「」 Latin Ag|g");
    for (uint8_t style : {uint8_t(0), uint8_t(kStyleBold | kStyleUnderline | kStyleStrikeOut), uint8_t(kStyleItalic)}) {
        const ZftFont built =
            BuildPixelFont(IpaService(), FontRequest::From(kGothic, 22, style), CodesOfText(text), "PixGothic");
        EXPECT_EQ(built.glyphs.size(), CodesOfText(text).size());
        TPixelFontManager pixels;
        ASSERT_NE(pixels.AddFontStream(std::make_unique<TMemoryStream>(WriteZft(built)), "pix.zft"), nullptr);
        TFontPixelManager fonts(IpaService(), pixels);
        for (uint16_t code : CodesOfText(text)) {
            const Shot from_file = Snap(fonts.GetGlyph(code, "PixGothic", style, 22));
            const Shot from_face = Snap(fonts.GetGlyph(code, kGothic, style, 22));
            // Each glyph from the built font must match the face's glyph in pixels and in every
            // placement field.
            EXPECT_EQ(from_file, from_face) << "code " << code << " style " << int(style);
        }
    }
}

// The default set starts with the 95 ASCII codes 0x20 to 0x7E at indexes 0 to 94, then 0x8140, and
// ends at 0xEAFC.
TEST_F(FreeTypeFonts, TheDefaultCharacterSetIsJisWithAscii) {
    const std::vector<uint16_t> codes = DefaultPixelFontCodes();
    EXPECT_EQ(codes.front(), 0x20);
    EXPECT_EQ(codes[94], 0x7E);
    EXPECT_EQ(codes[95], 0x8140);
    EXPECT_EQ(codes.back(), 0xEAFC);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), uint16_t(0x889F)), 1) << "亜, first kanji of level 1";
    EXPECT_EQ(std::count(codes.begin(), codes.end(), uint16_t(0x8740)), 0) << "no vendor rows";
    std::unique_ptr<IFont> font = IpaService().CreateFont(FontRequest::From(kGothic, 16, 0));
    // The Gothic face must have exactly the 95 ASCII characters and the 6879 JIS X 0208 characters
    // of the set.
    const auto shown = std::count_if(codes.begin(), codes.end(), [&](uint16_t c) { return font->HasGlyph(c); });
    EXPECT_EQ(shown, 95 + 6879) << "ASCII and every character of JIS X 0208";
}

// The system configuration, without the IPA-only options, must still list ＭＳ ゴシック.
TEST_F(FreeTypeFonts, TheSystemConfigurationOffersTheStandardFaces) {
    std::unique_ptr<IFontService> system = CreateFreeTypeFontService();
    bool gothic = false;
    for (const FontFaceInfo& f : system->EnumerateFaces()) gothic |= f.name == kGothic;
    EXPECT_TRUE(gothic);
}
