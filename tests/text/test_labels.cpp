// One-line labels: measuring (advances, the last character without its
// trailing space, border and shadow), rendering only when something
// changed, painting plain and bordered labels, the settings record of every
// version, and a golden picture with the IPA fonts.
#include <gtest/gtest.h>

#include <functional>

#include "data/streams.hpp"
#include "font_fixtures.hpp"
#include "graphics/golden.hpp"
#include "text/dummy_font_service.hpp"
#include "text/font_aliases.hpp"
#include "text/fontpixels.hpp"
#include "text/tplabels.hpp"

using namespace mivo;
using namespace mivo::testing;

namespace {

// The dummy service at size 16: a single-byte character advances 8 (ink 6
// wide after a bearing of 1, trailing space 1), a double-byte one 16 (ink 14).
struct DummyFonts {
    // The service holds only these two faces, both in the Shift-JIS charset; its renders counter
    // is reset and read by the tests below to count glyphs drawn.
    DummyFontService service{{{std::string(kGothicFace), kShiftJisCharset, true, true},
                              {std::string(kPGothicFace), kShiftJisCharset, false, true}}};
    TPixelFontManager pixels;
    // Members are built in declaration order, so service and pixels already exist when fonts takes
    // references to them.
    TFontPixelManager fonts{service, pixels};
};

// One measurement: the text, the border and shadow widths, and the advances and height the list
// should report.
struct MeasureCase {
    const char* utf8;
    int32_t border, shadow;
    std::vector<int32_t> advances;
    int32_t height;
};

}  // namespace

// Each advance grows by twice the border plus the shadow, and so does the height. Traced: "AB"
// with border 1 and shadow 2 gives A 8 + 4 = 12 and B 7 + 4 = 11, height 16 + 4 = 20. "Aあ" with
// border 2 gives あ its ink end of 15 + 4 = 19. An empty text still has a height: 16 + 2 + 1 = 19.
TEST(Labels, MeasuresAdvancesWithTheLastCharacterEndingAtItsInk) {
    const MeasureCase cases[] = {
        {"AB", 0, 0, {8, 7}, 16},    {"AB", 1, 2, {12, 11}, 20}, {"あA", 0, 0, {16, 7}, 16},
        {"Aあ", 2, 0, {12, 19}, 20}, {"", 1, 1, {}, 19},         {"A", 0, 3, {10}, 19},
    };
    for (const MeasureCase& c : cases) {
        // A new fixture per case, so no measurement cached by an earlier case is reused.
        DummyFonts f;
        TTpLabelList list(&f.fonts);
        list.SetFontSize(16);
        list.SetBorderWidth(c.border);
        list.SetShadowWidth(c.shadow);
        const int i = list.Add(Sjis(c.utf8));
        // Advances are read only after Layout; adding text alone does not measure it.
        list.Layout();
        EXPECT_EQ(list.Label(i).Advances(), c.advances) << c.utf8;
        int32_t sum = 0;
        for (int32_t a : c.advances) sum += a;
        // The width is the plain sum of the advances: for "AB" at border 1 and shadow 2, 12 + 11 =
        // 23.
        EXPECT_EQ(list.Width(i), sum) << c.utf8;
        EXPECT_EQ(list.Height(i), c.height) << c.utf8;
    }
}

TEST(Labels, EachCharacterIsMeasuredOnceInALayoutAndTheLastAfresh) {
    DummyFonts f;
    TTpLabelList list(&f.fonts);
    list.Add("AAAA");
    list.Add("AAB");
    // Reset after the Adds, so the count below is the work of Layout alone.
    f.service.renders = 0;
    list.Layout();
    // 'A' once for both labels, the last 'A' and the last 'B' afresh.
    EXPECT_EQ(f.service.renders, 3);
    f.service.renders = 0;
    // A second Layout with nothing changed draws no glyph at all.
    list.Layout();
    EXPECT_EQ(f.service.renders, 0);
    list.SetText(1, "AB");
    list.Layout();
    // Two renders: the changed label's 'A' and its new last character 'B'.
    EXPECT_EQ(f.service.renders, 2);
}

