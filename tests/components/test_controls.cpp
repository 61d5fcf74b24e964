// Sliders, scroll bars and gauges: sizes from the pictures' cells, the
// thumb's place for a value, the part rectangles of both orientations, the
// player's changes by dragging, end buttons with their repeat, paging that
// stops at the pointer, keys, the events, a gauge's loss that waits and
// shrinks and its growth, and the saved records.
#include "choice_fixture.hpp"
#include "components/choices/gauge.hpp"
#include "components/choices/scrollbar.hpp"
#include "components/choices/slider.hpp"
#include "components/choices/value_range.hpp"

namespace mivo::testing {
namespace {

// Every control test starts from the same three pictures and 10 ms frames, so the sizes,
// rectangles and timings the tests expect are fixed numbers.
class ControlTest : public ChoiceTest {
  protected:
    // The cells come from dividing each picture's width by its cell count. The bar is 20 / 2 = 10
    // wide, the thumb 24 / 3 = 8 and the buttons 36 / 6 = 6. Each cell has its own colour, so the
    // thumb's are 0x202020, 0x404040 and 0x606060, and a drawn state can be told apart.
    ControlTest() {
        // A bar of two 10 × 6 cells, a thumb of three 8 × 12 cells, buttons
        // of six 6 × 10 cells.
        choices.files["bar.vkx"] =
            PaintedVkx(20, 6, [](int32_t x, int32_t) { return x < 10 ? 0x404040 : 0x40C040; });
        choices.files["thumb.vkx"] =
            PaintedVkx(24, 12, [](int32_t x, int32_t) { return 0x202020 * (x / 8 + 1); });
        choices.files["buttons.vkx"] =
            PaintedVkx(36, 10, [](int32_t x, int32_t) { return 0x101010 * (x / 6 + 1); });
        // With 10 ms frames a time is a frame count: the button repeat's 300 ms is frame 30.
        choices.frame_ms = 10;
    }
    template <class T>
    T* Make(const char* name, bool vertical, int32_t left = 20, int32_t top = 20) {
        auto* c = world->Create<T>();
        c->SetName(name);
        c->SetParent(world->CurrentBase());
        c->SetSource("bar.vkx");
        c->SetThumbSource("thumb.vkx");
        c->SetButtonSource("buttons.vkx");
        c->SetOrientation(vertical ? 1 : 0);
        c->SetLeft(left);
        c->SetTop(top);
        return c;
    }
    TMivoSlider* Slider(bool vertical = false) { return Make<TMivoSlider>("slider", vertical); }
    TMivoScrollbar* Scrollbar(bool vertical = false) {
        return Make<TMivoScrollbar>("scroll", vertical);
    }
    // Corners are averaged in integers, so the button (44, 21, 50, 31) gives (47, 26).
    static TPoint Centre(const TRect& r) {
        return {int32_t((r.left + r.right) / 2), int32_t((r.top + r.bottom) / 2)};
    }
};

// Values map onto pixel offsets and back in proportion to the range, with exact halves rounding to
// the even neighbour. For example, 25 of 0..100 across 200 pixels is 50.
TEST(ValueRange, OffsetsAndValuesRoundToTheNearestTiesToEven) {
    EXPECT_EQ(ValueToOffset(25, 0, 100, 200), 50);
    EXPECT_EQ(ValueToOffset(50, 0, 100, 160), 80);
    // Max equal to Min leaves nothing to divide by, and the offset is 0.
    EXPECT_EQ(ValueToOffset(5, 0, 0, 200), 0);  // an empty range
    EXPECT_EQ(ValueToOffset(1, 0, 4, 2), 0);    // 0.5 goes to 0
    EXPECT_EQ(ValueToOffset(3, 0, 4, 2), 2);    // 1.5 goes to 2
    EXPECT_EQ(ValueToOffset(-5, -10, 10, 100), 25);
    EXPECT_EQ(OffsetToValue(50, 0, 100, 200), 25);
    EXPECT_EQ(OffsetToValue(1, 0, 1, 2), 0);   // 0.5
    EXPECT_EQ(OffsetToValue(3, 0, 1, 2), 2);   // 1.5
    EXPECT_EQ(OffsetToValue(-1, 0, 1, 2), 0);  // -0.5
    // A track of no pixels maps every offset to the minimum.
    EXPECT_EQ(OffsetToValue(9, 3, 9, 0), 3);   // no track: the minimum
    // One pixel spans the whole 32-bit range here, so the expected value lies outside 32 bits and
    // the arithmetic must not wrap.
    EXPECT_EQ(OffsetToValue(INT32_MAX, INT32_MIN, INT32_MAX, 1),
              int64_t(INT32_MIN) + int64_t(UINT32_MAX) * INT32_MAX);
    EXPECT_EQ(ClampToRange(-3, 0, 10), 0);
    EXPECT_EQ(ClampToRange(30, 0, 10), 10);
    // Min is tested before Max, so when Min exceeds Max a value below Min still gets Min.
    EXPECT_EQ(ClampToRange(7, 10, 5), 10);  // Min when below Min, first
    // -7 / 2 is -3.5, whose even neighbour is -4.
    EXPECT_EQ(RoundedQuotient(-7, 2), -4);  // -3.5 to even
}

TEST_F(ControlTest, TheThumbStandsWhereTheValueIs) {
    TMivoSlider* s = Slider();
    s->SetBarSize(200);
    s->SetMax(100);
    s->SetValue(25);
    // A slider's thumb travels the full bar: 25 of 0..100 over 200 pixels puts it at 50.
    EXPECT_EQ(s->BarW, 200);
    EXPECT_EQ(s->ThumbPos, 50);
    // A scroll bar's thumb travels the bar less its own length.
    choices.files["thumb40.vkx"] = PaintedVkx(120, 12, [](int32_t, int32_t) { return 0x808080; });
    TMivoScrollbar* b = Scrollbar();
    b->SetThumbSource("thumb40.vkx");
    b->SetBarSize(200);
    b->SetMax(100);
    b->SetValue(50);
    EXPECT_EQ(b->ThumbW, 40);
    // The travel is 200 - 40 = 160, and 50 of 100 puts the thumb at 80.
    EXPECT_EQ(b->ThumbPos, 80);
    // Reading the value clamps it; the thumb follows Min and Max.
    b->SetValue(500);
    EXPECT_EQ(b->GetValue(), 100);
    // The stored 500 reads as 100, and the thumb stands at the end of its 160 travel.
    EXPECT_EQ(b->ThumbPos, 160);
    b->SetValue(150);
    // Raising Min above Max leaves the range inverted; the stored 150 reads as the new Min of 200.
    b->SetMin(200);
    EXPECT_EQ(b->GetValue(), 200);  // below Min reads Min, even above Max
    EXPECT_EQ(b->ThumbPos, 0);
}

// Flat slider example: the width adds bar 10, thumb 8 and two 6-wide buttons, giving 30. The
// height is the tallest part, the thumb's 12. Bar and buttons are centred in it, so their tops are
// 23 and 21. A scroll bar drops the thumb's extra width, and its thumb starts at the bar's left.
TEST_F(ControlTest, SizesAndPartsComeFromTheCells) {
    struct Case {
        bool scroll, vertical;
        int32_t width, height;
        TRect bar, thumb, first, second;
    };
    // Bar 10 × 6, thumb 8 × 12, buttons 6 × 10; at (20, 20); value 0 of 0..10.
    const Case cases[] = {
        {false,
         false,
         10 + 8 + 12,
         12,
         {30, 23, 40, 29},
         {26, 20, 34, 32},
         {20, 21, 26, 31},
         {44, 21, 50, 31}},
        {false,
         true,
         10,
         6 + 12 + 20,
         {20, 36, 30, 42},
         {21, 36, 29, 48},
         {22, 20, 28, 30},
         {22, 48, 28, 58}},
        {true,
         false,
         10 + 12,
         12,
         {26, 23, 36, 29},
         {26, 20, 34, 32},
         {20, 21, 26, 31},
         {36, 21, 42, 31}},
        {true,
         true,
         10,
         6 + 20,
         {20, 30, 30, 36},
         {21, 30, 29, 42},
         {22, 20, 28, 30},
         {22, 36, 28, 46}},
    };
    for (const Case& c : cases) {
        TMivoSlider* s =
            c.scroll ? static_cast<TMivoSlider*>(Scrollbar(c.vertical)) : Slider(c.vertical);
        s->SetMax(10);
        // The case's two flags are printed so a failure names its case.
        EXPECT_EQ(s->Width, c.width) << c.scroll << c.vertical;
        EXPECT_EQ(s->Height, c.height) << c.scroll << c.vertical;
        EXPECT_EQ(s->BarRect(), c.bar) << c.scroll << c.vertical;
        EXPECT_EQ(s->ThumbRect(), c.thumb) << c.scroll << c.vertical;
        EXPECT_EQ(s->ButtonRect(0), c.first) << c.scroll << c.vertical;
        EXPECT_EQ(s->ButtonRect(1), c.second) << c.scroll << c.vertical;
        // Each case's control is destroyed before the next one, which has the same name, is made.
        world->Destroy(s);
    }
    // A size set from outside does not hold; without a bar there is nothing.
    TMivoSlider* s = Slider();
    // The width is always recomputed from the cells, so the 300 does not hold.
    s->SetWidth(300);
    EXPECT_EQ(s->Width, 30);
    // An empty source leaves no bar, so both sizes collapse to 0.
    s->SetSource("");
    EXPECT_EQ(s->Width, 0);
    EXPECT_EQ(s->Height, 0);
}

TEST_F(ControlTest, AVerticalSliderGrowsUpwardAScrollBarDownward) {
    TMivoSlider* s = Slider(true);
    s->SetBarSize(100);
    s->SetMax(100);
    s->SetValue(100);
    // A vertical slider's maximum is at the top, just below the 10-tall top button.
    EXPECT_EQ(s->ThumbRect().top, 20 + 10);  // at the top, under the button
    s->SetValue(0);
    // Value 0 puts the thumb the full bar length of 100 lower.
    EXPECT_EQ(s->ThumbRect().top, 20 + 10 + 100);
    TMivoScrollbar* b = Scrollbar(true);
    b->SetBarSize(100);
    b->SetMax(100);
    b->SetValue(100);
    // A vertical scroll bar's maximum is at the bottom. Its 12-tall thumb travels 100 - 12, so it
    // ends at 20 + 10 + 88.
    EXPECT_EQ(b->ThumbRect().top, 20 + 10 + 100 - 12);  // at the bottom
}

TEST_F(ControlTest, UpRaisesAVerticalSliderAndLowersAVerticalScrollBar) {
    struct Case {
        bool scroll, vertical;
        int key;
        int32_t value;
    };
    // Keys 37 to 40 are left, up, right and down. Across the axis they do nothing, and the value
    // stays at 5.
    const Case cases[] = {
        {false, true, 38, 6}, {false, true, 40, 4},  {false, true, 39, 5},  {true, true, 38, 4},
        {true, true, 40, 6},  {false, false, 39, 6}, {false, false, 37, 4}, {false, false, 38, 5},
        {true, false, 39, 6}, {true, false, 37, 4},
    };
    for (const Case& c : cases) {
        TMivoSlider* s =
            c.scroll ? static_cast<TMivoSlider*>(Scrollbar(c.vertical)) : Slider(c.vertical);
        s->SetMax(10);
        s->SetValue(5);
        s->SetOnNotify("p.zsb:n");
        s->SetHandleKey(1);
        world->SetFocus(s);
        // Earlier events are drained so only the key's events are compared.
        TakeKinds();
        Key(c.key);
        EXPECT_EQ(s->GetValue(), c.value) << c.scroll << c.vertical << " key " << c.key;
        // Kind 33 carries the new value and is queued only when the value changes.
        const std::vector<std::string> want =
            c.value == 5 ? std::vector<std::string>{}
                         : std::vector<std::string>{"33(" + std::to_string(c.value) + ")"};
        EXPECT_EQ(TakeKinds(), want);
        world->Destroy(s);
    }
}

TEST_F(ControlTest, AHeldButtonStepsAtThePressAfter300MsAndEvery50MsWhileThePointerStaysOnIt) {
    TMivoSlider* s = Slider();
    s->SetBarSize(100);
    s->SetMax(100);
    s->SetOnNotify("p.zsb:n");
    const TPoint b = Centre(s->ButtonRect(1));
    MoveTo(b.x, b.y);
    Frame();
    Press();
    Frame();                     // 10 ms frames: the press
    std::vector<int32_t> steps;  // the frame of each change
    int32_t last = s->GetValue();
    // The press itself steps the value once.
    EXPECT_EQ(last, 1);
    EXPECT_EQ(s->ButtonState[1], TMivoSlider::kPressed);
    for (int f = 1; f <= 40; ++f) {
        Frame();
        if (s->GetValue() != last) steps.push_back(f), last = s->GetValue();
    }
    // The repeats start 300 ms after the press and then come every 50 ms, at frames 30, 35 and 40.
    EXPECT_EQ(steps, (std::vector<int32_t>{30, 35, 40}));
    // Off the button the repeat stops, and the button looks normal.
    MoveTo(b.x, b.y + 40);
    Frame(10);
    // With the pointer 40 pixels away, ten frames change nothing: 1 plus three repeats is 4.
    EXPECT_EQ(s->GetValue(), 4);
    EXPECT_EQ(s->ButtonState[1], TMivoSlider::kNormal);
    MoveTo(b.x, b.y);
    // Back on the button, the repeat resumes while the press is still held: 50 ms gives one step.
    Frame(5);
    EXPECT_EQ(s->GetValue(), 5);
    Release();
    Frame();
    EXPECT_EQ(s->DragMode, TMivoSlider::kIdle);
    // After release the pointer is still over the button, so it shows its hover look.
    EXPECT_EQ(s->ButtonState[1], TMivoSlider::kHover);
    const std::vector<std::string> events = TakeKinds();
    // Each value is reported once: 3 appears in exactly one event.
    EXPECT_EQ(std::count(events.begin(), events.end(), "33(3)"), 1);
}

TEST_F(ControlTest, DraggingTheThumbHoldsItByItsMiddleAndReportsHoldChangesAndRelease) {
    TMivoSlider* s = Slider();
    s->SetBarSize(100);
    s->SetMax(50);
    s->SetValue(10);
    s->SetOnNotify("p.zsb:n");
    s->SetOnHold("p.zsb:h");
    s->SetOnRelease("p.zsb:r");
    const TRect t = s->ThumbRect();
    // The 8-wide thumb's middle is 4 from its left, so a pointer 1 from its left grabs it at -3.
    MoveTo(t.left + 1, t.top + 2);  // 3 left of the thumb's middle
    Frame();
    EXPECT_EQ(s->ThumbState, TMivoSlider::kHover);
    Press();
    Frame();
    EXPECT_EQ(s->ThumbState, TMivoSlider::kPressed);
    EXPECT_EQ(s->Grab, -3);
    // A 100-pixel bar for 0..50 is 2 pixels a value, so 40 pixels add 20 to 10.
    MoveTo(t.left + 1 + 40, t.top + 2);  // 40 pixels: 20 values
    Frame();
    EXPECT_EQ(s->GetValue(), 30);
    MoveTo(400, 0);  // far beyond the end: the maximum
    Frame();
    EXPECT_EQ(s->GetValue(), 50);
    Release();
    Frame();
    // 135 opens the hold and 136 closes it, with a notify for each change in between.
    EXPECT_EQ(TakeKinds(), (std::vector<std::string>{"135", "33(30)", "33(50)", "136"}));
    EXPECT_EQ(s->ThumbState, TMivoSlider::kNormal);
    // A press on the bar takes the thumb there and drags it on.
    const TRect bar = s->BarRect();
    MoveTo(bar.left + 20, bar.top + 1);
    Press();
    Frame();
    // The thumb's middle is put at the press: 20 pixels at 2 per value is 10.
    EXPECT_EQ(s->GetValue(), 10);
    EXPECT_EQ(s->DragMode, TMivoSlider::kDragThumb);
    Release();
    Frame();
    EXPECT_EQ(TakeKinds(), (std::vector<std::string>{"135", "33(10)", "136"}));
}

TEST_F(ControlTest, PausedOrWithoutARangeTheMouseChangesNothing) {
    TMivoSlider* s = Slider();
    s->SetMax(10);
    s->SetPaused(true);
    const TPoint b = Centre(s->ButtonRect(1));
    Click(b.x, b.y);
    EXPECT_EQ(s->GetValue(), 0);
    EXPECT_EQ(s->ButtonState[1], TMivoSlider::kNormal);
    s->SetPaused(false);
    // With Max 0 the range is empty, so a click neither presses the button nor starts a drag.
    s->SetMax(0);
    Click(b.x, b.y);
    EXPECT_EQ(s->ButtonState[1], TMivoSlider::kNormal);
    EXPECT_EQ(s->DragMode, TMivoSlider::kIdle);
}

TEST_F(ControlTest, PagingAScrollBarStopsWhenTheThumbReachesThePointer) {
    TMivoScrollbar* b = Scrollbar();
    // Bar 200 less the 8-wide thumb leaves 192 pixels for 0..96, 2 pixels a value.
    b->SetBarSize(200);  // the thumb (8 wide) travels 192
    b->SetMax(96);       // 2 pixels a value
    b->SetLargeChange(10);
    b->SetOnNotify("p.zsb:n");
    const TRect bar = b->BarRect();
    MoveTo(bar.left + 100, bar.top + 2);  // the thumb reaches it at value 46..50
    Press();
    Frame();
    // The first page comes at the press.
    EXPECT_EQ(b->GetValue(), 10);
    EXPECT_EQ(b->DragMode, TMivoSlider::kPageToEnd);
    EXPECT_TRUE(b->TrackPressed);
    Frame(100);                    // a second
    // Pages of 10 go 10, 20, 30, 40, 50. At 40 the thumb spans 80..88 and misses pixel 100. At 50
    // it spans 100..108 and covers it, so paging stops.
    EXPECT_EQ(b->GetValue(), 50);  // its thumb now covers x = bar + 100
    EXPECT_FALSE(b->TrackPressed);
    const TRect t = b->ThumbRect();
    EXPECT_TRUE(t.left <= bar.left + 100 && bar.left + 100 < t.right);
    // Back toward the start, from beyond the thumb's start.
    Release();
    Frame();
    MoveTo(bar.left + 5, bar.top + 2);
    Press();
    Frame();
    Frame(100);
    // Paging toward the start clamps at Min.
    EXPECT_EQ(b->GetValue(), 0);
    Release();
    Frame();
    EXPECT_EQ(b->DragMode, TMivoSlider::kIdle);
}

TEST_F(ControlTest, AGaugesLossWaitsDurationThenShrinksItsGrowthRises) {
    choices.files["gauge.vkx"] =
        PaintedVkx(200, 8, [](int32_t x, int32_t) { return x < 100 ? 0x00C000 : 0x0000C0; });
    auto* g = world->Create<TMivoGauge>();
    g->SetName("gauge");
    g->SetParent(world->CurrentBase());
    g->SetSource("gauge.vkx");
    // The 200-wide picture holds two cells, so the gauge is one cell, 100 by 8.
    EXPECT_EQ(g->Width, 100);
    EXPECT_EQ(g->Height, 8);
    g->SetMax(100);
    g->SetDelay(1000);
    g->SetDuration(500);
    g->SetValue(80);
    // The growth from 0 to 80 at one unit per 10 ms needs 800 ms, within these 100 frames.
    Frame(100);
    ASSERT_EQ(g->Shown, 80);
    ASSERT_FALSE(g->GetPlaying());
    g->SetValue(30);
    EXPECT_TRUE(g->GetPlaying());
    // 500 ms: 30 filled, 50 pending.
    for (int f = 0; f < 50; ++f) {
        Frame();
        // For 50 frames (500 ms) the filled part is already 30 and the lost 50 is held as pending.
        ASSERT_EQ(g->Shown, 30);
        ASSERT_EQ(g->Pending, 50) << "frame " << f;
    }
    EXPECT_EQ(g->FilledLength(), 30);
    EXPECT_EQ(g->PendingLength(), 50);
    // Then one unit every 10 ms.
    for (int f = 1; f <= 49; ++f) {
        Frame();
        ASSERT_EQ(g->Pending, 50 - f);
    }
    Frame();
    EXPECT_EQ(g->Pending, 0);
    EXPECT_FALSE(g->GetPlaying());
    // A gain grows by one unit every 10 ms too.
    g->SetValue(40);
    // A gain rises one unit per 10 ms: 5 frames take 30 to 35.
    Frame(5);
    EXPECT_EQ(g->Shown, 35);
    Frame(5);
    EXPECT_EQ(g->Shown, 40);
    EXPECT_FALSE(g->GetPlaying());
}

TEST_F(ControlTest, AGaugeWithoutDelayJumpsToEachValue) {
    choices.files["gauge.vkx"] = PaintedVkx(200, 8, [](int32_t, int32_t) { return 0x00C000; });
    auto* g = world->Create<TMivoGauge>();
    g->SetParent(world->CurrentBase());
    g->SetSource("gauge.vkx");
    g->SetMin(-50);
    g->SetMax(50);
    for (int32_t v : {40, -20, 50, -50, 10}) {
        g->SetValue(v);
        Frame();
        // Without a delay the shown value equals the set one after a single frame.
        EXPECT_EQ(g->Shown, v);
        EXPECT_EQ(g->Pending, 0);
        EXPECT_FALSE(g->GetPlaying());
        // The fill is measured from the minimum.
        EXPECT_EQ(g->FilledLength(), v + 50);
    }
}

TEST_F(ControlTest, RecordsKeepEveryField) {
    TMivoScrollbar* b = Scrollbar(true);
    b->SetMin(-5);
    b->SetMax(40);
    b->SetValue(12);
    b->SetSmallChange(3);
    b->SetLargeChange(9);
    b->SetAlpha(200);
    b->SetBarSize(60);
    b->SetCaptureMask(true);
    b->SetOnNotify("a.zsb:n");
    b->SetOnHold("a.zsb:h");
    b->SetOnRelease("a.zsb:r");
    b->SetOnIdle("a.zsb:i");
    auto* g = world->Create<TMivoGauge>();
    g->SetName("gauge");
    g->SetParent(world->CurrentBase());
    choices.files["g.vkx"] = PaintedVkx(20, 8, [](int32_t, int32_t) { return 0x00C000; });
    g->SetSource("g.vkx");
    g->SetMax(10);
    g->SetValue(7);
    g->SetDelay(300);
    g->SetDuration(100);
    g->SetReverse(true);
    g->SetOrientation(1);
    g->SetBarSize(30);
    TMemoryStream m;
    world->SaveToStream(m);
    m.SetPosition(0);
    // The world is reloaded in place from the start of what it saved.
    world->LoadFromStream(m, 141);
    auto* b2 = dynamic_cast<TMivoScrollbar*>(world->FindObject("scroll"));
    ASSERT_NE(b2, nullptr);
    EXPECT_EQ(b2->Source, "bar.vkx");
    EXPECT_EQ(b2->ThumbSource, "thumb.vkx");
    EXPECT_EQ(b2->ButtonSource, "buttons.vkx");
    EXPECT_EQ(b2->GetValue(), 12);
    EXPECT_EQ(b2->Min, -5);
    EXPECT_EQ(b2->SmallChange, 3);
    EXPECT_EQ(b2->LargeChange, 9);
    EXPECT_EQ(b2->Alpha, 200);
    EXPECT_EQ(b2->Orientation, 1);
    EXPECT_EQ(b2->BarH, 60);
    // The bar's 60 plus two 10-tall buttons.
    EXPECT_EQ(b2->Height, 60 + 20);
    EXPECT_TRUE(b2->CaptureMask);
    EXPECT_EQ(b2->OnRelease, "a.zsb:r");
    EXPECT_EQ(b2->OnIdle, "a.zsb:i");
    // The thumb place is recomputed from the restored range: 12 in -5..40 over a track of 60 - 12.
    EXPECT_EQ(b2->ThumbPos, ValueToOffset(12, -5, 40, 60 - 12));
    auto* g2 = dynamic_cast<TMivoGauge*>(world->FindObject("gauge"));
    ASSERT_NE(g2, nullptr);
    EXPECT_EQ(g2->Shown, 7);
    EXPECT_EQ(g2->Delay, 300);
    EXPECT_EQ(g2->Duration, 100);
    EXPECT_TRUE(g2->Reverse);
    // Upright, the gauge is one 10-wide cell across and the bar size along.
    EXPECT_EQ(g2->Width, 10);
    EXPECT_EQ(g2->Height, 30);
    // The load consumes exactly what the save wrote.
    EXPECT_EQ(m.Position(), m.Size());
}

}  // namespace
}  // namespace mivo::testing
