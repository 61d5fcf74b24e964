#pragma once
// Builds a small game from inline scenario sources and runs it frame by
// frame at 16 ms, the way the headless player does.
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../data/test_helpers.hpp"
#include "components/world/base_list.hpp"
#include "components/pictures/box.hpp"
#include "components/text/histories.hpp"
#include "components/text/read_list.hpp"
#include "components/pictures/vusk_collection.hpp"
#include "core/game_clock.hpp"
#include "data/pictures.hpp"
#include "data/vrfiles.hpp"
#include "graphics/wipes.hpp"
#include "core/text_encoding.hpp"
#include "scenario/game_builder.hpp"
#include "scenario/history_save_parts.hpp"
#include "scenario/project.hpp"
#include "script/mivo_parser.hpp"
#include "script/param_collection.hpp"
#include "script/sysfuncs.hpp"
#include "script/var_listing.hpp"

// Records what would have been shown, and answers as an unattended run does.
struct RecordingDialogs : mivo::IDialogs {
    std::vector<std::string> shown;
    mivo::MsgResult Show(const std::string& text, const std::string&, mivo::MsgButtons,
                         mivo::MsgIcon, mivo::MsgResult headless) override {
        shown.push_back(text);
        return headless;
    }
};

// What the harness's world gets from "the player": pictures from the game's
// archive (for transitions too), expressions run by the game's functions,
// the frame time, the histories and read marks, the game's files and pages,
// and the trace.
struct HarnessHost : mivo::TWorldHost {
    mivo::TVrFileManager& files;
    mivo::script::TSysFuncMan& funcs;
    mivo::PlayerState& state;
    mivo::TProject* project = nullptr;
    std::string* trace = nullptr;
    mivo::TMivoHistoryFormatManager histories;
    mivo::TMivoReadList marks;
    std::optional<std::string> Read(const std::string& name) {
        if (!files.Exists(name)) return std::nullopt;
        return files.ReadAll(name);
    }
    mivo::TVuskCollection cache{[this](const std::string& name) { return Read(name); }, 0};
    // Transitions read their mask pictures from the game's archive and place
    // random pieces the same way every run.
    mivo::WipeContext wipes{
        .load_picture =
            [this](const std::string& name) {
                return mivo::LoadGamePicture([this](const std::string& n) { return Read(n); }, name,
                                             0);
            },
        .trace = [this](const std::string& line) { Trace(line); },
        .random_seed = 1};
    mivo::script::TParamCollection* vars = nullptr;
    HarnessHost(mivo::TVrFileManager& f, mivo::script::TSysFuncMan& fn, mivo::PlayerState& st)
        : files(f), funcs(fn), state(st) {}
    void SelectionMade(const std::string& text, int32_t index) override {
        if (!vars) return;
        vars->SelStr = text;
        vars->SelIndex = index;
    }
    int32_t LastFrame() const override { return state.clock.LastFrame(); }
    int32_t GameClock() const override { return state.clock.Now(); }
    mivo::TVuskCollection* Images() override { return &cache; }
    const mivo::WipeContext* Wipes() override { return &wipes; }
    std::optional<int32_t> Evaluate(mivo::script::TMivoParser& e) override {
        e.Execute(funcs);
        if (auto* r = e.Result()) return r->AsInt();
        return std::nullopt;
    }
    mivo::TMivoHistoryFormatManager* Histories() override { return &histories; }
    mivo::TMivoReadList* ReadMarks() override { return &marks; }
    bool GameFileExists(const std::string& name) override { return files.Exists(name); }
    std::shared_ptr<const mivo::TPageTexts> PageTexts(const std::string& name) override {
        return project ? project->PageTexts(name) : nullptr;
    }
    std::optional<std::string> EvaluateText(mivo::script::TMivoParser& e) override {
        e.Execute(funcs);
        if (!e.Result()) return std::nullopt;
        return e.Result()->AsStr();
    }
    bool Tracing() const override { return trace != nullptr; }
    void Trace(const std::string& line) override {
        if (trace) *trace += line + "\n";
    }
};

