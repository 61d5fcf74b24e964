// Golden pictures of the text engine with the IPA fonts: ruby over its
// group, bordered and shadowed characters joined in runs, a hovered link, a
// variable's value, a picture, and a page caught half-way through its
// fade-in. Run with --update-golden to rewrite them, then look at them.
#include <gtest/gtest.h>

#include "graphics/golden.hpp"
#include "text/fontpixels.hpp"
#include "text/markup_writer.hpp"
#include "text/text_block.hpp"
#include "word_fixtures.hpp"

using namespace mivo;
using namespace mivo::testing;

namespace {

const char* const kSample =
    "<RUBY VALUE=かんじ>漢字</RUBY>に<RUBY VALUE=ルビ>振</RUBY>り仮名。"
    "<FONT BORDER=2 BCOLOR=#602020 SHADOW=2 SCOLOR=#202020>縁と影の文字</FONT>、"
    "<A HREF=\"next.zsb\">次のページへ</A>。<BR>"
    "ようこそ、<FONT COLOR=#FFE060><VAR NAME=name></FONT>さん<IMG SRC=star ALIGN=CENTER>"
    "「かぎかっこ」が行の頭に来ないように折り返します。<BR>"
    "<I>Latin words stay whole</I>, and <B>bold</B> too.";

class WordPictures : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(IpaFontsPresent()) << "the IPA fonts are missing: run make setup";
        host.fonts = &fonts;
        host.env.Declare("name", script::PT_STR).SetStr(Sjis("太郎"));
        host.pictures["star"] = {14, 14, 1, 0x00C0FF};
    }

    // The page painted at (8, 6) onto a dark surface.
    const TDIBSurface& Paint(TWdPage& page, TTpWord& word) {
        target.Fill(uint32_t(target.ColorToPixel(0x402818)));
        word.DrawX = 8;
        word.DrawY = 6;
        page.Paint(target, TRect{0, 0, 376, 172});
        return target.Bitmap();
    }

    TDIBX target{376, 172, 32};

    TPixelFontManager pixels;
    TFontPixelManager fonts{IpaService(), pixels};
    TableWordHost host;
};

}  // namespace

TEST_F(WordPictures, APageWithRubyBordersALitLinkAndAVariable) {
    Laid l(&host);
    l.word.TextColor = 0xFFFFFF;
    l.word.LinkColor = 0xFFB060;
    l.word.HoverColor = 0x60FF60;
    l.word.TextSpeed = 0;
    l.word.FadeTime = 0;
    l.Lay(Sjis(kSample), 360, 160, 18);
    ASSERT_EQ(l.pages.size(), 1u) << l.Rows();
    TWdPage& p = *l.pages[0];
    p.Start(true);
    p.Step(16);
    p.Step(16);
    // The pointer over the link's first character.
    const TWdGlyph* first = nullptr;
    for (const auto& row : p.rows)
        for (const TWdGlyph* g : row->glyphs)
            if (!first && g->IsReal() && static_cast<const TWdReal*>(g)->link_id == 0) first = g;
    ASSERT_TRUE(first);
    p.SetHover(first->x + 2, first->y + 2);
    std::string link;
    ASSERT_TRUE(p.LinkAt(first->x + 2, first->y + 2, &link, nullptr));
    EXPECT_EQ(link, "next.zsb");
    ExpectGolden("word_page", Paint(p, l.word));
}

TEST_F(WordPictures, HalfWayThroughTheFadeIn) {
    Laid l(&host);
    l.word.TextColor = 0xFFFFFF;
    l.word.FadeTime = 400;
    l.Lay(Sjis(kSample), 360, 160, 18);
    TWdPage& p = *l.pages[0];
    p.Start(true);
    for (int f = 0; f < 20; ++f) p.Step(16);
    ExpectGolden("word_fading", Paint(p, l.word));
}

