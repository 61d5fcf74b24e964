#include "shell/game_session.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "core/error.hpp"
#include "core/text_encoding.hpp"
#include "data/cursor_file.hpp"
#include "data/pictures.hpp"
#include "platform/desktop_url.hpp"
#include "platform/freetype_fonts.hpp"
#include "platform/memory.hpp"
#include "script/mivo_parser.hpp"
#include "shell/archive_discovery.hpp"
#include "shell/break_point.hpp"
#include "shell/game_settings.hpp"
#include "shell/ini_file.hpp"
#include "shell/save_location.hpp"

namespace mivo {

std::string ExitQuestion(const std::string& project) {
    if (JapaneseLocale()) return "「" + project + "」を終了しますか？";
    return "Do you want to exit " + project + "?";
}

GameSession::GameSession(const PlayerOptions& options, IDialogs& dialogs)
    : options_(options), dialogs_(dialogs) {
    std::string cwd = std::filesystem::current_path().string();
    // The settings file, and the installed fonts with the aliases it names.
    const std::string game_folder = DataDirectory(options);
    TIniFile ini = TIniFile::Load(GameSettings::FindFile(game_folder));
    settings_ = GameSettings::From(ini);
    FontServiceOptions fo;
    fo.aliases.ApplySettings(ini.ReadSection(kFontAliasSection));
    font_service_ = CreateFreeTypeFontService(fo);
    fonts_ = std::make_unique<TFontPixelManager>(*font_service_, pixel_fonts_);
    if (settings_.default_fonts_only) fonts_->KeepDefaultFontsOnly();
    // Every archive (or loose-file folder) offers its pixel fonts as it comes.
    files_.on_archive_added = [this](TVrFileCollection* a) {
        RegisterArchivePixelFonts(files_, a, pixel_fonts_, font_files_);
    };
    // Data whose checksum does not match is used as it is (the game must not
    // stop on a damaged bit), with one line to say so.
    files_.on_checksum_mismatch = [this](const std::string& line) {
        if (Tracing())
            Trace(line);
        else
            std::fprintf(stderr, "mivoplayer: %s\n", line.c_str());
    };
    files_.AddEmptyArchive();  // receives files restored from saved games
    DiscoverArchives(files_, options.data, cwd);
    // The world exists before any scenario runs; it gets its size and
    // screen once the project has said how large the screen is.
    world_ = std::make_unique<TMivoBaseList>(static_cast<TWorldHost*>(this), nullptr, 0, 0);
    // The trace lines go to stderr, and to a file when one is asked for.
    if (!options.trace_file.empty()) {
        trace_file_.reset(std::fopen(options.trace_file.c_str(), "w"));
        if (!trace_file_) throw Error(options.trace_file + ": the trace file cannot be written");
    }
    std::function<void(const std::string&)> trace;
    if (Tracing()) trace = [this](const std::string& line) { Trace(line); };
    WindowRequests requests;
    requests.move_cursor = [this](int32_t x, int32_t y) {
        if (window_) window_->MoveCursor(x, y);
    };
    requests.set_full_screen = [this](bool on) { SetFullScreen(on); };
    requests.apply_display_mode = [this] { ApplyDisplayMode(); };
    requests.open_url = [this](const std::string& url) {
        // Headless, nothing comes up on a screen: the run says what it
        // would have opened.
        std::string why = "no window (a headless run)";
        if (window_ && OpenOnDesktop(url, why)) return;
        std::fprintf(stderr, "mivoplayer: the game asks to open %s; it is not opened: %s\n",
                     url.c_str(), why.c_str());
    };
    ProjectContext ctx{files_,
                       vars_,
                       funcs_,
                       dialogs_,
                       state,
                       *world_,
                       !options.data.empty(),
                       cwd,
                       trace,
                       [this] { state.terminate = true; },
                       requests,
                       fonts_.get()};
    ctx.histories = &history_parts_;
    ctx.game_dir = std::filesystem::absolute(game_folder).lexically_normal().string();
    if (!options.break_at.empty())
        ctx.stop_at = [this, at = ParseBreakPoint(options.break_at)](const TPage& page,
                                                                     int32_t index) {
            // Once stopped, nothing more runs (not even an exit page).
            if (break_hit_) return true;
            if (!StopsHere(at, page, index)) return false;
            break_hit_ = true;
            state.terminate = true;
            std::fputs(BreakReport(project_->CallMan(), page, index, vars_).c_str(), stdout);
            std::fflush(stdout);
            return true;
        };
    ctx.save_path = [this, game_folder](const std::string& name) {
        std::string path = PrepareSavePath(
            options_.savedir, game_folder, SjisToUtf8(name),
            [](const std::string& m) { std::fprintf(stderr, "mivoplayer: %s\n", m.c_str()); });
        // Two players writing one save.dat would each write their own copy
        // over the other's saves.
        const std::string folder = std::filesystem::path(path).parent_path().string();
        save_lock_ = std::make_unique<FolderLock>(folder);
        if (save_lock_->Busy())
            throw Error(
                folder +
                ": another player is running with these saves; close it, or start this game with "
                "--savedir naming another folder");
        return path;
    };
    project_ = std::make_unique<TProject>(ctx);
    const TProjectSetting& s = project_->Setting();
    if (s.screen_width <= 0 || s.screen_height <= 0 || s.screen_width > 8192 ||
        s.screen_height > 8192)
        throw Error("mivo.zpb: screen size " + std::to_string(s.screen_width) + " x " +
                    std::to_string(s.screen_height) + " cannot be shown");
    screen_ = std::make_unique<TScreenManager>(s.screen_width, s.screen_height, s.full_width,
                                               s.full_height);
    // The pictures components show, decoded once and shared.
    const GameFileBytes read = [this](const std::string& name) -> std::optional<std::string> {
        if (!files_.Exists(name)) return std::nullopt;
        return files_.ReadAll(name);
    };
    images_ = std::make_unique<TVuskCollection>(read, s.image_key);
    images_->SetBitCount(screen_->SurfaceBitCount());
    // Transitions read their mask pictures from the game's files when they
    // start; a headless run places random pieces the same way every time,
    // so that its pictures can be compared.
    wipes_.load_picture = [read, key = s.image_key](const std::string& name) {
        return LoadGamePicture(read, name, key);
    };
    wipes_.screen_width = s.screen_width;
    wipes_.screen_height = s.screen_height;
    wipes_.trace = [this](const std::string& line) { Trace(line); };
    if (options.headless) {
        wipes_.random_seed = 1;
        // The game's random numbers too ("Random", particles, the fire's
        // noise), so that headless runs are alike.
        funcs_.SetRandSeed(1);
    }
    images_->trace = [this](const std::string& line) { Trace(line); };
    if (!options.trace)
        images_->report = [](const std::string& line) {
            std::fprintf(stderr, "mivoplayer: %s\n", line.c_str());
        };
    if (options.image_cache_mb >= 0) images_->SetReserveBytes(size_t(options.image_cache_mb) << 20);
    platform::KeepFreedPictureMemory(size_t(64) << 20);
    // "@CGDither" as the status data left it.
    if (auto mode = project_->RestoredCacheMode()) images_->SetCacheMode(*mode);
    project_->SetScreen(screen_.get());
    world_->SetScreen(&screen_->Screen());
    world_->SetSize(s.screen_width, s.screen_height);
    // The media managers, after the project.
    media_ = std::make_unique<GameMedia>(options, settings_, files_, [this](const std::string& line) {
        if (Tracing())
            Trace(line);
        else
            std::fprintf(stderr, "mivoplayer: %s\n", line.c_str());
    });
    media_->System().terminating = [this] { return state.terminate; };
}

GameSession::~GameSession() {
    Shutdown();
    // The project's exit page may still touch the world; the world goes
    // after it, and the pictures after the world.
    project_.reset();
    world_.reset();
    histories_.reset();
    images_.reset();
    media_.reset();
}

void GameSession::Shutdown() {
    if (project_) project_->Shutdown();
}

std::string GameSession::ProjectNameUtf8() const {
    return SjisToUtf8(project_->Setting().name);
}

bool GameSession::RanOut() {
    TCallMan& cm = project_->CallMan();
    return !cm.page && cm.stack.Empty() && cm.mode == 0 && world_->EventQueue.Size() == 0;
}

bool GameSession::WaitsForInputOnly() {
    return project_->CallMan().WaitsForInput() && world_->Quiet();
}

bool GameSession::Step() {
    // 1. Working files queued for deletion; the sound of a virtual device
    // made up to the game clock.
    files_.DeleteQueuedFiles();
    media_->Pull(state.clock.Now());
    // 2. Input: the world turns this frame's presses and keys into events.
    world_->ProcessInput();
    // 3. The interpreter.
    ++project_->update_count;
    project_->Step();
    if (state.terminate) return false;
    // 4. The components move.
    world_->Update();
    // 5. Saves and loads; the frame after a load is not drawn.
    if (project_->ServiceRequests()) skip_draw_ = 1;
    if (skip_draw_ >= 1) {
        --skip_draw_;
        return false;
    }
    return true;
}

void GameSession::Draw(IWindow* window) {
    // 6. The changed areas onto the screen, then to the window.
    world_->Draw();
    if (window) screen_->Present(*window, world_->ScreenChanges());
    world_->ClearDirty();
}

std::optional<int32_t> GameSession::Evaluate(script::TMivoParser& expression) {
    expression.Execute(funcs_);
    if (script::TCustomParam* r = expression.Result()) return r->AsInt();
    return std::nullopt;
}

std::optional<std::string> GameSession::EvaluateText(script::TMivoParser& expression) {
    expression.Execute(funcs_);
    if (script::TCustomParam* r = expression.Result()) return r->AsStr();
    return std::nullopt;
}

void GameSession::Trace(const std::string& line) {
    if (options_.trace) std::fprintf(stderr, "%s\n", line.c_str());
    if (trace_file_) std::fprintf(trace_file_.get(), "%s\n", line.c_str());
}

std::optional<std::string> GameSession::ReadGameFile(const std::string& name) {
    try {
        if (!files_.Exists(name)) return std::nullopt;
        return files_.ReadAll(name);
    } catch (const std::exception& e) {
        Warn(SjisToUtf8(name) + ": " + e.what());
        return std::nullopt;
    }
}

void GameSession::Warn(const std::string& line) {
    std::fprintf(stderr, "mivoplayer: %s\n", line.c_str());
    if (trace_file_) std::fprintf(trace_file_.get(), "%s\n", line.c_str());
}

void GameSession::TextInputStarted(const TRect& caret) {
    if (window_)
        window_->StartTextInput(WindowRect{caret.left, caret.top, caret.right, caret.bottom});
}

void GameSession::TextInputStopped() {
    if (window_) window_->StopTextInput();
}

std::string GameSession::ClipboardText() {
    if (!window_) return clipboard_;
    return Utf8ToSjisTyped(window_->ClipboardText());
}

void GameSession::SetClipboardText(const std::string& sjis) {
    if (window_)
        window_->SetClipboardText(SjisToUtf8(sjis));
    else
        clipboard_ = sjis;
}

void GameSession::ShowCursor(const std::string& file) {
    if (!window_) return;
    if (file.empty()) {
        window_->SetCursor(nullptr);
        return;
    }
    try {
        std::string bytes = files_.ReadAll(file);
        GameCursor cursor = ReadCursorFile(bytes.data(), bytes.size(), file);
        window_->SetCursor(&cursor);
    } catch (const std::exception& e) {
        // A cursor that cannot be shown leaves the arrow.
        Trace(std::string("  (cursor ") + SjisToUtf8(file) + ": " + e.what() +
              "; the arrow is shown)");
        window_->SetCursor(nullptr);
    }
}

void GameSession::ApplyDisplayMode() {
    // Full screen fills the desktop at its own mode, scaled; a newly chosen
    // mode makes the pictures again at the screen's depth and redraws all.
    if (!window_ || !window_->IsFullScreen()) return;
    world_->ReleaseSurfaces();
    images_->ReleaseSurfaces();
    images_->RestoreSurfaces();
    world_->RestoreSurfaces();
    screen_->InvalidateAll();
}

void GameSession::SetFullScreen(bool on) {
    if (!window_) return;
    window_->SetFullScreen(on);
    state.full_screen = window_->IsFullScreen();
    screen_->InvalidateAll();
}

void GameSession::HandleEvent(const WindowEvent& e, IWindow* window) {
    bool pauses = project_->Setting().pause_inactive != 0;
    TMivoBase& current = *world_->CurrentBase();
    auto each_base = [&](auto f) {
        for (int i = 0; i < 2; ++i) f(*world_->GetBaseByIndex(i));
    };
    auto move_to = [&](int32_t x, int32_t y) {
        each_base([&](TMivoBase& b) {
            if (b.MouseX == x && b.MouseY == y) return;
            b.MouseX = x, b.MouseY = y;
            b.Moved = true;
        });
    };
    switch (e.kind) {
        case WindowEvent::Close:
            state.terminate = true;
            break;
        case WindowEvent::ExitRequest: {
            bool saved = state.terminate;
            state.terminate = true;
            std::string name = ProjectNameUtf8();
            if (dialogs_.Show(ExitQuestion(name), name, MsgButtons::YesNo, MsgIcon::Question,
                              MsgResult::Yes) != MsgResult::Yes)
                state.terminate = saved;
            break;
        }
        case WindowEvent::MouseMove:
            move_to(e.x, e.y);
            break;
        case WindowEvent::MouseDown:
            if (!active) break;
            if (e.x >= 0) move_to(e.x, e.y);
            each_base([&](TMivoBase& b) {
                b.LeftHeld = e.button == 1;
                b.RightHeld = e.button == 2;
            });
            current.LeftPressPending = e.button == 1;
            current.RightPressPending = e.button == 2;
            break;
        case WindowEvent::MouseUp:
            each_base([&](TMivoBase& b) { b.LeftHeld = b.RightHeld = false; });
            break;
        case WindowEvent::Wheel:
            if (e.wheel < 0) current.WheelDownPending = true;
            if (e.wheel > 0) current.WheelUpPending = true;
            break;
        case WindowEvent::KeyDown:
            if (e.key == 0x10) shift_held_ = true;
            if (e.key == 0x11) ctrl_held_ = true;
            if (!active || e.key <= 0 || e.key >= 256) break;
            // A text field that holds the keyboard takes the key, repeats
            // of a held key included, as a text box does; the game never
            // sees it.
            if (world_->TypingTarget()) {
                TTypedInput in;
                in.kind = TTypedInput::Key;
                in.key = e.key;
                in.shift = shift_held_;
                in.ctrl = ctrl_held_;
                world_->QueueTyping(std::move(in));
                break;
            }
            // A held key types once; the world makes its own repeats.
            if (!e.repeat) {
                world_->SetKey(e.key, true);
                world_->SetKeyTyped(e.key, true);
            }
            break;
        case WindowEvent::KeyUp:
            if (e.key == 0x10) shift_held_ = false;
            if (e.key == 0x11) ctrl_held_ = false;
            if (e.key > 0 && e.key < 256) world_->SetKey(e.key, false);
            break;
        case WindowEvent::TextInput:
        case WindowEvent::TextEditing: {
            if (!active) break;
            TTypedInput in;
            in.kind = e.kind == WindowEvent::TextInput ? TTypedInput::Text : TTypedInput::Compose;
            // What the game's text cannot hold is refused as it is typed; a
            // composition is only shown, so its strangers show as '?'.
            in.text = in.kind == TTypedInput::Text ? Utf8ToSjisTyped(e.text) : Utf8ToSjis(e.text);
            in.caret = e.cursor;
            world_->QueueTyping(std::move(in));
            break;
        }
        case WindowEvent::Deactivated:
            shift_held_ = ctrl_held_ = false;
            if (!pauses) break;
            active = false;
            media_->System().Deactivate();
            world_->ClearKeys();
            break;
        case WindowEvent::Activated:
            if (!active) media_->System().Activate();
            active = true;
            if (window) state.clock.Resume(static_cast<int64_t>(window->Ticks()));
            break;
        case WindowEvent::ToggleFullScreen:
            if (window) {
                window->SetFullScreen(!window->IsFullScreen());
                state.full_screen = window->IsFullScreen();
                screen_->InvalidateAll();
            }
            break;
        default:
            break;
    }
}

}  // namespace mivo
