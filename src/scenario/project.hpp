#pragma once
// The running game: reads the project file, makes sure the data is there
// (installation record, discs), creates the initial variables, owns the
// interpreter and starts the start page; at the end it runs the exit page.
#include <functional>
#include <memory>
#include <string>

#include "core/dialogs.hpp"
#include "core/game_clock.hpp"
#include "data/vrfiles.hpp"
#include "scenario/call_man.hpp"
#include "scenario/engine_host.hpp"
#include "components/base_list.hpp"
#include "scenario/project_file.hpp"
#include "script/script_host.hpp"

namespace mivo::script {
class TParamCollection;
class TSysFuncMan;
}  // namespace mivo::script

namespace mivo {

class TScreenManager;
class TFontPixelManager;

// What scripts may ask of the window; members stay empty without one.
struct WindowRequests {
    // Moves the pointer to a game-screen position ("@MouseX", "@MouseY").
    std::function<void(int32_t, int32_t)> move_cursor;
    // Window or full screen ("@FullScr").
    std::function<void(bool)> set_full_screen;
    // The chosen full-screen mode changed ("@DisplayModeIndex").
    std::function<void()> apply_display_mode;
};

struct ProjectContext {
    TVrFileManager& files;
    script::TParamCollection& vars;
    script::TSysFuncMan& funcs;
    IDialogs& dialogs;
    PlayerState& state;
    TMivoBaseList& world;
    bool has_args = false;      // data folders were named on the command line
    std::string program_dir;    // where install.dat and game.dat are looked for without them
    std::function<void(const std::string&)> trace;  // interpreter trace lines; null when off
    std::function<void()> post_close;                // closes the window
    WindowRequests window;
    // The installed and pixel fonts ("@Fonts", "@FixedFonts"); null without.
    TFontPixelManager* fonts = nullptr;
};

class TProject : public TEngineHost, public script::TScriptHost {
public:
    // Creation. A game that cannot start raises an Error with the message
    // the player shows (the terminate flag stays set).
    explicit TProject(ProjectContext ctx);
    ~TProject() override;
    TProject(const TProject&) = delete;
    TProject& operator=(const TProject&) = delete;

    // Runs the exit page for one step (once).
    void Shutdown();
    bool Step();
    // Pending save and load requests; true when a load was carried out.
    bool ServiceRequests() { return false; }

    const TProjectSetting& Setting() const { return setting_; }
    TCallMan& CallMan() { return *callman_; }
    TTimerList& Events() { return ctx_.world.EventQueue; }
    TMivoBaseList* World() override { return &ctx_.world; }
    // The screen, once it exists (display modes).
    void SetScreen(TScreenManager* screen) { screen_ = screen; }
    // Frame steps so far ("@UpdateCount").
    int32_t update_count = 0;

    // TEngineHost
    bool PageExists(std::string_view name) override;
    std::string ReadPage(std::string_view name) override;
    bool Terminated() const override { return ctx_.state.terminate; }
    void Terminate() override;
    int32_t GameClock() const override { return ctx_.state.clock.Now(); }
    int32_t LastFrame() const override { return ctx_.state.clock.LastFrame(); }
    bool Tracing() const override { return static_cast<bool>(ctx_.trace); }
    void Trace(const std::string& line) override;
    void Warn(const std::string& text) override;
    void Unsupported(const TCommand& cmd) override;
    bool ComponentExists(std::string_view name) override;
    void ResetWorld() override;

    // TScriptHost
    script::TCustomParam* CallResult() override { return callman_ ? callman_->TopResult() : nullptr; }
    void ReadSystem(int index, int32_t element, script::TCustomParam& out) override;
    void WriteSystem(int index, const script::TCustomParam& value) override;
    int32_t SystemCount(int index) override;
    uint8_t PropertyKind(int id) override;
    bool CallFunction(int index, script::TParamCollectionItem& target,
                      std::span<script::TCustomParam* const> args) override;

private:
    // Where the project file was looked for, for the message of a missing one.
    std::string WhereSearched();
    bool LocateData();
    bool DiskChange(int32_t disk);
    // Adds the game.dat of each mounted disc whose install.dat is wanted.
    bool AddDiscArchives(const std::function<bool(const TMivoInstallSet&)>& wanted, bool first_only);
    MsgResult Ask(const std::string& text_sjis, const std::string& caption_sjis, MsgButtons buttons, MsgIcon icon,
                  MsgResult headless);

    ProjectContext ctx_;
    TProjectSetting setting_;
    TScreenManager* screen_ = nullptr;
    std::unique_ptr<TCallMan> callman_;
    std::string install_project_;
    bool shut_down_ = false;
};

}  // namespace mivo
