// The reveal, frame by frame: waits scaled by the text speed, absolute
// waits, the fade-in, the finish reported once, pauses, rows below the box,
// event marks and the order of their reports, links under the pointer and
// their light, the caret, and the records of the settings and of a page.
#include <gtest/gtest.h>

#include <array>

#include "data/streams.hpp"
#include "word_fixtures.hpp"

using namespace mivo;
using namespace mivo::testing;

namespace {

// Steps a page until it finishes (at most `limit` steps); the frame numbers
// (from 1) at which each character appeared, written "frame:chars".
std::string Timeline(TWdPage& page, int32_t ms, int limit = 400) {
    std::string out;
    for (int f = 1; f <= limit; ++f) {
        TWordStep s = page.Step(ms);
        if (!s.text.empty()) out += (out.empty() ? "" : " ") + std::to_string(f) + ":" + s.text;
        if (s.finished) return out + " end@" + std::to_string(f);
    }
    return out;
}

struct TimeCase {
    const char* markup;
    int32_t speed;
    const char* timeline;
};

}  // namespace

TEST(WordReveal, WaitsScaledByTheTextSpeed) {
    const TimeCase cases[] = {
        // 50 ms a character at speed 256, 10 ms frames; the first step counts no time.
        {"abc", 256, "1:a 6:b 11:c end@12"},
        {"abc", 512, "1:a 11:b 21:c end@22"},
        {"abc", 128, "1:a 4:b 6:c end@7"},
        {"abc", 0, "1:abc end@2"},
        {"abc", -1, "1:abc end@2"},
        // A negative wait is milliseconds whatever the speed, unless it is negative too.
        {"<WAIT VALUE=-500>ab</WAIT>c", 1024, "1:a 51:b 101:c end@102"},
        {"<WAIT VALUE=-500>ab</WAIT>c", -1, "1:abc end@2"},
        // A wait of 256 waits the text speed in milliseconds.
        {"<WAIT VALUE=256>ab", 100, "1:a 11:b end@12"},
        // Several characters in one frame when the waits are short.
        {"<WAIT VALUE=4>abcdef", 256, "1:a 2:bc 3:def end@4"},
        // Line ends and marks take no time of their own.
        {"a<WAIT VALUE=0><BR></WAIT>b", 256, "1:a 6:b end@7"},
    };
    for (const TimeCase& c : cases) {
        Laid l;
        l.word.TextSpeed = c.speed;
        l.word.FadeTime = 0;
        l.Lay(c.markup, 200);
        l.pages[0]->Start(true);
        EXPECT_EQ(Timeline(*l.pages[0], 10), c.timeline) << c.markup << " at " << c.speed;
    }
}

TEST(WordReveal, GlyphsFadeInOverTheFadeTime) {
    Laid l;
    l.word.FadeTime = 1000;
    l.Lay("ab", 200);
    TWdPage& p = *l.pages[0];
    p.Start(true);
    auto& a = static_cast<TWdReal&>(*p.rows[0]->glyphs[0]);
    auto& b = static_cast<TWdReal&>(*p.rows[0]->glyphs[1]);
    EXPECT_EQ(a.alpha, 0);
    std::vector<int32_t> alphas;
    for (int f = 0; f < 8; ++f) {
        p.Step(100);
        alphas.push_back(a.alpha);
    }
    // 100 ms × 256 / 1000 = 25 steps of alpha a frame, the rest carried on.
    EXPECT_EQ(alphas, (std::vector<int32_t>{0, 25, 51, 76, 102, 128, 153, 179}));
    EXPECT_EQ(b.alpha, 179);  // 'b' waits 50 ms: revealed in the second step
    EXPECT_TRUE(p.Revealing());
    // With no fade time a glyph shows fully in the step after it appears.
    Laid m;
    m.word.FadeTime = 0;
    m.Lay("a", 200);
    m.pages[0]->Start(true);
    m.pages[0]->Step(16);
    EXPECT_EQ(static_cast<TWdReal&>(*m.pages[0]->rows[0]->glyphs[0]).alpha, 255);
}

