// The message history and the read marks: chunk names kept once, entries
// and history pages in both modes with their limits, ranges of a page-mode
// history, showing history in a box, read marks per box, and the records of
// every version.
#include <gtest/gtest.h>

#include "core/error.hpp"
#include "data/streams.hpp"
#include "text_fixture.hpp"

using namespace mivo;
using namespace mivo::testing;

TEST(HistData, NamesAreKeptOnceForAPage) {
    TMivoHistData d;
    d.Add("a.zsb", 1, "", 10, -1, 0);
    d.Add("A.ZSB", 2, "", 20, -1, 0);
    d.Add("b.zsb", 3, "", 5, -1, 0);
    d.Add("b.zsb", 4, "", 5, -1, 0);
    EXPECT_EQ(d.Names, (std::vector<std::string>{"a.zsb", "", "b.zsb", ""}));
    EXPECT_EQ(d.NameOf(1), "a.zsb");
    EXPECT_EQ(d.NameOf(3), "b.zsb");
    EXPECT_EQ(d.Total, 40);
}

TEST_F(TextTest, EntryModeKeepsOneEntryAPageUpToItsLimit) {
    TMivoNewHistory& h = text.histories.Default().History;
    ASSERT_FALSE(h.PageMode());
    h.MaxCount = 3;
    TMivoHistoryFormat& f = text.histories.Default();
    const struct {
        const char* page;
        int32_t line;
    } shown[] = {{"a.zsb", 1}, {"a.zsb", 2}, {"b.zsb", 3}, {"b.zsb", 4}};
    for (const auto& e : shown) {
        h.BeginEntry(f, "mes", {100, 50}, e.page, "", 0, -1, 0, e.line);
        h.Commit(text, "other");  // another box commits nothing
        h.Commit(text, "mes");
    }
    ASSERT_EQ(h.Entries.size(), 3u);
    // The first went; the second took its name.
    EXPECT_EQ(h.Entries[0].Name, "a.zsb");
    EXPECT_EQ(h.Entries[0].Line, 2);
    EXPECT_EQ(h.Entries[1].Name, "b.zsb");
    EXPECT_EQ(h.Entries[2].Name, "");
    EXPECT_EQ(h.EntryName(2), "b.zsb");
    EXPECT_EQ(h.Entries[2].Size, (std::pair<int32_t, int32_t>{100, 50}));
    EXPECT_EQ(h.Count(), 3);
    EXPECT_EQ(h.Size(), 3);
    h.MaxCount = 0;
    for (int i = 0; i < 5; ++i) {
        h.BeginEntry(f, "mes", {100, 50}, "c.zsb", "", 0, -1, 0, i);
        h.Commit(text, "mes");
    }
    EXPECT_EQ(h.Count(), 8);
}

