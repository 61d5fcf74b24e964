// Input through the world: hit masks, capture, hover, wheel, keys, focus
// and the cursor.
#include "world_fixture.hpp"

namespace mivo::testing {
namespace {

using Events = std::vector<std::string>;

// Points all fourteen of the box's handler slots at the same script, so a test sees events without
// knowing which slot each event uses; it returns the box so a call can wrap Box(...) in place.
TMivoBox* WithHandlers(TMivoBox* b) {
    for (std::string* e :
         {&b->OnMouseMove, &b->OnMouseIn, &b->OnMouseOut, &b->OnLBtnDown, &b->OnLBtnUp,
          &b->OnRBtnDown, &b->OnRBtnUp, &b->OnWheelDown, &b->OnWheelUp, &b->OnKeyDown, &b->OnKeyUp,
          &b->OnKeyRepeat, &b->OnFocusIn, &b->OnFocusOut})
        *e = "h.zsb";
    return b;
}

// The box spans 10 to 30, so the pointer at (15, 15) is reported as (5, 5) and (100, 100) as (90,
// 90). While the press holds the capture, moves and the release still reach the box far outside
// it, and the leave event comes only one frame after the release.
TEST_F(WorldTest, PressAndReleaseOutsideGoToTheCapturingControl) {
    WithHandlers(Box("btn", 10, 10, 20, 20));
    MoveTo(15, 15);
    Frame();
    EXPECT_EQ(TakeEvents(), (Events{"btn:103", "btn:34(5,5)"}));
    Press();
    Frame();
    EXPECT_EQ(TakeEvents(), (Events{"btn:36(5,5)"}));
    EXPECT_FALSE(Base().LeftPress);  // the press is used up
    MoveTo(100, 100);
    Frame();
    EXPECT_EQ(TakeEvents(), (Events{"btn:34(90,90)"}));  // moves follow the capture, no mouse-out
    Release();
    Frame();
    EXPECT_EQ(TakeEvents(), (Events{"btn:37(90,90)"}));
    Frame();
    EXPECT_EQ(TakeEvents(), (Events{"btn:35"}));  // now it leaves
}

// Two boxes of equal size and place, the second created with an extra argument of 1 and expected
// on top. Each case checks whether that box's IgnoreMouse mode lets a hit test under a given mask
// fall through to the box beneath. For example, IM_LCLICK passes a left-press test through but
// keeps right presses.
TEST_F(WorldTest, HitMasksFollowIgnoreMouse) {
    struct Case {
        uint8_t mode;
        bool left_press, right_press;
        bool top_gets_it;
    };
    const Case cases[] = {
        {IM_NONE, true, false, true},    {IM_ALL, false, false, false},
        {IM_CLICK, false, false, true},  {IM_CLICK, true, false, false},
        {IM_CLICK, false, true, false},  {IM_LCLICK, true, false, false},
        {IM_LCLICK, false, true, true},  {IM_RCLICK, true, false, true},
        {IM_RCLICK, false, true, false},
    };
    for (const Case& c : cases) {
        world->Clear();
        TMivoBox* under = Box("under", 0, 0, 50, 50);
        TMivoBox* top = Box("top", 0, 0, 50, 50, nullptr, 1);
        top->IgnoreMouse = c.mode;
        // A case with left_press set tests with the left-press mask even if right_press is also
        // set; with neither set it tests with kHitAny.
        uint32_t mask = c.left_press ? kHitLeftPress : c.right_press ? kHitRightPress : kHitAny;
        EXPECT_EQ(Base().HitTest(5, 5, mask), c.top_gets_it ? top : under) << int(c.mode);
    }
}

TEST_F(WorldTest, AClickTransparentControlStillGetsTheHover) {
    WithHandlers(Box("under", 0, 0, 50, 50));
    TMivoBox* top = WithHandlers(Box("top", 0, 0, 50, 50, nullptr, 1));
    top->IgnoreMouse = IM_CLICK;
    MoveTo(5, 5);
    Frame();
    EXPECT_EQ(TakeEvents(), (Events{"top:103", "top:34(5,5)"}));
    Press();
    Frame();
    // The press goes beneath; the pointer is now over "under" for the press
    // mask, so the hover moves with it.
    EXPECT_EQ(TakeEvents(), (Events{"under:36(5,5)", "top:35", "under:103", "under:34(5,5)"}));
}

// Whether a press is used up depends on which component takes it, not on a handler being set. A
// paused box still consumes the press but raises nothing.
TEST_F(WorldTest, ClicksNoComponentTookStayForTheScript) {
    TMivoBox* b = Box("b", 0, 0, 10, 10);
    MoveTo(100, 100);
    Press();
    Frame();
    EXPECT_TRUE(Base().LeftPress);  // the base does not take presses
    MoveTo(5, 5);
    Press();
    Frame();
    EXPECT_FALSE(Base().LeftPress);  // the box took it, handler or not
    b->SetPaused(true);
    Release();
    Frame();
    Press();
    Frame();
    EXPECT_FALSE(Base().LeftPress);  // paused: no event, but the press is used up
    EXPECT_TRUE(TakeEvents().empty());
}

// Four moves over four frames, all inside the box, give a single move event at the first point (1,
// 1) and no more.
TEST_F(WorldTest, MovesAreCoalescedPerControl) {
    WithHandlers(Box("b", 0, 0, 100, 100));
    for (int x = 1; x < 5; ++x) {
        MoveTo(x, x);
        Frame();
    }
    EXPECT_EQ(TakeEvents(), (Events{"b:103", "b:34(1,1)"}));
}

// Each pending flag stands for one wheel notch and is delivered in the next frame; after delivery
// WheelUp stays set on the base.
TEST_F(WorldTest, WheelGoesToTheControlUnderThePointer) {
    WithHandlers(Box("b", 0, 0, 100, 100));
    MoveTo(1, 1);
    Frame();
    TakeEvents();
    Base().WheelDownPending = true;
    Frame();
    Base().WheelUpPending = true;
    Frame();
    EXPECT_EQ(TakeEvents(), (Events{"b:40", "b:41"}));
    EXPECT_TRUE(Base().WheelUp);
}

TEST_F(WorldTest, RightClickClosesTheFirstControlThatCloses) {
    struct Closing : TMivoBox {
        using TMivoBox::TMivoBox;
        bool closes = true;
        int asked = 0;
        bool GetRClickScrap() const override { return true; }
        bool RightClickClose() override {
            ++asked;
            return closes;
        }
    };
    // The controls are registered in the order a, b, c, and are asked in that order. a declines, b
    // accepts, so c is never asked. The event string the box below would give for this press does
    // not appear.
    auto* a = world->Create<Closing>();
    a->SetParent(&Base());
    a->closes = false;
    auto* b = world->Create<Closing>();
    b->SetParent(&Base());
    auto* c = world->Create<Closing>();
    c->SetParent(&Base());
    for (Closing* x : {a, b, c}) world->AddRightClickControl(x);
    WithHandlers(Box("under", 0, 0, 50, 50));
    MoveTo(5, 5);
    Press(false);
    Frame();
    EXPECT_EQ(a->asked, 1);
    EXPECT_EQ(b->asked, 1);
    EXPECT_EQ(c->asked, 0);
    for (const std::string& e : TakeEvents()) EXPECT_NE(e, "under:38(5,5)");
}

// The key is marked typed once, so WasKeyTyped holds only in the first frame. At 16 ms a frame,
// frame 0 may carry either the key-down or the first repeat, so both are accepted.
TEST_F(WorldTest, KeyRepeatTiming) {
    TMivoBox* b = WithHandlers(Box("b", 0, 0, 10, 10));
    b->SetHandleKey(1);
    Frame();  // the focus search finds it
    EXPECT_EQ(world->Focus(), b);
    EXPECT_EQ(TakeEvents().front(), "b:148");
    world->SetKey(65, true);
    world->SetKeyTyped(65, true);
    std::vector<int> repeat_frames;
    for (int f = 0; f < 40; ++f) {
        Frame();
        for (const std::string& e : TakeEvents()) {
            if (e == "b:146(65)") repeat_frames.push_back(f);
            if (f == 0) {
                EXPECT_TRUE(e == "b:144(65)" || e == "b:146(65)") << e;
            }
        }
        if (f == 0) {
            EXPECT_TRUE(world->WasKeyTyped(65));
        }
        if (f == 1) {
            EXPECT_FALSE(world->WasKeyTyped(65));
        }
    }
    // At once, then 300 ms later (frame 19 at 16 ms a frame), then every 50 ms.
    ASSERT_GE(repeat_frames.size(), 5u);
    EXPECT_EQ(repeat_frames[0], 0);
    // 300 ms is first reached at frame 19 (19 × 16 = 304). Each later 50 ms step takes three
    // frames: 22 × 16 = 352 and 25 × 16 = 400.
    EXPECT_EQ(repeat_frames[1], 19);
    EXPECT_EQ(repeat_frames[2], 22);
    EXPECT_EQ(repeat_frames[3], 25);
    world->SetKey(65, false);
    Frame();
    EXPECT_EQ(TakeEvents(), (Events{"b:145(65)"}));
}

// The frame's focus search picks the last key-handling sibling. A press moves the focus to the
// pressed box, and hiding it clears the focus at once. The next frame's search then finds b again.
TEST_F(WorldTest, FocusMovesWithPressesAndHiding) {
    TMivoBox* a = WithHandlers(Box("a", 0, 0, 10, 10));
    TMivoBox* b = WithHandlers(Box("b", 20, 0, 10, 10));
    a->SetHandleKey(1);
    b->SetHandleKey(1);
    Frame();
    EXPECT_EQ(world->Focus(), b);  // the last in sibling order
    TakeEvents();
    MoveTo(5, 5);
    Press();
    Frame();
    EXPECT_EQ(world->Focus(), a);
    Events e = TakeEvents();
    EXPECT_NE(std::find(e.begin(), e.end(), "b:149"), e.end());
    EXPECT_NE(std::find(e.begin(), e.end(), "a:148"), e.end());
    a->SetVisible(false);
    EXPECT_EQ(world->Focus(), nullptr);
    Frame();
    EXPECT_EQ(world->Focus(), b);
    // Exchanging the bases leaves nothing focusable on the new current one.
    world->SetCurrentBase(1, 0, 0, 0, true, false);
    Frame();
    EXPECT_EQ(world->Focus(), nullptr);
}

TEST_F(WorldTest, CursorOfTheHoveredControl) {
    TMivoBox* a = Box("a", 0, 0, 10, 10);
    a->Cursor = "hand.cur";
    Box("b", 20, 0, 10, 10);
    host.default_cursor = "game.ani";
    MoveTo(5, 5);
    Frame();
    Frame();
    MoveTo(25, 5);
    Frame();
    MoveTo(6, 6);
    Frame();
    // Entering a, leaving for b (no cursor set, so the host default) and returning to a each
    // record a change. Staying on a for two frames records nothing extra.
    EXPECT_EQ(host.cursors, (Events{"hand.cur", "game.ani", "hand.cur"}));
}

}  // namespace
}  // namespace mivo::testing
