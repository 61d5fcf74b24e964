// The text commands in running games: a text put into a box and the wait
// until the box is cleared, texts that are empty or damaged, the history
// commands and functions, read marks; and text blocks in page sources.
#include <gtest/gtest.h>

#include "components/text/mes.hpp"
#include "game_harness.hpp"
#include "scenario/command.hpp"
#include "scenario/page_source.hpp"
#include "text/markup_writer.hpp"
#include "text/rows_text.hpp"

using namespace mivo;
using mivo::testing::RowsText;

namespace {

// Looks the name up in the game's world and returns the component only when its kind is LT_MES.
// Any other kind, or a name no component has, gives nullptr, so callers can ASSERT on the result
// before using it.
TMivoMes* MesNamed(GameHarness& g, const std::string& name) {
    TMivoComponent* c = g.World().FindObject(name);
    return c && c->GetCompoType() == LT_MES ? static_cast<TMivoMes*>(c) : nullptr;
}

}  // namespace

// TextIns with wait=TRUE holds the start page at that command. The Calc after it must not run
// until another page clears the box, so "after" stays 0 through 30 frames and becomes 1 only after
// clear.zsb runs TextClr.
TEST(TextCommands, TextInsWaitsUntilTheBoxIsCleared) {
    GameHarness g({{"start",
                    "VarNew name=\"after\" type=int value=0 scope=global runon\n"
                    "MesNew NAME=\"\\\"mes\\\"\" WIDTH=100 HEIGHT=40 FONTHEIGHT=10 DELAY=0 runon\n"
                    "TextIns text=\"あいう<BR>えお\" box=\"\\\"mes\\\"\" markread=TRUE wait=TRUE\n"
                    "Calc expr=\"after = 1\"\n"
                    "Wait\n"},
                   {"clear", "TextClr box=\"\\\"mes\\\"\"\n"}});
    g.Frames(30);
    TMivoMes* box = MesNamed(g, "mes");
    ASSERT_TRUE(box);
    // RowsText joins the box's rows with "|", so the <BR> shows as the split between "あいう" and
    // "えお". The expected text goes through Utf8ToSjis so both sides use the same encoding.
    EXPECT_EQ(RowsText(box->Pages), Utf8ToSjis("あいう|えお"));
    EXPECT_EQ(box->HistoryMode, 1);
    EXPECT_EQ(box->HistoryKey, "start.zsb");
    // HistoryLine counts the page's commands from zero: VarNew is 0, MesNew 1, TextIns 2. The read
    // mark checked below uses the same index.
    EXPECT_EQ(box->HistoryLine, 2);
    EXPECT_TRUE(box->CurrentPage()->Finished());
    EXPECT_EQ(g.Var("after"), "0");
    EXPECT_TRUE(g.Host().marks.IsRead("start.zsb", 2, 0));
    g.Event("clear.zsb");
    g.Frames(3);
    EXPECT_EQ(box->GetCount(), 0);
    EXPECT_EQ(g.Var("after"), "1");
}

// Three TextIns commands show nothing: one has no text, one has a damaged block and one names a
// box no component has. Each lets the page go on even with wait=TRUE, so two frames are enough for
// the Calc to set "after" and leave the box empty.
TEST(TextCommands, EmptyAndDamagedTextsOnlyMoveOn) {
    GameHarness g({{"start",
                    "VarNew name=\"after\" type=int value=0 scope=global runon\n"
                    "MesNew NAME=\"\\\"mes\\\"\" WIDTH=100 HEIGHT=40 runon\n"
                    "TextIns box=\"\\\"mes\\\"\" wait=TRUE runon\n"
                    "TextIns text=hex:5470576F72643130320102 box=\"\\\"mes\\\"\" wait=TRUE runon\n"
                    "TextIns text=\"x\" box=\"\\\"nobox\\\"\" wait=TRUE runon\n"
                    "Calc expr=\"after = 1\"\n"
                    "Wait\n"}});
    g.Frames(2);
    EXPECT_EQ(g.Var("after"), "1");
    EXPECT_EQ(MesNamed(g, "mes")->GetCount(), 0);
    // One line names the page and the command.
    const std::string trace = g.TraceText();
    // The trace counts source lines from one: the damaged TextIns is the fourth line, shown as
    // start.zsb(4), while HistoryLine and read marks count from zero.
    EXPECT_NE(trace.find("  (TextIns: start.zsb(4): damaged text block at byte 9: "),
              std::string::npos)
        << trace;
}

