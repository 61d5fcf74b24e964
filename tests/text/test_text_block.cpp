// Compiled text blocks: the signature and the versions' field forms (0,
// below 100, 100, 101, 102), every glyph type, unknown types, damaged
// blocks, and markup written from a block compiling back to its very bytes.
#include <gtest/gtest.h>

#include "core/byte_reader.hpp"
#include "core/error.hpp"
#include "script/expr_source.hpp"
#include "text/markup_writer.hpp"
#include "text/text_block.hpp"
#include "word_fixtures.hpp"

using namespace mivo;
using namespace mivo::testing;

namespace {

// A block made by hand: signature, decorations, glyphs.
struct BlockBuilder {
    // The version decides which forms every later Deco and Var call writes.
    explicit BlockBuilder(int32_t v) : version(v) {}
    int32_t version;
    // Byte buffers for the two sections; tests also append raw fields to glyphs directly.
    std::string decos, glyphs;
    // Counts written before each section by Bytes; only Deco, Char, Raw and Var raise them.
    int32_t deco_count = 0, glyph_count = 0;

    // Writes one decoration in the reader's field order: ref count, text colour, a fixed border
    // colour of 0x112233, size, style byte and a zero byte, the border, name, ruby, then shadow
    // width and colour from version 100 on.
    void Deco(int32_t refs, int32_t colour, int32_t size, uint8_t style, int32_t border,
              const std::string& name, const std::string& ruby, int32_t shadow = 0,
              int32_t shadow_colour = 0) {
        ++deco_count;
        PutI32(decos, refs);
        PutI32(decos, colour);
        PutI32(decos, 0x112233);  // border colour
        PutI32(decos, size);
        PutU8(decos, style);
        PutU8(decos, 0);
        if (version >= 100)
            PutI32(decos, border);
        else
            PutU8(decos, uint8_t(border));
        PutStr(decos, name);
        PutStr(decos, ruby);
        if (version >= 100) {
            PutI32(decos, shadow);
            PutI32(decos, shadow_colour);
        }
    }
    // A character glyph: type byte 1, link, wait, the two-byte code low byte first (0x82A0 goes
    // out as A0 82), and the decoration index.
    void Char(uint16_t code, int32_t deco, const std::string& link = "", int32_t wait = 50) {
        ++glyph_count;
        PutU8(glyphs, 1);
        PutStr(glyphs, link);
        PutI32(glyphs, wait);
        PutU8(glyphs, uint8_t(code & 0xFF));
        PutU8(glyphs, uint8_t(code >> 8));
        PutI32(glyphs, deco);
    }
    // Appends bytes as they are; count is how many glyphs they start. Callers pass 1 and then add
    // the glyph's remaining fields with Str or PutI32.
    void Raw(std::initializer_list<uint8_t> bytes, int32_t count = 1) {
        glyph_count += count;
        for (uint8_t b : bytes) PutU8(glyphs, b);
    }
    // Adds a string without counting a glyph, so it belongs to the glyph started last.
    void Str(const std::string& s) { PutStr(glyphs, s); }
    // Wait and link exist only above version 100. The expression is stored compiled below 102 and
    // as source text from 102.
    void Var(uint8_t type, int32_t deco, const std::string& expression, int32_t wait = 0,
             const std::string& link = "") {
        ++glyph_count;
        PutU8(glyphs, type);
        PutI32(glyphs, deco);
        if (version > 100) {
            PutI32(glyphs, wait);
            PutStr(glyphs, link);
        }
        if (version < 102) {
            script::TMivoParser p;
            script::CompileInto(expression, p);
            glyphs += script::StoredForm(p);
        } else {
            PutStr(glyphs, expression);
        }
    }
    // The signature is padded to three digits, so 99 becomes "TpWord099"; version 0 has no
    // signature at all. Then come each count followed by its section.
    std::string Bytes() const {
        std::string out;
        if (version != 0)
            out += "TpWord" + std::string(version < 100 ? "0" : "") + std::to_string(version);
        PutI32(out, deco_count);
        out += decos;
        PutI32(out, glyph_count);
        return out + glyphs;
    }
};

}  // namespace

