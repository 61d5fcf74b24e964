/*
 * Checks the player's input handling in two ways. InputScript turns a text file of frame-numbered
 * lines into the WindowEvents due at each frame. The GameInput tests build a small game from
 * scenario source in a scratch folder and, each frame, hand events to GameSession::HandleEvent
 * before stepping the clock and calling FrameStep. They then read the scenario's own variables.
 * The remaining tests cover the locale-chosen exit question and button labels, and the cursors
 * shown by a window that only records them.
 */
#include <gtest/gtest.h>

#include "../data/test_helpers.hpp"
#include "core/error.hpp"
#include "core/text_encoding.hpp"
#include "data/cursor_file.hpp"
#include "scenario/game_builder.hpp"
#include "shell/game_session.hpp"
#include "shell/input_script.hpp"

using namespace mivo;

// Events keep file order within a frame, so frame 3 holds the move and then the press. A click at
// 5 also yields its release at 6, and a key at 7 yields KeyUp at 8. LastFrame is 9 because 9 is
// the highest frame written; the derived releases at 6 and 8 fall below it.
TEST(InputScript, EventsByFrame) {
    InputScript s = InputScript::Parse(
        "# comment\n"
        "3 move 10 20\n"
        "3 down left\n"
        "4 up left   # trailing comment\n"
        "5 click 100 200 right\n"
        "7 key 0x0D\n"
        "9 wheel -2\n"
        "9 close\n",
        "in.txt");
    ASSERT_EQ(s.At(3).size(), 2u);
    EXPECT_EQ(s.At(3)[0].kind, WindowEvent::MouseMove);
    EXPECT_EQ(s.At(3)[0].x, 10);
    EXPECT_EQ(s.At(3)[1].kind, WindowEvent::MouseDown);
    ASSERT_EQ(s.At(5).size(), 2u);
    EXPECT_EQ(s.At(5)[1].button, 2);
    EXPECT_EQ(s.At(6)[0].kind, WindowEvent::MouseUp);  // the click lets go a frame later
    EXPECT_EQ(s.At(7)[0].key, 0x0D);
    EXPECT_EQ(s.At(8)[0].kind, WindowEvent::KeyUp);
    EXPECT_EQ(s.At(9)[1].kind, WindowEvent::Close);
    EXPECT_TRUE(s.At(100).empty());
    EXPECT_EQ(s.LastFrame(), 9);
    // Every bad script is one line, so its FormatError must name "bad.txt:1". The lines are a
    // frame of 0, a frame that is no number, a move without its y, an unknown verb, a key code the
    // parser refuses, and "up" given where a button is expected.
    for (const char* bad : {"0 move 1 2\n", "x move 1 2\n", "3 move 1\n", "3 jump\n", "3 key 999\n", "3 down up\n"}) {
        try {
            InputScript::Parse(bad, "bad.txt");
            ADD_FAILURE() << bad;
        } catch (const FormatError& e) {
            EXPECT_NE(std::string(e.what()).find("bad.txt:1"), std::string::npos);
        }
    }
}

// After text or compose, exactly one space is consumed, and the rest of the line is the text: '#'
// and trailing spaces stay, and a CR before the newline is dropped. Spaces before the frame and
// between frame and verb are skipped, so "  8   text  two spaces" gives " two spaces". A
// composition carries cursor -1, and compose with nothing after it ends the composition.
TEST(InputScript, TypedTextRunsToTheEndOfTheLine) {
    InputScript s = InputScript::Parse(
        "5 text ミオ a#1 \n"
        "6 compose みお\r\n"
        "7 compose\n"
        "  8   text  two spaces\n",
        "in.txt");
    ASSERT_EQ(s.At(5).size(), 1u);
    EXPECT_EQ(s.At(5)[0].kind, WindowEvent::TextInput);
    EXPECT_EQ(s.At(5)[0].text, "ミオ a#1 ");
    EXPECT_EQ(s.At(6)[0].kind, WindowEvent::TextEditing);
    EXPECT_EQ(s.At(6)[0].text, "みお");
    EXPECT_EQ(s.At(6)[0].cursor, -1);
    EXPECT_EQ(s.At(7)[0].text, "");  // the composition ends
    EXPECT_EQ(s.At(8)[0].text, " two spaces");
    try {
        InputScript::Parse("3 text\n", "bad.txt");
        ADD_FAILURE() << "text without characters";
    } catch (const FormatError& e) {
        EXPECT_NE(std::string(e.what()).find("bad.txt:1"), std::string::npos);
    }
}

