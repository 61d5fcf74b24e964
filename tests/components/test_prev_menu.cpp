// The preview menu: its file of every version, the pictures a button shows
// as it is hovered, left, clicked, disabled and selected, radio groups,
// GetSelected by default and after a click, a click during a click's
// pictures, hidden buttons in a group, keys, the record, and golden pictures
// at rest, hovered, during a click's effect and with a disabled button. Run
// with --update-golden to rewrite the pictures, then look at them.
#include <gtest/gtest.h>

#include "components/choices/prev_menu.hpp"
#include "core/error.hpp"
#include "data/prev_menu_file.hpp"
#include "data/streams.hpp"
#include "graphics/golden.hpp"
#include "picture_fixture.hpp"

namespace mivo::testing {
namespace {

struct MenuHost : PictureHost {
    std::string sel_str = "unset";
    int32_t sel_index = -99;
    std::vector<std::string> warnings;
    std::optional<std::string> ReadGameFile(const std::string& name) override {
        auto it = files.find(name);
        if (it == files.end()) return std::nullopt;
        return it->second;
    }
    bool GameFileExists(const std::string& name) override { return files.count(name) != 0; }
    void SelectionMade(const std::string& text, int32_t index) override {
        sel_str = text, sel_index = index;
    }
    void Warn(const std::string& line) override { warnings.push_back(line); }
};

// Three buttons: "start" (every picture of its own), "load" (a positive
// group with "save"), "save"; and "quit" in a negative group of its own.
// Its names are taken from its folder, menu\.
constexpr const char* kMenu = R"(prevmenu 106
size 160 120
button
  x 10
  y 10
  name "start"
  normal "n.vkx"
  hover "h.vkx"
  leave "l.vkx"
  click "c.vkx"
  disabled "d.vkx"
  disabled.hover "dh.vkx"
  hover.effect "fx.vkx"
  click.effect "cfx.vkx"
  effect.x 60
  effect.y 10
button
  x 10
  y 40
  name "load"
  normal "n.vkx"
  selected "s.vkx"
  group 1
button
  x 10
  y 70
  name "save"
  normal "n.vkx"
  selected "s.vkx"
  group 1
button
  x 80
  y 70
  name "quit"
  normal "n.vkx"
  disabled "d.vkx"
  selected "s.vkx"
  group -2
)";

class PrevMenuTest : public ::testing::Test {
  protected:
    MenuHost host;
    std::unique_ptr<TMivoBaseList> world =
        std::make_unique<TMivoBaseList>(&host, nullptr, 160, 120);
    TMivoPrevMenu* menu = nullptr;

    void SetUp() override {
        const std::pair<const char*, int32_t> pictures[] = {
            {"menu\\n.vkx", 0x808080}, {"menu\\h.vkx", 0x00C0FF},  {"menu\\l.vkx", 0x004080},
            {"menu\\c.vkx", 0x0000FF}, {"menu\\d.vkx", 0x404040},  {"menu\\dh.vkx", 0x606060},
            {"menu\\s.vkx", 0x00FF00}, {"menu\\fx.vkx", 0xFF00FF}, {"menu\\cfx.vkx", 0xFFFF00}};
        for (const auto& [name, colour] : pictures) host.files[name] = Vkx({{40, 20, colour, 100}});
        host.files["menu\\title.zpm"] = WritePrevMenu(PrevMenuFromText(kMenu, "title.txt"));
        menu = world->Create<TMivoPrevMenu>();
        menu->SetName("title");
        menu->SetParent(world->CurrentBase());
        menu->SetSource("menu\\title.zpm");
        menu->OnSelect = "sel.zsb";
        menu->OnMapIn = "in.zsb";
        menu->OnMapOut = "out.zsb";
        menu->OnPlayEnd = "end.zsb";
    }
    void TearDown() override { world.reset(); }

