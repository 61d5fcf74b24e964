// --break PAGE:LINE: what the option takes, and which command it names.
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/text_encoding.hpp"
#include "scenario/command.hpp"
#include "scenario/page.hpp"
#include "shell/break_point.hpp"
#include "shell/command_line.hpp"

namespace {

using mivo::BreakPoint;
using mivo::ParseBreakPoint;

TEST(BreakPoint, TakesPageAndLine) {
    struct Case {
        const char* text;
        const char* page;
        int32_t line;
    };
    for (const Case& c : {Case{"start.zsb:12", "start.zsb", 12},
                          Case{"sub\\a.zsb:1", "sub\\a.zsb", 1}, Case{"a:b.zsb:3", "a:b.zsb", 3}}) {
        const BreakPoint at = ParseBreakPoint(c.text);
        EXPECT_EQ(at.page, c.page) << c.text;
        EXPECT_EQ(at.line, c.line) << c.text;
    }
    // A Japanese page name is the game's CP932 name.
    EXPECT_EQ(ParseBreakPoint("はじめ.zsb:2").page, mivo::Utf8ToSjis("はじめ.zsb"));
}

TEST(BreakPoint, RefusesWhatIsNoPageAndLine) {
    for (const char* bad : {"start.zsb", "start.zsb:", ":3", "start.zsb:0", "start.zsb:-1",
                            "start.zsb:3x", "start.zsb:99999999999"})
        EXPECT_THROW(ParseBreakPoint(bad), std::invalid_argument) << bad;
    // The player refuses it as bad usage before any game starts.
    EXPECT_THROW(mivo::ParsePlayerOptions({"--headless", "--break", "start.zsb", "game"}),
                 std::invalid_argument);
    EXPECT_EQ(mivo::ParsePlayerOptions({"--break", "start.zsb:4", "game"}).break_at, "start.zsb:4");
}

// The line is the command's own line number; the page's name is compared
// without regard to case.
TEST(BreakPoint, StopsAtTheCommandOfThatLine) {
    mivo::TPage page;
    page.name = "Start.zsb";
    for (int32_t line : {1, 2, 7}) {
        page.commands.push_back(mivo::CreateCommand(mivo::cmComment));
        page.commands.back()->LineNo = line;
    }
    const BreakPoint at = ParseBreakPoint("start.ZSB:7");
    EXPECT_FALSE(mivo::StopsHere(at, page, 0));
    EXPECT_FALSE(mivo::StopsHere(at, page, 1));
    EXPECT_TRUE(mivo::StopsHere(at, page, 2));
    EXPECT_FALSE(mivo::StopsHere(at, page, 3));
    EXPECT_FALSE(mivo::StopsHere(ParseBreakPoint("other.zsb:7"), page, 2));
}

}  // namespace