namespace {
// Each pass through the loop adds one to clicks for @LClick and one to keys for @KeyClick[13].
// Jump cond=TRUE then goes back to the label, so input is polled again and again.
const char* kLoopPage =
    "VarNew name=clicks type=int value=0 runon\n"
    "VarNew name=keys type=int value=0 runon\n"
    "Label name=loop runon\n"
    "If cond=\"@LClick\" runon\n"
    "  Calc expr=\"clicks = clicks + 1\" runon\n"
    "If cond=\"@KeyClick[13]\" runon\n"
    "  Calc expr=\"keys = keys + 1\" runon\n"
    "Jump page=\"start.zsb\" label=loop cond=TRUE\n";

// Writes project.txt plus any extra project lines, together with start.src, builds it into
// dir/game, and opens a GameSession on it. game is declared last, so it is destroyed before the
// folder, dialogs and options it was built from.
struct Session {
    ScratchDir dir;
    StderrDialogs dialogs;
    PlayerOptions options;
    std::unique_ptr<GameSession> game;
    explicit Session(const std::string& extra = "", const std::string& page = kLoopPage) {
        dir.Write("src/project.txt", "version 116\nname \"t\"\nstart_page \"start.zsb\"\n" + extra);
        dir.Write("src/scenario/start.src", page);
        BuildGame(dir / "src", dir / "game");
        options.data = {dir / "game"};
        game = std::make_unique<GameSession>(options, dialogs);
    }
    // All of a frame's events reach the session before the clock moves 16 and FrameStep runs, with
    // no window attached.
    void Frame(std::initializer_list<WindowEvent> events = {}) {
        for (const WindowEvent& e : events) game->HandleEvent(e, nullptr);
        game->state.clock.Step(16);
        game->FrameStep(nullptr);
    }
    // Find's result is used unchecked, so the named variable must exist. AsStr gives the string
    // form, which is why counts compare as "1".
    std::string Var(const char* n) { return game->Vars().Find(n)->P().AsStr(); }
};

WindowEvent Key(WindowEvent::Kind k, int vk, bool repeat = false) {
    WindowEvent e{k};
    e.key = vk;
    e.repeat = repeat;
    return e;
}
// Button 1 is the left button that @LClick counts. The fixed position 5,6 is what the mouse tests
// read back as MouseX and MouseY.
WindowEvent Mouse(WindowEvent::Kind k, int button = 1) {
    WindowEvent e{k};
    e.button = button;
    e.x = 5;
    e.y = 6;
    return e;
}
}  // namespace

// Carries UTF-8 text, either for TextInput or for a TextEditing composition.
WindowEvent Typed(WindowEvent::Kind k, const std::string& utf8) {
    WindowEvent e{k};
    e.text = utf8;
    return e;
}