TEST(TextCommands, HistoriesAndReadMarks) {
    GameHarness g(
        {{"start",
          "VarNew name=\"r\" type=str value=\"\\\"\\\"\" scope=global runon\n"
          "MesNew NAME=\"\\\"mes\\\"\" WIDTH=100 HEIGHT=40 FONTHEIGHT=10 DELAY=0 runon\n"
          "MesNew NAME=\"\\\"log\\\"\" TOP=100 WIDTH=100 HEIGHT=100 FONTHEIGHT=10 DELAY=0 runon\n"
          "FormatHist component=\"\\\"log\\\"\" format=\"\\\"log\\\"\" runon\n"
          "TextIns text=\"one\" box=\"\\\"mes\\\"\" markread=TRUE wait=FALSE\n"
          "Wait time=300\n"
          "TextIns text=\"two<BR>2\" box=\"\\\"mes\\\"\" markread=TRUE wait=FALSE\n"
          "Wait time=300\n"
          "TextClr box=\"\\\"mes\\\"\"\n"
          "CallHist box=\"\\\"log\\\"\" first=0 count=1000 flag=FALSE format=\"\\\"log\\\"\"\n"
          "Calc expr=\"r = @HistoryCount ++ \\\",\\\" ++ GetHistoryCount(\\\"log\\\") ++ \\\",\\\" "
          "++ "
          "GetHistoryCount(\\\"none\\\")\"\n"
          "Calc expr=\"@HistoryMaxCount = 7\"\n"
          "Calc expr=\"r = r ++ \\\",\\\" ++ @HistoryMaxCount ++ \\\",\\\" ++ "
          "SetHistoryMaxCount(\\\"log\\\", "
          "5)\"\n"
          "Calc expr=\"r = r ++ \\\",\\\" ++ GetHistoryMaxCount(\\\"log\\\") ++ \\\",\\\" ++ "
          "SetHistoryMaxCount(\\\"x\\\", 1)\"\n"
          "Wait\n"},
         {"clear", "ClrHist\nClrRead\n"}});
    g.Frames(60);
    // The fields of r in order: @HistoryCount 2, GetHistoryCount("log") 1, an unknown format -1,
    // @HistoryMaxCount read back as 7, SetHistoryMaxCount on "log" TRUE, the new maximum 5, and
    // FALSE for the unknown name "x".
    EXPECT_EQ(g.Var("r"), "2,1,-1,7,TRUE,5,FALSE");
    TMivoMes* log = MesNamed(g, "log");
    ASSERT_TRUE(log);
    EXPECT_EQ(log->HistoryMode, 2);
    // CallHist copied the history into the log box, and the <BR> of the second text splits it into
    // the rows "two" and "2".
    EXPECT_EQ(RowsText(log->Pages), "one|two|2");
    TMivoHistoryFormat* f = g.Host().histories.FindFormat("log");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->FontHeight, 10);
    EXPECT_EQ(f->Width, 100);
    EXPECT_EQ(f->Height, 100);
    EXPECT_EQ(f->History.Size(), 30);
    // Indexes 4 and 6 are the two TextIns commands, counted from zero.
    EXPECT_TRUE(g.Host().marks.IsRead("start.zsb", 4, 0));
    EXPECT_TRUE(g.Host().marks.IsRead("start.zsb", 6, 0));
    g.Event("clear.zsb");
    g.Frames(2);
    // ClrHist empties each format's history, and ClrRead drops every read mark.
    EXPECT_EQ(f->History.Size(), 0);
    EXPECT_EQ(g.Host().histories.Count(), 2);  // the formats stay
    EXPECT_EQ(g.Host().marks.Count(), 0);
}

TEST(TextCommands, TextBlocksInPageSourcesAreMarkup) {
    const std::string source =
        "page version=116 result=int\n"
        "TextIns text=\"<B>太字</B>と<A HREF=\\\"next.zsb\\\">リンク</A><BR CLEAR>次\" "
        "box=\"\\\"mes\\\"\" wait=TRUE\n"
        "TextIns text=\"old\" textversion=99 box=\"\\\"mes\\\"\"\n"
        "TextIns text=hex:0102 box=\"\\\"mes\\\"\"\n";
    TPage page;
    BuildPageFromSource(source, "t.src", "t.zsb", page);
    // A TextIns without textversion is stored as the block CompileMarkup makes from the Shift_JIS
    // text with 102.
    EXPECT_EQ(
        page.At(0).StrAt(0),
        CompileMarkup(Utf8ToSjis("<B>太字</B>と<A HREF=\"next.zsb\">リンク</A><BR CLEAR>次"), 102));
    // The textversion=99 attribute is kept in the stored block's first nine bytes.
    EXPECT_EQ(page.At(1).StrAt(0).substr(0, 9), "TpWord099");
    // DumpPageSource writes the page back as source. It drops the quotes around the HREF value,
    // keeps textversion, and keeps a hex block as hex. Building the dump again must give the same
    // serialized page.
    const std::string dump = DumpPageSource(page);
    // A link closes where its characters end, as it was written.
    EXPECT_NE(
        dump.find("TextIns text=\"<B>太字</B>と<A HREF=next.zsb>リンク</A><BR CLEAR>次\" box="),
        std::string::npos)
        << dump;
    EXPECT_NE(dump.find("TextIns text=\"old\" textversion=99 box="), std::string::npos) << dump;
    EXPECT_NE(dump.find("TextIns text=hex:0102 box="), std::string::npos) << dump;
    TPage again;
    BuildPageFromSource(dump, "t.src", "t.zsb", again);
    EXPECT_EQ(again.Serialize(), page.Serialize());
    // Markup that cannot make a block names its place.
    TPage bad;
    try {
        BuildPageFromSource("TextIns text=\"<A>x</A>\"\n", "b.src", "b.zsb", bad);
        FAIL();
    } catch (const FormatError& e) {
        EXPECT_EQ(std::string(e.what()), "b.src:1: <A>タグにHREF値がありません");
    }
}