    std::string Shown(int i) const { return menu->List.Images[size_t(i)]->Source; }
    bool Loops(int i) const { return menu->List.Images[size_t(i)]->Repeat; }
    std::string Effect(int i) const {
        TMivoPrevImages* e = menu->List.Effects[size_t(i)];
        return e && world->IsRegistered(e) && !e->IsScheduledForDestroy() ? e->Source : "";
    }
    void Frame() {
        world->ProcessInput();
        world->Update();
    }
    void MoveTo(int32_t x, int32_t y) {
        TMivoBase* b = world->CurrentBase();
        b->Moved = true;
        b->MouseX = x, b->MouseY = y;
        Frame();
    }
    void Click() {
        TMivoBase& b = *world->CurrentBase();
        b.LeftHeld = b.LeftPressPending = true;
        Frame();
        b.LeftHeld = false;
        Frame();
    }
    void Key(int code) {
        world->SetKey(code, true);
        world->SetKeyTyped(code, true);
        Frame();
        world->SetKey(code, false);
        Frame();
    }
    std::vector<std::string> TakeEvents() {
        std::vector<std::string> out;
        for (const TTimerData& e : world->EventQueue.Items()) {
            std::string s = std::to_string(e.Kind);
            for (size_t i = 0; i < e.Params.size(); ++i) s += (i ? "," : "(") + e.Params[i];
            out.push_back(s + (e.Params.empty() ? "" : ")"));
        }
        world->EventQueue.Clear();
        return out;
    }
    const TDIBSurface& Drawn() {
        world->CurrentBase()->InvalidateAll();
        world->Draw();
        world->ClearDirty();
        return dynamic_cast<TDIBX&>(world->Screen()).Bitmap();
    }
};

// ---- the file -----------------------------------------------------------------------------------

TEST(PrevMenuFile, EveryVersionReadsAndWritesItsOwnBytes) {
    for (int v = kPrevMenuOldestVersion; v <= kPrevMenuNewestVersion; ++v) {
        SCOPED_TRACE(v);
        TContSelList m;
        m.Version = v;
        m.Width = 640, m.Height = 480;
        TContSelButton b;
        b.X = 1, b.Y = 2, b.Name = "名前", b.Normal = "a.vkx", b.CaptureMask = 1, b.EffectX = 3,
        b.EffectY = 4;
        if (v > 100) b.Disabled = "d.vkx";
        if (v > 101) b.DisabledHoverEffect = "dhe.vkx";
        if (v > 102) b.DisabledHover = "dh.vkx";
        if (v > 103) b.Selected = "s.vkx", b.Group = -3;
        if (v > 104) b.SelectedClickEffect = "sce.vkx";
        if (v > 105) b.DeselectedClickEffect = "dce.vkx";
        m.Buttons = {b, b};
        const std::string bytes = WritePrevMenu(m);
        const TContSelList again = ReadPrevMenu(bytes, "m.zpm");
        EXPECT_EQ(WritePrevMenu(again), bytes);
        EXPECT_EQ(WritePrevMenu(PrevMenuFromText(PrevMenuToText(again), "m.txt")), bytes);
        EXPECT_EQ(again.Buttons[1].Group, v > 103 ? -3 : 0);
    }
    // A field an older version does not store is a mistake in its source.
    try {
        PrevMenuFromText("prevmenu 103\nbutton\n  group 1\n", "old.txt");
        ADD_FAILURE();
    } catch (const FormatError& e) {
        EXPECT_NE(std::string(e.what()).find("old.txt:3: group is not a field"), std::string::npos)
            << e.what();
    }
}

TEST(PrevMenuFile, DamagedFilesSayWhatIsWrong) {
    const std::string good = WritePrevMenu(PrevMenuFromText(kMenu, "t.txt"));
    for (size_t n = 12; n < good.size(); ++n)
        EXPECT_THROW(ReadPrevMenu(good.substr(0, n), "cut.zpm"), FormatError);
    const std::pair<std::string, std::string> bad[] = {
        {"MivoPrevMenX106", kPrevMenuNotAFile},
        {"MivoPrevMenu107", kPrevMenuBadVersion},
        {"MivoPrevMenu099", kPrevMenuBadVersion},
        {"MivoPrevMenu106" + std::string(8, '\0') + "\xFF\xFF\xFF\x7F", "button count"},
    };
    for (const auto& [bytes, what] : bad) {
        try {
            ReadPrevMenu(bytes, "bad.zpm");
            ADD_FAILURE() << what;
        } catch (const FormatError& e) {
            EXPECT_NE(std::string(e.what()).find("bad.zpm"), std::string::npos);
            EXPECT_NE(std::string(e.what()).find(what), std::string::npos) << e.what();
        }
    }
}

// ---- pictures -----------------------------------------------------------------------------------

TEST_F(PrevMenuTest, ButtonsRestOnTheirPictures) {
    EXPECT_EQ(menu->Width, 160);
    ASSERT_EQ(menu->GetCount(), 4);
    EXPECT_EQ(menu->GetText(), "start\r\nload\r\nsave\r\nquit");
    EXPECT_EQ(Shown(0), "menu\\n.vkx");
    // The first visible button of a positive group counts as selected.
    EXPECT_TRUE(menu->GetItemSelected(1));
    EXPECT_FALSE(menu->GetItemSelected(2));
    EXPECT_EQ(Shown(1), "menu\\s.vkx");
    EXPECT_FALSE(menu->GetItemSelected(3));
    EXPECT_EQ(menu->IndexOfItemName("save"), 2);
    EXPECT_EQ(menu->List.Images[0]->Name, std::string("\x01title\x01"
                                                      "0"));
}

TEST_F(PrevMenuTest, HoveringAndLeavingShowTheirPicturesAndEffects) {
    MoveTo(20, 15);
    EXPECT_EQ(menu->Hover, 0);
    EXPECT_EQ(Shown(0), "menu\\h.vkx");
    EXPECT_TRUE(Loops(0));
    EXPECT_EQ(Effect(0), "menu\\fx.vkx");
    EXPECT_EQ(menu->List.Effects[0]->Left, 60);
    MoveTo(150, 5);
    EXPECT_EQ(menu->Hover, -1);
    EXPECT_EQ(Shown(0), "menu\\l.vkx");  // once, then it rests
    EXPECT_FALSE(Loops(0));
    EXPECT_EQ(Effect(0), "");
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"104(start,0)", "105(start,0)"}));
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(Shown(0), "menu\\n.vkx");
    EXPECT_TRUE(Loops(0));
    // Disabled: its own hover picture.
    menu->SetItemEnabled(0, false);
    EXPECT_EQ(Shown(0), "menu\\d.vkx");
    MoveTo(20, 15);
    EXPECT_EQ(Shown(0), "menu\\dh.vkx");
}