TEST(TextBlock, VersionZeroHasNoSignatureOneByteBordersAndStoredExpressions) {
    BlockBuilder b(0);
    // Border 1 here is only a flag, because version 0 stores borders in one byte.
    b.Deco(2, 0x0000FF, 20, 1, 1, "font", "");
    b.Deco(1, -1, 0, 0, 0, "", Sjis("かな"));
    b.Char('A', 0);
    b.Char(0x82A0, 1);  // あ
    // Type 7 is the variable glyph; at version 0 it carries a compiled expression.
    b.Var(7, 0, "a + 1");
    const TextBlockContents c = ReadTextBlock(b.Bytes(), "t");
    EXPECT_EQ(c.version, 0);
    ASSERT_EQ(c.decorations.Count(), 2);
    const TDecorate& d = c.decorations.At(0);
    EXPECT_EQ(d.ref_count, 2);
    EXPECT_EQ(d.text_color, 0x0000FF);
    EXPECT_EQ(d.border_color, 0x112233);
    EXPECT_EQ(d.font_size, 20);
    EXPECT_EQ(d.style, 1);
    EXPECT_EQ(d.border_width, 1);  // a border flag (any byte but 0 is width 1)
    EXPECT_EQ(d.font_name, "font");
    EXPECT_EQ(d.shadow_width, 0);
    EXPECT_EQ(d.shadow_color, 0);
    EXPECT_EQ(c.decorations.At(1).border_width, 0);
    EXPECT_EQ(c.decorations.At(1).ruby, Sjis("かな"));
    ASSERT_EQ(c.glyphs.size(), 3u);
    EXPECT_EQ(static_cast<const TWdChar&>(*c.glyphs[1]).code, 0x82A0);
    // A glyph points at a decoration inside the contents it was read into, not at a copy.
    EXPECT_EQ(c.glyphs[1]->deco, &c.decorations.At(1));
    const auto& v = static_cast<const TWdOpeVar&>(*c.glyphs[2]);
    EXPECT_TRUE(v.stored);
    EXPECT_EQ(v.text, "a + 1");  // the source the captured values are kept under
    // Version 0 has no wait field for variables, so it reads as 0.
    EXPECT_EQ(v.wait, 0);
    // Written back as it came.
    TTpWord w;
    // An engine loading the block and saving it at the same version must give the builder's bytes
    // back.
    w.LoadBlock(b.Bytes());
    EXPECT_EQ(w.SaveBlock(0), b.Bytes());
}

// Which fields the given version carries: wide borders with shadows, wait and link on variables,
// and expressions stored as text.
struct VersionCase {
    int32_t version;
    bool wide_borders, var_wait, var_text;
};

TEST(TextBlock, FieldsOfEachVersion) {
    const VersionCase cases[] = {
        {99, false, false, false}, {100, true, false, false}, {101, true, true, false},
        {102, true, true, true},   {116, true, true, true},
    };
    for (const VersionCase& c : cases) {
        BlockBuilder b(c.version);
        // Narrow versions pass a border of 1, because a one-byte border reads back only as a flag.
        b.Deco(1, -1, 0, 0, c.wide_borders ? 3 : 1, "", "", 2, 0x445566);
        // Type 10 is read as a history variable, as the check below shows.
        b.Var(10, 0, "x", 40, "go");
        const TextBlockContents r = ReadTextBlock(b.Bytes(), "t");
        EXPECT_EQ(r.version, c.version);
        EXPECT_EQ(r.decorations.At(0).border_width, c.wide_borders ? 3 : 1) << c.version;
        EXPECT_EQ(r.decorations.At(0).shadow_width, c.wide_borders ? 2 : 0) << c.version;
        EXPECT_EQ(r.decorations.At(0).shadow_color, c.wide_borders ? 0x445566 : 0) << c.version;
        ASSERT_EQ(r.glyphs.size(), 1u);
        EXPECT_EQ(r.glyphs[0]->type, WdType::HistChar);
        const auto& v = static_cast<const TWdOpeVar&>(*r.glyphs[0]);
        EXPECT_EQ(v.wait, c.var_wait ? 40 : 0) << c.version;
        EXPECT_EQ(v.link, c.var_wait ? "go" : "") << c.version;
        EXPECT_EQ(v.stored, !c.var_text) << c.version;
        EXPECT_EQ(v.text, "x");
        TTpWord w;
        w.LoadBlock(b.Bytes());
        // Writing at the case's own version gives back exactly the bytes it was read from.
        EXPECT_EQ(w.SaveBlock(c.version), b.Bytes()) << c.version;
    }
}