// The edit field notifies start.zsb:note, which appends "ParamStr[0]=ParamStr[1]," to notes and
// copies the field's text, GetProp 50, into text. The expected notes are four notifications: Shift
// 0x10, A 0x41, Enter 0x0D, and the repeated Enter. Of "ミ😀オ한", only ミ and オ end up in the field.
TEST(GameInput, TypingGoesToTheFieldThatHoldsTheKeyboardNeverToTheGame) {
    Session s("", std::string("VarNew name=notes type=str value=\"\\\"\\\"\" runon\n"
                              "VarNew name=text type=str value=\"\\\"\\\"\" runon\n"
                              "EditNew NAME=\"\\\"e\\\"\" WIDTH=100 HEIGHT=20 VISIBLE=TRUE "
                              "ONNOTIFY=\"\\\"start.zsb:note\\\"\" runon\n") +
                      kLoopPage +
                      "Label name=note\n"
                      "Calc expr=\"notes = notes ++ @ParamStr[0] ++ \\\"=\\\" ++ @ParamStr[1] ++ "
                      "\\\",\\\"\"\n"
                      "Calc expr=\"text = GetProp(\\\"e\\\", 50)\"\n"
                      "Exit cond=TRUE\n");
    // The first frame runs the runon lines that make the variables and the field.
    s.Frame();
    s.Frame();  // nothing had the focus: the field takes it, and the keyboard
    s.Frame({Key(WindowEvent::KeyDown, 0x10), Key(WindowEvent::KeyDown, 0x41),
             Typed(WindowEvent::TextInput, "ミ😀オ한")});
    s.Frame({Key(WindowEvent::KeyUp, 0x41), Key(WindowEvent::KeyUp, 0x10),
             Key(WindowEvent::KeyDown, 0x0D)});
    s.Frame({Key(WindowEvent::KeyDown, 0x0D, true), Typed(WindowEvent::TextEditing, "ゆう")});
    // Idle frames so that the note label has run for each notification before the variables are
    // read.
    for (int i = 0; i < 4; ++i) s.Frame();
    EXPECT_EQ(s.Var("keys"), "0");  // Enter was the field's
    EXPECT_FALSE(s.game->World().IsKeyHeld(0x0D));
    // The stored string is the game's Shift-JIS, so it is converted back to UTF-8 before
    // comparing.
    EXPECT_EQ(SjisToUtf8(s.Var("notes")), "16=,65=,13=ミオ,13=ミオ,");
    EXPECT_EQ(SjisToUtf8(s.Var("text")), "ミオ");  // the composition is not text yet
}

// Enter goes down once and then repeats twice, yet keys counts 1: repeats are not new presses, but
// the key stays held until KeyUp. Of the three mouse events, only the left press counts, so clicks
// is 1.
TEST(GameInput, AHeldKeyTypesOnceAndClicksLastOneFrame) {
    Session s;
    s.Frame();
    s.Frame({Key(WindowEvent::KeyDown, 0x0D)});
    s.Frame({Key(WindowEvent::KeyDown, 0x0D, true), Key(WindowEvent::KeyDown, 0x0D, true)});  // system repeats
    s.Frame();
    EXPECT_EQ(s.Var("keys"), "1");
    EXPECT_TRUE(s.game->World().IsKeyHeld(0x0D));
    s.Frame({Key(WindowEvent::KeyUp, 0x0D)});
    EXPECT_FALSE(s.game->World().IsKeyHeld(0x0D));
    s.Frame({Mouse(WindowEvent::MouseDown)});
    s.Frame({Mouse(WindowEvent::MouseUp)});
    s.Frame({Mouse(WindowEvent::MouseDown, 2)});  // the right button is not @LClick
    s.Frame();
    EXPECT_EQ(s.Var("clicks"), "1");
    // The mouse position is written into both bases, the current one and the other.
    EXPECT_EQ(s.game->World().CurrentBase()->MouseX, 5);
    EXPECT_EQ(s.game->World().OtherBase()->MouseY, 6);
}

// With pause_inactive 1 in project.txt, Deactivated clears active, and the press and key sent
// meanwhile reach neither counter.
TEST(GameInput, PausingProjectsIgnoreInputWhileInactive) {
    Session s("pause_inactive 1\n");
    s.Frame();
    s.Frame({WindowEvent{WindowEvent::Deactivated}});
    EXPECT_FALSE(s.game->active);
    s.Frame({Mouse(WindowEvent::MouseDown), Key(WindowEvent::KeyDown, 0x0D)});
    EXPECT_EQ(s.Var("clicks"), "0");
    EXPECT_EQ(s.Var("keys"), "0");
    s.Frame({WindowEvent{WindowEvent::Activated}});
    EXPECT_TRUE(s.game->active);

    Session keeps;  // without the pause flag the game goes on
    keeps.Frame({WindowEvent{WindowEvent::Deactivated}});
    EXPECT_TRUE(keeps.game->active);
}

