// The message box: page starts and their read flag, the reveal held while
// the start handler runs, the events of a page, links under the pointer and
// clicks on them, hits that fall through between links, the playing state,
// plain text through PR_TEXT, and the saved record rebuilt after loading.
#include <gtest/gtest.h>

#include "data/streams.hpp"
#include "text_fixture.hpp"

using namespace mivo;
using namespace mivo::testing;

namespace {

const char* kTwoPages = "あいう<CLEAR>えお";

}  // namespace

TEST_F(TextTest, PageStartsSayWhetherThePageWasReadBefore) {
    text.Page("p.zsb", {kTwoPages});
    TMivoMes* box = Mes("mes", 10, 10, 100, 40);
    box->OnPlayStart = "h.zsb";
    struct Step {
        const char* what;
        int32_t index;  // -1: the text command
        bool run_out;
        const char* param;  // of the start event
    };
    const Step steps[] = {
        {"first page, new", -1, true, "0"},
        {"second page, new", 1, false, "0"},  // left before it finished
        {"first page again, read", 0, true, "1"},
        {"second page again, still unread", 1, true, "0"},
        {"the text again, read", -1, true, "1"},
        {"second page, now read", 1, true, "1"},
    };
    for (const Step& s : steps) {
        if (s.index < 0)
            TextIns(*box, "p.zsb", 0, true);
        else
            box->SetIndex(s.index);
        EXPECT_EQ(TakeEvents(), std::vector<std::string>{std::string("mes:101(") + s.param + ")"})
            << s.what;
        if (s.run_out) RunOut(*box);
        TakeEvents();
    }
    EXPECT_TRUE(text.marks.IsRead("p.zsb", 0, 0));
    EXPECT_TRUE(text.marks.IsRead("P.ZSB", 0, 1));  // page names without regard to case
    // Text set by a script is neither marked nor registered.
    box->SetTextProperty("x");
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"mes:101(0)"});
    EXPECT_EQ(box->HistoryMode, 0);
}

TEST_F(TextTest, ThePageWaitsForItsStartHandler) {
    text.Page("p.zsb", {"abc"});
    TMivoMes* box = Mes("mes", 0, 0, 100, 40);
    box->OnPlayStart = "h.zsb";
    box->OnPlaying = "play.zsb";
    TextIns(*box, "p.zsb", 0, false);
    for (int i = 0; i < 5; ++i) Frame();
    // The start event still waits (or runs): nothing is revealed.
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"mes:101(0)"});
    Frame();
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"mes:32(a)"});
}

TEST_F(TextTest, TheEventsOfAPage) {
    text.Page("p.zsb", {"ab<EVENT VALUE=mid>c"});
    TMivoMes* box = Mes("mes", 0, 0, 100, 40);
    box->OnPlaying = "play.zsb";
    box->OnPlayEnd = "end.zsb";
    box->SetOnNotify("note.zsb");
    TextIns(*box, "p.zsb", 0, false);
    std::vector<std::string> all;
    for (int i = 0; i < 20; ++i) {
        Frame();
        for (std::string& e : TakeEvents()) all.push_back(std::to_string(i) + " " + e);
    }
    // 50 ms a character in 16 ms frames; the frame after the notify mark counts no time.
    EXPECT_EQ(all, (std::vector<std::string>{"0 mes:32(a)", "4 mes:32(b)", "7 mes:33(mid)",
                                             "8 mes:32(c)", "9 mes:43"}));
}

TEST_F(TextTest, PlayingStaysTrueUntilTheLastPageHasFinished) {
    text.Page("p.zsb", {"a<CLEAR>b<CLEAR>c"});
    TMivoMes* box = Mes("mes", 0, 0, 100, 40);
    TextIns(*box, "p.zsb", 0, false);
    EXPECT_EQ(Get(*box, PR_COUNT), "3");
    EXPECT_EQ(Get(*box, PR_PLAYING), "TRUE");
    RunOut(*box);
    EXPECT_EQ(Get(*box, PR_PLAYING), "TRUE");  // pages follow
    EXPECT_EQ(box->PlayState(), 2);
    SetInt(*box, PR_INDEX, 2);
    EXPECT_EQ(Get(*box, PR_PLAYING), "TRUE");
    EXPECT_EQ(box->PlayState(), 0);
    RunOut(*box);
    EXPECT_EQ(Get(*box, PR_PLAYING), "FALSE");
    // Indexes outside the pages are ignored.
    SetInt(*box, PR_INDEX, 3);
    SetInt(*box, PR_INDEX, -1);
    EXPECT_EQ(Get(*box, PR_INDEX), "2");
    EXPECT_EQ(Get(*box, PR_TEXT), "c");
}

