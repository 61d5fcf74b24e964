// Pixel-font files: what the writer stores is what the reader gives back,
// sections are found by face, size, bold and italic, and every kind of
// damage is refused with a message naming the file, before any allocation
// the file does not pay for.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "core/error.hpp"
#include "text/font_service.hpp"
#include "text/packfonts.hpp"
#include "zft_fixtures.hpp"

using namespace mivo;
using namespace mivo::testing;

namespace {

// Wraps the bytes in an in-memory stream and adds them under `name`. The section comes back, or
// nullptr when the manager refuses the name or key as a duplicate. The name is what the duplicate
// checks compare and what the error messages begin with.
TPixelFontSection* Load(TPixelFontManager& m, const std::string& bytes, const std::string& name = "pix.zft") {
    return m.AddFontStream(std::make_unique<TMemoryStream>(bytes), name);
}

// Flattens an 8-bit surface from the top row down, left to right, one byte a pixel, so it can be
// compared directly with a glyph's coverage list.
std::vector<uint8_t> Pixels(TDIBX& s) {
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < s.GetHeight(); ++y)
        for (int32_t x = 0; x < s.GetWidth(); ++x) out.push_back(uint8_t(s.GetPixel(x, y)));
    return out;
}

// Writes the bytes to a file in the temporary directory and deletes it when it goes out of scope.
// `count_` grows with each instance, so two files made in one run never share a path.
class TempFile {
public:
    explicit TempFile(const std::string& bytes, const std::string& name = "font.zft")
        : path_((std::filesystem::temp_directory_path() / ("zft-test-" + std::to_string(++count_) + "-" + name)).string()) {
        std::ofstream(path_, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    ~TempFile() { std::filesystem::remove(path_); }
    const std::string& Path() const { return path_; }

private:
    static inline int count_ = 0;
    std::string path_;
};

}  // namespace

// The section name joins face, size, bold and italic as `Key` does. The lookups below pass "pix"
// and "PIX" and still find "Pix", so faces match whatever their case.
TEST(PixelFontFile, WhatIsWrittenIsReadBack) {
    const ZftFont font = SmallFont();
    TPixelFontManager m;
    TPixelFontSection* s = Load(m, WriteZft(font));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Name(), "Pix_16_0_0");
    const ZftHeader& h = s->Header();
    EXPECT_EQ(h.face, "Pix");
    EXPECT_EQ(h.size, 16);
    EXPECT_EQ(h.glyph_count, 3);
    EXPECT_TRUE(h.listed);
    EXPECT_EQ(h.metrics.ascent, 13);
    EXPECT_EQ(h.metrics.strikeout_size, 1);
    EXPECT_EQ(h.metrics.strikeout_position, 5);
    EXPECT_EQ(h.metrics.underline_size, 2);

    for (const ZftGlyph& g : font.glyphs) {
        TDIBX pic(0, 0, 8);
        ZftGlyphRecord rec;
        ZftMetrics metrics;
        ASSERT_TRUE(m.LoadGlyph("pix", 16, 0, g.code, pic, rec, metrics)) << g.code;
        EXPECT_EQ(rec.width, g.width);
        EXPECT_EQ(rec.height, g.height);
        EXPECT_EQ(rec.origin_x, g.origin_x);
        EXPECT_EQ(rec.origin_y, g.origin_y);
        EXPECT_EQ(rec.advance_x, g.advance);
        EXPECT_EQ(pic.GetBitCount(), 8);
        EXPECT_EQ(Pixels(pic), g.coverage) << "rows come back top first";
    }
    TDIBX pic(0, 0, 8);
    ZftGlyphRecord rec;
    ZftMetrics metrics;
    // 'B' has no entry in the small font, so the lookup fails even though face, size and style all
    // match.
    EXPECT_FALSE(m.LoadGlyph("Pix", 16, 0, 'B', pic, rec, metrics));
    EXPECT_TRUE(m.GetGlyphInfo("PIX", 16, kStyleUnderline | kStyleStrikeOut, 'A', rec, metrics))
        << "underline and strike-out bits play no part in the lookup";
    EXPECT_FALSE(m.GetGlyphInfo("Pix", 15, 0, 'A', rec, metrics));
    EXPECT_FALSE(m.GetGlyphInfo("Pix", 16, kStyleBold, 'A', rec, metrics));
    EXPECT_FALSE(m.GetGlyphInfo("Pix", 16, kStyleItalic, 'A', rec, metrics));
}

TEST(PixelFontFile, StoredRowsArePaddedAndBottomFirst) {
    ZftFont font = SmallFont();
    const std::string bytes = WriteZft(font);
    // The data area: 'A' is 3 wide (rows of 4 bytes), bottom row first.
    const size_t data = size_t(kZftIndexStart + GetI32(bytes, 14 + 4));
    EXPECT_EQ(bytes.substr(data, 8), std::string("\x04\x05\x06\x00\x01\x02\x03\x00", 8));
}

