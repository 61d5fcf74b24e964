/*
 * Drives the script engine through GameHarness, which builds a game from named page scripts,
 * advances it by steps with Frames, reads variables back as text and records every dialog shown.
 * Each test writes small pages and checks variables, the call stack, the event queue or the
 * dialogs afterwards. Commands marked runon carry on within the same step, while the others end
 * it, so frame counts in the checks follow from where runon is missing. The Project tests cover
 * disc lookup, input system variables and start-up failures, the last one building a
 * ProjectContext by hand instead of through the harness.
 */
#include <gtest/gtest.h>

#include "core/byte_reader.hpp"
#include "game_harness.hpp"

namespace {

// Concatenates n copies of s; a zero or negative n gives an empty string.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

}  // namespace

// VarNew has runon, so it shares the first step with the first Calc; each Calc without runon then
// ends its step, and a climbs by exactly one per frame: 1, 2, 3.
TEST(Engine, OneCommandPerFrameWithoutRunOn) {
    GameHarness g({{"start", "VarNew name=a type=int value=0 runon\n" + Repeat("Calc expr=\"a = a + 1\"\n", 3)}});
    for (int frame = 1; frame <= 3; ++frame) {
        g.Frames(1);
        EXPECT_EQ(g.Var("a"), std::to_string(frame));
    }
}

// All 50 Calc commands are chained by runon, so a single step takes a from 0 to 50.
TEST(Engine, RunOnCarriesOnWithinTheStep) {
    GameHarness g({{"start", "VarNew name=a type=int value=0 runon\n" + Repeat("Calc expr=\"a = a + 1\" runon\n", 50)}});
    g.Frames(1);
    EXPECT_EQ(g.Var("a"), "50");
}

// The check pins the step at which the timed Wait ends: after seven steps x is still 0, and the
// eighth step runs the Calc.
TEST(Engine, Wait100At16msEndsInTheEighthStep) {
    const char* page =
        "VarNew name=x type=int value=0 runon\n"
        "Wait time=100 runon\n"
        "Calc expr=\"x = 1\"\n";
    GameHarness g({{"start", page}});
    g.Frames(7);
    EXPECT_EQ(g.Var("x"), "0");
    g.Frames(1);
    EXPECT_EQ(g.Var("x"), "1");
}

// The first Wait holds while go is FALSE, so twenty steps leave n at 0.
TEST(Engine, WaitWithAConditionAndWithNeither) {
    GameHarness g({{"start",
                    "VarNew name=go type=bool value=FALSE runon\n"
                    "VarNew name=n type=int value=0 runon\n"
                    "Wait cond=\"go == FALSE\" runon\n"
                    "Calc expr=\"n = 1\" runon\n"
                    "Wait\n"
                    "Calc expr=\"n = 2\"\n"}});
    g.Frames(20);
    EXPECT_EQ(g.Var("n"), "0");
    // Sets go directly on the variable collection, without a script command, to release the
    // conditional Wait.
    g.Vars().Find("go")->P().SetBool(true);
    g.Frames(1);
    EXPECT_EQ(g.Var("n"), "1");
    g.Frames(50);  // a Wait with neither time nor condition never ends by itself
    EXPECT_EQ(g.Var("n"), "1");
}