TEST(TextBlock, EveryGlyphType) {
    BlockBuilder b(102);
    // A border of -1 is passed as it is and stored as an int32.
    b.Deco(1, -1, 0, 0, -1, "", "");
    // A negative wait is kept as written.
    b.Char('x', 0, "link", -500);
    b.Raw({2, 2});  // align right
    b.Raw({3, 1});  // a line end that ends the page
    b.Raw({0x84});  // indent (the high bit is ignored)
    b.Raw({5});     // undent
    // An event is type 6 followed by its value string; a leading 0x01 makes it an end event, and
    // the reader strips that byte and sets the flag.
    b.Raw({6}, 1);
    b.Str("\x01stop");  // an end event
    b.Raw({6}, 1);
    b.Str("go");
    // A picture is type 9, then link, wait, source and the vertical alignment byte; 4 reads as
    // kImgTop.
    b.Raw({9}, 1);
    b.Str("ln");
    PutI32(b.glyphs, 7);
    b.Str("pic.png");
    PutU8(b.glyphs, 4);
    const TextBlockContents c = ReadTextBlock(b.Bytes(), "t");
    // Eight glyphs, one for each Char and each Raw with a count.
    ASSERT_EQ(c.glyphs.size(), 8u);
    const auto& ch = static_cast<const TWdChar&>(*c.glyphs[0]);
    EXPECT_EQ(ch.link, "link");
    EXPECT_EQ(ch.wait, -500);
    EXPECT_EQ(static_cast<const TWdOpeAlign&>(*c.glyphs[1]).align, kAlignRight);
    EXPECT_TRUE(static_cast<const TWdOpeReturn&>(*c.glyphs[2]).clear);
    EXPECT_EQ(c.glyphs[3]->type, WdType::Indent);
    EXPECT_EQ(c.glyphs[4]->type, WdType::Undent);
    const auto& end = static_cast<const TWdOpeEvent&>(*c.glyphs[5]);
    EXPECT_EQ(end.value, "stop");
    EXPECT_TRUE(end.end);
    EXPECT_EQ(end.Wait(), 1);
    const auto& go = static_cast<const TWdOpeEvent&>(*c.glyphs[6]);
    EXPECT_EQ(go.value, "go");
    EXPECT_FALSE(go.end);
    EXPECT_EQ(go.Wait(), 0);
    const auto& img = static_cast<const TWdImg&>(*c.glyphs[7]);
    EXPECT_EQ(img.link, "ln");
    EXPECT_EQ(img.wait, 7);
    EXPECT_EQ(img.source, "pic.png");
    EXPECT_EQ(img.valign, kImgTop);
}

TEST(TextBlock, AnUnknownGlyphTypeLosesTheRest) {
    // Type 0 and types above the known range are all unknown here.
    for (uint8_t unknown : {uint8_t(0), uint8_t(8), uint8_t(11), uint8_t(0x7F)}) {
        BlockBuilder b(102);
        b.Deco(1, -1, 0, 0, -1, "", "");
        b.Char('a', 0);
        // The unknown byte counts as a glyph, so the count still covers 'b'; reading stops there
        // and keeps only 'a'.
        b.Raw({unknown, 1, 2, 3}, 1);
        b.Char('b', 0);
        const TextBlockContents c = ReadTextBlock(b.Bytes(), "t");
        EXPECT_EQ(c.glyphs.size(), 1u) << int(unknown);
    }
}