TEST(PixelFontFile, TheLaterOfTwoEntriesForACodeWins) {
    ZftFont font = SmallFont();
    // A copy of glyph 0 with the same code but all-9 coverage, appended after the original, so
    // only the order decides which entry is used.
    ZftGlyph second = font.glyphs[0];
    second.coverage = {9, 9, 9, 9, 9, 9};
    font.glyphs.push_back(second);
    TPixelFontManager m;
    ASSERT_NE(Load(m, WriteZft(font)), nullptr);
    TDIBX pic(0, 0, 8);
    ZftGlyphRecord rec;
    ZftMetrics metrics;
    ASSERT_TRUE(m.LoadGlyph("Pix", 16, 0, 'A', pic, rec, metrics));
    EXPECT_EQ(pic.GetPixel(0, 0), 9u);
}

TEST(PixelFontFile, SectionsAreKeyedByFaceSizeBoldAndItalic) {
    // Bold and italic are written as 1 or 0, so ("Face", 16, bold, not italic) gives
    // "Face_16_1_0".
    EXPECT_EQ(TPixelFontSection::Key("Face", 16, true, false), "Face_16_1_0");
    ZftFont font = SmallFont();
    TPixelFontManager m;
    ASSERT_NE(Load(m, WriteZft(font), "a.zft"), nullptr);
    // A second file with the same face, size and style gives nullptr instead of replacing the
    // first.
    EXPECT_EQ(Load(m, WriteZft(font), "b.zft"), nullptr) << "same face, size and style";
    font.bold = true;
    ASSERT_NE(Load(m, WriteZft(font), "c.zft"), nullptr);
    font.italic = true;
    ASSERT_NE(Load(m, WriteZft(font), "d.zft"), nullptr);
    font.size = 24;
    // Size 24 would be a new key, but "D.ZFT" matches "d.zft" once case is ignored, so it is
    // refused. That leaves three sections: a, c and d.
    EXPECT_EQ(Load(m, WriteZft(font), "D.ZFT"), nullptr) << "the same file name, in another case";
    EXPECT_EQ(m.Count(), 3);
}

TEST(PixelFontFile, FilesOnDiskStayOpenAndLoseGlyphsWhenCutShort) {
    const std::string bytes = WriteZft(SmallFont());
    TempFile file(bytes);
    TPixelFontManager m;
    ASSERT_NE(m.AddFontFile(file.Path()), nullptr);
    EXPECT_EQ(m.AddFontFile(file.Path()), nullptr) << "the same file twice";
    // Dropping the last 4 bytes removes part of the last picture, which belongs to glyph 2, code
    // 0x82A0. 'A' still loads, so pictures are read from the open file when asked for, not when it
    // is added.
    std::filesystem::resize_file(file.Path(), bytes.size() - 4);
    TDIBX pic(0, 0, 8);
    ZftGlyphRecord rec;
    ZftMetrics metrics;
    EXPECT_TRUE(m.LoadGlyph("Pix", 16, 0, 'A', pic, rec, metrics));
    EXPECT_FALSE(m.LoadGlyph("Pix", 16, 0, 0x82A0, pic, rec, metrics)) << "its picture is no longer there";
}

TEST(PixelFontFile, AFontWithoutGlyphsIsValid) {
    ZftFont font = SmallFont();
    font.glyphs.clear();
    TPixelFontManager m;
    TPixelFontSection* s = Load(m, WriteZft(font));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GlyphCount(), 0);
}

TEST(PixelFontFile, TheWriterRefusesWhatDoesNotFit) {
    ZftFont font = SmallFont();
    // Each case below breaks one limit: an origin too large for its field, a 64-character face,
    // coverage one byte short of width × height, and 65536 glyphs, the count the reader also
    // refuses.
    font.glyphs[0].origin_x = 40000;
    EXPECT_THROW(WriteZft(font), Error);
    font = SmallFont();
    font.face = std::string(64, 'x');
    EXPECT_THROW(WriteZft(font), Error);
    font = SmallFont();
    font.glyphs[0].coverage.pop_back();
    EXPECT_THROW(WriteZft(font), Error);
    font = SmallFont();
    font.glyphs.assign(65536, font.glyphs[1]);
    EXPECT_THROW(WriteZft(font), Error);
}

// One kind of damage: its name for failure messages, a function turning the good bytes into
// damaged ones, and a fragment the error message must contain.
struct Damage {
    const char* what;
    std::function<std::string(std::string)> apply;
    const char* detail;
};

