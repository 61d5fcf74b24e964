// Buttons: their states under the pointer, clicks, groups; tiles; trails.
#include "components/pictures/afterimages.hpp"
#include "components/pictures/button.hpp"
#include "components/pictures/tile.hpp"
#include "data/streams.hpp"
#include "picture_fixture.hpp"

namespace mivo::testing {
namespace {

class ButtonTest : public PictureTest {
  protected:
    ButtonTest() {
        host.files["n.vkx"] = Vkx({{20, 10, 0x0000FF}});
        host.files["h.vkx"] = Vkx({{20, 10, 0x00FF00}});
        host.files["p.vkx"] = Vkx({{20, 10, 0xFF0000}});
        host.files["c.vkx"] = Vkx({{20, 10, 0xFFFFFF, 30}, {20, 10, 0x808080, 30}});
    }
    TMivoButton* Button(const std::string& name, int32_t left, bool clicked_picture = false) {
        auto* b = world->Create<TMivoButton>();
        b->SetName(name);
        b->SetParent(world->CurrentBase());
        b->SetLeft(left);
        b->SetTop(10);
        b->SetSource("n.vkx");
        b->SetHoverSource("h.vkx");
        b->SetPressedSource("p.vkx");
        if (clicked_picture) b->SetClickedSource("c.vkx");
        b->SetOnNotify("click.zsb");
        return b;
    }
    void Move(int32_t x, int32_t y) {
        for (int i = 0; i < 2; ++i) {
            TMivoBase* b = world->GetBaseByIndex(i);
            b->Moved = true;
            b->MouseX = x, b->MouseY = y;
        }
    }
    void Frame() {
        world->ProcessInput();
        world->Update();
    }
    int Clicks() {
        int n = 0;
        for (const TTimerData& e : world->EventQueue.Items()) n += e.Kind == PR_ONNOTIFY;
        world->EventQueue.Clear();
        return n;
    }
    TMivoBase& Base() { return *world->CurrentBase(); }
};

TEST_F(ButtonTest, StatesUnderThePointer) {
    TMivoButton* b = Button("b", 10);
    struct Step {
        int32_t x;
        bool press, release;
        int32_t state;
        int clicks;
    };
    // Over it, press, drag off (back to normal), back on, release: one click.
    const Step steps[] = {
        {15, false, false, 1, 0}, {15, true, false, 2, 0}, {80, false, false, 0, 0},
        {15, false, false, 2, 0}, {15, false, true, 1, 1}, {80, false, false, 0, 0},
    };
    for (const Step& s : steps) {
        Move(s.x, 15);
        if (s.press) Base().LeftHeld = Base().LeftPressPending = true;
        if (s.release) Base().LeftHeld = false;
        Frame();
        if (s.release) Frame();  // the state after the release shows once the pointer moves
        EXPECT_EQ(b->State, s.state) << s.x;
        EXPECT_EQ(Clicks(), s.clicks) << s.x;
    }
    EXPECT_EQ(Pixel(15, 15), Rgb(0x0000FF));
}

TEST_F(ButtonTest, ReleasedOutsideItIsNoClick) {
    TMivoButton* b = Button("b", 10);
    Move(15, 15);
    Frame();
    Base().LeftHeld = Base().LeftPressPending = true;
    Frame();
    Move(90, 15);
    Frame();
    Base().LeftHeld = false;
    Frame();
    EXPECT_EQ(Clicks(), 0);
    EXPECT_EQ(b->State, 0);
}

TEST_F(ButtonTest, ClickedPicturesThenGone) {
    TMivoButton* b = Button("b", 10, true);
    b->SetAutoScrap(true);
    b->Click();
    EXPECT_EQ(b->State, 3);
    for (int i = 0; i < 3; ++i) world->Update();
    EXPECT_TRUE(world->IsRegistered(b));
    for (int i = 0; i < 3; ++i) world->Update();
    EXPECT_FALSE(world->IsRegistered(b));  // after the clicked animation
    TMivoButton* plain = Button("plain", 40);
    plain->SetAutoScrap(true);
    plain->Click();  // no clicked picture: it goes at the next update
    world->Update();
    EXPECT_FALSE(world->IsRegistered(plain));
}

TEST_F(ButtonTest, GroupsKeepOneSelected) {
    TMivoButton* a = Button("a", 10);
    TMivoButton* b = Button("b", 40);
    TMivoButton* c = Button("c", 70);
    auto selected = [&] {
        std::string s;
        for (TMivoButton* x : {a, b, c}) s += x->Selected ? "1" : "0";
        return s;
    };
    a->SetSelected(true);  // refused outside a group
    EXPECT_EQ(selected(), "000");
    for (TMivoButton* x : {a, b, c}) x->SetGroupIndex(1);
    EXPECT_EQ(selected(), "100");  // without AllowAllUp the first is chosen
    c->Click();
    EXPECT_EQ(selected(), "001");
    c->Click();
    EXPECT_EQ(selected(), "001");  // clicking the selected one keeps it
    EXPECT_EQ(c->State, 2);
    a->SetAllowAllUp(true);
    EXPECT_TRUE(c->AllowAllUp);
    c->Click();
    EXPECT_EQ(selected(), "000");
}

TEST_F(ButtonTest, RecordKeepsSourcesGroupAndSelection) {
    TMivoButton* a = Button("a", 10);
    TMivoButton* b = Button("b", 40);
    a->SetGroupIndex(2);
    b->SetGroupIndex(2);
    b->SetSelected(true);
    b->SetText("OK");
    TMemoryStream s;
    world->SaveToStream(s);
    TMivoBaseList other(&host, nullptr, 160, 120);
    s.SetPosition(0);
    other.LoadFromStream(s, 141);
    auto* lb = dynamic_cast<TMivoButton*>(other.FindObject("b"));
    ASSERT_NE(lb, nullptr);
    EXPECT_TRUE(lb->Selected);
    EXPECT_EQ(lb->State, 2);
    EXPECT_EQ(lb->HoverSource, "h.vkx");
    TMemoryStream again;
    other.SaveToStream(again);
    EXPECT_EQ(again.Bytes(), s.Bytes());
}

// The caption is drawn over the picture, centred (halves truncated toward
// zero; a caption wider than the button is cut at its edges), and sinks a
// pixel right and down while the button is held or clicked.
TEST_F(ButtonTest, CaptionCentredAndSinkingWhenPressed) {
    host.files["wide.vkx"] = Vkx({{60, 30, 0x804020}});
    struct Case {
        const char* what;
        int32_t state;
        const char* text;
        int32_t sink;
    };
    const Case cases[] = {
        {"normal", TMivoButton::kNormal, "AB", 0},
        {"under the pointer", TMivoButton::kHover, "AB", 0},
        {"pressed", TMivoButton::kPressed, "AB", 1},
        {"clicked", TMivoButton::kClicked, "AB", 1},
        {"wider than the button", TMivoButton::kNormal, "ABCDEFGHIJ", 0},
    };
    for (const Case& c : cases) {
        world->Clear();
        TMivoButton* b = Button("b", 10);
        b->SetSource("wide.vkx");
        b->SetHoverSource("wide.vkx");
        b->SetPressedSource("wide.vkx");
        b->SetClickedSource("wide.vkx");
        b->SetFontHeight(16);
        b->SetFontColor(0x40E0FF);
        b->SetState(c.state);
        // What the screen shows without the caption, with the label painted
        // where it belongs.
        Pixel(0, 0);
        TDIBX want(160, 120, 32);
        for (int32_t y = 0; y < 120; ++y)
            for (int32_t x = 0; x < 160; ++x) want.SetPixel(x, y, world->Screen().GetPixel(x, y));
        TTpLabelList label(&host.fonts);
        label.SetFontName(b->GetFontName());
        label.SetFontSize(16);
        label.SetTextColor(0x40E0FF);
        label.Add(c.text);
        const int32_t x = 10 + (60 - label.Width(0)) / 2 + c.sink;
        const int32_t y = 10 + (30 - label.Height(0)) / 2 + c.sink;
        want.ClipRect = TRect{10, 10, 70, 40};
        label.Paint(0, want, x, y);
        b->SetText(c.text);
        EXPECT_EQ(b->GetText(), c.text);
        world->Draw();
        world->ClearDirty();
        int differ = 0;
        for (int32_t py = 0; py < 120; ++py)
            for (int32_t px = 0; px < 160; ++px)
                differ += want.GetPixel(px, py) != world->Screen().GetPixel(px, py);
        EXPECT_EQ(differ, 0) << c.what;
    }
}

TEST_F(PictureTest, TilesRepeatWithPhaseAndGaps) {
    host.files["t.vkx"] = Vkx({{4, 4, 0x00FF00}});
    auto* t = world->Create<TMivoTile>();
    t->SetParent(world->CurrentBase());
    t->SetSource("t.vkx");
    t->SetBounds(10, 10, 40, 20);
    t->SetOffsetX(100);  // tiles ignore the reference point
    EXPECT_EQ(t->GetScreenLeft(), 10);
    EXPECT_EQ(t->Width, 40);  // and keep their size
    EXPECT_EQ(Pixel(49, 29), Rgb(0x00FF00));
    EXPECT_EQ(Pixel(50, 29), 0u);
    t->SetDistanceX(4);  // 4 pixels of picture, 4 of gap
    EXPECT_EQ(Pixel(12, 12), Rgb(0x00FF00));
    EXPECT_EQ(Pixel(16, 12), 0u);
    t->SetScrollX(2);  // the phase moves the pattern
    EXPECT_EQ(Pixel(12, 12), 0u);
    EXPECT_TRUE(t->GetRepeat());
}

TEST_F(PictureTest, TrailsFadeBehindWhatMoves) {
    host.files["dot.vkx"] = Vkx({{4, 4, 0xFFFFFF}});
    TMivoImages* a = Image("a", "dot.vkx", 10, 10);
    a->SetBlurSpan(32);
    a->SetBlurDelay(64);
    world->Update();
    world->Update();  // 32 ms: the first afterimage (the values are new)
    auto copies = [&] {
        int n = 0;
        for (const auto& o : world->Registry())
            n += dynamic_cast<TMivoBlurImage*>(o.get()) != nullptr;
        return n;
    };
    EXPECT_EQ(copies(), 1);
    world->Update();
    world->Update();  // nothing moved: no new copy at the next span
    EXPECT_EQ(copies(), 1);
    world->Update();
    EXPECT_EQ(copies(), 0);  // the first one's 64 ms are over
    a->SetLeft(30);
    world->Update();
    world->Update();
    EXPECT_EQ(copies(), 1);
    TMivoControl* copy = world->CurrentBase()->Children.front();
    EXPECT_EQ(copy->Left, 30);
    EXPECT_LT(copy->GetAlpha(), 128);                     // 127 at the start, fading
    EXPECT_EQ(world->CurrentBase()->Children.back(), a);  // the trail lies behind
    TMemoryStream s;
    world->SaveToStream(s);
    TMivoBaseList other(&host, nullptr, 160, 120);
    s.SetPosition(0);
    other.LoadFromStream(s, 141);
    EXPECT_EQ(other.CurrentBase()->Children.size(), 1u);  // trails are not saved
}

}  // namespace
}  // namespace mivo::testing
