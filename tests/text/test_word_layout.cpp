// Layout without fonts: every character a square of its size (10 unless
// said), so widths are counted in characters. Line breaking with the no-break
// rules, runs, brackets, ruby groups and no-break spans; alignment, indent,
// empty rows, paging at the box height, page ends, and variables and
// pictures in rows.
#include <gtest/gtest.h>

#include "text/fontpixels.hpp"
#include "word_fixtures.hpp"

using namespace mivo;
using namespace mivo::testing;

namespace {

struct BreakCase {
    const char* markup;
    int32_t chars;  // the box width in characters
    const char* rows;
};

}  // namespace

TEST(WordLayout, LineBreaking) {
    const BreakCase cases[] = {
        // A word stays together; the space stays at the end of the first row.
        {"ABC DEF", 4, "ABC |DEF"},
        {"ABC DEF", 7, "ABC DEF"},
        {"ABC DEF", 3, "ABC |DEF"},   // a run wider than the room still starts a row
        {"ABCDEFGH", 3, "ABCDEFGH"},  // one long word overflows rather than breaking
        // Japanese breaks anywhere, but not before closing punctuation.
        {"あいうえお", 4, "あいうえ|お"},
        {"あいうえ」", 4, "あいう|え」"},
        {"あいうえ。", 4, "あいう|え。"},
        {"あいう、」か", 4, "あい|う、」か"},
        // An opening bracket at a row's end goes to the next row with what follows.
        {"あいう「え」", 4, "あいう|「え」"},
        {"あいう（ＡＢ）", 4, "あいう|（ＡＢ）"},
        {"あい「「え", 4, "あい|「「え"},
        {"ab (cd) ef", 5, "ab |(cd) |ef"},
        // A no-break span and a ruby group stay together.
        {"あい<NOBR>うえお</NOBR>か", 4, "あい|うえおか"},
        {"あいう<RUBY VALUE=かんじ>漢字</RUBY>だ", 4, "あいう|漢字だ"},
        {"あい<RUBY VALUE=x>漢</RUBY><RUBY VALUE=x>字</RUBY>", 3, "あい|漢字"},
        // Spaces never start a row: a space counts with the word before it.
        {"あいう  え", 4, "あいう |え"},
        {"あいう  え", 3, "あい|う え"},
        // Line ends.
        {"あ<BR>い<BR><BR>う", 10, "あ|い||う"},
        {"<BR>", 10, ""},
    };
    for (const BreakCase& c : cases) {
        Laid l;
        l.Lay(Sjis(c.markup), c.chars * 10);
        EXPECT_EQ(l.Rows(), Sjis(c.rows)) << c.markup;
    }
}

TEST(WordLayout, WithoutAWidthLimitRowsEndOnlyAtLineEnds) {
    Laid l;
    l.Lay(Sjis("あいうえおかきくけこ<BR>さし"), 0);
    EXPECT_EQ(l.Rows(), Sjis("あいうえおかきくけこ|さし"));
    EXPECT_EQ(l.word.LayoutWidth(), 100);
}

struct PageCase {
    const char* markup;
    int32_t chars, height, line_space;
    const char* rows;
};

TEST(WordLayout, PagingAtTheBoxHeight) {
    const PageCase cases[] = {
        {"あいうえおかきく", 2, 30, 0, "あい|うえ|おか / きく"},
        {"あいうえおかきく", 2, 29, 0, "あい|うえ / おか|きく"},
        {"あいうえおかきく", 2, 30, 1, "あい|うえ / おか|きく"},  // the line spacing counts
        {"あいうえおかきく", 2, 5, 0,
         "あい / うえ / おか / きく"},  // a page's first row always stays
        {"あ<BR CLEAR>い<CLEAR>う", 10, 100, 0, "あ / い / う"},
        {"あ<BR>い<BR>う<BR>え", 10, 20, 0, "あ|い / う|え"},  // empty rows too
        {"<FONT SIZE=20>あ</FONT>い<BR>う", 10, 25, 0, "あい / う"},
    };
    for (const PageCase& c : cases) {
        Laid l;
        l.word.LineSpace = c.line_space;
        l.Lay(Sjis(c.markup), c.chars * 10, c.height);
        EXPECT_EQ(l.Rows(), Sjis(c.rows)) << c.markup << " in " << c.height;
    }
    // Paging off: one page however long.
    Laid l;
    l.word.Paging = false;
    l.Lay(Sjis("あいうえおかきく"), 20, 10);
    EXPECT_EQ(l.Rows(), Sjis("あい|うえ|おか|きく"));
}

