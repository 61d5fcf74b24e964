// Reading markup: the tokens of the one scan (escapes, quotes, spaces,
// blocks, preformatted parts), tags and their attributes, and what each tag
// does to the glyphs.
#include <gtest/gtest.h>

#include "core/error.hpp"
#include "text/markup.hpp"
#include "word_fixtures.hpp"

using namespace mivo;
using namespace mivo::testing;

namespace {

// Tokens written as T(text), <tag> or #(ignored), one after the other.
std::string Tokens(const std::string& markup) {
    // Lines are joined first, exactly as the engine joins them, then scanned; each token kind gets
    // its own notation.
    std::string out;
    for (const MarkupToken& t : TokenizeMarkup(JoinMarkupLines(markup))) {
        if (t.kind == MarkupToken::Text) out += "T(" + t.text + ")";
        if (t.kind == MarkupToken::Tag) out += t.text;
        if (t.kind == MarkupToken::Ignored) out += "#(" + t.text + ")";
    }
    return out;
}

// The glyphs of a text, characters as themselves and the rest by kind.
std::string Glyphs(const std::string& markup) {
    TTpWord w;
    w.SetText(markup);
    std::string out;
    for (int32_t i = 0; i < w.GlyphCount(); ++i) {
        const TWdGlyph& g = w.Glyph(i);
        switch (g.type) {
            case WdType::Char:
                // The code is appended back as bytes, so characters read as they were written in
                // the markup.
                sjis::AppendCode(out, static_cast<const TWdChar&>(g).code);
                break;
            case WdType::Return:
                out += static_cast<const TWdOpeReturn&>(g).clear ? "[CLR]" : "[BR]";
                break;
            case WdType::Align:
                // The alignment is shown as its number, which the glyph tests below compare.
                out += "[AL" + std::to_string(static_cast<const TWdOpeAlign&>(g).align) + "]";
                break;
            case WdType::Indent:
                out += "[IN]";
                break;
            case WdType::Undent:
                out += "[UN]";
                break;
            case WdType::Event:
                out += "[EV " + static_cast<const TWdOpeEvent&>(g).value + "]";
                break;
            case WdType::Var:
                out += "[VAR " + static_cast<const TWdOpeVar&>(g).text + "]";
                break;
            case WdType::HistChar:
                out += "[HIST " + static_cast<const TWdOpeVar&>(g).text + "]";
                break;
            case WdType::Img:
                out += "[IMG " + static_cast<const TWdImg&>(g).source + " " +
                       std::to_string(static_cast<const TWdImg&>(g).valign) + "]";
                break;
            default:
                // Any other glyph type shows as [?], so an unexpected glyph still appears in the
                // string.
                out += "[?]";
        }
    }
    return out;
}

struct Case {
    const char* in;
    const char* want;
};

}  // namespace

TEST(Markup, TheScanCutsTextAndTags) {
    const Case cases[] = {
        {"abc", "T(abc)"},
        {"a<B>b</B>c", "T(a)<B>T(b)</B>T(c)"},
        {"a  b   c", "T(a b c)"},                     // runs of spaces are one
        {"a\nb", "T(a b)"},                           // a line end is a space
        {"a \nb", "T(a b)"},                          // not after a space
        {"a\tb", "T(ab)"},                            // tabs go
        {"a\x14\x14z", "T(a z)"},                     // 0x14 is a space
        {"\\<B\\>x", "T(<)T(B)T(>)T(x)"},             // escaped brackets are text, never a tag
        {"\\\\ \\\" \\% \\{ \\}", "T(\\ \" % { })"},  // the other escapes
        {"\\q\\", "T(q)"},                            // other backslashes go
        {"\"<B>  x\"", "T(\"<B>  x\")"},              // quoted spans are copied
        {"\"a\nb\tc\"", "T(\"abc\")"},                // but line ends and tabs go
        {"a<!-- x <B> -->b", "T(a)#(<!-- x <B> -->)T(b)"},
        {"<script>if (a<b) c</SCRIPT>z", "#(<script>if (a<b) c</SCRIPT>)T(z)"},
        {"<!-- <!-- in --> still -->x", "#(<!-- <!-- in --> still -->)T(x)"},
        {"<A HREF=\"a>b\">x", "<A HREF=\"a>b\">T(x)"},  // a quoted '>' does not end the tag
        {"<FONT <X>>y", "<FONT <X>>T(y)"},              // nested brackets counted
        {"<B", "T(<B)"},                                // an unclosed tag is text
        {"<PRE>\na  b\nc</PRE>d", "<PRE>T(a  b)<BR>T(c)</PRE>T(d)"},
        {"<TEXTAREA>x\ty\nz</TEXTAREA>", "<TEXTAREA>T(x        y)T(z)</TEXTAREA>"},
        {"\x83\x5C\x83\x5C", "T(\x83\x5C\x83\x5C)"},  // a trail byte 0x5C is no backslash
    };
    // The input passes through JoinMarkupLines before the scan, as in Tokens.
    for (const Case& c : cases) EXPECT_EQ(Tokens(c.in), c.want) << c.in;
}

