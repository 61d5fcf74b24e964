// The commands that act on components, run by the interpreter on a world.
#include <gtest/gtest.h>

#include <cmath>

#include "components/world/cabinet.hpp"
#include "components/pictures/custom_image.hpp"
#include "components/world/mivo_control.hpp"
#include "data/picture_codecs.hpp"
#include "../graphics/golden.hpp"
#include "game_harness.hpp"
#include "scenario/component_commands.hpp"

namespace {

mivo::TMivoBox* BoxNamed(GameHarness& g, const std::string& name) {
    return dynamic_cast<mivo::TMivoBox*>(g.World().FindObject(name));
}

TEST(ComponentCommands, BoxNewAppliesItsBlock) {
    GameHarness g({{"start",
                    "BoxNew NAME=\"\\\"a\\\"\" LEFT=\"5 + 5\" TOP=20 WIDTH=30 HEIGHT=40 COLOR=\"\" "
                    "ALPHA=300 runon\n"
                    "BoxNew NAME=\"\\\"b\\\"\" PARENT=\"\\\"a\\\"\" runon\n"
                    "BoxNew NAME=\"\\\"c\\\"\" PARENT=\"\\\"nowhere\\\"\" runon\n"
                    "BoxNew LEFT=1 runon\n"
                    "Wait\n"}});
    g.Frames(1);
    mivo::TMivoBox* a = BoxNamed(g, "a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Left, 10);
    EXPECT_EQ(a->Height, 40);
    EXPECT_EQ(a->Color, -1);  // an expression without a value: the creation default
    EXPECT_EQ(a->Alpha, 300);
    EXPECT_EQ(a->Parent, g.World().CurrentBase());  // no parent in the block
    EXPECT_EQ(BoxNamed(g, "b")->Parent, a);
    EXPECT_EQ(BoxNamed(g, "c")->Parent, g.World().CurrentBase());  // not found: the current base
    EXPECT_NE(BoxNamed(g, "object0"), nullptr);  // no name: the smallest free automatic one
}

TEST(ComponentCommands, TheBlockOrderCoversEveryPropertyOnce) {
    std::array<int, 166> seen{};
    for (uint8_t id : mivo::PropertyBlockOrder()) ++seen[id];
    for (int id = 0; id < 166; ++id) EXPECT_EQ(seen[static_cast<size_t>(id)], 1) << id;
    const auto& o = mivo::PropertyBlockOrder();
    auto at = [&](int id) { return std::find(o.begin(), o.end(), id) - o.begin(); };
    EXPECT_LT(at(mivo::PR_ZOOMX), at(mivo::PR_WIDTH));
    EXPECT_LT(at(mivo::PR_WIDTH), at(mivo::PR_LEFT));
    EXPECT_LT(at(mivo::PR_PARENT), at(mivo::PR_SOURCE));
}

TEST(ComponentCommands, GetSetAndDelete) {
    GameHarness g({{"start",
                    "BoxNew NAME=\"\\\"a\\\"\" LEFT=7 runon\n"
                    "VarNew name=w type=int value=0 runon\n"
                    "VarNew name=s type=str value=\"\\\"\\\"\" runon\n"
                    "GetProp component=\"\\\"a\\\"\" property=3 var=w runon\n"
                    "SetProp component=\"\\\"a\\\"\" property=3 value=\"w * 2\" runon\n"
                    "GetProp component=\"\\\"a\\\"\" property=47 var=s runon\n"
                    "SetProp component=\"\\\"nothing\\\"\" property=3 value=1 runon\n"
                    "ObjDel component=\"Chr(1) ++ \\\"BASE0\\\"\" runon\n"
                    "ObjDel component=\"\\\"a\\\"\" runon\n"
                    "Wait\n"}});
    g.Frames(1);
    EXPECT_EQ(g.Var("w"), "7");
    EXPECT_EQ(g.Var("s"), "TRUE");
    EXPECT_EQ(g.World().FindObject("a"), nullptr);  // scheduled: gone for lookups at once
    EXPECT_EQ(g.World().Registry().size(),
              3u);  // the bases, "button", and "a" until the frame ends
    g.Frames(1);
    EXPECT_EQ(g.World().Registry().size(), 3u);  // the bases stay whatever a script names
}

TEST(ComponentCommands, APropertyCommandWithoutAPropertyEndsThePage) {
    GameHarness g({{"start",
                    "VarNew name=after type=int value=0 runon\n"
                    "SetProp component=\"\\\"button\\\"\" value=1 runon\n"
                    "Calc expr=\"after = 1\"\n"}});
    g.Frames(3);
    EXPECT_EQ(g.Var("after"), "0");
}

TEST(ComponentCommands, CabinetsCompareWholeNames) {
    GameHarness g({{"start",
                    "BoxNew NAME=\"\\\"a\\\"\" PARENT=\"Chr(1)\" runon\n"
                    "BoxNew NAME=\"\\\"b\\\"\" PARENT=\"Chr(1)\" runon\n"
                    "BoxNew NAME=\"\\\"c\\\"\" PARENT=\"Chr(1)\" runon\n"
                    "SaveCabinet NAME=\"\\\"cab\\\"\" invert=FALSE names=[\"\\\"a\\\" ++ Chr(13) "
                    "++ Chr(10) ++ \\\"b\\\"\"] runon\n"
                    "SaveCabinet NAME=\"\\\"cab\\\"\" invert=FALSE names=[\"\\\"a\\\"\", "
                    "\"\\\"b\\\"\"] runon\n"
                    "SaveCabinet NAME=\"\\\"all\\\"\" invert=TRUE names=[] runon\n"
                    "Wait\n"}});
    g.Frames(1);
    auto* cab = dynamic_cast<mivo::TMivoCabinet*>(g.World().FindObject("cab"));
    ASSERT_NE(cab, nullptr);
    EXPECT_EQ(cab->Children.size(), 2u);
    EXPECT_EQ(cab->Parent, g.World().GetBaseByIndex(0));
    EXPECT_TRUE(BoxNamed(g, "a")->IsInCabinet());
    EXPECT_EQ(BoxNamed(g, "c")->Parent, g.World().FindObject("all"));
    // The first cabinet command selected nothing and left its cabinet empty:
    // it went at the end of the frame, and the second made a new one.
    GameHarness back({{"start",
                       "BoxNew NAME=\"\\\"a\\\"\" PARENT=\"Chr(1)\" runon\n"
                       "SaveCabinet NAME=\"\\\"cab\\\"\" names=[\"\\\"a\\\"\"] runon\n"
                       "LoadCabinet NAME=\"\\\"cab\\\"\" invert=TRUE names=[] runon\n"
                       "Wait\n"}});
    back.Frames(2);
    EXPECT_EQ(BoxNamed(back, "a")->Parent, back.World().OtherBase());
    EXPECT_EQ(back.World().FindObject("cab"), nullptr);
}

// Every kind a creating command names has its class now; CreateObject of a
// kind no class answers (10, the map) makes nothing (FunctionsSeeTheWorld).
TEST(ComponentCommands, ValueControlsAndTextFieldsAreMadeByTheirCommands) {
    GameHarness g({{"start",
                    "SliderNew NAME=\"\\\"s\\\"\" MAX=100 VALUE=25 runon\n"
                    "ScrollbarNew NAME=\"\\\"b\\\"\" MAX=10 VALUE=20 runon\n"
                    "GaugeNew NAME=\"\\\"g\\\"\" MAX=10 VALUE=7 runon\n"
                    "EditNew NAME=\"\\\"e\\\"\" TEXT=\"\\\"x\\\"\" runon\n"
                    "MemoNew NAME=\"\\\"m\\\"\" VISIBLE=TRUE runon\n"
                    "Wait\n"}});
    g.Frames(1);
    const std::pair<const char*, int> kinds[] = {{"s", mivo::LT_SLIDER},
                                                 {"b", mivo::LT_SCROLLBAR},
                                                 {"g", mivo::LT_GAUGE},
                                                 {"e", mivo::LT_EDIT},
                                                 {"m", mivo::LT_MEMO}};
    for (const auto& [name, kind] : kinds) {
        mivo::TMivoComponent* c = g.World().FindObject(name);
        ASSERT_NE(c, nullptr) << name;
        EXPECT_EQ(c->GetCompoType(), kind) << name;
        EXPECT_EQ(c->GetParent(), g.World().CurrentBase()) << name;
    }
    EXPECT_EQ(g.World().FindObject("s")->GetValue(), 25);
    EXPECT_EQ(g.World().FindObject("s")->GetSmallChange(), 1);
    EXPECT_EQ(g.World().FindObject("b")->GetValue(), 10);  // read clamped
    EXPECT_EQ(g.World().FindObject("g")->GetValue(), 7);
    // A field is made hidden; only a VISIBLE in its block shows it.
    EXPECT_FALSE(g.World().FindObject("e")->GetVisible());
    EXPECT_EQ(g.World().FindObject("e")->GetText(), "x");
    EXPECT_TRUE(g.World().FindObject("m")->GetVisible());
}

// Without --trace too, the user learns once a run what the game used that
// this player lacks: a function called in a loop is told once.
TEST(ComponentCommands, WhatThePlayerLacksIsToldOnceARun) {
    GameHarness g({{"start",
                    "VarNew name=n type=int value=0 runon\n"
                    "Label name=\"again\" runon\n"
                    "Calc expr=\"SetWallPaper(\\\"\\\", 0)\" runon\n"
                    "Calc expr=\"n = n + 1\" runon\n"
                    "If cond=\"n < 3\" runon\n"
                    "  Jump page=\"start.zsb\" label=\"again\" cond=TRUE\n"
                    "Wait\n"}});
    g.Frames(5);
    EXPECT_EQ(g.Var("n"), "3");
    ASSERT_EQ(g.Notices().size(), 1u);
    EXPECT_NE(g.Notices()[0].find("the function \"SetWallPaper\""), std::string::npos)
        << g.Notices()[0];
}

TEST(ComponentCommands, FunctionsSeeTheWorld) {
    GameHarness g(
        {{"start",
          "BoxNew NAME=\"\\\"a\\\"\" LEFT=100 TOP=50 runon\n"
          "VarNew name=r type=str value=\"\\\"\\\"\" runon\n"
          "VarNew name=names type=str value=\"\\\"\\\"\" runon\n"
          "VarNew name=n type=int value=0 runon\n"
          "Calc expr=\"r = Exists(\\\"a\\\") ++ Exists(\\\"\\\") ++ Exists(\\\"zz\\\")\" runon\n"
          "Calc expr=\"r = r ++ \\\",\\\" ++ ToClientX(\\\"a\\\", 130) ++ \\\",\\\" ++ "
          "ToScreenY(\\\"a\\\", 5)\" runon\n"
          "Calc expr=\"r = r ++ \\\",\\\" ++ ToClientX(\\\"zz\\\", 7) ++ \\\",\\\" ++ "
          "InPrimary(\\\"a\\\")\" runon\n"
          "Calc expr=\"n = ListCompo(names, 2)\" runon\n"
          "Calc expr=\"r = r ++ \\\",\\\" ++ GetProp(\\\"a\\\", 3) ++ SetProp(\\\"a\\\", 4, 9)\" "
          "runon\n"
          "Calc expr=\"r = r ++ \\\",\\\" ++ CreateObject(2, \\\"made\\\", \\\"a\\\") ++ "
          "CreateObject(10, \\\"x\\\")\" runon\n"
          "Calc expr=\"r = r ++ \\\",\\\" ++ DeleteObject(Chr(1) ++ \\\"BASE0\\\") ++ "
          "DeleteObject(\\\"button\\\")\" runon\n"
          "Wait\n"}});
    g.Frames(1);
    EXPECT_EQ(g.Var("r"), "TRUEFALSEFALSE,30,55,7,TRUE,100,TRUEFALSE,FALSETRUE");
    EXPECT_EQ(g.Var("n"), "2");  // "button" and "a"
    mivo::TMivoComponent* made = g.World().FindObject("made");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetParent()->Name, "a");
}

// The movie and the HTTP request are made by CreateObject like any kind.
TEST(ComponentCommands, CreateObjectMakesMoviesAndHttpRequests) {
    GameHarness g(
        {{"start",
          "VarNew name=r type=str value=\"\\\"\\\"\" runon\n"
          "Calc expr=\"r = CreateObject(16, \\\"mv\\\") ++ CreateObject(7, \\\"web\\\")\" runon\n"
          "Wait\n"}});
    g.Frames(1);
    EXPECT_EQ(g.Var("r"), "TRUETRUE");
    mivo::TMivoComponent* movie = g.World().FindObject("mv");
    mivo::TMivoComponent* web = g.World().FindObject("web");
    ASSERT_NE(movie, nullptr);
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(movie->GetCompoType(), mivo::LT_VIDEO);
    EXPECT_EQ(web->GetCompoType(), mivo::LT_HTTP);
}

}  // namespace

