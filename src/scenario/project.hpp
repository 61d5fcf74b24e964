#pragma once
// The running game: reads the project file, makes sure the data is there
// (installation record, discs), creates the initial variables, owns the
// interpreter and starts the start page; at the end it runs the exit page.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "components/world/base_list.hpp"
#include "core/dialogs.hpp"
#include "core/game_clock.hpp"
#include "data/vrfiles.hpp"
#include "scenario/call_man.hpp"
#include "scenario/engine_host.hpp"
#include "scenario/game_writes.hpp"
#include "scenario/page_texts.hpp"
#include "scenario/project_file.hpp"
#include "script/script_host.hpp"

namespace mivo::script {
class TParamCollection;
class TSysFuncMan;
}  // namespace mivo::script

namespace mivo {

class TScreenManager;
class TFontPixelManager;
class TSaveFile;
class IHistorySaveParts;

// What scripts may ask of the window; members stay empty without one.
struct WindowRequests {
    // Moves the pointer to a game-screen position ("@MouseX", "@MouseY").
    std::function<void(int32_t, int32_t)> move_cursor;
    // Window or full screen ("@FullScr").
    std::function<void(bool)> set_full_screen;
    // The chosen full-screen mode changed ("@DisplayModeIndex").
    std::function<void()> apply_display_mode;
    // A web or mail address for the desktop to open ("OpenUrl"); nothing is
    // opened when null.
    std::function<void(const std::string& url)> open_url;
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
    // Where save.dat lives for a project of that name (Shift-JIS); "" keeps
    // nothing between runs. Called once, after the project file is read.
    std::function<std::string(const std::string& project_name)> save_path = nullptr;
    // The message histories and read marks in game saves and the status
    // record; null until they exist (their sections are then written empty
    // and read over).
    IHistorySaveParts* histories = nullptr;
    // Problems with save.dat (each said once); stderr when null.
    std::function<void(const std::string&)> save_report = nullptr;
    // The game's own folder, where the files it writes go ("ExtractFile");
    // program_dir when empty.
    std::string game_dir = {};
    // What the game uses that this player lacks, one line for each thing
    // once a run; stderr when null.
    std::function<void(const std::string&)> notice = nullptr;
    // Asked before each command starts; true stops the run there.
    std::function<bool(const TPage& page, int32_t index)> stop_at = nullptr;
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
    // Pending save and load requests, the load first; true when a load was
    // carried out (the next frame is not drawn).
    bool ServiceRequests();
    void RequestSave(int32_t slot, std::string resume_page, int32_t resume_index,
                     std::string title) override;
    void RequestLoad(int32_t slot) override;
    // Saving and loading at once (the requests above end here).
    void SaveGame(int32_t slot, const std::string& resume_page, const std::string& title,
                  int32_t resume_index);
    bool LoadGame(int32_t slot);
    // The status record into save.dat (with the project's save-status flag).
    void SaveStatus();
    // The titles of the saved games by slot.
    std::string SaveTitle(int32_t slot) const;
    void SetSaveTitle(int32_t slot, const std::string& title);
    const std::map<int32_t, std::string>& SaveTitles() const { return save_titles_; }
    // save.dat; null when the game keeps nothing between runs.
    TSaveFile* SaveData() { return save_.get(); }
    // Writes the changes to save.dat; false (the player's exit status then
    // says a save failed) when that fails.
    bool CommitSaveData();
    // A memory file ("mem:" and "save:" names): emptied or created with
    // these bytes; what caches the old one is forgotten.
    void StoreMemoryFile(const std::string& name, const std::string& bytes);
    TVrFileManager& Files() { return ctx_.files; }
    const std::string& ProgramFolder() const { return ctx_.program_dir; }
    // Where the files the game writes on disk may go: its own folder, or its
    // save folder where that cannot be written; the user's desktop and
    // documents.
    GameWriteRoots WriteRoots() const;
    // A file the game wrote that goes when the player ends (a picture it
    // keeps only while it runs).
    void DeleteAtEnd(std::string path) { deleted_at_end_.push_back(std::move(path)); }
    // A web or mail address opened by the desktop (UTF-8).
    void OpenUrl(const std::string& url) {
        if (ctx_.window.open_url) ctx_.window.open_url(url);
    }
    // A Yes/No question ("警告" style box); true for Yes.
    bool Confirm(const std::string& text_utf8);
    // The image-cache mode the status record held, for the image cache that
    // comes after the project.
    std::optional<uint8_t> RestoredCacheMode() const { return restored_cache_mode_; }

