// Menus and captions made by scenario commands: the menu opens once its
// block is applied, is picked from by keys with the choice in "@SelIndex"
// and "@SelStr", closes by MenuClose; the item functions; a caption's
// default font height.
#include <gtest/gtest.h>

#include "components/text/label.hpp"
#include "components/choices/menu.hpp"
#include "game_harness.hpp"

namespace {

// "a", "b", "c" as a scenario writes a menu's text.
const char* const kItems =
    "TEXT=\"\\\"a\\\" ++ Chr(13) ++ Chr(10) ++ \\\"b\\\" ++ Chr(13) ++ "
    "Chr(10) ++ \\\"c\\\"\"";

void Key(GameHarness& g, int code) {
    g.World().SetKey(code, true);
    g.World().SetKeyTyped(code, true);
    g.Frames(1);
    g.World().SetKey(code, false);
    g.Frames(1);
}

TEST(MenuCommands, AMenuOpensRollingAndMenuCloseEndsIt) {
    GameHarness g({{"start", std::string("VarNew name=opened type=int value=0 scope=global runon\n"
                                         "Menu NAME=\"\\\"m\\\"\" ") +
                                 kItems +
                                 " ROWCOUNT=3 FONTHEIGHT=16 DELAY=100 "
                                 "ONOPENED=\"\\\"h.zsb:opened\\\"\" runon\n"
                                 "Wait cond=\"opened == 0\"\n"
                                 "MenuClose menu=\"\\\"m\\\"\"\n"
                                 "Wait\n"},
                   {"h", "Label name=\"opened\"\nCalc expr=\"opened = @TickCount\"\n"}});
    g.Frames(1);
    auto* m = dynamic_cast<mivo::TMivoMenu*>(g.World().FindObject("m"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->State, mivo::LP_PLAYFADE);
    EXPECT_EQ(m->GetCount(), 3);
    g.Frames(12);
    EXPECT_EQ(m->FullHeight, 48);  // rolled open, then rolling up from there
    EXPECT_LT(m->Height, 48);
    EXPECT_NE(g.Var("opened"), "0");
    EXPECT_EQ(m->State, mivo::LP_STOPFADE);  // closed by the command after the wait
    g.Frames(12);
    EXPECT_EQ(g.World().FindObject("m"), nullptr);  // rolled up and gone
}

TEST(MenuCommands, ThePlayerPicksByKeysAndTheScenarioBranchesOnTheChoice) {
    GameHarness g(
        {{"start", std::string("VarNew name=got type=str value=\"\\\"\\\"\" scope=global runon\n"
                               "Menu NAME=\"\\\"m\\\"\" ") +
                       kItems +
                       " ROWCOUNT=3 HANDLEKEY=1 AUTOSCRAP=TRUE "
                       "ONSELECT=\"\\\"h.zsb:chosen\\\"\" runon\n"
                       "Wait cond=\"got == \\\"\\\"\"\n"
                       "If cond=\"@SelIndex == 1\"\n"
                       "  Calc expr=\"got = got ++ \\\"!\\\"\"\n"
                       "Wait\n"},
         {"h", "Label name=\"chosen\"\nCalc expr=\"got = @SelStr ++ @ParamStr[1]\"\n"}});
    g.Frames(3);
    EXPECT_EQ(g.World().Focus(), g.World().FindObject("m"));  // an opening menu takes the keys
    Key(g, 40);
    Key(g, 40);
    Key(g, 13);
    g.Frames(3);
    EXPECT_EQ(g.Var("got"), "b1!");
    EXPECT_EQ(g.World().FindObject("m"), nullptr);  // chosen: gone once its handlers ran
}

TEST(MenuCommands, ItemFunctions) {
    GameHarness g({{"start", std::string("VarNew name=r type=str value=\"\\\"\\\"\" runon\n"
                                         "Menu NAME=\"\\\"m\\\"\" ") +
                                 kItems +
                                 " runon\n"
                                 "Calc expr=\"r = IndexOfMenu(\\\"m\\\", \\\"B\\\") ++ "
                                 "IndexOfMenu(\\\"m\\\", \\\"z\\\") ++ "
                                 "IndexOfMenu(\\\"nothing\\\", \\\"a\\\")\" runon\n"
                                 "Calc expr=\"SetCheck(\\\"m\\\", 2, TRUE)\" runon\n"
                                 "Calc expr=\"r = r ++ \\\",\\\" ++ GetCheck(\\\"m\\\", 2) ++ "
                                 "GetCheck(\\\"m\\\", 0) ++ GetCheck(\\\"m\\\", 9)\" runon\n"
                                 "Wait\n"}});
    g.Frames(1);
    EXPECT_EQ(g.Var("r"), "1-1-1,TRUEFALSEFALSE");
}

TEST(MenuCommands, ACaptionWithoutAFontHeightGetsSixteen) {
    GameHarness g({{"start",
                    "Caption NAME=\"\\\"c\\\"\" FONTHEIGHT=\"\" TEXT=\"\\\"x\\\"\" runon\n"
                    "Caption NAME=\"\\\"d\\\"\" TEXT=\"\\\"y\\\"\" runon\n"
                    "CGCaption NAME=\"\\\"e\\\"\" GLYPHWIDTH=\"\" runon\n"
                    "Wait\n"}});
    g.Frames(1);
    auto* c = dynamic_cast<mivo::TMivoLabel*>(g.World().FindObject("c"));
    auto* d = dynamic_cast<mivo::TMivoLabel*>(g.World().FindObject("d"));
    ASSERT_NE(c, nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(c->FontHeight, 16);
    // The page's mask gives every caption of the page the slot: empty, it
    // yields the default too.
    EXPECT_EQ(d->FontHeight, 16);
    EXPECT_EQ(g.World().FindObject("e")->GetGlyphWidth(), 1);
}

}  // namespace