namespace {

// A press on a box reaches its handler page through the world's queue, with
// the box as "@Sender" and the pointer as the first two arguments.
TEST(ComponentEvents, APressRunsTheHandlerWithItsSender) {
    GameHarness g({{"start",
                    "VarNew name=who type=str value=\"\\\"\\\"\" scope=global runon\n"
                    "BoxNew NAME=\"\\\"b\\\"\" LEFT=10 TOP=20 WIDTH=50 HEIGHT=50 "
                    "ONLBTNDOWN=\"\\\"h.zsb:hit\\\"\" runon\n"
                    "Wait\n"},
                   {"h",
                    "Calc expr=\"who = \\\"wrong\\\"\"\n"
                    "Label name=\"hit\"\n"
                    "Calc expr=\"who = @Sender ++ \\\":\\\" ++ @ParamStr[0] ++ \\\",\\\" ++ "
                    "@ParamStr[1]\"\n"}});
    g.Frames(1);
    mivo::TMivoBase& base = *g.World().CurrentBase();
    base.MouseX = 15, base.MouseY = 26;
    base.LeftHeld = true;
    base.LeftPressPending = true;
    g.Frames(1);
    EXPECT_EQ(g.Var("who"), "b:5,6");
    EXPECT_FALSE(base.LeftPress);  // taken by the box: "@LClick" stays FALSE
}

}  // namespace