// LC_ALL picks the language of the question. It is unset at the end so that later tests see the
// surrounding locale.
TEST(GameInput, ExitQuestionFollowsTheLanguage) {
    setenv("LC_ALL", "ja_JP.UTF-8", 1);
    EXPECT_EQ(ExitQuestion("デモ"), "「デモ」を終了しますか？");
    setenv("LC_ALL", "en_GB.UTF-8", 1);
    EXPECT_EQ(ExitQuestion("Demo"), "Do you want to exit Demo?");
    unsetenv("LC_ALL");
}

// The buttons speak the question's language: one language per locale.
TEST(GameInput, ButtonsFollowTheLanguageToo) {
    using Labels = std::vector<std::pair<std::string, MsgResult>>;
    setenv("LC_ALL", "ja_JP.UTF-8", 1);
    EXPECT_EQ(ButtonLabels(MsgButtons::YesNo),
              (Labels{{"はい", MsgResult::Yes}, {"いいえ", MsgResult::No}}));
    EXPECT_EQ(ButtonLabels(MsgButtons::OkCancel),
              (Labels{{"OK", MsgResult::Ok}, {"キャンセル", MsgResult::Cancel}}));
    setenv("LC_ALL", "en_GB.UTF-8", 1);
    EXPECT_EQ(ButtonLabels(MsgButtons::YesNo),
              (Labels{{"Yes", MsgResult::Yes}, {"No", MsgResult::No}}));
    EXPECT_EQ(ButtonLabels(MsgButtons::OkCancel),
              (Labels{{"OK", MsgResult::Ok}, {"Cancel", MsgResult::Cancel}}));
    EXPECT_EQ(ButtonLabels(MsgButtons::Ok), (Labels{{"OK", MsgResult::Ok}}));
    unsetenv("LC_ALL");
    // With LC_ALL gone, LANG decides, and a C locale gives English.
    setenv("LANG", "ja_JP.UTF-8", 1);
    EXPECT_EQ(ButtonLabels(MsgButtons::YesNo)[0].first, "はい");
    setenv("LANG", "C.UTF-8", 1);
    EXPECT_EQ(ButtonLabels(MsgButtons::YesNo)[0].first, "Yes");
}

namespace {
// A window that only records the cursors it is asked to show.
struct CursorWindow : IWindow {
    std::vector<std::string> shown;  // "arrow" or "WxH@x,y"
    bool Poll(WindowEvent&) override { return false; }
    void Wait(int) override {}
    uint64_t Ticks() const override { return 0; }
    void Present(const uint8_t*, int, int, int, const std::vector<WindowRect>&) override {}
    void SetFullScreen(bool) override {}
    bool IsFullScreen() const override { return false; }
    std::vector<DisplayMode> DisplayModes() const override { return {}; }
    void SetTitle(const std::string&) override {}
    bool ReadBack(std::vector<uint32_t>&, int&, int&) override { return false; }
    void MoveCursor(int32_t, int32_t) override {}
    // A null cursor stands for the system arrow. Otherwise the first frame is recorded, and a
    // cursor with no frames makes at() throw.
    void SetCursor(const GameCursor* c) override {
        if (!c) return shown.push_back("arrow");
        const CursorImage& f = c->frames.at(0);
        shown.push_back(std::to_string(f.width) + "x" + std::to_string(f.height) + "@" + std::to_string(f.hot_x) + "," +
                        std::to_string(f.hot_y));
    }
};
}  // namespace

