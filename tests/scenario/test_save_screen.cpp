// "SaveScreen": the screen kept as a layered image in memory, in save.dat or
// in the game's folder, read back as the game would read any picture; and
// "GetDisplayMode", the monitor's modes.
#include <gtest/gtest.h>

#include "../data/test_helpers.hpp"
#include "components/world/base.hpp"
#include "data/save_file.hpp"
#include "data/vuskframes.hpp"
#include "game_harness.hpp"
#include "graphics/screen_manager.hpp"
#include "script/mivo_parser.hpp"

namespace fs = std::filesystem;

namespace {

// Declares r as a text variable holding an empty string; runon lets the start page go on without
// waiting.
const char* kStart = "VarNew name=r type=str value=\"\\\"\\\"\" runon\n";

std::string Eval(GameHarness& g, const std::string& expr) {
    // The start page creates r on its first frame, so one frame runs only if r is not there yet.
    if (!g.Vars().Find("r")) g.Frames(1);
    mivo::script::TMivoParser p;
    // The expression is compiled as an assignment to r, so its result ("TRUE" or "FALSE" for
    // SaveScreen) is read back as r's text.
    EXPECT_TRUE(mivo::script::CompileExpression("r = " + expr, p, nullptr)) << expr;
    p.Execute(g.Funcs());
    return g.Var("r");
}

// The current base filled with one colour (0x00BBGGRR).
void Paint(GameHarness& g, int32_t colour) {
    mivo::TMivoBase* base = g.World().CurrentBase();
    base->Color = colour;
    // Invalidating the whole base makes the next draw fill all of it with the new colour.
    base->InvalidateAll();
}

// The picture a game file holds, as the game would read it.
mivo::TVuskFrameList Picture(GameHarness& g, const std::string& name) {
    const std::string bytes = g.Files().ReadAll(name);
    mivo::TVuskFrameList list;
    list.LoadFromBytes(bytes.data(), bytes.size(), name);
    return list;
}

// Pixel (x, y) of a 24-bit frame as 0x00BBGGRR.
int32_t Rgb(const mivo::TVuskFrame& f, int32_t x, int32_t y) {
    const uint8_t* p = f.picture.Row(y) + 3 * x;
    // Each pixel is three bytes, the first going to the high byte: a pixel stored as 0x33, 0x66,
    // 0x99 reads as 0x336699.
    return int32_t(p[0]) << 16 | int32_t(p[1]) << 8 | p[2];
}

struct SavedScreens : ::testing::Test {
    ScratchDir saves;
    GameHarness g{{{"start", kStart}}, "", {}, "start.zsb", saves / "save.dat"};
    // Names without a prefix then resolve to the game's folder, both for SaveScreen's writes and
    // for reading pictures back.
    void SetUp() override { g.Files().SetLooseDirectory(g.GameFolder()); }
};

}  // namespace

TEST_F(SavedScreens, RefusedNamesAndSizesWriteNothing) {
    Paint(g, 0x0000FF);
    // Every refused call must leave the folder's file count unchanged and no memory file behind.
    const size_t files_before = std::distance(fs::directory_iterator(g.GameFolder()), {});
    const char* refused[] = {
        "SaveScreen(\"shot.bmp\")",          // only layered images
        "SaveScreen(\"mem:shot.png\")",      // in memory too
        "SaveScreen(\"shot.vkx\", -1)",      // no picture narrower than a pixel
        "SaveScreen(\"shot.vkx\", 10, -5)",  //   or lower
        "SaveScreen(\"..\\\\shot.vkx\")",    // out of the game's folder
        "SaveScreen(\"a\\\\..\\\\..\\\\shot.vkx\")",
    };
    for (const char* expr : refused) EXPECT_EQ(Eval(g, expr), "FALSE") << expr;
    EXPECT_EQ(std::distance(fs::directory_iterator(g.GameFolder()), {}), ptrdiff_t(files_before));
    EXPECT_FALSE(g.Files().Exists("mem:shot.png"));
}