namespace {

std::string ChildNames(const mivo::TMivoControl& c) {
    std::string out;
    for (const mivo::TMivoControl* k : c.Children) out += k->Name + " ";
    return out;
}

TEST(Flip, AtOnceWithAKeepListMovingWhatItNames) {
    GameHarness g({{"start",
                    "VarNew name=after type=int value=0 runon\n"
                    "BoxNew NAME=\"\\\"a\\\"\" runon\n"
                    "BoxNew NAME=\"\\\"b\\\"\" runon\n"
                    "BoxNew NAME=\"\\\"c\\\"\" runon\n"
                    "Flip wipe=1 time=0 keepmode=1 keep=[\"\\\"a\\\" ++ Chr(13) ++ Chr(10) ++ \\\"b\\\"\"] runon\n"
                    "Calc expr=\"after = 1\"\n"}});
    mivo::TMivoBase* first = g.World().CurrentBase();
    g.Frames(1);
    // Finished within its first step: the other base with a and b is current.
    EXPECT_EQ(g.Var("after"), "1");
    EXPECT_NE(g.World().CurrentBase(), first);
    EXPECT_EQ(ChildNames(*g.World().CurrentBase()), "a b ");
    EXPECT_EQ(ChildNames(*first), "button c ");
}

TEST(Flip, WithoutKeepModeAndTimeZeroATransitionOfOneMillisecond) {
    GameHarness g({{"start",
                    "VarNew name=after type=int value=0 runon\n"
                    "Flip wipe=1 time=0\n"
                    "Calc expr=\"after = 1\"\n"}});
    g.Frames(1);  // VarNew and the Flip's first step
    EXPECT_EQ(g.Var("after"), "0");
    g.Frames(1);  // its second step: it starts the clock
    EXPECT_EQ(g.Var("after"), "0");
    EXPECT_NE(g.World().Transition(), nullptr);
    g.Frames(1);  // the third finishes
    EXPECT_EQ(g.World().Transition(), nullptr);
    g.Frames(1);
    EXPECT_EQ(g.Var("after"), "1");
}

// Every kind of transition through Flip, as a game runs it: the screen a
// third of the way through each, from one picture of the game to another,
// the mask kinds through a grey picture of the game's. Each screen is a
// tile of one golden sheet, every second pixel of it.
TEST(Flip, EveryKindOfTransitionAsTheGameRunsIt) {
    auto png = [](auto colour) {
        mivo::TDIBSurface pic;
        pic.SetSize(320, 240, 24);
        for (int32_t y = 0; y < 240; ++y)
            for (int32_t x = 0; x < 320; ++x) pic.SetPixel(x, y, colour(x, y));
        return mivo::EncodePng(pic);
    };
    const std::map<std::string, std::string> pictures = {
        {"a.png", png([](int32_t x, int32_t y) {
             return uint32_t(x * 255 / 319) << 16 | uint32_t(y * 255 / 239) << 8 | 0x60;
         })},
        {"b.png", png([](int32_t x, int32_t y) {
             return ((x / 40 + y / 40) % 2 ? 0xF0C040u : 0x3060A0u) ^
                    uint32_t(x % 40 == 0) * 0xFFFFFF;
         })},
        {"grey.png", png([](int32_t x, int32_t y) {
             const uint32_t g = uint32_t(std::min(255.0, std::hypot(x - 160, y - 120) * 1.3));
             return g * 0x010101u;
         })}};
    constexpr int32_t kColumns = 7, kTileW = 160, kTileH = 120;
    mivo::TDIBSurface sheet;
    sheet.SetSize(kColumns * kTileW, 6 * kTileH, 24);
    for (int kind = 1; kind <= 38; ++kind) {
        GameHarness g(
            {{"start",
              "ImgNew NAME=\"\\\"a\\\"\" SOURCE=\"\\\"a.vkx\\\"\" runon\n"
              "ImgNew NAME=\"\\\"b\\\"\" PARENT=\"Chr(1)\" SOURCE=\"\\\"b.vkx\\\"\" runon\n"
              "Wait time=32\n"
              "Flip wipe=" +
                  std::to_string(kind) + " time=480 source=\"\\\"grey.vkx\\\"\"\n"}},
            "", pictures);
        // Frames as the player draws them: the first picture on the screen,
        // then the transition from it, which starts its clock at its second
        // step.
        for (int frame = 0; frame < 14; ++frame) {
            g.Frames(1);
            g.World().Draw();
            g.World().ClearDirty();
        }
        ASSERT_NE(g.World().Transition(), nullptr) << "kind " << kind;
        const mivo::TCustomDIBX& screen = g.World().Screen();
        const int32_t left = (kind - 1) % kColumns * kTileW, top = (kind - 1) / kColumns * kTileH;
        for (int32_t y = 0; y < kTileH; ++y)
            for (int32_t x = 0; x < kTileW; ++x)
                sheet.SetPixel(left + x, top + y, screen.GetPixel(2 * x, 2 * y) & 0xFFFFFF);
        // No transition finished at once, and the grey picture was read.
        EXPECT_EQ(g.TraceText().find("wipe"), std::string::npos) << g.TraceText();
    }
    mivo::testing::ExpectGolden("flip_every_kind", sheet);
}

// What changes on either screen during a transition shows through it, even
// in the parts of a vertical twist that are turning: the box on the new
// screen changes colour two thirds of the way through, and no pixel of its
// old colour is left on the screen after the next frame.
TEST(Flip, WhatChangesDuringAVerticalTwistShowsThroughIt) {
    GameHarness g({{"start",
                    "BoxNew NAME=\"\\\"old\\\"\" WIDTH=320 HEIGHT=240 COLOR=$0000FF runon\n"
                    "BoxNew NAME=\"\\\"new\\\"\" PARENT=\"Chr(1)\" WIDTH=320 HEIGHT=240 COLOR=$00FF00 runon\n"
                    "Flip wipe=28 time=480\n"}});
    mivo::TMivoBaseList& w = g.World();
    auto frame = [&] {
        g.Frames(1);
        w.Draw();
        w.ClearDirty();
    };
    for (int f = 0; f < 60 && (!w.Transition() || w.Transition()->Progress() < 320); ++f) frame();
    ASSERT_NE(w.Transition(), nullptr);
    ASSERT_GE(w.Transition()->Progress(), 320);
    const mivo::TCustomDIBX& screen = w.Screen();
    const uint32_t before = screen.GetPixel(0, 120);  // the first column has turned over
    bool turning_shows_new = false;                   // and some column shows the new screen turning
    for (int32_t x = 1; x < 320; ++x)
        turning_shows_new |= screen.GetPixel(x, 0) == 0 && screen.GetPixel(x, 120) == before;
    ASSERT_TRUE(turning_shows_new);
    auto* box = dynamic_cast<mivo::TMivoControl*>(w.FindObject("new"));
    ASSERT_NE(box, nullptr);
    box->SetColor(0xFF0000);
    frame();
    ASSERT_NE(w.Transition(), nullptr);
    for (int32_t y = 0; y < 240; ++y)
        for (int32_t x = 0; x < 320; ++x)
            ASSERT_NE(screen.GetPixel(x, y), before) << x << ", " << y;
}

TEST(Flip, ATransitionRunsItsTimeThenFreesTheOldScreen) {
    GameHarness h({{"start",
                    "VarNew name=after type=int value=0 runon\n"
                    "BoxNew NAME=\"\\\"old\\\"\" WIDTH=320 HEIGHT=240 COLOR=$0000FF runon\n"
                    "BoxNew NAME=\"\\\"parked\\\"\" PARENT=\"Chr(1)\" runon\n"
                    "SaveCabinet NAME=\"\\\"cab\\\"\" names=[\"\\\"parked\\\"\"] runon\n"
                    "BoxNew NAME=\"\\\"new\\\"\" PARENT=\"Chr(1)\" WIDTH=320 HEIGHT=240 COLOR=$00FF00 runon\n"
                    "Flip wipe=1 time=100 freeothers=TRUE\n"
                    "Calc expr=\"after = 1\"\n"}});
    mivo::TMivoBase* first = h.World().CurrentBase();
    mivo::TMivoBaseList& w = h.World();
    int frames_with_transition = 0;
    for (int f = 0; f < 12 && h.Var("after") != "1"; ++f) {
        h.Frames(1);
        if (w.Transition()) {
            ++frames_with_transition;
            w.Draw();  // the screen mixes the two pictures
            w.ClearDirty();
        }
    }
    EXPECT_EQ(h.Var("after"), "1");
    EXPECT_GE(frames_with_transition, 6);  // 100 ms at 16 ms a frame
    EXPECT_NE(w.CurrentBase(), first);
    h.Frames(1);
    EXPECT_EQ(ChildNames(*first), "cab ");  // the rest of the old screen went; its cabinet stays
}

}  // namespace