TEST(TextBlock, DamagedBlocksFailNamingTheirPlace) {
    BlockBuilder b(102);
    b.Deco(1, -1, 0, 0, -1, "f", "r");
    b.Char('a', 0);
    b.Var(7, 0, "v");
    const std::string whole = b.Bytes();
    // Every cut is an error, never a crash.
    for (size_t n = 9; n < whole.size(); ++n)
        EXPECT_THROW(ReadTextBlock(whole.substr(0, n), "p.zsb(3)"), FormatError) << n;
    const struct {
        std::string bytes;
        const char* message;
    } cases[] = {
        {"TpWord1x2", "p.zsb(3): damaged text block at byte 0: the version is not three digits"},
        {std::string("TpWord102\xFF\xFF\xFF\x7F", 13),
         "p.zsb(3): damaged text block at byte 9: a count of 2147483647 is larger than the data"},
        {[] {
             BlockBuilder d(102);
             d.Char('a', 5);
             return d.Bytes();
         }(),
         "p.zsb(3): damaged text block at byte 17: decoration 5 does not exist"},
    };
    for (const auto& c : cases) {
        try {
            ReadTextBlock(c.bytes, "p.zsb(3)");
            // Reaching this line means the damaged bytes were accepted.
            ADD_FAILURE() << c.message;
        } catch (const FormatError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // A damaged block leaves an engine as it was.
    TTpWord w;
    // "ok" gives two glyphs sharing one decoration, checked below.
    w.SetText("ok");
    EXPECT_THROW(w.LoadBlock(whole.substr(0, 20)), FormatError);
    // The failed load left the earlier text in place.
    EXPECT_EQ(w.GlyphCount(), 2);
    EXPECT_EQ(w.Decorations().Count(), 1);
}

TEST(TextBlock, MarkupCompilesAndIsWrittenBackExactly) {
    const char* cases[] = {
        "こんにちは、世界。",
        "Hello, world!",
        "a  b   c",  // runs of spaces kept through the round trip
        " lead",
        "<B>太字</B>と<I>斜体</I>と<U><S>線</S></U>",
        "<FONT SIZE=24 COLOR=#FF8000>大きい</FONT>普通<FONT BORDER=2 BCOLOR=#000040 SHADOW=1 "
        "SCOLOR=#404040>縁</FONT>",
        "<FONT NAME=\"ＭＳ 明朝\">明朝</FONT>",
        "<RUBY VALUE=かんじ>漢字</RUBY>の<RUBY VALUE=よ>読</RUBY>み",
        "<NOBR>まとめて</NOBR>",
        "<A HREF=\"next.zsb:top\">次へ</A>と<A HREF=back.zsb>戻る</A>",
        "<WAIT VALUE=-500>……</WAIT>。<WAIT VALUE=0>速い</WAIT>",
        "行<BR>次の行<BR CLEAR>次のページ",
        "<DIV ALIGN=CENTER>中央</DIV>左<DIV ALIGN=RIGHT>右",
        "<INDENT>字下げ<UNDENT>",
        "<EVENT VALUE=voice01>声<EVENT END VALUE=\"a b\"><EVENT>",
        "<VAR NAME='name ++ \"さん\"'>です<HISTCHAR VALUE=when>",
        "<IMG SRC=face.png><IMG SRC=\"a b.png\" ALIGN=TOP><IMG SRC=c.png ALIGN=CENTER>",
        "\\<B\\> \\\\ \\\" \\%",
        "ソ表\\<",  // 0x5C as trail byte
    };
    // The same markup is compiled in four block forms, including the oldest.
    for (int32_t version : {0, 99, 101, 102}) {
        for (const char* c : cases) {
            const std::string markup = Sjis(c);
            std::string block;
            try {
                block = CompileMarkup(markup, version);
            } catch (const Error& e) {
                ADD_FAILURE() << c << ": " << e.what();
                continue;
            }
            int32_t v = -1;
            // Gives back markup and sets v to the version read from the block.
            std::optional<std::string> back = TextBlockToMarkup(block, &v);
            ASSERT_TRUE(back) << c << " at " << version;
            EXPECT_EQ(v, version);
            // Blocks are compared rather than markup text, so the markup may be spelled
            // differently as long as it compiles to the same bytes.
            EXPECT_EQ(CompileMarkup(*back, version), block) << c;
        }
    }
}

TEST(TextBlock, BlocksMarkupCannotStateStayBytes) {
    // Builds a version 102 block through the given function.
    auto block = [](auto build) {
        BlockBuilder b(102);
        build(b);
        return b.Bytes();
    };
    const std::string cases[] = {
        // Decorations in an order markup would not make.
        block([](BlockBuilder& b) {
            b.Deco(1, 0xFF, 0, 0, -1, "", "");
            b.Deco(1, -1, 0, 0, -1, "", "");
            b.Char('a', 1);
            b.Char('b', 0);
        }),
        // A reference count that does not count the characters.
        block([](BlockBuilder& b) {
            b.Deco(7, -1, 0, 0, -1, "", "");
            b.Char('a', 0);
        }),
        // A colour with a high byte, a tab, an alignment of 4.
        block([](BlockBuilder& b) {
            b.Deco(1, 0x01000000, 0, 0, -1, "", "");
            b.Char('a', 0);
        }),
        block([](BlockBuilder& b) {
            b.Deco(1, -1, 0, 0, -1, "", "");
            b.Char('\t', 0);
        }),
        block([](BlockBuilder& b) {
            // Alignment glyph with a value of 4.
            b.Raw({2, 4});
        }),
        // Damaged.
        std::string("TpWord102\x01", 10),
    };
    // Each of these blocks yields no markup at all.
    for (const std::string& c : cases) EXPECT_FALSE(TextBlockToMarkup(c, nullptr));
    EXPECT_FALSE(TextBlockToMarkup("", nullptr));
    // An empty text compiles to an empty block, even though an empty block gives no markup.
    EXPECT_EQ(CompileMarkup("", 102), "");
}

TEST(TextBlock, AnEngineRevealsABlockAsItRevealsItsMarkup) {
    const std::string markup =
        Sjis("<FONT SIZE=12>あ</FONT><A HREF=x>い</A><BR CLEAR>う<EVENT END VALUE=e>");
    TTpWord a, b;
    a.SetText(markup);
    b.LoadBlock(CompileMarkup(markup, kTextBlockVersion));
    EXPECT_EQ(a.SaveBlock(102), b.SaveBlock(102));
    // The end event of the markup keeps its 0x01; the block's has the flag.
    EXPECT_EQ(static_cast<const TWdOpeEvent&>(a.Glyph(4)).value,
              "\x01"
              "e");
    // Glyph 4 is the event: あ, い, the clearing line end and う come first.
    EXPECT_EQ(static_cast<const TWdOpeEvent&>(b.Glyph(4)).value, "e");
    EXPECT_TRUE(static_cast<const TWdOpeEvent&>(b.Glyph(4)).end);
}