TEST(Labels, RendersAgainOnlyWhenTextSettingsOrTheTargetsBitCountChange) {
    DummyFonts f;
    TTpLabelList list(&f.fonts);
    list.SetFontSize(16);
    const int i = list.Add("AB");
    // Two targets of the same size that differ only in bit count.
    TDIBX screen32(40, 20, 32), screen16(40, 20, 16);
    list.Paint(i, screen32, 0, 0);
    // Width 15 is the 8 + 7 of "AB" at size 16, as in the measuring cases.
    ASSERT_EQ(list.Label(i).Colour().GetWidth(), 15);
    ASSERT_EQ(list.Label(i).Colour().GetBitCount(), 32);
    // One step: a change to apply, the target to paint on, and whether that paint should render
    // the label again.
    struct Step {
        const char* what;
        std::function<void()> change;
        TDIBX* target;
        bool renders;
    };
    // The steps run in order and each starts from the state the previous one left: "same colour
    // again" repeats the colour just set, and the text, style and font steps paint on a 16-bit
    // target that is already rendered, so only their own change can cause a render.
    const std::vector<Step> steps = {
        {"painted again", [] {}, &screen32, false},
        {"alpha only paints differently", [&] { list.SetAlpha(100); }, &screen32, false},
        {"colour", [&] { list.SetTextColor(0x00FF00); }, &screen32, true},
        {"same colour again", [&] { list.SetTextColor(0x00FF00); }, &screen32, false},
        {"16-bit target", [] {}, &screen16, true},
        {"text", [&] { list.SetText(i, "BA"); }, &screen16, true},
        {"style", [&] { list.SetStyle(kStyleBold); }, &screen16, true},
        {"font name", [&] { list.SetFontName(std::string(kGothicFace)); }, &screen16, true},
    };
    for (const Step& s : steps) {
        s.change();
        // The glyph cache answers what it made before; a render shows as a
        // cleared alpha plane, so mark it first.
        list.Label(i).Alpha().SetPixel(0, 0, 77);
        list.Paint(i, *s.target, 0, 0);
        EXPECT_EQ(list.Label(i).Alpha().GetPixel(0, 0) != 77, s.renders) << s.what;
        // Whether or not a render happened, the label's colour plane ends up with the bit count of
        // the target it was painted on.
        EXPECT_EQ(list.Label(i).Colour().GetBitCount(), s.target->GetBitCount()) << s.what;
    }
}

TEST(Labels, PlainLabelsPaintTheirColourThroughTheCoverageWithTheListsAlpha) {
    DummyFonts f;
    TTpLabelList list(&f.fonts);
    list.SetFontSize(16);
    list.SetAntialiasLevel(0);  // coverage 0 or 255
    // The colour's low byte lands in the 32-bit pixel's high byte, as the expected values show.
    list.SetTextColor(0x0000FF);
    const int i = list.Add("A");
    TDIBX target(20, 20, 32);
    const struct {
        int32_t alpha;
        uint32_t want;
    } cases[] = {{255, 0xFE0000},
                 {128, 0x7E0000},
                 {0, 0x000000}};  // blends shift by 8: 255 × 255 >> 8 = 254
    for (const auto& c : cases) {
        // The target is cleared for each case, so each reading shows the result of one paint.
        target.Fill(0);
        list.SetAlpha(c.alpha);
        list.Paint(i, target, 2, 3);
        TTpLabelDIB& l = list.Label(i);
        // The first pixel of the label that has ink.
        int32_t ix = -1, iy = -1;
        // Only a pixel of full coverage is taken, so the expected value depends on the list's
        // alpha alone.
        for (int32_t y = 0; y < l.Alpha().GetHeight() && ix < 0; ++y)
            for (int32_t x = 0; x < l.Alpha().GetWidth(); ++x)
                if (l.Alpha().GetPixel(x, y) == 255) {
                    ix = x, iy = y;
                    break;
                }
        ASSERT_GE(ix, 0);
        // The label was painted at (2, 3), so its pixel (ix, iy) appears shifted by that offset.
        EXPECT_EQ(target.GetPixel(ix + 2, iy + 3), c.want) << c.alpha;
        // The corner lies outside the painted label and keeps the cleared value.
        EXPECT_EQ(target.GetPixel(0, 0), 0u);
    }
}

