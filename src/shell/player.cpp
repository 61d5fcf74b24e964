#include "shell/player.hpp"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <new>

#include "core/error.hpp"
#include "core/message_text.hpp"
#include "core/text_encoding.hpp"
#include "data/atomic_file.hpp"
#include "data/picture_codecs.hpp"
#include "platform/instance_lock.hpp"
#include "platform/sdl_window.hpp"
#include "script/var_listing.hpp"
#include "shell/archive_discovery.hpp"
#include "shell/game_session.hpp"
#include "shell/input_script.hpp"
#include "shell/start_checks.hpp"

namespace mivo {

namespace {

void WritePng(const std::string& path, const TDIBSurface& picture) {
    std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    WriteFileAtomically(path, EncodePng(picture));
}

// Writes a picture at the end or on the way; a failure is told (the path and
// why) and makes the run end with status 1.
bool WriteShot(const std::string& path, const std::function<void()>& write) {
    try {
        write();
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mivoplayer: %s: the picture cannot be written: %s\n", path.c_str(),
                     e.what());
        return false;
    }
}

// The window's own picture (what a person sees), as PNG.
void WriteWindowPng(IWindow& window, const std::string& path) {
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    if (!window.ReadBack(px, w, h) || w <= 0 || h <= 0)
        throw Error("the window's picture cannot be read");
    TDIBSurface s(w, h, 32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s.SetPixel(x, y, px[static_cast<size_t>(y) * w + x] & 0xFFFFFF);
    WritePng(path, s);
}

std::string TimestampedName() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char b[64];
    std::strftime(b, sizeof b, "mivoplayer-%Y%m%d-%H%M%S.png", &tm);
    return b;
}

// A game that cannot start: the reason in English (the format's Japanese
// words beside it), never the allocator's own words, on stderr, and in a
// message box when one can be shown.
void ReportStartFailure(const std::exception& e, const PlayerOptions& options, IDialogs* window,
                        bool system_box) {
    const std::string why = dynamic_cast<const std::bad_alloc*>(&e)
                                ? std::string("not enough memory (メモリが足りません)")
                                : EnglishMessage(e.what());
    const std::string text = "the game in " + DataDirectory(options) + " cannot start: " + why;
    std::fprintf(stderr, "mivoplayer: %s\n", text.c_str());
    if (window)
        window->Show(text, "MivoPlayer", MsgButtons::Ok, MsgIcon::Error, MsgResult::Ok);
    else if (system_box)
        ShowSystemMessageBox(text, "MivoPlayer", MsgButtons::Ok, MsgIcon::Error, MsgResult::Ok);
}

// A data argument that names no game, or a picture that could not be
// written at the end: said before the game starts, with status 1.
bool ArgumentsHold(const PlayerOptions& options) {
    try {
        CheckDataArguments(options);
        PrepareOutputPaths(options);
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mivoplayer: %s\n", e.what());
        return false;
    }
}

// The data folder is taken by another player: say so once and stop.
bool TakeLock(const PlayerOptions& options, std::unique_ptr<InstanceLock>& lock) {
    const std::string dir = DataDirectory(options);
    lock = std::make_unique<InstanceLock>(dir);
    if (!lock->Busy()) return true;
    std::fprintf(stderr, "mivoplayer: another player is running on %s\n", lock->RealPath().c_str());
    return false;
}

// How many frame steps an unpaced game may run back to back within one
// displayed frame; beyond it the frame is shown and the steps go on after.
constexpr int kMaxStepsPerFrame = 100000;
// While the game only waits for input the window sleeps until input comes,
// waking at least this often so that the game clock keeps running (longer
// gaps would be dropped from it).
constexpr int kIdleWakeMs = 250;

// A window's unpaced steps stop after this long, so that input is read, the
// picture shown and the clock moved at the display's rate.
constexpr int64_t kUnpacedSliceMs = 8;

// One displayed frame of an unpaced game: after the first step, further
// steps follow at once (no game time passes between them) while the
// interpreter has work; the picture is drawn once.
bool UnpacedSteps(GameSession& game, IWindow* window, long long& steps, long long max_steps) {
    bool draw = game.Step();
    const int64_t until = window ? static_cast<int64_t>(window->Ticks()) + kUnpacedSliceMs : 0;
    for (int n = 1; n < kMaxStepsPerFrame && !game.state.terminate && game.InterpreterBusy(); ++n) {
        if (max_steps >= 0 && steps >= max_steps) break;
        if (window && n % 64 == 0 && static_cast<int64_t>(window->Ticks()) >= until) break;
        game.state.clock.Step(0);
        draw = game.Step() || draw;
        ++steps;
    }
    return draw && !game.state.terminate;
}

void PrintVars(GameSession& game) {
    for (const std::string& line : script::GameVariableLines(game.Vars()))
        std::printf("%s\n", SjisToUtf8(line).c_str());
    std::fflush(stdout);
}

// A game that ran to its end: 0, or kSaveFailedStatus when a save could not
// be written (each failure was told when it happened).
int ExitStatus(const GameSession& game, const PlayerOptions& options) {
    if (!options.break_at.empty() && !game.BreakHit()) {
        std::fprintf(stderr,
                     "mivoplayer: the run ended without reaching %s (--break); check the page's "
                     "name and the line (mivotool page dump shows them)\n",
                     options.break_at.c_str());
        return kBreakMissedStatus;
    }
    if (!game.state.save_failed) return 0;
    std::fprintf(stderr, "mivoplayer: a save could not be written during this run (see above)\n");
    return kSaveFailedStatus;
}

}  // namespace