TEST_F(SavedScreens, WithoutAFolderForTheGameNothingIsSaved) {
    // With the folder missing, even a memory name is refused.
    g.Files().SetLooseDirectory(g.GameFolder() + "/not-there");
    EXPECT_EQ(Eval(g, "SaveScreen(\"mem:shot.vkx\")"), "FALSE");
    EXPECT_FALSE(g.Files().Exists("mem:shot.vkx"));
}

TEST_F(SavedScreens, InMemoryTheScreenAsItIsAt24Bits) {
    Paint(g, 0x336699);
    EXPECT_EQ(Eval(g, "SaveScreen(\"mem:shot.vkx\")"), "TRUE");
    mivo::TVuskFrameList list = Picture(g, "mem:shot.vkx");
    ASSERT_EQ(list.Count(), 1);
    const mivo::TVuskFrame& f = list.GetFrame(0);
    // 320 by 240 is the screen's size here, kept when SaveScreen is given no size.
    EXPECT_EQ(f.picture.Width(), 320);
    EXPECT_EQ(f.picture.Height(), 240);
    EXPECT_EQ(f.picture.BitCount(), 24);
    // -1 means no transparent colour.
    EXPECT_EQ(f.transparent_color, -1);
    EXPECT_EQ(list.Compression(), mivo::kVuskRaw);
    EXPECT_EQ(Rgb(f, 0, 0), 0x336699);
    EXPECT_EQ(Rgb(f, 319, 239), 0x336699);
}

TEST_F(SavedScreens, ScaledToTheSizeAsked) {
    // Left half red, right half blue: a picture of another size keeps the
    // split where it was.
    Eval(g, "0");  // the game's first frame is behind us
    Paint(g, 0x0000FF);
    mivo::TMivoBase* base = g.World().CurrentBase();
    base->DrawDirty();
    base->DirtyList.Clear();  // drawn and shown, as after a frame
    // The right half is filled straight on the surface, past the base, so the saved picture must
    // come from what the surface shows.
    base->GetSurface()->FillRect(mivo::TRect{160, 0, 320, 240},
                                 base->GetSurface()->ColorToPixel(0xFF0000));
    struct Case {
        std::string args;
        int32_t w, h;
    } cases[] = {{", 80, 60", 80, 60}, {", 0, 60", 320, 60}, {", 640", 640, 240}};
    for (const Case& c : cases) {
        EXPECT_EQ(Eval(g, "SaveScreen(\"mem:small.vkx\"" + c.args + ")"), "TRUE") << c.args;
        const mivo::TVuskFrameList list = Picture(g, "mem:small.vkx");
        const mivo::TVuskFrame& f = list.GetFrame(0);
        EXPECT_EQ(f.picture.Width(), c.w) << c.args;
        EXPECT_EQ(f.picture.Height(), c.h) << c.args;
        EXPECT_EQ(Rgb(f, 0, 0), 0x0000FF) << c.args;
        // Columns c.w / 2 - 1 and c.w / 2 lie on either side of the split: at 80 wide, column 39
        // must be red and column 40 blue.
        EXPECT_EQ(Rgb(f, c.w / 2 - 1, c.h - 1), 0x0000FF) << c.args;
        EXPECT_EQ(Rgb(f, c.w / 2, 0), 0xFF0000) << c.args;
        EXPECT_EQ(Rgb(f, c.w - 1, c.h - 1), 0xFF0000) << c.args;
    }
}

TEST_F(SavedScreens, ASaveNameOutlivesThePlayerInSaveDat) {
    Paint(g, 0x00FF00);
    // A "save:" name goes into save.dat, which the second harness below reads from the same path.
    EXPECT_EQ(Eval(g, "SaveScreen(\"save:slot1.vkx\", 64, 48)"), "TRUE");
    EXPECT_TRUE(g.Files().Exists("save:slot1.vkx"));
    // The next run restores it from save.dat.
    GameHarness next({{"start", kStart}}, "", {}, "start.zsb", saves / "save.dat");
    ASSERT_TRUE(next.Files().Exists("save:slot1.vkx"));
    const mivo::TVuskFrameList list = Picture(next, "save:slot1.vkx");
    EXPECT_EQ(list.GetFrame(0).picture.Width(), 64);
    EXPECT_EQ(Rgb(list.GetFrame(0), 10, 10), 0x00FF00);
}