TEST(PixelFontFile, DamagedFilesAreRefusedWithTheFileNameAndWhatIsWrong) {
    const std::string good = WriteZft(SmallFont());
    // Header offsets below count from after the 14 signature bytes: index size at +4, size at +76,
    // glyph count at +88, metrics from +92.
    const size_t header = 14;
    const std::string index = IndexOf(good);
    const Damage cases[] = {
        {"empty", [](std::string) { return std::string(); }, "no pixel-font signature"},
        {"other signature",
         [](std::string b) {
             b[0] = 'X';
             return b;
         },
         "no pixel-font signature"},
        {"signature only", [](std::string b) { return b.substr(0, 14); }, "header cut short"},
        {"header cut", [](std::string b) { return b.substr(0, 200); }, "header cut short"},
        {"negative index size",
         [=](std::string b) {
             PatchI32(b, header + 4, -1);
             return b;
         },
         "beyond the end"},
        {"index beyond the file",
         [=](std::string b) {
             PatchI32(b, header + 4, 1 << 30);
             return b;
         },
         "beyond the end"},
        {"glyph count too large",
         [=](std::string b) {
             // 65536 is one more than the writer allows, so the reader refuses the count before it
             // reserves room for any glyph.
             PatchI32(b, header + 88, 65536);
             return b;
         },
         "glyph count 65536"},
        {"negative glyph count",
         [=](std::string b) {
             PatchI32(b, header + 88, -3);
             return b;
         },
         "glyph count -3"},
        {"size -2^31",
         [=](std::string b) {
             // INT32_MIN is used so that negating or adding to it overflows if the value is not
             // checked first.
             PatchI32(b, header + 76, INT32_MIN);
             return b;
         },
         "size -2147483648 out of range"},
        {"ascent near 2^31",
         [=](std::string b) {
             // The ascent is 8 bytes into the metrics. 0x7FFFFFF0 is 2147483632, which is close
             // enough to the int32 limit that adding a few pixels of glyph height would overflow.
             PatchI32(b, header + 92 + 8, 0x7FFFFFF0);
             return b;
         },
         "ascent 2147483632 out of range"},
        {"underline below -2^31 + 16",
         [=](std::string b) {
             // 0x80000010 read as int32 is -2147483632, 16 above the minimum, the mirror case for
             // the underline position.
             PatchI32(b, header + 92 + 192, int32_t(0x80000010u));
             return b;
         },
         "underline position -2147483632 out of range"},
        {"glyphs without index", [=](std::string b) { return WithIndex(b, "", false); },
         "without a glyph index"},
        {"index not zlib", [=](std::string b) { return WithIndex(b, "garbage!", false); },
         "does not inflate"},
        {"index short", [=](std::string b) { return WithIndex(b, index.substr(0, 36)); },
         "does not hold"},
        {"index long", [=](std::string b) { return WithIndex(b, index + std::string(18, '\0')); },
         "does not inflate"},
        {"count above the index",
         [=](std::string b) {
             PatchI32(b, header + 88, 60000);
             return b;
         },
         "does not hold"},
        {"picture beyond the file",
         [=](std::string b) {
             std::string ix = index;
             // Index entries are 18 bytes long, and the picture offset is 14 bytes into each. 18 ×
             // 2 + 14 is therefore the third glyph's offset, and 1000 points past the file's end.
             PatchI32(ix, 18 * 2 + 14, 1000);  // third glyph's offset
             return WithIndex(b, ix);
         },
         "glyph 2 (code 0x82A0): picture beyond the end of the file"},
        {"negative picture offset",
         [=](std::string b) {
             std::string ix = index;
             PatchI32(ix, 14, -4);
             return WithIndex(b, ix);
         },
         "glyph 0 (code 0x0041): picture beyond"},
        {"picture too large",
         [=](std::string b) {
             std::string ix = index;
             // Bytes 2 and 3 hold the width, low byte first: 0x4E20 is 20000.
             ix[2] = char(0x20), ix[3] = char(0x4E);  // width 20000
             return WithIndex(b, ix);
         },
         "is too large"},
        {"huge picture beyond the file",
         [=](std::string b) {
             std::string ix = index;
             // Width and height both become 0xFFFF. This case checks that the picture is refused
             // as lying beyond the file before 65535 × 65535 bytes are allocated.
             ix[2] = ix[3] = ix[4] = ix[5] = char(0xFF);  // 65535 × 65535
             return WithIndex(b, ix);
         },
         "glyph 0"},
    };
    for (const Damage& d : cases) {
        TPixelFontManager m;
        try {
            Load(m, d.apply(good), "fonts\\bad.zft");
            ADD_FAILURE() << d.what << ": accepted";
        } catch (const FormatError& e) {
            const std::string msg = e.what();
            // Every message starts with the file name as given, then CRLF, then a fixed sentence,
            // with the detail after the opening parenthesis.
            EXPECT_EQ(msg.rfind("fonts\\bad.zft\r\nフォントファイルが破壊されています (", 0), 0u) << d.what << ": " << msg;
            EXPECT_NE(msg.find(d.detail), std::string::npos) << d.what << ": " << msg;
        }
        // A refused file must leave the manager with no sections, whichever check threw.
        EXPECT_EQ(m.Count(), 0) << d.what;
    }
}

TEST(PixelFontFile, AMissingFileIsAnErrorNotACrash) {
    TPixelFontManager m;
    // An unreadable path throws `Error` rather than returning nullptr, unlike a duplicate.
    EXPECT_THROW(m.AddFontFile("/nonexistent/font.zft"), Error);
}