// The empty middle argument is dropped, so sum.zsb sees ParamStr[0]="3", ParamStr[1]="4" and
// ParamCount=2, giving t=7 and @Result=7*10+2=72. The call to a missing page and the call with
// cond=FALSE both leave r at that value.
TEST(Engine, CallsWithArgumentsAndResults) {
    GameHarness g({{"start",
                    "VarNew name=r type=int value=0 runon\n"
                    "VarNew name=s type=str value=\"\\\"\\\"\" runon\n"
                    "Call page=\"sum.zsb\" result=r cond=TRUE args=[\"3\", \"\", \"4\"] runon\n"
                    "Call page=\"text.zsb\" result=s cond=TRUE runon\n"
                    "Call page=\"text.zsb\" result=fresh cond=TRUE runon\n"
                    "Call page=\"missing.zsb\" result=r cond=TRUE runon\n"
                    "Call page=\"sum.zsb\" result=r cond=FALSE runon\n"},
                   {"sum",
                    "page version=116 result=int\n"
                    "VarNew name=t type=int value=0 scope=local runon\n"
                    "Calc expr=\"t = StrToIntDef(@ParamStr[0], 0) + StrToIntDef(@ParamStr[1], 0)\" runon\n"
                    "Calc expr=\"@Result = t * 10 + @ParamCount\" runon\n"},
                   {"text",
                    "page version=116 result=str\n"
                    "Calc expr=\"@Result = \\\"a\\\" ++ Chr(34) ++ \\\"b\\\\c\\\"\" runon\n"}});
    g.Frames(5);
    // Two of the three arguments yield a value; a local of the callee is gone.
    EXPECT_EQ(g.Var("r"), "72");
    EXPECT_EQ(g.Var("t"), "<none>");
    // A result with a quote and a backslash arrives as it is; a name that is
    // not a variable receives nothing (assigning never creates variables).
    EXPECT_EQ(g.Var("s"), "a\"b\\c");
    EXPECT_EQ(g.Var("fresh"), "<none>");
}

// deep.zsb raises n and then calls itself, so n counts the calls that succeeded before the depth
// limit refused one.
TEST(Engine, APageThatCallsItselfWithoutEndStopsAtTheDepthLimit) {
    GameHarness g({{"start",
                    "VarNew name=n type=int value=0 scope=global runon\n"
                    "VarNew name=done type=bool value=FALSE scope=global runon\n"
                    "Call page=\"deep.zsb\" result=r cond=TRUE runon\n"
                    "Calc expr=\"done = TRUE\" runon\n"},
                   {"deep",
                    "page version=116 result=int\n"
                    "Calc expr=\"n = n + 1\" runon\n"
                    "Call page=\"deep.zsb\" result=r cond=\"n < 1000000\" runon\n"}});
    // Samples the stack depth after each step, since the chain of calls can be spread over several
    // steps; the loop stops early once done is TRUE.
    int deepest = 0;
    for (int i = 0; i < 400 && g.Var("done") != "TRUE"; ++i) {
        g.Frames(1);
        deepest = std::max(deepest, g.Engine().stack.Count());
    }
    // The call that would go deeper fails and its page ends; every caller
    // then goes on, and the game with them.
    EXPECT_EQ(g.Var("done"), "TRUE");
    // One successful call per level up to the limit, so n ends equal to kMaxCallDepth.
    EXPECT_EQ(g.Var("n"), std::to_string(mivo::TCallMan::kMaxCallDepth));
    EXPECT_LE(deepest, mivo::TCallMan::kMaxCallDepth);
    EXPECT_EQ(g.Engine().stack.Count(), 0);
    // The depth message is shown only once, although every level of the chain then returns.
    ASSERT_EQ(g.Shown().size(), 1u);  // said once
    EXPECT_EQ(
        g.Shown()[0],
        "deep.zsb: calls nested more than 10000 deep (a page that calls itself without end?); "
        "the call fails and the page ends");
}

// The first If is FALSE, so its nested If/Else is skipped entirely; the first Elseif is FALSE and
// the second TRUE, which appends "c" and skips the final Else. The last If divides by zero in its
// condition, and the expected "f" shows that such a condition is treated as not met, so its Else
// runs.
TEST(Engine, IfElseifElseChains) {
    GameHarness g({{"start",
                    "VarNew name=log type=str value=\"\\\"\\\"\" runon\n"
                    "If cond=FALSE runon\n"
                    "  Calc expr=\"log = log ++ \\\"a\\\"\" runon\n"
                    "  If cond=TRUE runon\n"
                    "    Calc expr=\"log = log ++ \\\"nested\\\"\" runon\n"
                    "  Else runon\n"
                    "    Calc expr=\"log = log ++ \\\"nested-else\\\"\" runon\n"
                    "Elseif cond=FALSE runon\n"
                    "  Calc expr=\"log = log ++ \\\"b\\\"\" runon\n"
                    "Elseif cond=TRUE runon\n"
                    "  Calc expr=\"log = log ++ \\\"c\\\"\" runon\n"
                    "Else runon\n"
                    "  Calc expr=\"log = log ++ \\\"d\\\"\" runon\n"
                    "If cond=\"1 / 0 == 1\" runon\n"
                    "  Calc expr=\"log = log ++ \\\"e\\\"\" runon\n"
                    "Else runon\n"
                    "  Calc expr=\"log = log ++ \\\"f\\\"\" runon\n"}});
    g.Frames(1);
    EXPECT_EQ(g.Var("log"), "cf");
}