// The pointer comes onto a button and presses and lets go in one frame, with
// no motion of its own seen first: the button is clicked all the same.
TEST_F(PrevMenuTest, ATapWithItsMotionInOneFrameClicks) {
    TMivoBase& b = *world->CurrentBase();
    b.MouseX = 20, b.MouseY = 15;
    b.Moved = true;
    Click();
    EXPECT_EQ(host.sel_str, "start");
    EXPECT_EQ(host.sel_index, 0);
}

TEST_F(PrevMenuTest, AClickShowsItsPicturesAndEndsOnce) {
    MoveTo(20, 15);
    TakeEvents();
    Click();
    EXPECT_EQ(host.sel_str, "start");
    EXPECT_EQ(host.sel_index, 0);
    EXPECT_EQ(Shown(0), "menu\\c.vkx");
    EXPECT_EQ(Effect(0), "menu\\cfx.vkx");
    EXPECT_EQ(menu->Busy, 2);
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"72(start,0)"});
    // While the click's pictures run the pointer moves nothing.
    MoveTo(20, 75);
    EXPECT_EQ(menu->Hover, 0);
    for (int i = 0; i < 10 && menu->Busy > 0; ++i) Frame();
    EXPECT_EQ(menu->Busy, 0);
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"43(start,0)"});
    // The pointer is still over the menu: the hover stays until it moves.
    EXPECT_EQ(menu->Hover, 0);
    MoveTo(20, 76);
    EXPECT_EQ(menu->Hover, 2);
    // Over nothing when the click ends: the hover goes.
    Click();
    MoveTo(150, 110);
    for (int i = 0; i < 10 && menu->Busy > 0; ++i) Frame();
    EXPECT_EQ(menu->Hover, -1);
}

TEST_F(PrevMenuTest, AClickDuringAClickCutsItShort) {
    MoveTo(20, 15);
    Click();
    ASSERT_GT(menu->Busy, 0);
    TakeEvents();
    Click();
    // The first click finished at once, and the second began.
    const std::vector<std::string> events = TakeEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "43(start,0)");
    EXPECT_GT(menu->Busy, 0);
}

TEST_F(PrevMenuTest, APositiveGroupKeepsItsChoiceAndANegativeOneLetsGo) {
    MoveTo(20, 75);  // "save"
    Click();
    EXPECT_TRUE(menu->GetItemSelected(2));
    EXPECT_FALSE(menu->GetItemSelected(1));
    EXPECT_EQ(Shown(1), "menu\\n.vkx");
    for (int i = 0; i < 10; ++i) Frame();
    TakeEvents();
    // Clicking the chosen one of a positive group does nothing at all.
    Click();
    EXPECT_TRUE(menu->GetItemSelected(2));
    EXPECT_TRUE(TakeEvents().empty());
    // "quit" of a negative group: on, then off again.
    MoveTo(90, 75);
    Click();
    EXPECT_TRUE(menu->GetItemSelected(3));
    for (int i = 0; i < 10; ++i) Frame();
    Click();
    EXPECT_FALSE(menu->GetItemSelected(3));
}