namespace {

// Pictures among a game's sources become layered images with their alpha.
TEST(GameBuild, PicturesBecomeLayeredImages) {
    mivo::TDIBSurface rgb(6, 4, 24), alpha(6, 4, 8);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            rgb.SetPixel(x, y, uint32_t(x * 40) << 16 | uint32_t(y * 60));
            alpha.SetPixel(x, y, uint32_t(x * 50));
        }
    const std::string png = mivo::EncodePng(rgb, &alpha);
    GameHarness g({{"start", "ImgNew NAME=\"\\\"p\\\"\" SOURCE=\"\\\"pic\\\\\\\\face.vkx\\\"\" runon\nWait\n"}}, "",
                  {{"pic/face.png", png}});
    g.Frames(1);
    auto* p = dynamic_cast<mivo::TMivoCustomImage*>(g.World().FindObject("p"));
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->GetImage(), nullptr);
    EXPECT_EQ(p->Width, 6);
    ASSERT_NE(p->GetMask(), nullptr);
    EXPECT_EQ(p->GetMask()->GetPixel(3, 2), 150u);
    EXPECT_EQ(p->GetImage()->GetPixel(5, 3) & 0xFFFFFF, (200u << 16) | 180u);
}

}  // namespace

// A game built from sources whose scenario names files that nothing gives
// says so, file by file, with the source line: a black, silent game built
// without a word is no help to its author.
TEST(GameBuild, FilesTheScenarioNamesThatAreMissingAreTold) {
    ScratchDir dir;
    dir.Write("src/project.txt",
              "version 116\nname \"t\"\nstart_page \"start.zsb\"\nexit_page \"bye.zsb\"\n");
    dir.Write(
        "src/scenario/start.src",
        "# pictures, sounds, pages and a picture in a text\n"
        "ImgNew NAME=\"\\\"bg\\\"\" SOURCE=\"\\\"bg\\\\\\\\room.vkx\\\"\"\n"
        "ImgNew NAME=\"\\\"face\\\"\" SOURCE=\"\\\"face.vkx\\\"\"\n"
        "Sound NAME=\"\\\"m\\\"\" SOURCE=\"\\\"theme.ogg\\\"\" ONPLAYEND=\"\\\"ev.zsb:end\\\"\"\n"
        "Call page=\"sub.zsb\" cond=TRUE\n"
        "TextIns text=\"<IMG SRC=star.png>and words.txt, not a file\" box=\"\\\"m\\\"\"\n"
        "Calc expr=\"s = \\\"Hello. World\\\"\"\n");
    dir.Write("src/scenario/sub.src", "Exit cond=TRUE\n");
    dir.Write("src/resources/face.png", mivo::EncodePng(mivo::TDIBSurface(2, 2, 24)));
    const mivo::GameBuildReport r = mivo::BuildGame(dir / "src", dir / "out");
    const std::string start = dir / "src/scenario/start.src";
    const std::vector<std::string> want = {
        dir / "src/project.txt" +
            ": the exit page: bye.zsb is neither in the sources nor in the resources folders",
        start + ":2: bg\\room.vkx is neither in the sources nor in the resources folders",
        start + ":4: theme.ogg is neither in the sources nor in the resources folders",
        start + ":4: ev.zsb is neither in the sources nor in the resources folders",
        start + ":6: star.png is neither in the sources nor in the resources folders",
    };
    EXPECT_EQ(r.missing, want);
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "out/game.dat"));  // built all the same
}