TEST(Labels, WithoutFontsLabelsHaveHeightButNoWidthAndDrawNothing) {
    // No font manager is given, so nothing can be measured or drawn.
    TTpLabelList list;
    list.SetFontSize(14);
    list.SetBorderWidth(1);
    const int i = list.Add("abc");
    EXPECT_EQ(list.Width(i), 0);
    // The height still counts the border: 14 + 2 × 1 = 16.
    EXPECT_EQ(list.Height(i), 16);
    TDIBX target(8, 8, 32);
    target.Fill(0x123456);
    list.Paint(i, target, 0, 0);
    // The target keeps its fill, so painting wrote nothing.
    EXPECT_EQ(target.GetPixel(0, 0), 0x123456u);
}

TEST(Labels, AbsurdSizesAreNotRendered) {
    DummyFonts f;
    TTpLabelList list(&f.fonts);
    list.SetFontSize(3000);
    const int i = list.Add("ABCDEFGHIJ");
    TDIBX target(8, 8, 32);
    list.Paint(i, target, 0, 0);
    // After Paint the alpha plane is still empty: the label was not rendered.
    EXPECT_TRUE(list.Label(i).Alpha().IsEmpty());
}

TEST(Labels, BordersAndShadowsFromADamagedRecordAreDrawnAtMostAKilopixelWide) {
    // A width near 2^31 (a saved menu's) counts as 1024 pixels: sizes stay
    // what they can be, and nothing that large is drawn.
    DummyFonts f;
    TTpLabelList list(&f.fonts);
    list.SetFontSize(16);
    list.SetBorderWidth(2049835008);
    list.SetShadowWidth(INT32_MAX);
    const int i = list.Add("AB");
    // The border counts twice and the shadow once, each capped at 1024: 16 + 2048 + 1024.
    EXPECT_EQ(list.Height(i), 16 + 2 * 1024 + 1024);
    // Each of the two characters grows by 2 × 1024 + 1024 = 3072, on top of the 8 + 7 of "AB".
    EXPECT_EQ(list.Width(i), 8 + 7 + 2 * 3 * 1024);
    TDIBX target(8, 8, 32);
    list.Paint(i, target, 0, 0);
    EXPECT_TRUE(list.Label(i).Alpha().IsEmpty());
}

// The version handed to the reader, the antialias level written and the one expected back, and
// whether the record keeps its trailing shadow fields.
struct RecordCase {
    int32_t version;
    int32_t stored_antialias, read_antialias;
    bool shadow_fields;
};

TEST(Labels, SettingsRecordOfEveryVersion) {
    // At version 108 the level reads as 0 for 0 and 1, and as 3 for 2 and 7; from 109 it is kept.
    // Shadow fields are present from 122 on.
    const RecordCase cases[] = {
        {108, 0, 0, false}, {108, 1, 0, false}, {108, 2, 3, false}, {108, 7, 3, false},
        {109, 1, 1, false}, {121, 2, 2, false}, {122, 3, 3, true},  {141, 0, 0, true},
    };
    for (const RecordCase& c : cases) {
        // Every setting gets a value other than its default, so a field that is skipped or read
        // out of place shows up.
        TTpLabelList a;
        a.SetAntialiasLevel(c.stored_antialias);
        a.SetBorderWidth(2);
        a.SetAlpha(200);
        a.SetFontSize(22);
        a.SetFontName(Sjis("ＭＳ 明朝"));
        a.SetTextColor(0x102030);
        a.SetBorderColor(0x405060);
        a.SetStyle(kStyleItalic);
        a.SetShadowWidth(3);
        a.SetShadowColor(0x708090);
        TMemoryStream s;
        a.SaveToStream(s);
        // The writer always writes every field: 4 × 4 + name + 2 × 4 + 1 + 212 + 2 × 4.
        EXPECT_EQ(s.Size(), int64_t(16 + 4 + Sjis("ＭＳ 明朝").size() + 8 + 1 + 212 + 8));
        std::string bytes = s.Bytes();
        // Records without shadow fields lose the last 8 bytes, the shadow width and colour, so
        // they take the older form.
        if (!c.shadow_fields) bytes.resize(bytes.size() - 8);
        TMemoryStream in(bytes);
        TTpLabelList b;
        b.LoadFromStream(in, c.version);
        // The reader must consume exactly the record and leave nothing behind.
        EXPECT_EQ(in.Position(), in.Size()) << c.version;
        EXPECT_EQ(b.AntialiasLevel(), c.read_antialias) << c.version << "/" << c.stored_antialias;
        EXPECT_EQ(b.BorderWidth(), 2);
        EXPECT_EQ(b.Alpha(), 200);
        EXPECT_EQ(b.FontSize(), 22);
        EXPECT_EQ(b.FontName(), Sjis("ＭＳ 明朝"));
        EXPECT_EQ(b.TextColor(), 0x102030);
        EXPECT_EQ(b.BorderColor(), 0x405060);
        EXPECT_EQ(b.Style(), kStyleItalic);
        // Without the fields, shadow width and colour read as 0.
        EXPECT_EQ(b.ShadowWidth(), c.shadow_fields ? 3 : 0);
        EXPECT_EQ(b.ShadowColor(), c.shadow_fields ? 0x708090 : 0);
    }
}