TEST_F(PrevMenuTest, HidingAGroupsDefaultMovesIt) {
    EXPECT_TRUE(menu->GetItemSelected(1));
    menu->SetItemVisible(1, false);
    EXPECT_FALSE(menu->List.Images[1]->Visible);
    EXPECT_FALSE(menu->GetItemSelected(1));
    EXPECT_TRUE(menu->GetItemSelected(2));
    EXPECT_EQ(Shown(2), "menu\\s.vkx");
    EXPECT_EQ(menu->HitTest(20, 45, kHitAny), nullptr);
}

TEST_F(PrevMenuTest, KeysWalkTheShownButtons) {
    world->SetFocus(menu);
    menu->SetHandleKey(1);
    world->SetFocus(menu);
    Key(37);  // left with no hover: the last
    EXPECT_EQ(menu->Hover, 3);
    Key(39);  // right: round to the first
    EXPECT_EQ(menu->Hover, 0);
    Key(40);
    EXPECT_EQ(menu->Hover, 1);
    TakeEvents();
    Key(13);
    EXPECT_EQ(host.sel_str, "load");
    // No button shown: no key event either.
    for (int i = 0; i < 4; ++i) menu->SetItemVisible(i, false);
    menu->OnKeyRepeat = "key.zsb";
    for (int i = 0; i < 10; ++i) Frame();
    TakeEvents();
    Key(40);
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(PrevMenuTest, AFileOfVersion100HasNoDisabledPicture) {
    TContSelList m = PrevMenuFromText(
        "prevmenu 100\nsize 50 20\nbutton\n  name \"a\"\n  normal \"menu\\\\n.vkx\"\n", "v.txt");
    host.files["old.zpm"] = WritePrevMenu(m);
    menu->SetSource("old.zpm");
    ASSERT_EQ(menu->GetCount(), 1);
    menu->SetItemEnabled(0, false);
    EXPECT_EQ(Shown(0), "");
}

TEST_F(PrevMenuTest, ADamagedFileLeavesNoButtonsAndSaysSo) {
    host.files["bad.zpm"] = "MivoPrevMenu106";
    EXPECT_THROW(menu->SetSource("bad.zpm"), Error);
    EXPECT_EQ(menu->GetCount(), 0);
    EXPECT_EQ(menu->Source, "bad.zpm");
    ASSERT_EQ(host.warnings.size(), 1u);
    EXPECT_NE(host.warnings[0].find("bad.zpm"), std::string::npos);
    // A missing file: no buttons, no size, no word.
    menu->SetSource("none.zpm");
    EXPECT_EQ(menu->Width, 0);
    EXPECT_EQ(host.warnings.size(), 1u);
}

TEST_F(PrevMenuTest, TheRecordKeepsTheButtonsFlags) {
    menu->SetItemEnabled(0, false);
    menu->SetItemSelected(2, true);
    menu->SetItemVisible(3, false);
    TMemoryStream out;
    world->SaveToStream(out);
    auto again = std::make_unique<TMivoBaseList>(&host, nullptr, 160, 120);
    TMemoryStream in(out.Bytes());
    again->LoadFromStream(in, 141);
    auto* m = dynamic_cast<TMivoPrevMenu*>(again->FindObject("title"));
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->GetItemEnabled(0));
    EXPECT_TRUE(m->GetItemSelected(2));
    EXPECT_FALSE(m->GetItemVisible(3));
    TMemoryStream out2;
    again->SaveToStream(out2);
    EXPECT_EQ(out2.Bytes(), out.Bytes());
}

TEST_F(PrevMenuTest, GoldenAtRestHoveredClickedAndDisabled) {
    menu->SetItemEnabled(3, false);
    ExpectGolden("prevmenu_rest", Drawn());
    MoveTo(20, 15);
    ExpectGolden("prevmenu_hover", Drawn());
    TMivoBase& b = *world->CurrentBase();
    b.LeftHeld = b.LeftPressPending = true;
    Frame();
    b.LeftHeld = false;
    Frame();
    ExpectGolden("prevmenu_click", Drawn());
}

}  // namespace
}  // namespace mivo::testing