int RunHeadless(const PlayerOptions& options) {
    if (!ArgumentsHold(options)) return 1;
    std::unique_ptr<InstanceLock> lock;
    if (!TakeLock(options, lock)) return 1;
    StderrDialogs dialogs;
    std::unique_ptr<GameSession> game;
    InputScript input;
    try {
        if (!options.input.empty()) input = InputScript::Load(options.input);
        game = std::make_unique<GameSession>(options, dialogs);
    } catch (const ShownError&) {
        return 1;
    } catch (const std::exception& e) {
        ReportStartFailure(e, options, nullptr, false);
        return 1;
    }
    // Frames at a fixed 16 ms; the input script is replayed before its frames.
    long long frame = 0;
    int status = 0;
    while (!game->state.terminate && status == 0) {
        if (options.frames >= 0 && frame >= options.frames) break;
        if (options.frames < 0 && frame >= input.LastFrame() && game->RanOut()) break;
        ++frame;
        for (const WindowEvent& e : input.At(frame)) game->HandleEvent(e, nullptr);
        game->state.clock.Step(GameClock::kFramePeriod);
        if (game->Unpaced()) {
            long long steps = 0;
            if (UnpacedSteps(*game, nullptr, steps, -1)) game->Draw(nullptr);
        } else {
            game->FrameStep(nullptr);
        }
        if (options.screenshot_every > 0 && frame % options.screenshot_every == 0) {
            char name[32];
            std::snprintf(name, sizeof name, "frame%06lld.png", frame);
            const std::string path =
                (std::filesystem::path(options.screenshot_dir) / name).string();
            if (!WriteShot(path, [&] { WritePng(path, game->Screen().Screen().Bitmap()); }))
                status = 1;
        }
    }
    game->Shutdown();
    for (const std::string* path : {&options.screenshot, &options.screenshot_screen})
        if (!path->empty() &&
            !WriteShot(*path, [&] { WritePng(*path, game->Screen().Screen().Bitmap()); }))
            status = 1;
    if (options.print_vars) PrintVars(*game);
    return status != 0 ? status : ExitStatus(*game, options);
}