TEST_F(WordPictures, RubyWiderThanItsBaseSpillsOverButTakesNoRoom) {
    Laid l(&host);
    l.word.TextSpeed = 0;
    l.Lay(Sjis("あ<RUBY VALUE=ながいるび>字</RUBY>い"), 200, 0, 20);
    const auto& gs = l.pages[0]->rows[0]->glyphs;
    ASSERT_EQ(gs.size(), 3u);
    // The base keeps its cell: 20 wide, 30 high with the ruby's 10 above.
    EXPECT_EQ(gs[1]->x, 20);
    EXPECT_EQ(gs[1]->width, 20);
    EXPECT_EQ(gs[1]->height, 30);
    EXPECT_EQ(gs[2]->x, 40);
    l.pages[0]->Start(true);
    l.pages[0]->Step(16);
    l.word.RenderPage(*l.pages[0], 32);
    // Five ruby characters of 10 over 20 pixels: drawn beyond both sides.
    const TRect drawn = static_cast<const TWdReal*>(gs[1])->drawn;
    EXPECT_LT(drawn.left, 20);
    EXPECT_GT(drawn.right, 40);
    EXPECT_LT(drawn.top, 10);  // above the base, whose cell starts at 10
}

// A text block written back as markup reads as it was written (a look or a
// link closed where its characters end, not after the line end that
// follows) and shows the very same page as the markup it was made from.
TEST_F(WordPictures, TextWrittenBackAsMarkupShowsTheSamePage) {
    struct Case {
        const char* written;
        const char* back;  // nullptr: as written
    } cases[] = {
        {"<FONT COLOR=#FFD080>ミオ</FONT><BR>「やっと着いたね」<BR CLEAR><FONT "
         "COLOR=#FFD080>ミオ</FONT><BR>「ね」",
         nullptr},
        {"「どっち？」<BR>　<A HREF=left>左の小道</A>　　<A HREF=right>右の坂道</A>", nullptr},
        {"<B>太字</B><BR><I>斜体</I><BR CLEAR><WAIT VALUE=-400>……</WAIT>", nullptr},
        {"<A HREF=\"next.zsb\">リンク</A><BR CLEAR>次", "<A HREF=next.zsb>リンク</A><BR CLEAR>次"},
        {"<font color=#ffd080>ミオ<br></font>「ね」", "<FONT COLOR=#FFD080>ミオ</FONT><BR>「ね」"},
        {"<RUBY VALUE=ほしみ>星見</RUBY><BR><DIV ALIGN=CENTER><NOBR>丘</NOBR></DIV>",
         "<RUBY VALUE=ほしみ>星見</RUBY><BR><DIV ALIGN=CENTER><NOBR>丘</NOBR><DIV ALIGN=LEFT>"},
    };
    for (const Case& c : cases) {
        const std::string written = Sjis(c.written);
        const std::string block = CompileMarkup(written, kTextBlockVersion);
        std::optional<std::string> back = TextBlockToMarkup(block, nullptr);
        ASSERT_TRUE(back) << c.written;
        EXPECT_EQ(*back, Sjis(c.back ? c.back : c.written));
        EXPECT_EQ(CompileMarkup(*back, kTextBlockVersion), block) << c.written;
        std::vector<uint32_t> shown[2];
        for (int k = 0; k < 2; ++k) {
            Laid l(&host);
            l.word.TextColor = 0xFFFFFF;
            l.word.LinkColor = 0xFFB060;
            l.word.TextSpeed = 0;
            l.word.FadeTime = 0;
            l.Lay(k == 0 ? written : *back, 360, 160, 18);
            ASSERT_FALSE(l.pages.empty());
            l.pages[0]->Start(true);
            l.pages[0]->Step(16);
            const TDIBSurface& s = Paint(*l.pages[0], l.word);
            for (int y = 0; y < s.Height(); ++y)
                for (int x = 0; x < s.Width(); ++x) shown[k].push_back(s.GetPixel(x, y));
        }
        EXPECT_TRUE(shown[0] == shown[1]) << c.written;
    }
}