TEST_F(SavedScreens, ANewPictureReplacesTheOneShownBefore) {
    Paint(g, 0x0000FF);
    ASSERT_EQ(Eval(g, "SaveScreen(\"mem:shot.vkx\")"), "TRUE");
    mivo::TVuskCollection& cache = g.Host().cache;
    int user = 0;
    // The picture is decoded once and released. Replacing the file must make the next Acquire
    // decode again, so the cache does not serve the old screen.
    mivo::TVuskItem* first = cache.Acquire(&user, "mem:shot.vkx", false);
    const uint64_t decodes = cache.Decodes();
    cache.Release(first, &user);
    Paint(g, 0xFF0000);
    ASSERT_EQ(Eval(g, "SaveScreen(\"mem:shot.vkx\")"), "TRUE");
    mivo::TVuskItem* second = cache.Acquire(&user, "mem:shot.vkx", false);
    EXPECT_EQ(cache.Decodes(), decodes + 1);
    cache.Release(second, &user);
}

TEST_F(SavedScreens, OnDiskInTheGameFolderAndGoneAtTheEndWhenAsked) {
    Paint(g, 0x123456);
    const fs::path kept = fs::path(g.GameFolder()) / "shots" / "kept.vkx";
    const fs::path passing = fs::path(g.GameFolder()) / "shots" / "passing.vkx";
    EXPECT_EQ(Eval(g, "SaveScreen(\"shots\\\\kept.vkx\", 32, 24)"), "TRUE");
    // The fifth argument asks for the file to be deleted when the project ends; kept.vkx is given
    // none.
    EXPECT_EQ(Eval(g, "SaveScreen(\"shots\\\\passing.vkx\", 32, 24, FALSE, 1)"), "TRUE");
    ASSERT_TRUE(fs::is_regular_file(kept));
    ASSERT_TRUE(fs::is_regular_file(passing));
    // Read back through the game's files, by its own name.
    const mivo::TVuskFrameList list = Picture(g, "shots\\kept.vkx");
    EXPECT_EQ(list.GetFrame(0).picture.Width(), 32);
    EXPECT_EQ(Rgb(list.GetFrame(0), 31, 23), 0x123456);
    g.EndProject();
    EXPECT_TRUE(fs::is_regular_file(kept));
    EXPECT_FALSE(fs::exists(passing));
}

TEST(DisplayModes, EachModeIntoTheVariablesAndNothingOutsideTheList) {
    GameHarness g({{"start",
                    "VarNew name=w type=int value=-1 runon\nVarNew name=h type=int value=-1 runon\n"
                    "VarNew name=b type=int value=-1 runon\nVarNew name=f type=int value=-1 runon\n"
                    "VarNew name=ok type=str value=\"\\\"\\\"\" runon\nWait\n"}});
    mivo::TScreenManager screen(800, 600, 800, 600);
    // Two modes, reached by index 0 and 1; any other index is outside the list.
    screen.SetModes({{800, 600, 32, 60}, {1024, 768, 32, 75}}, 32);
    g.Project().SetScreen(&screen);
    g.Frames(1);
    // Joins the call's result with the four variables, so one string shows both whether the call
    // succeeded and what it stored.
    auto get = [&](int i) {
        mivo::script::TMivoParser p;
        EXPECT_TRUE(mivo::script::CompileExpression(
            "ok = GetDisplayMode(" + std::to_string(i) +
                ", w, h, b, f) ++ \",\" ++ w ++ \"x\" ++ h ++ \"x\" ++ "
                "b ++ \"@\" ++ f",
            p, nullptr));
        p.Execute(g.Funcs());
        return g.Var("ok");
    };
    EXPECT_EQ(get(1), "TRUE,1024x768x32@75");
    EXPECT_EQ(get(0), "TRUE,800x600x32@60");
    // Outside the list the variables keep what they held.
    EXPECT_EQ(get(2), "FALSE,800x600x32@60");
    EXPECT_EQ(get(-1), "FALSE,800x600x32@60");
    // screen is declared after g and so is destroyed first; the project lets go of it before that.
    g.Project().SetScreen(nullptr);
}