TEST(WordReveal, TheFinishIsReportedOnceAfterTheLastGlyphFadedIn) {
    Laid l;
    l.word.FadeTime = 2000;
    l.Lay("a", 200);
    TWdPage& p = *l.pages[0];
    p.Start(true);
    int finishes = 0, at = 0;
    for (int f = 1; f <= 40; ++f)
        if (p.Step(100).finished) ++finishes, at = f;
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(at, 22);  // 20 steps of 12.8 to reach 255, the step after they end
    EXPECT_TRUE(p.Finished());
    EXPECT_FALSE(p.Revealing());
    // Started again from its beginning, it reports again.
    p.Start(true);
    EXPECT_FALSE(p.Finished());
}

TEST(WordReveal, PausedRevealsNothingButFadesGoOn) {
    Laid l;
    l.word.FadeTime = 0;
    l.Lay("abc", 200);
    TWdPage& p = *l.pages[0];
    p.Start(true);
    EXPECT_EQ(p.Step(10).text, "a");
    l.word.Paused = true;
    for (int f = 0; f < 20; ++f) EXPECT_EQ(p.Step(10).text, "");
    EXPECT_EQ(static_cast<TWdReal&>(*p.rows[0]->glyphs[0]).alpha, 255);
    l.word.Paused = false;
    // The wait does not run while paused.
    for (int f = 0; f < 4; ++f) EXPECT_EQ(p.Step(10).text, "");
    EXPECT_EQ(p.Step(10).text, "b");
}

TEST(WordReveal, RowsBelowTheBoxWaitUntilScrolledTo) {
    Laid l;
    l.word.Paging = false;
    l.word.TextSpeed = 0;
    l.Lay("a<BR>b<BR>c", 200, 20);
    TWdPage& p = *l.pages[0];
    p.Start(true);
    EXPECT_EQ(p.Step(10).text, "ab");
    EXPECT_EQ(p.Step(10).text, "");
    p.SetScroll(10);
    EXPECT_EQ(p.Step(10).text, "c");
}

TEST(WordReveal, EventsReportInOrderOnceTheirGlyphsAreShown) {
    struct EventCase {
        const char* markup;
        bool flag;
        const char* timeline;  // frames of characters, and "frame!event"
    };
    const EventCase cases[] = {
        {"a<EVENT VALUE=x>b", true, "1:a 6!x 7:b"},
        {"a<EVENT VALUE=x><EVENT VALUE=y>b", true, "1:a 6!x 6!y 7:b"},
        {"<EVENT VALUE=x>ab", true, "1!x 2:a 7:b"},
        {"a<EVENT VALUE=x>b", false, "1:a 6:b"},
        {"a<EVENT END VALUE=x>b", true, "1:a 6!\x01x 7:b"},
    };
    for (const EventCase& c : cases) {
        Laid l;
        l.word.FadeTime = 0;
        l.word.EventFlag = c.flag;
        std::string out;
        int frame = 0;
        l.word.OnEvent = [&](const std::string& v) {
            out += (out.empty() ? "" : " ") + std::to_string(frame) + "!" + v;
        };
        l.Lay(c.markup, 200);
        l.pages[0]->Start(true);
        for (frame = 1; frame <= 30; ++frame) {
            const std::string t = l.pages[0]->Step(10).text;
            if (!t.empty()) out += (out.empty() ? "" : " ") + std::to_string(frame) + ":" + t;
        }
        EXPECT_EQ(out, c.timeline) << c.markup;
    }
    // An event waits for the glyphs before it to finish fading in.
    Laid l;
    l.word.FadeTime = 1000;
    l.word.EventFlag = true;
    l.word.TextSpeed = 0;
    int reported = 0;
    l.word.OnEvent = [&](const std::string&) { ++reported; };
    l.Lay("a<EVENT VALUE=x>", 200);
    l.pages[0]->Start(true);
    int frames = 0;
    while (!reported && frames < 100) l.pages[0]->Step(100), ++frames;
    EXPECT_EQ(frames, 11);
}