    const TProjectSetting& Setting() const { return setting_; }
    TCallMan& CallMan() { return *callman_; }
    TTimerList& Events() { return ctx_.world.EventQueue; }
    TMivoBaseList* World() override { return &ctx_.world; }
    // The screen, once it exists (display modes).
    void SetScreen(TScreenManager* screen) { screen_ = screen; }
    const TScreenManager* Screen() const { return screen_; }
    // Frame steps so far ("@UpdateCount").
    int32_t update_count = 0;
    // The text blocks of a page for the message history; null when the game
    // has no such page or it cannot be read.
    std::shared_ptr<const TPageTexts> PageTexts(const std::string& name) {
        return page_texts_.Get(name);
    }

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
    void Lacking(const std::string& what) override;
    bool StopsAt(const TPage& page, int32_t index) override {
        return ctx_.stop_at && ctx_.stop_at(page, index);
    }
    bool ComponentExists(std::string_view name) override;
    void ResetWorld() override;

    // TScriptHost
    script::TCustomParam* CallResult() override { return callman_ ? callman_->TopResult() : nullptr; }
    void ReadSystem(int index, int32_t element, script::TCustomParam& out) override;
    void WriteSystem(int index, const script::TCustomParam& value) override;
    int32_t SystemCount(int index) override;
    uint8_t PropertyKind(int id) override;
    // Whether a call of system function `index` has a handler here (the
    // script's own or the project's); a call of any other stops its
    // expression and is told as lacking.
    static bool ProvidesFunction(int index);
    bool CallFunction(int index, script::TParamCollectionItem& target,
                      std::span<script::TCustomParam* const> args) override;
    bool ReadGameFile(std::string_view name, std::string& bytes) override;

private:
    // Where the project file was looked for, for the message of a missing one.
    std::string WhereSearched();
    bool LocateData();
    bool DiskChange(int32_t disk);
    // Adds the game.dat of each mounted disc whose install.dat is wanted.
    bool AddDiscArchives(const std::function<bool(const TMivoInstallSet&)>& wanted, bool first_only);
    MsgResult Ask(const std::string& text_sjis, const std::string& caption_sjis, MsgButtons buttons, MsgIcon icon,
                  MsgResult headless);

    void OpenSaveData();
    void RestoreStatus();
    std::string StatusRecord();
    uint8_t ImageCacheMode() const;
    void SaveReport(const std::string& message);
    // The game as a save record, and back: a load that fails half-way puts
    // the game back as it was.
    std::string Snapshot();
    void RestoreSnapshot(const std::string& record);

    ProjectContext ctx_;
    TProjectSetting setting_;
    IHistorySaveParts& Histories();
    std::unique_ptr<TSaveFile> save_;
    std::unique_ptr<IHistorySaveParts> blank_histories_;
    std::map<int32_t, std::string> save_titles_;
    std::optional<uint8_t> restored_cache_mode_;
    std::vector<std::string> deleted_at_end_;
    std::set<std::string> lacking_told_;
    int32_t pending_load_ = -1;
    int32_t pending_save_ = -1;
    std::string pending_page_, pending_title_;
    int32_t pending_index_ = 0;
    TScreenManager* screen_ = nullptr;
    std::unique_ptr<TCallMan> callman_;
    std::string install_project_;
    bool shut_down_ = false;
    TPageTextCache page_texts_{[this](std::string_view name) { return ReadPage(name); }};
};

}  // namespace mivo
