// Golden pictures of text in IPA Gothic and Mincho (through the standard
// face names) at every antialias level: plain, underlined and struck out,
// bordered, shadowed, and all of it at once, on 32-bit colour surfaces and
// once each on 15- and 16-bit ones. Run with --update-golden to rewrite
// them, then look at them.
#include <gtest/gtest.h>

#include "font_fixtures.hpp"
#include "graphics/golden.hpp"
#include "text/font_aliases.hpp"
#include "text/fontpixels.hpp"

using namespace mivo;
using namespace mivo::testing;

namespace {

struct Look {
    uint8_t style = 0;
    int32_t colour = 0xFFFFFF;  // 0x00BBGGRR
    int32_t border_colour = 0x2020C0;
    int32_t shadow_colour = 0x505050;
    int border = 0;
    int shadow = 0;
};

// Draws one line as the text engine does: each character in a cell of its
// advance and size, both grown by twice the border and by the shadow; the
// whole line one run. Returns its width.
int32_t DrawLine(TFontPixelManager& fonts, TDIBX& colour, TDIBX& alpha, std::string_view text,
                 std::string_view face, int32_t size, int32_t x, int32_t y, const Look& look) {
    std::vector<uint16_t> codes;
    for (size_t i = 0; i < text.size();) {
        const size_t n = sjis::CharLen(text, i);
        codes.push_back(n == 2 ? uint16_t(uint8_t(text[i]) << 8 | uint8_t(text[i + 1])) : uint8_t(text[i]));
        i += n;
    }
    const int32_t start = x;
    for (size_t i = 0; i < codes.size(); ++i) {
        TFontPixel& g = fonts.GetGlyph(codes[i], face, look.style, size);
        const int32_t advance = g.Advance() + 2 * look.border + look.shadow;
        g.DrawGlyph(colour, alpha, MakeRect(x, y, advance, size + 2 * look.border + look.shadow), uint32_t(colour.ColorToPixel(look.colour)),
                    uint32_t(colour.ColorToPixel(look.border_colour)), uint32_t(colour.ColorToPixel(look.shadow_colour)),
                    look.border, look.shadow, i == 0, i + 1 == codes.size());
        x += advance;
    }
    return x - start;
}

// The sample: six lines of Japanese and Latin text.
void DrawSample(TFontPixelManager& fonts, TDIBX& colour, TDIBX& alpha, std::string_view face) {
    const std::string text = Sjis("あいう漢字かな、「ＡＢ」 Latin Ag|");
    const Look looks[] = {
        {},
        {kStyleUnderline | kStyleStrikeOut},
        {0, 0xFFFFFF, 0x2020C0, 0, 1, 0},
        {0, 0xFFFFFF, 0, 0x505050, 0, 2},
        {kStyleBold | kStyleUnderline | kStyleStrikeOut, 0x40E0FF, 0x602000, 0x808080, 2, 1},
        {kStyleItalic, 0xFFFFFF, 0x2020C0, 0x505050, 1, 1},
    };
    int32_t y = 2;
    for (const Look& look : looks) {
        DrawLine(fonts, colour, alpha, text, face, 20, 2, y, look);
        y += 20 + 2 * look.border + look.shadow + 3;
    }
}

class FontPictures : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(IpaFontsPresent()) << "the IPA fonts are missing: run make setup"; }
};

}  // namespace

TEST_F(FontPictures, GothicAndMinchoAtEveryLevel) {
    TPixelFontManager pixels;
    TFontPixelManager fonts(IpaService(), pixels);
    const std::pair<std::string_view, const char*> faces[] = {{kGothicFace, "gothic"}, {kMinchoFace, "mincho"}};
    for (const auto& [face, label] : faces)
        for (int level = 0; level <= 3; ++level) {
            fonts.SetAntialiasLevel(level);
            TDIBX colour(440, 168, 32), alpha(440, 168, 8);
            colour.Fill(uint32_t(colour.ColorToPixel(0x402010)));
            alpha.Fill(0);
            DrawSample(fonts, colour, alpha, face);
            ExpectGolden(std::string("font_") + label + "_level" + std::to_string(level), colour.Bitmap(),
                         &alpha.Bitmap());
        }
}

TEST_F(FontPictures, FifteenAndSixteenBitSurfaces) {
    TPixelFontManager pixels;
    TFontPixelManager fonts(IpaService(), pixels);
    for (int bits : {15, 16}) {
        TDIBX colour(440, 168, bits), alpha(440, 168, 8);
        colour.Fill(uint32_t(colour.ColorToPixel(0x402010)));
        alpha.Fill(0);
        DrawSample(fonts, colour, alpha, kGothicFace);
        ExpectGolden("font_gothic_level3_" + std::to_string(bits), colour.Bitmap(), &alpha.Bitmap());
    }
}