// All of this finishes within one step, although WhileInit and WhileLoop lack runon. Odd i hits
// Continue, and i still rises, so the WhileLoop expression runs on Continue as well; Break fires
// at i=10 before that value is added.
TEST(Engine, LoopsBreakAndContinue) {
    GameHarness g({{"start",
                    "VarNew name=i type=int value=0 runon\n"
                    "VarNew name=sum type=int value=0 runon\n"
                    "VarNew name=after type=int value=0 runon\n"
                    "WhileInit expr=\"i = 0\"\n"
                    "While cond=\"i < 100\" runon\n"
                    "  If cond=\"i % 2 == 1\" runon\n"
                    "    Continue cond=TRUE runon\n"
                    "  Break cond=\"i >= 10\" runon\n"
                    "  Calc expr=\"sum = sum + i\" runon\n"
                    "WhileLoop expr=\"i = i + 1\"\n"
                    "Calc expr=\"after = 1\" runon\n"
                    "Break cond=TRUE target=-1 runon\n"
                    "Calc expr=\"after = 2\" runon\n"}});
    g.Frames(1);
    EXPECT_EQ(g.Var("sum"), "20");  // 0 + 2 + 4 + 6 + 8
    EXPECT_EQ(g.Var("i"), "10");
    EXPECT_EQ(g.Var("after"), "1");  // a Break without a loop target ends the page
}

// The start page waits forever, so handlers run only from queued events.
TEST(Engine, NestedHandlersWaitAndReturn) {
    GameHarness g({{"start",
                    "VarNew name=log type=str value=\"\\\"\\\"\" runon\n"
                    "Wait\n"},
                   {"h1",
                    "Calc expr=\"log = log ++ \\\"1\\\"\"\n"
                    "Wait time=50\n"
                    "Calc expr=\"log = log ++ \\\"3\\\"\"\n"},
                   {"h2", "Calc expr=\"log = log ++ \\\"2\\\"\"\n"}});
    // h1 appends "1" and then starts its timed Wait; h2, queued during that wait, appends "2"
    // before h1 resumes and appends "3".
    g.Frames(1);
    g.Event("h1.zsb");
    g.Frames(1);
    EXPECT_EQ(g.Engine().mode, 2);  // the level-1 handler waits
    g.Event("h2.zsb");
    g.Frames(10);
    EXPECT_EQ(g.Var("log"), "123");
    EXPECT_EQ(g.Engine().mode, 0);
    // Both handlers are gone from the event queue once they have run.
    EXPECT_EQ(g.Project().Events().Size(), 0u);
}

// The expected log traces each reference: "h.zsb:two" starts at the label and appends only "2";
// "h.abc" still finds page h and runs all of it, "02"; an unknown label runs the page from its
// start, "02"; "none.zsb" runs nothing.
TEST(Engine, HandlerNamesLabelsAndExtensions) {
    GameHarness g({{"start",
                    "VarNew name=log type=str value=\"\\\"\\\"\" runon\n"
                    "Wait\n"},
                   {"h",
                    "Calc expr=\"log = log ++ \\\"0\\\"\" runon\n"
                    "Label name=\"two\" runon\n"
                    "Calc expr=\"log = log ++ \\\"2\\\"\" runon\n"}});
    g.Frames(1);
    for (const char* ref : {"h.zsb:two", "h.abc", "h.zsb:nothing", "none.zsb"}) {
        g.Event(ref);
        g.Frames(3);
    }
    EXPECT_EQ(g.Var("log"), "2" "02" "02");
    EXPECT_EQ(g.Project().Events().Size(), 1u);  // the handler without a page stays waiting
}