// Box a covers x 0..50 and uses hand.cur; box b covers x 100..150 and uses broken.cur, which is
// cut to its first 40 bytes. Moving to 10, 120, 11 and 12 expects hand, arrow, hand. The move to
// 12 adds nothing, so three cursors are recorded in all.
TEST(GameInput, CursorsOfTheGameAndADamagedOne) {
    ScratchDir dir;
    CursorImage img;
    img.width = img.height = 16;
    img.hot_x = 2, img.hot_y = 3;
    img.argb.assign(256, 0xFF808080u);
    dir.Write("src/project.txt", "version 116\nname \"t\"\nscreen 200 100\nstart_page \"start.zsb\"\n");
    dir.Write("src/resources/hand.cur", WriteCursorFile(img));
    dir.Write("src/resources/broken.cur", WriteCursorFile(img).substr(0, 40));
    dir.Write("src/scenario/start.src",
              "BoxNew NAME=\"\\\"a\\\"\" LEFT=0 TOP=0 WIDTH=50 HEIGHT=50 CURSOR=\"\\\"hand.cur\\\"\" runon\n"
              "BoxNew NAME=\"\\\"b\\\"\" LEFT=100 TOP=0 WIDTH=50 HEIGHT=50 CURSOR=\"\\\"broken.cur\\\"\" runon\n"
              "Wait\n");
    BuildGame(dir / "src", dir / "game");
    PlayerOptions options;
    options.data = {dir / "game"};
    options.trace = true;
    StderrDialogs dialogs;
    GameSession game(options, dialogs);
    CursorWindow w;
    game.AttachWindow(&w);
    // Each step sends a move to x at y 10, then steps the clock and the frame with the recording
    // window attached.
    auto frame_at = [&](int x) {
        WindowEvent e{WindowEvent::MouseMove};
        e.x = x, e.y = 10;
        game.HandleEvent(e, &w);
        game.state.clock.Step(16);
        game.FrameStep(&w);
    };
    frame_at(5);  // the scenario makes the boxes
    frame_at(10);
    ::testing::internal::CaptureStderr();
    // Only the frame over the broken cursor has its stderr captured, so the failure message can be
    // checked.
    frame_at(120);
    const std::string err = ::testing::internal::GetCapturedStderr();
    frame_at(11);
    frame_at(12);  // the same cursor: not loaded again
    EXPECT_EQ(w.shown, (std::vector<std::string>{"16x16@2,3", "arrow", "16x16@2,3"}));
    EXPECT_NE(err.find("cursor broken.cur"), std::string::npos) << err;
    EXPECT_NE(err.find("the arrow is shown"), std::string::npos) << err;
}

// A press that comes with no motion before it (a touch tap, a tablet) is
// taken where the press is, by the game's components too.
TEST(GameInput, APressWithoutMotionReachesTheComponentUnderIt) {
    // The box spans x 100..150 and y 100..150, so a press at 120,130 lands inside it with no
    // earlier move. ONLBTNDOWN runs ev.zsb:hit, which adds one to hits.
    ScratchDir dir;
    dir.Write("src/project.txt", "version 116\nname \"t\"\nstart_page \"start.zsb\"\n");
    dir.Write("src/scenario/start.src",
              "VarNew name=hits type=int value=0 runon\n"
              "BoxNew NAME=\"\\\"b\\\"\" LEFT=100 TOP=100 WIDTH=50 HEIGHT=50 COLOR=$FF "
              "ONLBTNDOWN=\"\\\"ev.zsb:hit\\\"\" runon\n"
              "Label name=loop runon\n"
              "Wait time=16\n"
              "Jump page=\"start.zsb\" label=loop cond=TRUE\n");
    dir.Write("src/scenario/ev.src", "Label name=hit\nCalc expr=\"hits = hits + 1\"\n");
    BuildGame(dir / "src", dir / "game");
    StderrDialogs dialogs;
    PlayerOptions options;
    options.data = {dir / "game"};
    GameSession game(options, dialogs);
    auto frame = [&](std::initializer_list<WindowEvent> events) {
        for (const WindowEvent& e : events) game.HandleEvent(e, nullptr);
        game.state.clock.Step(16);
        game.FrameStep(nullptr);
    };
    // Two idle frames let the runon lines make the variable and the box and enter the wait loop.
    frame({});
    frame({});
    WindowEvent down{WindowEvent::MouseDown};
    down.button = 1;
    down.x = 120;
    down.y = 130;
    WindowEvent up = down;
    up.kind = WindowEvent::MouseUp;
    frame({down});
    frame({up});
    frame({});
    frame({});
    // One press and release gives exactly one hit.
    EXPECT_EQ(game.Vars().Find("hits")->P().AsStr(), "1");
}