TEST(WordLayout, RowsStackWithLineSpacingAndShareTheirBottom) {
    Laid l;
    l.word.LineSpace = 4;
    l.Lay(Sjis("あ<FONT SIZE=20>い</FONT><BR><BR>う"), 100);
    ASSERT_EQ(l.pages.size(), 1u);
    const auto& rows = l.pages[0]->rows;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->y, 0);
    EXPECT_EQ(rows[0]->height, 20);
    EXPECT_EQ(rows[1]->y, 24);
    EXPECT_EQ(rows[1]->height,
              20);  // an empty row is as high as a space of the last character's font
    EXPECT_EQ(rows[2]->y, 48);
    // Cells are aligned at the bottom of the row.
    EXPECT_EQ(rows[0]->glyphs[0]->y, 10);
    EXPECT_EQ(rows[0]->glyphs[1]->y, 0);
    EXPECT_EQ(l.pages[0]->page_height, 58);
}

struct CellCase {
    const char* markup;
    int32_t width, height;
};

TEST(WordLayout, CellsGrowWithItalicRubyBorderAndShadow) {
    const CellCase cases[] = {
        {"x", 10, 10},
        {"<I>x", 12, 10},
        {"<RUBY VALUE=a>x", 10, 15},
        {"<FONT BORDER=2>x", 14, 14},
        {"<FONT SHADOW=3>x", 13, 13},
        {"<FONT SIZE=20 BORDER=1 SHADOW=2><I><RUBY VALUE=a>x", 28, 34},
        {"<FONT SIZE=1><RUBY VALUE=a>x", 1, 2},  // ruby at least one pixel
    };
    for (const CellCase& c : cases) {
        Laid l;
        l.Lay(c.markup, 100);
        const TWdGlyph& g = *l.pages[0]->rows[0]->glyphs[0];
        EXPECT_EQ(g.width, c.width) << c.markup;
        EXPECT_EQ(g.height, c.height) << c.markup;
    }
    // The box defaults stand in for negative widths.
    Laid l;
    l.word.BorderWidth = 1;
    l.word.ShadowWidth = 1;
    l.Lay("x<FONT BORDER=0>y", 100);
    EXPECT_EQ(l.pages[0]->rows[0]->glyphs[0]->width, 13);
    EXPECT_EQ(l.pages[0]->rows[0]->glyphs[1]->width, 11);
}

TEST(WordLayout, AlignmentAndIndent) {
    Laid l;
    l.Lay(Sjis("あ<DIV ALIGN=CENTER>いう<BR></DIV><DIV "
               "ALIGN=RIGHT>え</DIV><BR>お<INDENT>かきくけこさ<UNDENT><BR>し"),
          50);
    const auto& rows = l.pages[0]->rows;
    ASSERT_EQ(l.Rows(), Sjis("あいう|え|おかきくけ|こさ|し"));
    // An alignment mark in an empty row changes that row; here the row has begun.
    EXPECT_EQ(rows[0]->glyphs[0]->x, 0);
    EXPECT_EQ(rows[1]->align, kAlignRight);
    EXPECT_EQ(rows[1]->glyphs[0]->x, 40);
    // The indent is the width of the row at the mark.
    EXPECT_EQ(rows[3]->glyphs[0]->type, WdType::Space);
    EXPECT_EQ(rows[3]->glyphs[0]->width, 10);
    EXPECT_EQ(rows[3]->glyphs[1]->x, 10);
    EXPECT_EQ(rows[4]->glyphs[0]->x, 0);
    Laid c;
    c.Lay(Sjis("<DIV ALIGN=CENTER>あい"), 50);
    EXPECT_EQ(c.pages[0]->rows[0]->glyphs[0]->x, 15);
}