// start plus p1 to p21 makes 22 pages in one chain of calls, two more than the 20 cached, so older
// callers are evicted while deeper pages load.
TEST(Engine, TwentyOnePagesEvictTheOldestAndCallersReload) {
    GameHarness::Pages pages;
    pages.emplace_back("start", "")
    ;pages[0].second =
        "VarNew name=\"\\x01start.zsb\" type=int value=1 runon\n"
        "VarNew name=\"\\x01other\" type=int value=1 runon\n"
        "VarNew name=depth type=int value=0 runon\n"
        "VarNew name=back type=int value=0 runon\n"
        "VarNew name=done type=int value=0 runon\n"
        "Call page=\"p1.zsb\" cond=TRUE runon\n"
        "Calc expr=\"done = 1\"\n";
    // Each page raises depth, calls the next page and raises back after that call returns; p21
    // calls nothing.
    for (int k = 1; k <= 21; ++k) {
        std::string next = k < 21 ? "Call page=\"p" + std::to_string(k + 1) + ".zsb\" cond=TRUE runon\n" : "";
        pages.emplace_back("p" + std::to_string(k), "");
        pages.back().second = "Calc expr=\"depth = depth + 1\" runon\n" + next + "Calc expr=\"back = back + 1\" runon\n";
    }
    GameHarness g(pages);
    g.Frames(1);
    // back reaching 21 shows that every evicted caller was loaded again and resumed after its
    // call.
    EXPECT_EQ(g.Var("depth"), "21");
    EXPECT_EQ(g.Var("back"), "21");
    EXPECT_EQ(g.Var("done"), "1");
    EXPECT_EQ(g.Engine().CachedPages(), 20u);
    // The page that went took its own variable with it.
    EXPECT_EQ(g.Var("\x01start.zsb"), "<none>");
    EXPECT_EQ(g.Var("\x01other"), "1");
}

// Targets count commands from zero, so target=2 is the Label after the Wait. The handler itself
// carries on after PCReset and appends "H" first, then the main flow resumes at the Label and
// appends "M".
TEST(Engine, PCResetFromAHandlerResumesTheMainFlowAtTheTarget) {
    GameHarness g({{"start",
                    "VarNew name=log type=str value=\"\\\"\\\"\" runon\n"
                    "Wait\n"
                    "Label name=\"after\" runon\n"
                    "Calc expr=\"log = log ++ \\\"M\\\"\"\n"
                    "Wait\n"},
                   {"h",
                    "PCReset page=\"start.zsb\" target=2 runon\n"
                    "Calc expr=\"log = log ++ \\\"H\\\"\" runon\n"}});
    g.Frames(1);
    g.Event("h.zsb");
    g.Frames(3);
    EXPECT_EQ(g.Var("log"), "HM");
}

// Each pass raises n and calls sub while n<3; sub's PCReset with allframes=1 sends start back to
// target 2, the Calc, and drops the call frame, so n ends at 3 with an empty stack.
TEST(Engine, PCResetAllFramesAndReset) {
    GameHarness g({{"start",
                    "VarNew name=n type=int value=0 runon\n"
                    "VarNew name=keep type=int value=5 scope=status runon\n"
                    "Calc expr=\"n = n + 1\" runon\n"
                    "Call page=\"sub.zsb\" cond=\"n < 3\" runon\n"
                    "Wait\n"},
                   {"sub",
                    "PCReset page=\"start.zsb\" target=2 allframes=1 runon\n"}});
    g.Frames(1);
    EXPECT_EQ(g.Var("n"), "3");
    EXPECT_EQ(g.Engine().stack.Count(), 0);

    // Each Reset to target 0 reruns the page from its first command, so keep goes 6, 7 and 8, the
    // VarNew on each rerun leaving the status variable's value in place.
    GameHarness r({{"start",
                    "VarNew name=keep type=int value=5 scope=status runon\n"
                    "VarNew name=gone type=int value=1 runon\n"
                    "Calc expr=\"keep = keep + 1\" runon\n"
                    "If cond=\"keep < 8\" runon\n"
                    "  Reset page=\"start.zsb\" target=0 runon\n"
                    "Wait\n"}});
    r.Frames(1);
    EXPECT_EQ(r.Var("keep"), "8");  // status variables survive a reset
    EXPECT_EQ(r.Var("gone"), "1");  // made again after the last reset
}

