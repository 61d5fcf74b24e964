#pragma once
// One run of a game: the data, the variables, the component world, the
// project and the screen, and the frame step that moves them all, shared by
// the window and the headless player.
#include <cstdio>
#include <memory>
#include <string>

#include "components/pictures/vusk_collection.hpp"
#include "components/text/histories.hpp"
#include "components/text/read_list.hpp"
#include "components/world/base_list.hpp"
#include "core/dialogs.hpp"
#include "core/game_clock.hpp"
#include "core/window.hpp"
#include "data/vrfiles.hpp"
#include "graphics/screen_manager.hpp"
#include "graphics/wipes.hpp"
#include "platform/curl_http.hpp"
#include "platform/instance_lock.hpp"
#include "scenario/history_save_parts.hpp"
#include "scenario/project.hpp"
#include "script/param_collection.hpp"
#include "script/sysfuncs.hpp"
#include "shell/command_line.hpp"
#include "shell/game_media.hpp"
#include "shell/game_settings.hpp"
#include "text/font_registration.hpp"
#include "text/fontpixels.hpp"

namespace mivo {

class GameSession : private TWorldHost {
  public:
    // Finds the data and opens the project; raises an Error with the message
    // to show when the game cannot start.
    GameSession(const PlayerOptions& options, IDialogs& dialogs);
    ~GameSession() override;

    // The frame step: working files, input, interpreter, world, requests,
    // then drawing; the changed parts of the screen go to the window (null
    // when headless).
    void FrameStep(IWindow* window) {
        if (Step()) Draw(window);
    }
    // The frame step without drawing; false when the frame is not to be
    // drawn (the game ends, or a game was just loaded).
    bool Step();
    // Draws what changed since the last drawing and presents it.
    void Draw(IWindow* window);
    // An input event from the window (or the input script).
    void HandleEvent(const WindowEvent& e, IWindow* window);

    // The scenario has run out: nothing runs and nothing waits to run.
    bool RanOut();
    // The run stopped at the --break point.
    bool BreakHit() const { return break_hit_; }
    // Nothing but input can change anything: the scenario waits for a
    // click or key, nothing moves on screen and nothing waits to be drawn.
    bool WaitsForInputOnly();
    // The last frame step ran commands that did not just wait.
    bool InterpreterBusy() const { return !project_->CallMan().Idle(); }
    void Shutdown();

    PlayerState state;
    bool active = true;
    TProject& Project() { return *project_; }
    TScreenManager& Screen() { return *screen_; }
    TFontPixelManager& Fonts() { return *fonts_; }
    TMivoBaseList& World() { return *world_; }
    script::TParamCollection& Vars() { return vars_; }
    std::string ProjectNameUtf8() const;
    // The window the game shows in (null headless).
    void AttachWindow(IWindow* window) { window_ = window; }
    // The project runs its frames back to back (no 16 ms pacing).
    bool Unpaced() const { return project_->Setting().frame_pacing == 0; }

  private:
    // TWorldHost
    int32_t LastFrame() const override { return state.clock.LastFrame(); }
    int32_t GameClock() const override { return state.clock.Now(); }
    void ShowCursor(const std::string& file) override;
    std::string DefaultCursor() const override { return vars_.CursorName; }
    int SurfaceBitCount() const override { return screen_ ? screen_->SurfaceBitCount() : 32; }
    TVuskCollection* Images() override { return images_.get(); }
    std::optional<int32_t> Evaluate(script::TMivoParser& expression) override;
    void SoundOnChanged(bool on) override { media_->System().SetSoundOn(on); }
    TMediaSystem* Media() override { return media_ ? &media_->System() : nullptr; }
    IHttpClient* HttpClient() override { return &http_; }
    bool ExactRuns() const override { return options_.headless; }
    bool ShuttingDown() const override { return state.terminate; }
    TFontPixelManager* FontManager() override { return fonts_.get(); }
    std::optional<std::string> EvaluateText(script::TMivoParser& expression) override;
    int32_t DefaultTextWait() const override { return vars_.TextDelay; }
    TMivoHistoryFormatManager* Histories() override { return histories_.get(); }
    TMivoReadList* ReadMarks() override { return &read_marks_; }
    bool GameFileExists(const std::string& name) override { return files_.Exists(name); }
    std::optional<std::string> ReadGameFile(const std::string& name) override;
    void Warn(const std::string& line) override;
    uint32_t NextRandom() override { return funcs_.NextRandomBits(); }
    std::shared_ptr<const TPageTexts> PageTexts(const std::string& name) override {
        return project_ ? project_->PageTexts(name) : nullptr;
    }
    void SelectionMade(const std::string& text, int32_t index) override {
        vars_.SelStr = text;
        vars_.SelIndex = index;
    }
    bool Tracing() const override { return options_.trace || trace_file_; }
    void Trace(const std::string& line) override;
    const WipeContext* Wipes() override { return &wipes_; }
    void TextInputStarted(const TRect& caret) override;
    void TextInputStopped() override;
    std::string ClipboardText() override;
    void SetClipboardText(const std::string& sjis) override;

    void SetFullScreen(bool on);
    void ApplyDisplayMode();

    const PlayerOptions& options_;
    IDialogs& dialogs_;
    // The save folder, locked until the project has written its last.
    std::unique_ptr<FolderLock> save_lock_;
    GameSettings settings_;
    // The fonts outlive the archives that registered pixel fonts in them.
    TFontTempFiles font_files_;
    TPixelFontManager pixel_fonts_;
    std::unique_ptr<IFontService> font_service_;
    std::unique_ptr<TFontPixelManager> fonts_;
    TVrFileManager files_;
    script::TParamCollection vars_;
    script::TSysFuncMan funcs_{vars_};
    // What transitions take from the game: mask pictures, the screen's size
    // and the trace.
    WipeContext wipes_;
    std::unique_ptr<TMivoBaseList> world_;
    bool break_hit_ = false;
    std::unique_ptr<TProject> project_;
    std::unique_ptr<TScreenManager> screen_;
    std::unique_ptr<TVuskCollection> images_;
    std::unique_ptr<GameMedia> media_;
    TCurlHttpClient http_;
    std::unique_ptr<FILE, int (*)(FILE*)> trace_file_{nullptr, &std::fclose};
    // The message histories (their layouts hold pictures of the cache) and
    // the read marks, kept across games.
    std::unique_ptr<TMivoHistoryFormatManager> histories_ =
        std::make_unique<TMivoHistoryFormatManager>();
    TMivoReadList read_marks_;
    THistorySaveParts history_parts_{*histories_, read_marks_};
    int skip_draw_ = 0;
    IWindow* window_ = nullptr;
    std::string shown_cursor_;
    // The shift and control keys as the events left them: typing into a
    // text field goes by them.
    bool shift_held_ = false, ctrl_held_ = false;
    // A headless run's clipboard.
    std::string clipboard_;
};

// The close question of the toolbar's "終了", in Japanese when the user's
// language is Japanese.
std::string ExitQuestion(const std::string& project_utf8);

}  // namespace mivo