TEST(Markup, LinesJoinAsAStringListJoinsThem) {
    // \r\n, \n and \r each join as \r, and a single trailing line end is dropped: "a\r\n\r\n"
    // keeps one \r.
    const Case cases[] = {
        {"a\r\nb", "a\rb"}, {"a\nb", "a\rb"},     {"a\rb", "a\rb"},
        {"a\r\n", "a"},     {"a\r\n\r\n", "a\r"}, {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(JoinMarkupLines(c.in), c.want) << c.in;
}

TEST(Markup, TagsSplitIntoNameAndAttributes) {
    struct TagCase {
        const char* token;
        bool tag;
        const char* name;
        std::vector<std::pair<std::string, std::string>> attributes;
    };
    // Names and attribute keys come back in upper case, and values lose their single or double
    // quotes. A key without a value has an empty one, and "<>" is a tag with an empty name.
    const TagCase cases[] = {
        {"<b>", true, "B", {}},
        {"<font size=20 color=\"#FF0000\" name='ＭＳ 明朝'>",
         true,
         "FONT",
         {{"SIZE", "20"}, {"COLOR", "#FF0000"}, {"NAME", "ＭＳ 明朝"}}},
        {"<br clear>", true, "BR", {{"CLEAR", ""}}},
        {"<A HREF=\"p.zsb:top\">", true, "A", {{"HREF", "p.zsb:top"}}},
        {"<>", true, "", {}},
        {"<", false, "", {}},
        {"<!-- x>", false, "", {}},
        {"x>", false, "", {}},
    };
    for (const TagCase& c : cases) {
        TTag t;
        const std::string token = Sjis(c.token);
        ASSERT_EQ(ParseTag(token, t), c.tag) << c.token;
        if (!c.tag) continue;
        EXPECT_EQ(t.name, c.name) << c.token;
        std::vector<std::pair<std::string, std::string>> want;
        // Expected values are converted the same way as the token itself.
        for (auto [k, v] : c.attributes) want.emplace_back(k, Sjis(v.c_str()));
        EXPECT_EQ(t.attributes, want) << c.token;
    }
}

TEST(Markup, TagsMakeGlyphs) {
    // CENTER is 3, RIGHT 2, and a DIV without ALIGN 1. Closing a DIV brings back the enclosing
    // alignment. END marks an event with 0x01. VAR and HISTCHAR without a value and IMG without
    // SRC make no glyph. IMG alignment is 5 by default, 4 for top and 3 for center. Unknown tags
    // vanish.
    const Case cases[] = {
        {"ab<BR>c<BR CLEAR>d<CLEAR>", "ab[BR]c[CLR]d[CLR]"},
        {"<DIV ALIGN=CENTER>a<DIV ALIGN=right>b</DIV>c</DIV>d<DIV>",
         "[AL3]a[AL2]b[AL3]c[AL1]d[AL1]"},
        {"<INDENT>a<UNDENT>", "[IN]a[UN]"},
        {"<EVENT VALUE=go>x<EVENT VALUE=stop END><EVENT>", "[EV go]x[EV \x01stop][EV ]"},
        {"<VAR NAME=\"a + 1\"><VAR><HISTCHAR VALUE=h><HISTCHAR>", "[VAR a + 1][HIST h]"},
        {"<IMG SRC=a.png><IMG SRC=b.png ALIGN=top><IMG SRC=c.png align=CENTER><IMG>",
         "[IMG a.png 5][IMG b.png 4][IMG c.png 3]"},
        {"<UNKNOWN>a<B x=1>b</B>", "ab"},
        {"\\<B\\>", "<B>"},
        {"\"<B>\"", "\"<B>\""},
    };
    for (const Case& c : cases) EXPECT_EQ(Glyphs(c.in), c.want) << c.in;
}

TEST(Markup, ALinkNeedsATarget) {
    TTpWord w;
    try {
        // An A tag without HREF fails as the text is set.
        w.SetText("<A>x</A>");
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "<A>タグにHREF値がありません");
    }
    w.SetText("<A HREF=\"go.zsb\">x</A>y");
    EXPECT_EQ(static_cast<const TWdReal&>(w.Glyph(0)).link, "go.zsb");
    // The link ends at </A>, so 'y' has none.
    EXPECT_EQ(static_cast<const TWdReal&>(w.Glyph(1)).link, "");
}

struct LookCase {
    const char* markup;  // the look of the character 'x'
    TDecorate want;
};

// Only the last character of each markup is checked, against a decoration that starts from the
// defaults.
TEST(Markup, EachCharacterTakesTheLookOfTheState) {
    auto look = [](auto f) {
        TDecorate d;
        f(d);
        return d;
    };
    const LookCase cases[] = {
        {"x", TDecorate{}},
        {"<FONT COLOR=#FF0000>x", look([](TDecorate& d) { d.text_color = 0x0000FF; })},
        {"<FONT COLOR=#FF0000><FONT COLOR=red>x",
         look([](TDecorate& d) { d.text_color = 0x0000FF; })},
        {"<FONT COLOR=#FF0000></FONT>x", TDecorate{}},
        {"<FONT SIZE=20 BCOLOR=#102030 SCOLOR=#405060 NAME=abc BORDER SHADOW=3>x",
         look([](TDecorate& d) {
             d.font_size = 20;
             d.border_color = 0x302010;
             d.shadow_color = 0x605040;
             d.font_name = "abc";
             d.border_width = 1;
             d.shadow_width = 3;
         })},
        {"<FONT SIZE=big BORDER=-4>x", look([](TDecorate& d) { d.border_width = 0; })},
        {"<FONT SIZE=20><FONT COLOR=#000000>x", look([](TDecorate& d) {
             d.font_size = 20;
             d.text_color = 0;
         })},
        {"<B><I><U><S></I>x", look([](TDecorate& d) { d.style = 1 | 4 | 8; })},
        {"<NOBR>x", look([](TDecorate& d) { d.no_break = true; })},
        {"<RUBY VALUE=かな>x", look([](TDecorate& d) { d.ruby = Sjis("かな"); })},
        {"<RUBY VALUE=a></RUBY>x", TDecorate{}},
        {"</FONT></B></DIV>x", TDecorate{}},
    };
    for (const LookCase& c : cases) {
        TTpWord w;
        w.SetText(Sjis(c.markup));
        const TWdGlyph* x = nullptr;
        for (int32_t i = 0; i < w.GlyphCount(); ++i)
            if (w.Glyph(i).IsChar()) x = &w.Glyph(i);
        ASSERT_TRUE(x && x->deco) << c.markup;
        // The colour, size and border are printed on failure, since they are the likeliest to
        // differ.
        EXPECT_TRUE(x->deco->SameLook(c.want))
            << c.markup << ": colour " << x->deco->text_color << " size " << x->deco->font_size
            << " border " << x->deco->border_width;
    }
}

TEST(Markup, WaitsPushAndPopWithThePlayersDefaultBeneath) {
    TableWordHost host;
    host.wait = 30;
    TTpWord w(&host);
    // Traced: a 30, b -500, c -500 (a wait that is not a number repeats the current one), d -500
    // after its close, e 30, and f 30. The extra </WAIT> cannot pop the host's default.
    w.SetText("a<WAIT VALUE=-500>b<WAIT VALUE=x>c</WAIT>d</WAIT>e</WAIT>f");
    std::vector<int32_t> waits;
    for (int32_t i = 0; i < w.GlyphCount(); ++i) waits.push_back(w.Glyph(i).Wait());
    EXPECT_EQ(waits, (std::vector<int32_t>{30, -500, -500, -500, 30, 30}));
}

TEST(Markup, GlyphsOfOneLookShareOneDecoration) {
    TTpWord w;
    w.SetText("ab<B>c</B>d<B>e");
    // a, b and d share the plain look and c and e the bold one, so there are two decorations with
    // ref counts 3 and 2.
    ASSERT_EQ(w.Decorations().Count(), 2);
    EXPECT_EQ(w.Decorations().At(0).ref_count, 3);
    EXPECT_EQ(w.Decorations().At(1).ref_count, 2);
    EXPECT_EQ(w.Glyph(0).deco, w.Glyph(3).deco);
    EXPECT_EQ(w.Glyph(2).deco, w.Glyph(4).deco);
}
