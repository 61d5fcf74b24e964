// Menus: items from text, the size of the list, the row under the pointer,
// scrolling at both ends by arrows, track, thumb and wheel, the keyboard
// cursor, selection with its events, opening and closing (at once, rolling,
// by a right click, by Escape), check marks and the saved record.
#include "choice_fixture.hpp"
#include "core/error.hpp"

namespace mivo::testing {
namespace {

// The scroll bar picture: seven parts of 5 × 10.
std::string ScrollVkx() {
    return PaintedVkx(35, 10, [](int32_t x, int32_t) { return (x / 5) * 0x20; });
}

TEST_F(ChoiceTest, ItemsComeFromTheLinesOfTheText) {
    struct Case {
        const char* text;
        std::vector<std::string> items;
        const char* stored;
    };
    const Case cases[] = {
        {"a\r\nb\r\n\r\n", {"a", "b"}, "a\r\nb"},  // no empty items at the end
        {"\x01\x02"
         "a\nb",
         {"a", "b"},
         "a\nb"},  // leading control characters go
        {"a\r\n\r\nb", {"a", "", "b"}, "a\r\n\r\nb"},
        {"  a  ", {"  a  "}, "  a  "},  // spaces stay
        {"", {}, ""},
        {"\r\n\r\n", {}, ""},
    };
    TMivoMenu* m = Menu("x", 4);
    for (const Case& c : cases) {
        m->SetItemChecked(0, true);
        m->SetTopIndex(1);
        m->SetText(c.text);
        ASSERT_EQ(m->GetCount(), int32_t(c.items.size())) << c.text;
        for (size_t i = 0; i < c.items.size(); ++i)
            EXPECT_EQ(m->GetItemText(int32_t(i)), c.items[i]);
        EXPECT_EQ(m->GetItemText(int32_t(c.items.size())), "");
        EXPECT_EQ(m->GetText(), c.stored);
        EXPECT_FALSE(m->GetItemChecked(0));  // every item unchecked
        EXPECT_EQ(m->TopIndex, 0);
    }
}

TEST_F(ChoiceTest, TheSizeFollowsItemsFrameAndParts) {
    // Frame pictures of different sizes: left column 5 wide at most, right 7,
    // top row 6 high, bottom 8.
    const int32_t sizes[9][2] = {{5, 6}, {3, 4}, {7, 6}, {5, 3}, {2, 2},
                                 {6, 3}, {4, 5}, {3, 3}, {7, 8}};
    for (int i = 0; i < 9; ++i)
        choices.files["f" + std::to_string(i) + ".vkx"] =
            Vkx({{sizes[i][0], sizes[i][1], 0x808080}});
    choices.files["scroll.vkx"] = ScrollVkx();
    choices.files["check.vkx"] = Vkx({{12, 9}});
    struct Case {
        int32_t rows, margin_x, margin_y, line_space, border;
        bool frame, scroll, check;
        int32_t width, height;
    };
    // "AB" is 15 wide, "ABCD" 31; a row is 16 high.
    const Case cases[] = {
        {5, 0, 0, 0, 0, false, false, false, 31, 32},
        {5, 3, 2, 4, 1, false, false, false, 31 + 2 + 6, 32 + 4 + 2 + 4},
        {1, 0, 0, 4, 0, false, true, false, 31 + 5, 16},  // one row shown: a scroll bar
        {5, 0, 0, 0, 0, false, true, false, 31, 32},      // all shown: none
        {5, 0, 0, 0, 0, false, false, true, 31 + 6, 32},
        {1, 1, 1, 2, 2, true, true, true, 31 + 4 + 5 + 7 + 2 + 5 + 6, 16 + 4 + 6 + 8 + 2},
        {0, 0, 0, 9, 0, true, false, false, 31 + 5 + 7, 6 + 8},  // no rows: no gaps either
    };
    for (const Case& c : cases) {
        TMivoMenu* m = Menu("AB\r\nABCD", c.rows);
        m->SetMarginX(c.margin_x);
        m->SetMarginY(c.margin_y);
        m->SetLineSpace(c.line_space);
        m->SetBorderWidth(c.border);
        for (int i = 0; i < 9; ++i)
            m->SetBorderSource(i, c.frame ? "f" + std::to_string(i) + ".vkx" : "");
        m->SetScrollSource(c.scroll ? "scroll.vkx" : "");
        m->SetCheckSource(c.check ? "check.vkx" : "");
        Frame();
        EXPECT_EQ(m->Width, c.width) << c.rows << " " << c.frame << c.scroll << c.check;
        EXPECT_EQ(m->Height, c.height) << c.rows << " " << c.frame << c.scroll << c.check;
        // A size set from outside does not last.
        SetPropInt(*m, PR_WIDTH, 999);
        Frame();
        EXPECT_EQ(m->Width, c.width);
        world->Destroy(m);
    }
}

TEST_F(ChoiceTest, PicturesTheGameLacksLeaveTheirPartEmpty) {
    TMivoMenu* m = Menu("AB", 4);
    m->SetBorderSource(0, "missing.vkx");
    m->SetScrollSource("missing.vkx");
    Frame();
    EXPECT_EQ(m->LeftW(), 0);
    EXPECT_EQ(m->ScrollW(), 0);
    EXPECT_EQ(m->Width, 15);
    EXPECT_TRUE(choices.traces.empty());
}

TEST_F(ChoiceTest, TheItemUnderThePointer) {
    // Rows 16 high, 6 apart, 2 of margin: the gap between two rows is split
    // in the middle.
    TMivoMenu* m = Menu(Items(10), 4);
    m->SetLineSpace(6);
    m->SetMarginY(2);
    Frame();
    ASSERT_EQ(m->Height, 4 * 16 + 3 * 6 + 4);
    const std::pair<int32_t, int32_t> cases[] = {
        {9, -1}, {10, 0}, {30, 0}, {31, 1}, {52, 1}, {53, 2}, {75, 3}, {95, 3}, {96, -1},
    };
    for (auto [y, item] : cases) EXPECT_EQ(m->ItemAt(12, y), item) << y;
    m->SetTopIndex(5);
    EXPECT_EQ(m->ItemAt(12, 31), 6);
    EXPECT_EQ(m->ItemAt(9, 31), -1);              // left of the list
    EXPECT_EQ(m->ItemAt(10 + m->Width, 31), -1);  // right of it
}

TEST_F(ChoiceTest, HoverEventsAndSelectionByMouse) {
    TMivoMenu* m = Menu("あ\r\nB\r\nC", 4);
    m->SetOnMapIn("in.zsb");
    m->SetOnMapOut("out.zsb");
    m->SetOnSelect("sel.zsb");
    MoveTo(12, 12);
    Frame();
    EXPECT_EQ(TakeKinds(), std::vector<std::string>{"104(" + Utf8ToSjis("あ") + ",0)"});
    MoveTo(12, 28);  // straight to the next item: only the way in
    Frame();
    EXPECT_EQ(TakeKinds(), std::vector<std::string>{"104(B,1)"});
    MoveTo(200, 200);
    Frame();
    EXPECT_EQ(TakeKinds(), std::vector<std::string>{"105(B,1)"});
    Click(12, 44);
    EXPECT_EQ(m->Index, 2);
    ASSERT_EQ(choices.selections.size(), 1u);
    EXPECT_EQ(choices.selections[0], (std::pair<std::string, int32_t>{"C", 2}));
    EXPECT_EQ(TakeKinds(), (std::vector<std::string>{"104(C,2)", "72(C,2)"}));
    // A press on the items that ends outside them chooses nothing.
    MoveTo(12, 12);
    Press();
    Frame();
    MoveTo(300, 12);
    Frame();
    Release();
    Frame();
    EXPECT_EQ(choices.selections.size(), 1u);
}

TEST_F(ChoiceTest, ScrollingStopsAtBothEnds) {
    TMivoMenu* m = Menu(Items(10), 4);
    struct Case {
        int32_t set, expected;
    };
    for (Case c : {Case{-3, 0}, Case{3, 3}, Case{6, 6}, Case{7, 6}, Case{100, 6}}) {
        m->SetTopIndex(c.set);
        EXPECT_EQ(m->TopIndex, c.expected) << c.set;
    }
    // Wheel: one row a notch, not beyond the ends.
    MoveTo(12, 12);
    Frame();
    m->SetTopIndex(0);
    Wheel(false);
    EXPECT_EQ(m->TopIndex, 0);
    Wheel(true);
    Wheel(true);
    EXPECT_EQ(m->TopIndex, 2);
    EXPECT_EQ(m->Hover, 2);  // the pointer lies over another item now
    m->SetTopIndex(6);
    Wheel(true);
    EXPECT_EQ(m->TopIndex, 6);
    // All rows shown: nothing scrolls.
    m->SetRowCount(10);
    EXPECT_EQ(m->TopIndex, 0);
    Wheel(true);
    EXPECT_EQ(m->TopIndex, 0);
    m->SetRowCount(20);
    m->SetTopIndex(2);
    EXPECT_EQ(m->TopIndex, 0);
}

TEST_F(ChoiceTest, AHeldArrowRepeatsAfterADelay) {
    choices.files["scroll.vkx"] = ScrollVkx();
    TMivoMenu* m = Menu(Items(10), 4);
    m->SetScrollSource("scroll.vkx");
    Frame();
    // The bar: x 25..29, up arrow 10..19, down arrow 64..73.
    ASSERT_EQ(m->Width, 20);
    MoveTo(27, 70);
    Press();
    // Frames since the press (16 ms each) and the top item then: one row at
    // once, one after 300 ms, then one every 50 ms, up to the end.
    const std::pair<int, int32_t> cases[] = {{0, 1},  {18, 1}, {19, 2}, {21, 2}, {22, 3},
                                             {25, 4}, {28, 4}, {29, 5}, {32, 6}, {60, 6}};
    int at = -1;
    for (auto [frames, top] : cases) {
        while (at < frames) Frame(), ++at;
        EXPECT_EQ(m->TopIndex, top) << frames;
        EXPECT_TRUE(m->ArrowPressed);
    }
    // Off the arrow the pressed look goes and nothing repeats.
    m->SetTopIndex(0);
    MoveTo(12, 70);
    Frame(10);
    EXPECT_FALSE(m->ArrowPressed);
    EXPECT_EQ(m->TopIndex, 0);
    Release();
    Frame();
    EXPECT_EQ(m->PressMode, TMivoCustomListBox::kIdle);
    EXPECT_TRUE(choices.selections.empty());
}

TEST_F(ChoiceTest, TheTrackPagesAndTheThumbDrags) {
    choices.files["scroll.vkx"] = ScrollVkx();
    TMivoMenu* m = Menu(Items(10), 4);
    m->SetScrollSource("scroll.vkx");
    Frame();
    // Below the thumb (20..29): a page down; then the thumb lies under the
    // pointer and the paging stops.
    MoveTo(27, 45);
    Press();
    Frame(30);
    EXPECT_EQ(m->TopIndex, 4);
    Release();
    Frame();
    // The thumb (at 42 now) dragged: the top follows the nearest row, and a
    // drag past either end of the track stops there.
    m->SetTopIndex(0);
    MoveTo(27, 25);
    Press();
    Frame();
    ASSERT_EQ(m->PressMode, TMivoCustomListBox::kThumb);
    const std::pair<int32_t, int32_t> drags[] = {{36, 2},  {42, 3},   {59, 6},
                                                 {500, 6}, {-100, 0}, {30, 1}};
    for (auto [y, top] : drags) {
        MoveTo(27, y);
        Frame();
        EXPECT_EQ(m->TopIndex, top) << y;
    }
    Release();
    Frame();
    EXPECT_TRUE(choices.selections.empty());
}

TEST_F(ChoiceTest, TheKeyboardCursor) {
    TMivoMenu* m = Menu(Items(10), 4);
    m->SetHandleKey(1);
    world->SetFocus(m);
    struct Case {
        int32_t hover_before, key, hover, top;
    };
    const Case cases[] = {
        {-1, 40, 0, 0},  // Down without a cursor: the first item
        {-1, 38, 9, 6},  // Up without one: the last, scrolled into view
        {0, 38, 0, 0},  {9, 40, 9, 6},  {3, 40, 4, 3}, {-1, 34, 0, 0}, {0, 34, 4, 1},
        {8, 34, 9, 6},  {-1, 33, 9, 6}, {9, 33, 5, 5}, {2, 33, 0, 0},
    };
    for (const Case& c : cases) {
        m->SetTopIndex(c.hover_before < 0 ? 0 : std::min(c.hover_before, 6));
        m->Hover = c.hover_before;
        Key(c.key);
        EXPECT_EQ(m->Hover, c.hover) << c.hover_before << " " << c.key;
        EXPECT_EQ(m->TopIndex, c.top) << c.hover_before << " " << c.key;
    }
    // Enter chooses the item under the cursor.
    m->Hover = 4;
    Key(13);
    ASSERT_EQ(choices.selections.size(), 1u);
    EXPECT_EQ(choices.selections[0], (std::pair<std::string, int32_t>{"I4", 4}));
    // A paused list takes no keys.
    m->SetPaused(true);
    Key(40);
    EXPECT_EQ(m->Hover, 4);
}

TEST_F(ChoiceTest, AnAutoScrapSelectionClosesAfterItsHandlers) {
    TMivoMenu* m = Menu("a\r\nb", 4);
    m->SetAutoScrap(true);
    m->SetOnSelect("sel.zsb");
    m->SetOnClosing("closing.zsb");
    m->SetOnClosed("closed.zsb");
    MoveTo(12, 28);
    Frame();
    Click(12, 28);
    Frame(3);
    EXPECT_TRUE(m->Closing);
    // The handlers still wait (or run): the menu stays.
    EXPECT_TRUE(world->IsRegistered(m));
    EXPECT_EQ(TakeKinds(), (std::vector<std::string>{"72(b,1)", "76", "77"}));
    Frame();
    EXPECT_FALSE(world->IsRegistered(m));
}

TEST_F(ChoiceTest, RollingOpenAndClosed) {
    TMivoMenu* m = Menu(Items(4), 4);  // 64 high
    m->SetPlayState(LP_STOP);
    EXPECT_EQ(m->Height, 0);
    EXPECT_EQ(TakeKinds(), std::vector<std::string>{});  // no handlers set
    m->SetOnOpening("opening.zsb");
    m->SetOnOpened("opened.zsb");
    m->SetDelay(500);
    m->SetPlayState(LP_PLAYFADE);
    Frame();  // lays out, starts from height 0
    EXPECT_EQ(TakeKinds(), std::vector<std::string>{"74"});
    EXPECT_EQ(m->Height, 0);
    EXPECT_EQ(m->GetOrigHeight(), 64);
    Frame();  // the clock starts
    std::vector<int32_t> heights;
    for (int i = 0; i < 32; ++i) {
        Frame();
        heights.push_back(m->Height);
        if (i < 30) {
            EXPECT_TRUE(world->EventQueue.Items().empty()) << i;
        }
    }
    // 16 ms a frame: 64 × elapsed / 500, full at 500 ms.
    EXPECT_EQ(heights[0], 2);
    EXPECT_EQ(heights[15], 32);
    EXPECT_EQ(heights[30], 63);
    EXPECT_EQ(heights[31], 64);
    EXPECT_EQ(TakeKinds(), std::vector<std::string>{"75"});
    EXPECT_TRUE(std::is_sorted(heights.begin(), heights.end()));
    // Rolling closed from the height shown, then gone.
    m->SetOnClosed("closed.zsb");
    m->SetDelay(160);
    m->SetPlayState(LP_STOPFADE);
    Frame(2);
    EXPECT_EQ(m->Height, 64 - 64 * 16 / 160);
    Frame(9);
    EXPECT_EQ(m->Height, 0);
    EXPECT_EQ(TakeKinds(), std::vector<std::string>{"77"});
    Frame();
    EXPECT_FALSE(world->IsRegistered(m));
}

TEST_F(ChoiceTest, AMenuSavedWhileRollingKeepsItsHeight) {
    TMivoMenu* m = Menu(Items(4), 4);  // 64 high
    m->SetPlayState(LP_STOP);
    m->SetDelay(500);
    m->SetPlayState(LP_PLAYFADE);
    Frame(2 + 16);  // lay out, start the clock, then half the roll
    ASSERT_EQ(m->Height, 32);
    world = Reloaded();
    m = dynamic_cast<TMivoMenu*>(world->FindObject("menu"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Height, 32);
    EXPECT_EQ(m->GetOrigHeight(), 64);  // still rolling to its whole height
    Frame(40);
    EXPECT_EQ(m->Height, 64);
    // Closing: after a load the roll goes on down from the height shown.
    m->SetDelay(160);
    m->SetPlayState(LP_STOPFADE);
    Frame(2 + 4);
    const int32_t shown = m->Height;
    ASSERT_GT(shown, 0);
    ASSERT_LT(shown, 64);
    world = Reloaded();
    m = dynamic_cast<TMivoMenu*>(world->FindObject("menu"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Height, shown);
    int32_t last = shown;
    for (int i = 0; i < 10; ++i) {  // the whole delay again, from the load
        Frame();
        EXPECT_LE(m->Height, last) << i;
        last = m->Height;
    }
    EXPECT_EQ(m->Height, 0);
    // Rolled up and waiting for its handlers: a load does not show it again.
    world = Reloaded();
    m = dynamic_cast<TMivoMenu*>(world->FindObject("menu"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Height, 0);
    Frame();
    EXPECT_FALSE(world->IsRegistered(m));
}

TEST_F(ChoiceTest, ARightClickOrEscapeCloses) {
    struct Case {
        bool rclick_scrap;
        int32_t ignore_mouse;
        bool closed_first;
        bool escape;
        bool closes;
    };
    const Case cases[] = {
        {true, IM_NONE, false, false, true},   {true, IM_LCLICK, false, false, true},
        {false, IM_NONE, false, false, false}, {true, IM_ALL, false, false, false},
        {true, IM_NONE, true, false, false},  // closed already: the click goes on
        {true, IM_NONE, false, true, true},    {false, IM_NONE, false, true, false},
    };
    for (const Case& c : cases) {
        TMivoMenu* m = Menu("a\r\nb", 4);
        m->SetRClickScrap(c.rclick_scrap);
        m->SetIgnoreMouse(c.ignore_mouse);
        m->SetHandleKey(1);
        world->SetFocus(m);
        if (c.closed_first) m->SetPlayState(LP_STOP);
        if (c.escape) {
            Key(27);
        } else {
            MoveTo(300, 200);  // anywhere, not only on the menu
            Press(false);
            Frame();
            EXPECT_EQ(Base().RightPress, !c.closes) << c.rclick_scrap << c.ignore_mouse;
            Release();
        }
        Frame(3);
        EXPECT_EQ(world->IsRegistered(m), !c.closes)
            << c.rclick_scrap << " " << c.ignore_mouse << " " << c.closed_first << c.escape;
        if (world->IsRegistered(m)) world->Destroy(m);
        TakeKinds();
    }
    // A right press on the menu itself, when no other right-click answer
    // took it, cancels the choice.
    TMivoMenu* m = Menu("a\r\nb", 4);
    m->SetRClickScrap(true);
    world->RemoveRightClickControl(m);
    MoveTo(12, 12);
    Press(false);
    Frame();
    ASSERT_EQ(choices.selections.size(), 1u);
    EXPECT_EQ(choices.selections[0], (std::pair<std::string, int32_t>{"", -1}));
    EXPECT_EQ(m->State, LP_STOPFADE);
}

TEST_F(ChoiceTest, AClosedOrClosingMenuIgnoresWheelKeysAndClicks) {
    TMivoMenu* m = Menu(Items(10), 4);
    m->SetHandleKey(1);
    m->SetDelay(1000);
    m->SetOnSelect("sel.zsb");
    MoveTo(12, 12);
    Frame();
    m->SetPlayState(LP_STOPFADE);
    Frame(3);  // part way up
    ASSERT_GT(m->Height, 0);
    ASSERT_TRUE(m->Closing);
    Wheel(true);
    EXPECT_EQ(m->TopIndex, 0);
    world->SetFocus(m);
    Key(40);
    Key(13);
    Click(12, 12);
    EXPECT_TRUE(choices.selections.empty());
    EXPECT_EQ(world->Focus(), m);  // set by hand: keys still do nothing
    // Closed at once: nothing under the pointer to turn.
    TMivoMenu* shut = Menu(Items(10), 4, 100, 100);
    shut->SetPlayState(LP_STOP);
    MoveTo(105, 105);
    Wheel(true);
    EXPECT_EQ(shut->TopIndex, 0);
    EXPECT_EQ(shut->Height, 0);
    // Layout keeps a closed menu shut.
    shut->SetText(Items(3));
    Frame();
    EXPECT_EQ(shut->Height, 0);
    EXPECT_EQ(shut->GetOrigHeight(), 0);
}

TEST_F(ChoiceTest, OpeningTakesTheKeysAndClosingGivesThemBack) {
    // Named to come before the menu: the search from the front meets the
    // menu first.
    TMivoBox* other = world->Create<TMivoBox>();
    other->SetName("box");
    other->SetParent(world->CurrentBase());
    other->SetHandleKey(1);
    Frame();
    EXPECT_EQ(world->Focus(), other);
    TMivoMenu* m = Menu("a", 4);
    m->SetHandleKey(1);
    m->SetPlayState(LP_STOP);
    m->SetPlayState(LP_PLAY);
    EXPECT_EQ(world->Focus(), m);
    m->SetPlayState(LP_STOP);
    Frame();
    EXPECT_EQ(world->Focus(), other);  // the search passes the closed menu
}

TEST_F(ChoiceTest, CheckMarks) {
    TMivoMenu* m = Menu("a\r\nb\r\nc", 4);
    m->SetItemChecked(1, true);
    m->SetItemChecked(5, true);  // no such item
    m->SetItemChecked(-1, true);
    EXPECT_FALSE(m->GetItemChecked(0));
    EXPECT_TRUE(m->GetItemChecked(1));
    EXPECT_FALSE(m->GetItemChecked(5));
    m->SetText("x\r\ny");
    EXPECT_FALSE(m->GetItemChecked(1));
}

TEST_F(ChoiceTest, TheMenuRecord) {
    for (int i = 0; i < 9; ++i) choices.files["f" + std::to_string(i) + ".vkx"] = Vkx({{4, 4}});
    choices.files["scroll.vkx"] = ScrollVkx();
    TMivoMenu* m = Menu(Items(12), 5);
    for (int i = 0; i < 9; ++i) m->SetBorderSource(i, "f" + std::to_string(i) + ".vkx");
    m->SetBorderHAlign(1, 2);
    m->SetBorderVAlign(4, 1);
    m->SetScrollSource("scroll.vkx");
    m->SetItemChecked(3, true);
    m->SetTopIndex(4);
    m->SetFontHoverColor(0x00FF00);
    m->SetFontBorder(1);
    m->SetHoverColor(0x202020);
    m->SetDelay(250);
    m->SetRClickScrap(true);
    m->SetOnClosed("closed.zsb");
    m->SetOnMapIn("in.zsb");
    m->Index = 7;
    Frame();
    const auto other = Reloaded();
    auto* l = dynamic_cast<TMivoMenu*>(other->FindObject("menu"));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->GetCount(), 12);
    EXPECT_EQ(l->TopIndex, 4);
    EXPECT_TRUE(l->GetItemChecked(3));
    EXPECT_EQ(l->GetBorderHAlign(1), 2);
    EXPECT_EQ(l->GetBorderVAlign(4), 1);
    EXPECT_EQ(l->ScrollW(), 5);
    EXPECT_EQ(l->GetFontHoverColor(), 0x00FF00);
    EXPECT_EQ(l->Width, m->Width);
    EXPECT_EQ(l->Height, m->Height);
    EXPECT_EQ(l->Index, 7);
    EXPECT_EQ(l->OnMapIn, "in.zsb");
}

TEST_F(ChoiceTest, ARecordWithTooManyItemsIsRefused) {
    TMivoMenu* m = Menu("a", 4);
    std::string text;
    for (int i = 0; i <= TMivoCustomListBox::kMaxItems; ++i) text += "x\n";
    m->Text = text;  // as a damaged record would carry it
    const std::string bytes = Saved();
    m->SetText("a");
    const std::string before = Saved();
    TMemoryStream in(bytes);
    EXPECT_THROW(world->LoadFromStream(in, 141), FormatError);
    EXPECT_EQ(Saved(), before);
    // The world put back after the refused load holds new components.
    m = dynamic_cast<TMivoMenu*>(world->FindObject("menu"));
    ASSERT_NE(m, nullptr);
    // From a script the first items are kept.
    m->SetText(text);
    EXPECT_EQ(m->GetCount(), TMivoCustomListBox::kMaxItems);
}

}  // namespace
}  // namespace mivo::testing