TEST(WordLayout, VariablesShowTheirValueCapturedOrEvaluated) {
    TableWordHost host;
    host.env.Declare("name", script::PT_STR).SetStr(Sjis("太郎"));
    host.env.Declare("two", script::PT_STR).SetStr("a\rb");
    Laid l(&host);
    l.Lay(Sjis("<VAR NAME=name>さん、<VAR NAME=two>!<VAR NAME=\"nothing(\"><HISTCHAR VALUE=name>"),
          200);
    EXPECT_EQ(l.Rows(), Sjis("太郎さん、a|b!"));
    EXPECT_EQ(l.word.CollectValues(*l.pages[0]), Sjis("name=太郎\r\ntwo=a\x01"
                                                      "b\r\n"));
    // Captured values win over the variables; history variables show when asked.
    l.pages.clear();
    l.word.SetValues(Sjis("name=花子\r\n"));
    l.word.Prepare(0, -1, true);
    l.word.Layout(0, -1, l.pages);
    EXPECT_EQ(l.Rows(), Sjis("花子さん、a|b!花子"));
}

TEST(WordLayout, PicturesTakeTheSizeOfTheirFirstFrame) {
    TableWordHost host;
    host.pictures["face.png"] = {30, 20};
    Laid l(&host);
    l.Lay("a<IMG SRC=face.png ALIGN=TOP>b<IMG SRC=face.png>c<IMG SRC=gone.png>d", 200);
    const auto& gs = l.pages[0]->rows[0]->glyphs;
    ASSERT_EQ(gs.size(), 7u);
    EXPECT_EQ(gs[1]->width, 30);
    EXPECT_EQ(gs[1]->y, 0);
    EXPECT_EQ(gs[2]->y, 10);  // characters at the row's bottom
    EXPECT_EQ(gs[3]->y, 0);
    EXPECT_EQ(gs[5]->width, 0);  // a missing picture takes no room
    EXPECT_EQ(gs[6]->x, 90);
}

TEST(WordLayout, PagesCoverEveryPositionOnce) {
    Laid l;
    l.Lay(Sjis("<DIV ALIGN=RIGHT>あいう<BR CLEAR><DIV ALIGN=LEFT>えお<EVENT VALUE=x>"), 20, 10);
    ASSERT_EQ(l.Rows(), Sjis("あい / う / えお"));
    std::vector<std::pair<int32_t, int32_t>> ranges;
    for (const auto& p : l.pages) ranges.emplace_back(p->first_pos, p->last_pos);
    EXPECT_EQ(ranges, (std::vector<std::pair<int32_t, int32_t>>{{0, 2}, {3, 4}, {5, 8}}));
}

TEST(WordLayout, FontMeasuredWidthsWhenTheFontCannotChange) {
    ASSERT_TRUE(IpaFontsPresent());
    TPixelFontManager pixels;
    TFontPixelManager fonts(IpaService(), pixels);
    TableWordHost host;
    host.fonts = &fonts;
    Laid l(&host);
    l.word.FontChangeable = false;
    l.Lay(Sjis("Wiあ"), 0, 0, 20);
    const auto& gs = l.pages[0]->rows[0]->glyphs;
    // IPA Gothic in a 20-pixel cell: half-width letters advance 10, kana 19
    // (the cell is ascent and descent, the em a little smaller).
    EXPECT_EQ(gs[0]->width, 10);
    EXPECT_EQ(gs[1]->width, 10);
    EXPECT_EQ(gs[2]->width, 19);
}