TEST(Labels, ReservedBytesTravelUnchanged) {
    std::string bytes;
    {
        TTpLabelList a;
        TMemoryStream s;
        a.SaveToStream(s);
        bytes = s.Bytes();
    }
    // The reserved block's offset: four 4-byte fields, a 4-byte name length and the name, then two
    // more 4-byte fields and one byte. This relies on a fresh list's font name being kPGothicFace.
    const size_t reserved = 4 * 4 + 4 + size_t(kPGothicFace.size()) + 8 + 1;
    // A pattern that changes from byte to byte, so a reserved byte that is moved or dropped
    // changes the output.
    for (size_t k = 0; k < TTpLabelList::kReservedBytes; ++k) bytes[reserved + k] = char(k * 7);
    TMemoryStream in(bytes);
    TTpLabelList b;
    b.LoadFromStream(in, 141);
    TMemoryStream out;
    b.SaveToStream(out);
    // Loading and saving again must give back the input byte for byte, reserved block included.
    EXPECT_EQ(out.Bytes(), bytes);
}

TEST(Labels, ShortRecordsFailCleanly) {
    TTpLabelList a;
    TMemoryStream s;
    a.SaveToStream(s);
    // Cuts from an empty record to one still short of its end; each must throw.
    for (size_t cut : {size_t(0), size_t(3), size_t(20), size_t(100)}) {
        TMemoryStream in(s.Bytes().substr(0, cut));
        TTpLabelList b;
        EXPECT_ANY_THROW(b.LoadFromStream(in, 141)) << cut;
    }
}

TEST(Labels, GoldenCaptionsInIpaGothic) {
    // The golden picture needs the IPA fonts; the test fails with this message rather than
    // skipping.
    ASSERT_TRUE(IpaFontsPresent()) << "the IPA fonts are missing: run make setup";
    TPixelFontManager pixels;
    TFontPixelManager fonts(IpaService(), pixels);
    TDIBX target(240, 100, 32);
    // The background is a colour turned into the target's pixel form before the fill.
    target.Fill(uint32_t(target.ColorToPixel(0x603010)));
    TTpLabelList plain(&fonts);
    plain.SetFontSize(20);
    plain.SetTextColor(0xFFFFFF);
    const int a = plain.Add(Sjis("はじめから Start"));
    plain.Paint(a, target, 4, 4);
    TTpLabelList framed(&fonts);
    framed.SetFontSize(24);
    framed.SetFontName(std::string(kGothicFace));
    framed.SetTextColor(0x40E0FF);
    framed.SetBorderWidth(2);
    framed.SetBorderColor(0x200000);
    framed.SetShadowWidth(2);
    framed.SetShadowColor(0x404040);
    framed.SetStyle(kStyleBold);
    const int b = framed.Add(Sjis("続きから「Load」"));
    // The framed label is painted twice, at full alpha and then at half, one above the other.
    framed.Paint(b, target, 4, 34);
    framed.SetAlpha(128);
    framed.Paint(b, target, 4, 68);
    // The finished target is compared with the stored picture named label_captions.
    ExpectGolden("label_captions", target.Bitmap());
}