TEST(WordReveal, ABlocksEndEventHoldsTheReveal) {
    TTpWord w;
    w.SetText("ab");
    TTpWord blockwise;
    std::string block = w.SaveBlock(102);
    {
        // "a", an end event, "b": made through markup and read from its block.
        TTpWord m;
        m.SetText("a<EVENT END VALUE=x>b");
        blockwise.LoadBlock(m.SaveBlock(102));
    }
    blockwise.FadeTime = 0;
    blockwise.TextSpeed = 0;
    blockwise.EventFlag = true;
    std::vector<std::string> events;
    blockwise.OnEvent = [&](const std::string& v) { events.push_back(v); };
    std::vector<std::unique_ptr<TWdPage>> pages;
    blockwise.Prepare(0, -1, false);
    blockwise.Layout(0, -1, pages);
    pages[0]->Start(true);
    EXPECT_EQ(pages[0]->Step(10).text, "a");  // the end event stops the step
    EXPECT_EQ(events, std::vector<std::string>{"x"});
    EXPECT_EQ(pages[0]->Step(10).text, "b");
}

TEST(WordReveal, LinksUnderThePointerAndTheirLight) {
    Laid l;
    l.word.TextSpeed = 0;
    l.word.FadeTime = 0;
    l.Lay(Sjis("<A HREF=\"go.zsb:a\">行く</A>と<A HREF=\"stay.zsb\">残る</A><A "
               "HREF=\"stay.zsb\">!</A>"),
          200);
    TWdPage& p = *l.pages[0];
    p.Start(true);
    p.Step(10);
    struct LinkCase {
        int32_t x, y;
        bool hit;
        const char* target;
        const char* text;
    };
    const LinkCase cases[] = {
        {0, 5, true, "go.zsb:a", "行く"},
        {19, 9, true, "go.zsb:a", "行く"},
        {25, 5, false, "", ""},
        {35, 5, true, "stay.zsb", "残る!"},  // neighbouring links of one target are one link
        {55, 5, true, "stay.zsb", "残る!"},
        {65, 5, false, "", ""},
        {5, 10, false, "", ""},
    };
    for (const LinkCase& c : cases) {
        std::string target, text;
        EXPECT_EQ(p.LinkAt(c.x, c.y, &target, &text), c.hit) << c.x;
        EXPECT_EQ(target, c.target) << c.x;
        EXPECT_EQ(text, Sjis(c.text)) << c.x;
    }
    l.word.TakeChanged();
    p.SetHover(5, 5);
    EXPECT_EQ(p.hover_link, 0);
    const std::vector<TRect> lit = l.word.TakeChanged();
    EXPECT_EQ(lit, (std::vector<TRect>{MakeRect(0, 0, 10, 10), MakeRect(10, 0, 10, 10)}));
    p.SetHover(5, 5);
    EXPECT_TRUE(l.word.TakeChanged().empty());
    p.SetHover(-1, -1);
    EXPECT_EQ(p.hover_link, -1);
    EXPECT_EQ(l.word.TakeChanged().size(), 2u);
}

TEST(WordReveal, TheCaretStandsAtTheNextGlyph) {
    Laid l;
    l.word.FadeTime = 0;
    l.Lay("ab<BR>c", 200);
    TWdPage& p = *l.pages[0];
    p.Start(true);
    std::vector<std::array<int32_t, 3>> got;
    for (int f = 0; f < 25; ++f) {
        if (!p.Step(10).text.empty())
            got.push_back({l.word.CaretX, l.word.CaretY, l.word.CaretHeight});
    }
    // After "a" the caret is at "b", after "b" at the line end, after "c" behind it.
    EXPECT_EQ(got, (std::vector<std::array<int32_t, 3>>{{10, 0, 10}, {20, 0, 10}, {10, 10, 10}}));
}