int RunWindowed(const PlayerOptions& options) {
    if (!ArgumentsHold(options)) return 1;
    std::unique_ptr<InstanceLock> lock;
    if (!TakeLock(options, lock)) return 1;
    std::unique_ptr<GameSession> game;
    std::unique_ptr<SdlWindow> window;
    // Messages of the start go to the window once it is open; before, into
    // message boxes of their own (and onto stderr).
    struct Relay : IDialogs {
        IDialogs* to = nullptr;
        SystemDialogs before;
        MsgResult Show(const std::string& t, const std::string& c, MsgButtons b, MsgIcon i,
                       MsgResult d) override {
            return (to ? *to : static_cast<IDialogs&>(before)).Show(t, c, b, i, d);
        }
    } relay;
    try {
        game = std::make_unique<GameSession>(options, relay);
        const TProjectSetting& s = game->Project().Setting();
        WindowOptions wo;
        wo.title = game->ProjectNameUtf8();
        wo.game_width = s.screen_width;
        wo.game_height = s.screen_height;
        wo.toolbar = s.toolbar != 0;
        wo.scale = options.scale;
        wo.integer_scale = options.integer_scale;
        wo.full_screen = options.full_screen;
        wo.renderer = options.renderer;
        window = SdlWindow::Create(wo);
        relay.to = window.get();
        game->AttachWindow(window.get());
        game->Screen().SetModes(window->DisplayModes(), 32);
        game->state.full_screen = window->IsFullScreen();
    } catch (const ShownError&) {
        return 1;
    } catch (const std::exception& e) {
        // In the window once it is open; before, in a message box of its own.
        ReportStartFailure(e, options, relay.to, true);
        return 1;
    }

    // One driver: real time, added once per frame; long stalls are dropped.
    GameClock& clock = game->state.clock;
    clock.Start(static_cast<int64_t>(window->Ticks()));
    long long frame = 0;
    int64_t rate_start = static_cast<int64_t>(window->Ticks());
    int64_t last_draw = rate_start - GameClock::kFramePeriod;
    const bool unpaced = game->Unpaced();
    while (!game->state.terminate) {
        WindowEvent e;
        while (window->Poll(e)) {
            if (e.kind == WindowEvent::Screenshot) {
                std::string path =
                    (std::filesystem::path(PicturesFolder()) / TimestampedName()).string();
                try {
                    WriteWindowPng(*window, path);
                    std::fprintf(stderr, "mivoplayer: screenshot %s\n", path.c_str());
                } catch (const std::exception& ex) {
                    std::fprintf(stderr, "mivoplayer: %s\n", ex.what());
                }
                continue;
            }
            game->HandleEvent(e, window.get());
        }
        if (game->state.terminate) break;
        if (!game->active) {
            window->Wait(100);
            continue;
        }
        int64_t start = static_cast<int64_t>(window->Ticks());
        if (clock.Advance(start)) {
            if (!unpaced) {
                game->FrameStep(window.get());
                ++frame;
            } else {
                // Steps back to back; the picture at the display's rate.
                ++frame;
                long long max = options.frames >= 0 ? options.frames : -1;
                bool draw = UnpacedSteps(*game, window.get(), frame, max);
                if (draw && start - last_draw >= GameClock::kFramePeriod) {
                    game->Draw(window.get());
                    last_draw = start;
                }
            }
            if (options.frames >= 0 && frame >= options.frames) break;
        }
        // The frame rate, over windows of two seconds.
        if (int64_t elapsed = start - rate_start; elapsed >= 2000) {
            TScreenManager& screen = game->Screen();
            screen.frame_rate = screen.present_count * 1000.0 / static_cast<double>(elapsed);
            screen.present_count = 0;
            rate_start = start;
        }
        if (game->state.terminate) break;
        if (game->WaitsForInputOnly())
            window->Wait(kIdleWakeMs);
        else if (!unpaced || !game->InterpreterBusy())
            window->Wait(GameClock::PacingSleep(start, static_cast<int64_t>(window->Ticks())));
    }
    game->Shutdown();
    game->AttachWindow(nullptr);
    int status = 0;
    const std::string& screen_path = options.screenshot_screen;
    if (!screen_path.empty() &&
        !WriteShot(screen_path, [&] { WritePng(screen_path, game->Screen().Screen().Bitmap()); }))
        status = 1;
    if (!options.screenshot.empty() &&
        !WriteShot(options.screenshot, [&] { WriteWindowPng(*window, options.screenshot); }))
        status = 1;
    if (options.print_vars) PrintVars(*game);
    return status != 0 ? status : ExitStatus(*game, options);
}

}  // namespace mivo