TEST_F(TextTest, LinksLightOnlyOnAFinishedPage) {
    text.Page("p.zsb", {"<A HREF=next.zsb>go</A>xx"});
    TMivoMes* box = Mes("mes", 20, 20, 100, 40);
    TextIns(*box, "p.zsb", 0, false);
    MoveTo(25, 25);
    Frame();
    ASSERT_TRUE(box->CurrentPage()->Revealing());
    EXPECT_EQ(box->CurrentPage()->hover_link, -1);
    RunOut(*box);
    Frame();
    EXPECT_EQ(box->CurrentPage()->hover_link, 0);
    MoveTo(45, 25);  // over "xx"
    Frame();
    EXPECT_EQ(box->CurrentPage()->hover_link, -1);
    MoveTo(25, 25);
    Frame();
    MoveTo(300, 200);  // away from the box
    Frame();
    EXPECT_EQ(box->CurrentPage()->hover_link, -1);
}

TEST_F(TextTest, ClicksOnLinksAndBetweenThem) {
    text.Page("p.zsb", {"<A HREF=\"a.zsb:top\">one</A> <A HREF=b.zsb>two</A>"});
    // Behind the box: siblings of one priority lie in the order of their names.
    TMivoBox* under = Box("back", 0, 0, 320, 240);
    under->OnLBtnDown = "back.zsb";
    TMivoMes* box = Mes("mes", 10, 10, 200, 40);
    box->OnLink = "link.zsb";
    box->OnLBtnDown = "box.zsb";
    TextIns(*box, "p.zsb", 0, false);
    RunOut(*box);
    struct ClickCase {
        bool capture;
        int32_t x;
        const char* event;
    };
    const ClickCase cases[] = {
        {false, 15, "mes:46(a.zsb:top,one)"},
        {false, 45, "mes:36(35,5)"},  // between links: the box's own press
        {false, 55, "mes:46(b.zsb,two)"},
        {true, 15, "mes:46(a.zsb:top,one)"},
        {true, 45, "back:36(45,15)"},  // with CaptureLink the press falls through
        {true, 250, "back:36(250,15)"},
    };
    for (const ClickCase& c : cases) {
        box->SetCaptureLink(c.capture);
        MoveTo(c.x, 15);
        Press();
        Frame();
        Release();
        Frame();
        std::vector<std::string> events = TakeEvents();
        ASSERT_FALSE(events.empty()) << c.x;
        EXPECT_EQ(events[0], c.event) << c.x << (c.capture ? " capturing" : "");
    }
    // A link event is not queued twice while one waits.
    box->SetCaptureLink(false);
    for (int i = 0; i < 2; ++i) {
        MoveTo(15, 15);
        Press();
        Frame();
        Release();
        Frame();
    }
    // The second press is the box's own.
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"mes:46(a.zsb:top,one)", "mes:36(5,5)"}));
}

TEST_F(TextTest, PlainTextThroughTheTextProperty) {
    TMivoMes* box = Mes("mes", 0, 0, 40, 20);
    SetStr(*box, PR_TEXT, "abcd efgh ijkl");
    EXPECT_EQ(Get(*box, PR_COUNT), "2");
    EXPECT_EQ(Get(*box, PR_INDEX), "0");
    EXPECT_EQ(Get(*box, PR_TEXT), "abcd \r\nefgh ");
    SetInt(*box, PR_INDEX, 1);
    EXPECT_EQ(Get(*box, PR_TEXT), "ijkl");
    SetStr(*box, PR_TEXT, "");
    EXPECT_EQ(Get(*box, PR_COUNT), "0");
    EXPECT_EQ(Get(*box, PR_TEXT), "");
    EXPECT_EQ(Get(*box, PR_PLAYING), "FALSE");
}