TEST_F(TextTest, PageModeStacksTextWhileItFitsTheHistoryPage) {
    // Four rows of 10 a history page; texts of one, two and three rows.
    text.Page("p.zsb", {"a", "bb<BR>b", "ccc<BR>c<BR>c", "dddd<CLEAR>d"});
    TMivoHistoryFormat& f = text.histories.GetFormat("log");
    f.FontHeight = 10;
    f.Width = 100;
    f.Height = 40;
    TMivoNewHistory& h = f.History;
    auto show = [&](int32_t line, int32_t first = 0, int32_t last = -1) {
        text.histories.BeginEntry("mes", {100, 40}, "p.zsb", "", 0, last, first, line);
        text.histories.CommitEntry(text, "mes");
    };
    show(0);
    show(1);
    ASSERT_TRUE(h.PageMode());
    ASSERT_EQ(h.Pages.size(), 1u);  // 10 + 20 fit into 40
    EXPECT_EQ(h.Pages[0].Heights, (std::vector<int32_t>{10, 20}));
    show(2);  // 30 more do not
    ASSERT_EQ(h.Pages.size(), 2u);
    EXPECT_EQ(h.Pages[1].Heights, (std::vector<int32_t>{30}));
    // A text of two pages makes two chunks, each with its range.
    show(3);
    ASSERT_EQ(h.Pages.size(), 3u);
    EXPECT_EQ(h.Pages[1].Heights, (std::vector<int32_t>{30, 10}));
    EXPECT_EQ(h.Pages[1].Firsts, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(h.Pages[1].Lasts, (std::vector<int32_t>{6, 4}));
    EXPECT_EQ(h.Pages[2].Firsts, (std::vector<int32_t>{5}));
    EXPECT_EQ(h.Pages[2].Lasts, (std::vector<int32_t>{5}));
    EXPECT_EQ(h.Size(), 30 + 40 + 10);
    // With a limit the oldest pages go.
    h.MaxCount = 2;
    show(0);
    EXPECT_EQ(h.Pages.size(), 2u);
    EXPECT_EQ(h.Pages[1].Lines, (std::vector<int32_t>{3, 0}));
    // The default format (no width) kept entries all along.
    EXPECT_EQ(text.histories.Default().History.Count(), 5);
}

TEST_F(TextTest, ACommandThatIsNoTextLeavesThePendingEntry) {
    text.Page("p.zsb", {"", "a"});
    TMivoHistoryFormat& f = text.histories.GetFormat("log");
    f.Width = 100;
    f.Height = 40;
    text.histories.BeginEntry("mes", {100, 40}, "p.zsb", "", 0, -1, 0, 0);
    text.histories.CommitEntry(text, "mes");
    EXPECT_EQ(f.History.PendingKey, "p.zsb");
    EXPECT_TRUE(f.History.Pages.empty());
    // A page the game no longer has is forgotten.
    text.histories.BeginEntry("mes", {100, 40}, "gone.zsb", "", 0, -1, 0, 1);
    text.histories.CommitEntry(text, "mes");
    EXPECT_EQ(f.History.PendingKey, "");
}

TEST(History, CollectRangeFindsTheChunksOfAPixelRange) {
    TMivoNewHistory h;
    h.Layout.BoxWidth = 100;
    h.Pages.resize(3);
    h.Pages[0].Add("a.zsb", 0, "", 10, -1, 0);
    h.Pages[0].Add("a.zsb", 1, "", 20, -1, 0);
    h.Pages[1].Add("b.zsb", 2, "", 30, -1, 0);
    h.Pages[2].Add("b.zsb", 3, "", 15, -1, 0);
    h.Pages[2].Add("c.zsb", 4, "", 15, -1, 0);
    struct RangeCase {
        int32_t a, h;
        std::vector<int32_t> lines;
        int32_t offset;
    };
    const RangeCase cases[] = {
        {0, 30, {0, 1}, 0},                          // exactly the first page
        {0, 10, {0}, 0},       {5, 10, {0, 1}, -5},  // a start inside a chunk
        {25, 10, {1, 2}, -15}, {30, 30, {2}, 0},    {31, 1000, {2, 3, 4}, -1},  // to the end
        {59, 2, {2, 3}, -29},  {90, 10, {}, 0},                                 // past the end
    };
    for (const RangeCase& c : cases) {
        TMivoHistData out;
        EXPECT_EQ(h.CollectRange(c.a, c.h, out), c.offset) << c.a << "+" << c.h;
        EXPECT_EQ(out.Lines, c.lines) << c.a << "+" << c.h;
        for (int i = 0; i < out.Count(); ++i) EXPECT_FALSE(out.NameOf(i).empty());
    }
    TMivoHistData out;
    h.CollectRange(30, 60, out);
    EXPECT_EQ(out.Names, (std::vector<std::string>{"b.zsb", "", "c.zsb"}));
}

TEST_F(TextTest, ShowingAHistoryInABox) {
    text.Page("p.zsb", {"one", "two", "three"});
    TMivoMes* reader = Mes("mes", 0, 0, 100, 40);
    TMivoMes* log = Mes("log", 0, 100, 100, 100);
    TMivoHistoryFormat& f = text.histories.GetFormat("log");
    f.FontHeight = 10;
    f.Width = 100;
    f.Height = 100;
    for (int line = 0; line < 3; ++line) {
        TextIns(*reader, "p.zsb", line, true);
        RunOut(*reader);
    }
    SetStr(*reader, PR_TEXT, "");  // the box moves on: the last page goes into the history
    ASSERT_EQ(f.History.Size(), 30);
    f.History.Show(0, 30, *log);
    EXPECT_EQ(log->HistoryMode, 2);
    EXPECT_EQ(log->Index, 0);
    EXPECT_EQ(RowsText(log->Pages), "one|two|three");
    f.History.Show(10, 20, *log);
    EXPECT_EQ(RowsText(log->Pages), "two|three");
    // The default format shows entries, each as the page it was.
    TMivoNewHistory& entries = text.histories.Default().History;
    ASSERT_EQ(entries.Count(), 3);
    entries.Show(1, 2, *log);
    EXPECT_EQ(RowsText(log->Pages), "two|three");
    EXPECT_EQ(log->CurrentPage()->rows[1]->y, 40);  // stacked by the box height that showed them
    log->AppendMode = 1;
    entries.Show(1, 2, *log);
    EXPECT_EQ(log->CurrentPage()->rows[1]->y, 10);  // stacked by their text
}

TEST(ReadMarks, MarksAreMadeForTheBoxThatSetThem) {
    TMivoReadList r;
    r.SetPending("mes", "p.zsb", 0, 3);
    r.Commit("other");
    EXPECT_FALSE(r.IsRead("p.zsb", 3, 0));
    r.Commit("mes");
    EXPECT_TRUE(r.IsRead("p.zsb", 3, 0));
    EXPECT_TRUE(r.PendingKey.empty());
    // A mark already made leaves the pending one in place.
    r.SetPending("mes", "P.ZSB", 0, 3);
    r.Commit("mes");
    EXPECT_EQ(r.PendingKey, "P.ZSB");
    EXPECT_EQ(r.Count(), 1);
    r.Clear();
    EXPECT_FALSE(r.IsRead("p.zsb", 3, 0));
    EXPECT_TRUE(r.PendingKey.empty());
}

TEST(ReadMarks, Record) {
    TMivoReadList r;
    for (int i = 0; i < 3; ++i) {
        r.SetPending("mes", i < 2 ? "a.zsb" : "b.zsb", i, 10 + i);
        r.Commit("mes");
    }
    r.SetPending("mes", "c.zsb", 7, 8);
    TMemoryStream s;
    r.SaveToStream(s);
    s.SetPosition(0);
    TMivoReadList back;
    back.LoadFromStream(s, 100);
    EXPECT_EQ(s.Position(), s.Size());
    EXPECT_TRUE(back.IsRead("a.zsb", 11, 1));
    EXPECT_TRUE(back.IsRead("b.zsb", 12, 2));
    EXPECT_EQ(back.PendingKey, "c.zsb");
    EXPECT_EQ(back.PendingPageIndex, 7);
    TMemoryStream again;
    back.SaveToStream(again);
    EXPECT_EQ(again.Bytes(), s.Bytes());
    // Status data below version 100 holds no marks.
    s.SetPosition(0);
    back.LoadFromStream(s, 99);
    EXPECT_EQ(back.Count(), 0);
    // A damaged count fails before allocating.
    TMemoryStream bad;
    WriteInt32(bad, 0x7FFFFFFF);
    bad.SetPosition(0);
    EXPECT_THROW(back.LoadFromStream(bad, 100), Error);
}

struct HistoryRecordCase {
    int32_t version;
    bool settings, values;
};

TEST(History, RecordsOfEachVersion) {
    TMivoNewHistory h;
    h.Entries = {{"a.zsb", 1, 0, {10, 20}}, {"", 2, 1, {30, 40}}};
    h.PendingKey = "p.zsb";
    h.PendingLine = 5;
    h.PendingPageIndex = 1;
    h.PendingSize = {7, 8};
    h.PendingBox = "mes";
    h.PendingValues = "v=1\r\n";
    h.MaxCount = 9;
    h.Layout.BoxWidth = 100;
    h.Layout.BoxHeight = 50;
    h.Pages.resize(1);
    h.Pages[0].Add("a.zsb", 3, "x=2\r\n", 12, -1, 0);
    TMemoryStream s;
    h.SaveToStream(s);
    s.SetPosition(0);
    TMivoNewHistory back;
    back.LoadFromStream(s, 141);
    EXPECT_EQ(s.Position(), s.Size());
    TMemoryStream again;
    back.SaveToStream(again);
    EXPECT_EQ(again.Bytes(), s.Bytes());
    // The old form: a string first, the entries as arrays, nothing after the pending box.
    TMemoryStream old;
    WriteStr(old, "ignored");
    WriteInt32(old, 2);
    WriteStr(old, "a.zsb");
    WriteStr(old, "");
    WriteInt32(old, 1);
    WriteInt32(old, 2);
    WriteInt32(old, 0);
    WriteInt32(old, 1);
    for (int32_t v : {10, 20, 30, 40}) WriteInt32(old, v);
    WriteStr(old, "p.zsb");
    WriteInt32(old, 5);
    WriteInt32(old, 1);
    WriteInt32(old, 7);
    WriteInt32(old, 8);
    WriteStr(old, "mes");
    old.SetPosition(0);
    TMivoNewHistory legacy;
    legacy.LoadFromStream(old, 112);
    EXPECT_EQ(old.Position(), old.Size());
    ASSERT_EQ(legacy.Entries.size(), 2u);
    EXPECT_EQ(legacy.Entries[1].Line, 2);
    EXPECT_EQ(legacy.Entries[1].Size, (std::pair<int32_t, int32_t>{30, 40}));
    EXPECT_EQ(legacy.PendingBox, "mes");
    EXPECT_TRUE(legacy.Pages.empty());
}

TEST(History, TheFormatsRecord) {
    TMivoHistoryFormatManager m;
    TMivoHistoryFormat& f = m.GetFormat("log");
    f.FontHeight = 16;
    f.Width = 300;
    f.History.MaxCount = 4;
    m.Default().History.Entries.push_back({"a.zsb", 1, 0, {1, 2}});
    TMemoryStream s;
    m.SaveToStream(s);
    s.SetPosition(0);
    TMivoHistoryFormatManager back;
    back.GetFormat("stale");
    back.LoadFromStream(s, 141);
    EXPECT_EQ(s.Position(), s.Size());
    EXPECT_EQ(back.Count(), 2);
    EXPECT_EQ(back.FindFormat("stale"), nullptr);
    ASSERT_NE(back.FindFormat("log"), nullptr);
    EXPECT_EQ(back.FindFormat("log")->Width, 300);
    EXPECT_EQ(back.FindFormat("log")->History.MaxCount, 4);
    EXPECT_EQ(back.FindFormat("LOG"), nullptr);  // format names count their case
    EXPECT_EQ(back.Default().History.Count(), 1);
    // Before version 135 a save holds the one history of the default format.
    TMemoryStream one;
    m.Default().History.SaveToStream(one);
    one.SetPosition(0);
    back.LoadFromStream(one, 124);
    EXPECT_EQ(back.Count(), 1);
    EXPECT_EQ(back.Default().History.Count(), 1);
    back.ClearHistories();
    EXPECT_EQ(back.Default().History.Count(), 0);
    back.GetFormat("x");
    back.Clear();
    EXPECT_EQ(back.Count(), 1);
}