TEST(WordReveal, APageStateRecordRestoresTheReveal) {
    TableWordHost host;
    host.env.Declare("v", script::PT_STR).SetStr("xy");
    Laid l(&host);
    l.word.FadeTime = 1000;
    l.word.EventFlag = true;
    l.Lay("ab<VAR NAME=v>cd<BR>ef", 200);
    TWdPage& p = *l.pages[0];
    p.Start(true);
    for (int f = 0; f < 12; ++f) p.Step(10);
    TMemoryStream s;
    p.SaveState(s);
    // scroll, row, glyph, finished, events, then a, b, v, c, d (row 0) and e, f.
    EXPECT_EQ(s.Size(), int64_t(4 * 3 + 1 + 4 + 4 * 5 + 4 * 2));
    // The same text laid out again takes the state.
    Laid m(&host);
    m.word.FadeTime = 1000;
    m.Lay("ab<VAR NAME=v>cd<BR>ef", 200);
    TWdPage& q = *m.pages[0];
    q.Start(true);
    s.SetPosition(0);
    q.LoadState(s);
    EXPECT_EQ(s.Position(), s.Size());
    EXPECT_EQ(q.next_row, p.next_row);
    EXPECT_EQ(q.next_glyph, p.next_glyph);
    for (size_t r = 0; r < p.rows.size(); ++r)
        for (size_t g = 0; g < p.rows[r]->glyphs.size(); ++g) {
            if (!p.rows[r]->glyphs[g]->IsReal()) continue;
            const auto& a = static_cast<const TWdReal&>(*p.rows[r]->glyphs[g]);
            const auto& b = static_cast<const TWdReal&>(*q.rows[r]->glyphs[g]);
            // Glyphs still fading in are saved shown.
            const bool fading = std::find(p.fading.begin(), p.fading.end(), &a) != p.fading.end();
            EXPECT_EQ(b.alpha, fading ? 255 : a.alpha) << r << "/" << g;
        }
    // A damaged position ends the reveal rather than pointing outside the page.
    TMemoryStream bad;
    WriteInt32(bad, 0);
    WriteInt32(bad, 7);
    WriteInt32(bad, 99);
    WriteBool(bad, false);
    WriteStr(bad, "");
    for (int k = 0; k < 7; ++k) WriteInt32(bad, 255);
    bad.SetPosition(0);
    q.LoadState(bad);
    EXPECT_FALSE(q.Revealing());
}

struct SettingsCase {
    int32_t version;
    int64_t bytes;  // read of what the writer wrote
    bool shadow_colour, widths, changeable;
};

TEST(WordReveal, TheSettingsRecordOfEachVersion) {
    const SettingsCase cases[] = {
        {109, 75, false, false, false}, {110, 79, true, false, false}, {111, 87, true, true, false},
        {140, 87, true, true, false},   {141, 88, true, true, true},
    };
    for (const SettingsCase& c : cases) {
        TTpWord a;
        a.DrawX = 1, a.DrawY = 2, a.FontSize = 3, a.FontName = "name", a.TextColor = 4,
        a.BoxHeight = 5;
        a.BoxWidth = 6, a.Antialias = 1, a.LineSpace = 7, a.Paging = false, a.LinkColor = 8,
        a.HoverColor = 9;
        a.FadeTime = 10, a.BorderColor = 11, a.GlobalAlpha = 12, a.Paused = true, a.CaretX = 13,
        a.CaretY = 14;
        a.TextSpeed = 15, a.EventFlag = true, a.ShadowColor = 16, a.BorderWidth = 17,
        a.ShadowWidth = 18;
        a.FontChangeable = false;
        TMemoryStream s;
        a.SaveSettings(s);
        ASSERT_EQ(s.Size(), 88);
        s.SetPosition(0);
        TTpWord b;
        b.LoadSettings(s, c.version);
        EXPECT_EQ(s.Position(), c.bytes) << c.version;
        EXPECT_EQ(b.DrawY, 2);
        EXPECT_EQ(b.FontName, "name");
        EXPECT_EQ(b.Paging, false);
        EXPECT_EQ(b.Paused, true);
        EXPECT_EQ(b.TextSpeed, 15);
        EXPECT_EQ(b.EventFlag, true);
        EXPECT_EQ(b.ShadowColor, c.shadow_colour ? 16 : 0) << c.version;
        EXPECT_EQ(b.BorderWidth, c.widths ? 17 : 0) << c.version;
        EXPECT_EQ(b.ShadowWidth, c.widths ? 18 : 0) << c.version;
        EXPECT_EQ(b.FontChangeable, !c.changeable) << c.version;
    }
}