class GameHarness {
  public:
    // pages: name ("start" -> start.zsb) -> source text.
    using Pages = std::vector<std::pair<std::string, std::string>>;
    GameHarness(const GameHarness&) = delete;
    GameHarness(std::initializer_list<std::pair<std::string, std::string>> pages,
                const std::string& project_extra = "",
                const std::map<std::string, std::string>& resources = {},
                const std::string& start = "start.zsb", const std::string& save_file = "",
                mivo::TWorldHost* host = nullptr)
        : GameHarness(Pages(pages), project_extra, resources, start, save_file, host) {}
    // resources: files packed as they are (name -> bytes).
    // save_file: where save.dat lives ("" keeps nothing).
    // host: what the world asks of the player (null: the harness's own,
    // with pictures from the game's archive).
    explicit GameHarness(const Pages& pages, const std::string& project_extra = "",
                         const std::map<std::string, std::string>& resources = {},
                         const std::string& start = "start.zsb", const std::string& save_file = "",
                         mivo::TWorldHost* host = nullptr)
        : world_(host ? host : &host_, nullptr, 320, 240) {
        std::string project =
            "version 116\nname \"test\"\nstart_page \"" + start + "\"\n" + project_extra;
        dir_.Write("src/project.txt", project);
        for (const auto& [name, text] : pages) dir_.Write("src/scenario/" + name + ".src", text);
        for (const auto& [name, bytes] : resources) dir_.Write("src/resources/" + name, bytes);
        mivo::BuildGame(dir_ / "src", dir_ / "out");
        files_.AddEmptyArchive();
        files_.AddArchive(dir_ / "out/game.dat");
        mivo::ProjectContext ctx{files_,
                                 vars_,
                                 funcs_,
                                 dialogs_,
                                 state_,
                                 world_,
                                 true,
                                 dir_ / "out",
                                 [this](const std::string& l) { trace_ += l + "\n"; },
                                 nullptr,
                                 {}};
        host_.trace = &trace_;
        if (!save_file.empty())
            ctx.save_path = [save_file](const std::string&) { return save_file; };
        ctx.save_report = [this](const std::string& m) { save_reports_.push_back(m); };
        ctx.notice = [this](const std::string& m) { notices_.push_back(m); };
        ctx.window.open_url = [this](const std::string& url) { opened_.push_back(url); };
        ctx.histories = &history_parts_;
        host_.vars = &vars_;
        project_ = std::make_unique<mivo::TProject>(ctx);
        host_.project = project_.get();
        button_ = world_.Create<mivo::TMivoBox>();
        button_->SetName("button");
        button_->SetParent(world_.CurrentBase());
    }

    // Frames as the player runs them: input, the interpreter, the world.
    void Frames(int n) {
        for (int i = 0; i < n && !state_.terminate; ++i) {
            state_.clock.Step(mivo::GameClock::kFramePeriod);
            world_.ProcessInput();
            project_->Step();
            if (state_.terminate) break;
            world_.Update();
            project_->ServiceRequests();
        }
    }
    // A variable's value as text ("" when it does not exist).
    std::string Var(const std::string& name) {
        auto* item = vars_.Find(name);
        return item ? item->P().AsStr() : std::string("<none>");
    }
    std::string Lines() {
        std::string out;
        for (const auto& l : mivo::script::GameVariableLines(vars_))
            out += mivo::SjisToUtf8(l) + "\n";
        return out;
    }
    // An event raised by the box "button".
    void Event(const std::string& page_ref) { button_->QueueEvent(mivo::PR_ONNOTIFY, page_ref); }

    mivo::TProject& Project() { return *project_; }
    mivo::TMivoBaseList& World() { return world_; }
    HarnessHost& Host() { return host_; }
    mivo::TCallMan& Engine() { return project_->CallMan(); }
    mivo::PlayerState& State() { return state_; }
    mivo::script::TParamCollection& Vars() { return vars_; }
    const std::string& TraceText() const { return trace_; }
    const std::vector<std::string>& Shown() const { return dialogs_.shown; }
    const std::vector<std::string>& SaveReports() const { return save_reports_; }
    // The addresses the desktop was asked to open.
    const std::vector<std::string>& Opened() const { return opened_; }
    // What the player said the game uses and it lacks.
    const std::vector<std::string>& Notices() const { return notices_; }
    mivo::script::TSysFuncMan& Funcs() { return funcs_; }
    mivo::TVrFileManager& Files() { return files_; }
    // The game's folder (its game.dat; where the files it writes go).
    std::string GameFolder() const { return dir_ / "out"; }
    // The frame step's last part: saves and loads.
    bool Service() { return project_->ServiceRequests(); }
    // The player ends: the project goes (the exit page, the status record,
    // the files kept only while it ran), the game's folder stays.
    void EndProject() {
        host_.project = nullptr;
        project_.reset();
    }

  private:
    ScratchDir dir_;
    std::string trace_;
    std::vector<std::string> save_reports_;
    std::vector<std::string> notices_;
    std::vector<std::string> opened_;
    mivo::PlayerState state_;
    mivo::TVrFileManager files_;
    mivo::script::TParamCollection vars_;
    mivo::script::TSysFuncMan funcs_{vars_};
    RecordingDialogs dialogs_;
    HarnessHost host_{files_, funcs_, state_};
    mivo::THistorySaveParts history_parts_{host_.histories, host_.marks};
    mivo::TMivoBaseList world_;
    mivo::TMivoBox* button_ = nullptr;
    std::unique_ptr<mivo::TProject> project_;
};