TEST_F(TextTest, PropertiesReachTheEngine) {
    TMivoMes* box = Mes("mes", 0, 0, 40, 20);
    SetInt(*box, PR_DELAY, -5);
    EXPECT_EQ(box->Engine.FadeTime, 0);
    SetInt(*box, PR_TEXTDELAY, 512);
    EXPECT_EQ(box->Engine.TextSpeed, 512);
    SetInt(*box, PR_ANTIALIAS, 0);
    EXPECT_EQ(box->Engine.Antialias, 0);
    SetInt(*box, PR_FONTCHANGEABLED, 0);
    SetStr(*box, PR_FONTNAME, "other");
    EXPECT_NE(box->Engine.FontName, "other");  // the font name is fixed while not changeable
    SetInt(*box, PR_FONTCHANGEABLED, 1);
    SetStr(*box, PR_FONTNAME, "other");
    EXPECT_EQ(Get(*box, PR_FONTNAME), "other");
    SetInt(*box, PR_WIDTH, 123);
    EXPECT_EQ(box->Engine.BoxWidth, 123);
    SetStr(*box, PR_ONPLAYING, "page.zsb:label");
    EXPECT_EQ(Get(*box, PR_ONPLAYING), "page.zsb:label");
    EXPECT_EQ(Get(*box, PR_COMPOTYPE), "13");
}

TEST_F(TextTest, TheSavedRecordRebuildsThePagesAsTheyWere) {
    text.Page("p.zsb", {"", "abcdefgh<CLEAR>ijk"});
    text.env.Declare("who", script::PT_STR).SetStr("Ann");
    TMivoMes* box = Mes("mes", 5, 6, 40, 20);
    box->OnPlayEnd = "end.zsb";
    TextIns(*box, "p.zsb", 1, true);
    for (int i = 0; i < 9; ++i) Frame();
    TMemoryStream s;
    box->SaveToStream(s);
    TMivoBaseList other(&text, nullptr, 320, 240);
    auto* copy = other.Create<TMivoMes>();
    s.SetPosition(0);
    copy->LoadFromStream(s, 141);
    EXPECT_EQ(s.Position(), s.Size());
    copy->SetParent(other.CurrentBase());
    copy->AfterLoad();
    EXPECT_EQ(copy->Name, "mes");
    EXPECT_EQ(copy->GetCount(), 2);
    EXPECT_EQ(copy->Index, 0);
    EXPECT_EQ(copy->HistoryMode, 1);
    EXPECT_EQ(copy->HistoryLine, 1);
    EXPECT_EQ(copy->OnPlayEnd, "end.zsb");
    const TWdPage& a = *box->CurrentPage();
    const TWdPage& b = *copy->CurrentPage();
    EXPECT_EQ(b.next_row, a.next_row);
    EXPECT_EQ(b.next_glyph, a.next_glyph);
    for (size_t r = 0; r < a.rows.size(); ++r)
        for (size_t g = 0; g < a.rows[r]->glyphs.size(); ++g) {
            if (!a.rows[r]->glyphs[g]->IsReal()) continue;
            EXPECT_EQ(static_cast<const TWdReal*>(b.rows[r]->glyphs[g])->alpha,
                      static_cast<const TWdReal*>(a.rows[r]->glyphs[g])->alpha);
        }
    // And the reveal goes on where it was.
    for (int i = 0; i < 200 && !copy->CurrentPage()->Finished(); ++i) {
        other.ProcessInput();
        other.Update();
    }
    EXPECT_TRUE(copy->CurrentPage()->Finished());
    // A record of plain text is rebuilt from its text.
    SetStr(*box, PR_TEXT, "plain");
    TMemoryStream t;
    box->SaveToStream(t);
    auto* plain = other.Create<TMivoMes>();
    t.SetPosition(0);
    plain->LoadFromStream(t, 141);
    plain->SetParent(other.CurrentBase());
    plain->AfterLoad();
    EXPECT_EQ(plain->GetText(), "plain");
}