// The Calc after Terminate never runs in any of the five steps.
TEST(Engine, TerminateEndsTheGame) {
    GameHarness g({{"start", "VarNew name=a type=int value=0 runon\nTerminate\nCalc expr=\"a = 1\"\n"}});
    g.Frames(5);
    EXPECT_TRUE(g.State().terminate);
    EXPECT_EQ(g.Var("a"), "0");
}

// The VarNew with an empty name fails, which ends bad.zsb before its Calc can set 99; the caller
// then resumes and adds 10.
TEST(Engine, ErrorsEndThePageAndTheCallerResumes) {
    GameHarness g({{"start",
                    "VarNew name=a type=int value=0 runon\n"
                    "Call page=\"bad.zsb\" cond=TRUE runon\n"
                    "Calc expr=\"a = a + 10\"\n"},
                   {"bad", "VarNew name=\"\" type=int value=0 runon\nCalc expr=\"a = 99\"\n"}});
    g.Frames(2);
    EXPECT_EQ(g.Var("a"), "10");
}

// A trace line names the page and a number in brackets; the Calc's line=42 replaces the number
// that the first command reports.
TEST(Engine, TraceLines) {
    GameHarness g({{"start", "VarNew name=a type=int value=0 runon\nCalc expr=\"a = 1\" line=42\n"}});
    g.Frames(1);
    EXPECT_EQ(g.TraceText(), "00000010 : start.zsb(1)\n00000010 : start.zsb(42)\n");
}

// After three steps sub.zsb is inside its 200 ms Wait, so the saved state holds one call frame
// with two arguments and result variable n.
TEST(Engine, PersistentFormRoundTrip) {
    GameHarness::Pages pages = {
        {"start",
         "VarNew name=n type=int value=0 runon\n"
         "Call page=\"sub.zsb\" result=n cond=TRUE args=[\"\\\"x\\\"\", \"\\\"y\\\"\"] runon\n"
         "Calc expr=\"n = n + 1\"\n"
         "Wait\n"},
        {"sub", "page version=116 result=int\nWait time=200\nCalc expr=\"@Result = 41\"\n"}};
    GameHarness a(pages), b(pages);
    a.Frames(3);
    mivo::TMemoryStream saved;
    a.Engine().SaveToStream(saved);
    saved.SetPosition(0);
    // Engine state and variables are saved and loaded as separate streams, so both must be copied
    // for b to continue like a; the 141 is passed as given to both loads.
    b.Engine().LoadFromStream(saved, 141);
    mivo::TMemoryStream vars;
    a.Vars().SaveVars(vars);
    vars.SetPosition(0);
    b.Vars().LoadVars(vars, 141);
    mivo::TMemoryStream again;
    b.Engine().SaveToStream(again);
    // Saving the loaded engine again must give the same bytes as the first save.
    EXPECT_EQ(again.Bytes(), saved.Bytes());
    EXPECT_EQ(b.Engine().stack.Count(), 1);
    EXPECT_EQ(b.Engine().stack.Top().result_var, "n");
    EXPECT_EQ(b.Engine().ArgumentCount(), 2);
    // Both go on to the same end.
    a.Frames(20);
    b.Frames(20);
    // sub returns 41 into n, and start's Calc adds 1, for both the original and the restored game.
    EXPECT_EQ(a.Var("n"), "42");
    EXPECT_EQ(b.Var("n"), "42");
}

// The project text declares the media extensions, a folder "movie" on disc 2, the disc prompt with
// a %d placeholder and the notice shown on exit.
TEST(Project, PagesOnAnotherDisc) {
    GameHarness g({{"start", "Wait\n"}}, "media_extensions \".wav.ogg\"\ndisk \"movie\" 2\ndisk_prompt \"disc %d please\"\nexit_notice \"bye\"\n");
    // Media of another disc never ask for it.
    EXPECT_FALSE(g.Project().PageExists("movie\\op.ogg"));
    EXPECT_TRUE(g.Shown().empty());
    // Nor does a file of no disc.
    EXPECT_FALSE(g.Project().PageExists("other\\a.zsb"));
    EXPECT_FALSE(g.Project().PageExists(""));
    EXPECT_TRUE(g.Project().PageExists("start.zsb"));
    EXPECT_TRUE(g.Shown().empty());
    // A page there does: unattended, the disc is refused and the game ends.
    EXPECT_FALSE(g.Project().PageExists("MOVIE\\scene.zsb"));
    ASSERT_EQ(g.Shown().size(), 2u);
    EXPECT_EQ(g.Shown()[0], "disc 2 please");
    EXPECT_EQ(g.Shown()[1], "bye");
    EXPECT_TRUE(g.State().terminate);
}

// Assigning @MouseX and @MouseY writes into the input bases of the world; @KeyPush[13] stays FALSE
// until SetKey presses that key.
TEST(Project, InputSystemVariables) {
    GameHarness g({{"start",
                    "VarNew name=seen type=bool value=FALSE runon\n"
                    "Calc expr=\"@MouseX = 50\" runon\n"
                    "Calc expr=\"@MouseY = 60\" runon\n"
                    "Wait cond=\"@KeyPush[13] == FALSE\" runon\n"
                    "Calc expr=\"seen = @KeyPush[13] ++ \\\"\\\"\" runon\n"
                    "Wait\n"}});
    g.Frames(2);
    EXPECT_EQ(g.World().CurrentBase()->MouseX, 50);
    EXPECT_EQ(g.World().OtherBase()->MouseY, 60);
    g.World().SetKey(13, true);
    g.Frames(1);
    // Appending an empty string makes the text form of the key state, which is "TRUE" once the key
    // is pressed.
    EXPECT_EQ(g.Var("seen"), "TRUE");
}

// The context is assembled by hand over an empty scratch folder, so the project finds no
// install.dat.
TEST(Project, StartFailuresAreShownOnce) {
    // Without data folders and without an installation record.
    ScratchDir dir;
    RecordingDialogs dialogs;
    mivo::PlayerState state;
    mivo::TVrFileManager files;
    mivo::script::TParamCollection vars;
    mivo::script::TSysFuncMan funcs{vars};
    mivo::TMivoBaseList world(nullptr, nullptr, 32, 32);
    mivo::ProjectContext ctx{files, vars, funcs, dialogs, state, world, false, dir.path.string(), nullptr, nullptr, {}};
    // The constructor both shows the dialog and throws ShownError.
    EXPECT_THROW(mivo::TProject project(ctx), mivo::ShownError);
    // The message, then what is missing where, and how to play a folder.
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0], "インストールし直してください\n(no install.dat in " + dir.path.string() +
                                    ": without a game folder the player runs the game installed here. To "
                                    "play the game in a folder, name it: mivoplayer FOLDER)");

    // A start page too old to run: its name and the request to rebuild it.
    std::string old;
    // The start page's data is only the 32-bit value 102, which the project rejects as too old to
    // run.
    mivo::PutI32(old, 102);
    try {
        // The extra arguments give the project an empty config text, the file old.zsb with that
        // data, and old.zsb as the start page.
        GameHarness g({{"start", ""}}, "", {{"old.zsb", old}}, "old.zsb");
        ADD_FAILURE() << "an old start page started";
    } catch (const mivo::ShownError& e) {
        // The error text is the page name, a CR LF line break and the request to rebuild it.
        EXPECT_EQ(std::string(e.what()), "old.zsb\r\nリビルドしてください");
    }
}
