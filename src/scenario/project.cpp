#include "scenario/project.hpp"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "components/text/histories.hpp"
#include "core/error.hpp"
#include "core/sjis.hpp"
#include "core/text_encoding.hpp"
#include "data/loosefiles.hpp"
#include "data/save_file.hpp"
#include "scenario/command.hpp"
#include "scenario/history_save_parts.hpp"
#include "script/dbs.hpp"
#include "script/param_collection.hpp"
#include "script/sysfuncs.hpp"
#include "script/system_vars.hpp"

namespace mivo {

namespace {

const char* const kDefaultDiskPrompt = "ディスク%dを入れてから[OK]をクリックしてください";
const char* const kDefaultExitNotice = "終了します";

// "%d" of the disk prompt, without handing game text to printf.
std::string FormatDiskPrompt(const std::string& prompt, int32_t disk) {
    std::string out;
    for (size_t i = 0; i < prompt.size(); i += sjis::CharLen(prompt, i)) {
        if (prompt[i] == '%' && i + 1 < prompt.size() && prompt[i + 1] == 'd') {
            out += std::to_string(disk);
            ++i;
        } else {
            out.append(prompt, i, sjis::CharLen(prompt, i));
        }
    }
    return out;
}

}  // namespace

TProject::TProject(ProjectContext ctx) : ctx_(std::move(ctx)) {
    // 1. Defaults, and the terminate flag until the project has loaded.
    setting_.name = Utf8ToSjis("情報");
    setting_.disk_prompt = Utf8ToSjis(kDefaultDiskPrompt);
    setting_.exit_notice = Utf8ToSjis(kDefaultExitNotice);
    setting_.media_extensions = "wav.wma.ogg";
    setting_.frame_pacing = 1;
    setting_.save_status = 1;
    setting_.toolbar = 1;
    ctx_.state.terminate = true;

    // 2. Without data folders, the installation tells where the game is.
    // Its failures have shown their message already.
    if (!ctx_.has_args && !LocateData()) throw ShownError("インストールし直してください");

    // 3. The project file. A missing or unreadable one is reported (the
    // player would otherwise close without a word).
    std::string bytes;
    try {
        bytes = ctx_.files.ReadAll("mivo.zpb");
    } catch (const Error& e) {
        if (ctx_.files.Exists("mivo.zpb")) throw;  // there, but damaged: its own message
        throw Error(std::string(e.what()) + "\n" + WhereSearched());
    }
    if (bytes.empty()) throw Error("プロジェクトがありません");

    // 4. Its settings.
    setting_ = TProjectSetting::Parse(bytes, "mivo.zpb");

    // 5. Persistent data from save.dat: the status record, the files the
    // game stored there, the titles of the saved games.
    OpenSaveData();

    // 6. Initial variables, kept as status variables.
    for (const TParamData& d : setting_.variables) {
        if (ctx_.vars.Find(d.name)) continue;
        auto p = script::MakeParam(d.kind);
        if (!p) continue;
        switch (d.kind) {
            case 1: p->SetInt(d.int_value); break;
            case 2: p->SetFloat(d.float_value); break;
            case 3: p->SetBool(d.bool_value); break;
            case 4: p->SetStr(d.str_value); break;
            default: break;
        }
        try {
            auto& item = ctx_.vars.VarNew(d.name, d.kind, script::VarScope::Status, p.get());
            item.Status = 1;
        } catch (const Error& e) {
            throw Error(std::string("mivo.zpb: ") + e.what());
        }
    }

    // 7. Loaded.
    ctx_.state.terminate = false;

    // 8. An installed copy keeps the original folder-disk table.
    if (ctx_.files.FindEntry("/original_mivo.zpb")) {
        try {
            TProjectSetting original = TProjectSetting::Parse(ctx_.files.ReadAll("/original_mivo.zpb"), "/original_mivo.zpb");
            setting_.folder_disks = original.folder_disks;
        } catch (const Error&) {
        }
    }

    // 9. The interpreter and the start page.
    callman_ = std::make_unique<TCallMan>(*this, ctx_.funcs, ctx_.world.EventQueue);
    ctx_.vars.SetHost(this);
    if (!ctx_.files.Exists(setting_.start_page)) {
        ctx_.state.terminate = true;
        throw Error("no start page: mivo.zpb names " + SjisToUtf8(setting_.start_page) +
                    " as its start page, and no such page is in the game's data "
                    "(スタートページがありません)");
    }
    callman_->Start(setting_.start_page);
}

TProject::~TProject() {
    try {
        Shutdown();
    } catch (...) {
    }
    // The status data outlives the run.
    try {
        SaveStatus();
    } catch (...) {
    }
    if (ctx_.vars.Host() == this) ctx_.vars.SetHost(nullptr);
    for (const std::string& path : deleted_at_end_) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
}

void TProject::Shutdown() {
    if (shut_down_ || !callman_) return;
    shut_down_ = true;
    // The exit page gets one step.
    if (!setting_.exit_page.empty()) {
        try {
            callman_->Start(setting_.exit_page);
            ctx_.state.terminate = false;
            callman_->Step();
        } catch (const std::exception&) {
        }
        ctx_.state.terminate = true;
    }
    // The status data is written when the project goes.
}

bool TProject::Step() { return callman_ ? callman_->Step() : true; }

std::string TProject::WhereSearched() {
    std::string out = "no game found: its project file mivo.zpb is in none of";
    if (!ctx_.files.LooseDirectory().empty()) out += " the folder " + ctx_.files.LooseDirectory();
    int archives = 0;
    for (int i = 0; i < ctx_.files.ArchiveCount(); ++i) {
        const std::string& file = ctx_.files.Archive(i).FileName();
        if (file.empty()) continue;  // the in-memory archive of restored files
        out += (archives++ ? ", " : "; the archive ") + file;
    }
    if (archives == 0) out += "; no game.dat or program with an archive was found there";
    return out;
}

bool TProject::LocateData() {
    // 1. install.dat beside the program makes its folder the loose-file folder.
    std::string install = (std::filesystem::path(ctx_.program_dir) / "install.dat").string();
    if (IsRegularFile(install) && ctx_.files.LooseDirectory().empty()) ctx_.files.SetLooseDirectory(ctx_.program_dir);
    // 2. Without an installation record the game cannot be found.
    if (!ctx_.files.Exists("install.dat")) {
        // Started without a game folder, the player looks for an installed
        // game here; say what it needs and how to play a folder instead.
        Ask(Utf8ToSjis(
                "インストールし直してください\n(no install.dat in " + ctx_.program_dir +
                ": without a game folder the player runs the game installed here. To play the game "
                "in a folder, name it: mivoplayer FOLDER)"),
            Utf8ToSjis("情報"), MsgButtons::Ok, MsgIcon::Information, MsgResult::Ok);
        return false;
    }
    // 3. What it says.
    TMivoInstallSet rec = TMivoInstallSet::Parse(ctx_.files.ReadAll("install.dat"), "install.dat");
    install_project_ = rec.project_name;
    // 4. game.dat beside the program.
    std::string dat = (std::filesystem::path(ctx_.program_dir) / "game.dat").string();
    if (IsRegularFile(dat)) {
        ctx_.files.AddArchive(dat);
        if (rec.installed_whole) return true;
    } else if (ctx_.files.ArchiveCount() > 0 && rec.installed_whole) {
        return true;
    }
    // 5./6. A disc holding the game, asked for until found or given up.
    while (true) {
        if (AddDiscArchives([&](const TMivoInstallSet& r) { return r.project_name == install_project_; }, true))
            return true;
        if (Ask(Utf8ToSjis("ディスクを入れてください"), Utf8ToSjis("情報"), MsgButtons::OkCancel, MsgIcon::Information,
                MsgResult::Cancel) == MsgResult::Ok)
            continue;
        if (Ask(setting_.exit_notice, setting_.name, MsgButtons::OkCancel, MsgIcon::Question, MsgResult::Ok) == MsgResult::Ok)
            return false;
    }
}

bool TProject::AddDiscArchives(const std::function<bool(const TMivoInstallSet&)>& wanted, bool first_only) {
    bool found = false;
    for (const std::string& root : ctx_.files.CdRoots()) {
        auto gd = FindFileUnder(root, "game.dat");
        auto id = FindFileUnder(root, "install.dat");
        if (!gd || !id) continue;
        try {
            TMemoryStream m;
            m.LoadFromFile(*id);
            if (!wanted(TMivoInstallSet::Parse(m.Bytes(), *id))) continue;
            ctx_.files.AddArchive(*gd);
            found = true;
            if (first_only) break;
        } catch (const Error&) {
            // A disc with an unreadable record is not this game's.
        }
    }
    return found;
}

bool TProject::PageExists(std::string_view name) {
    if (name.empty()) return false;
    if (ctx_.files.Exists(name)) return true;
    int32_t d = setting_.folder_disks.DiskOf(name);
    if (d <= 0) return false;
    // Media of another disc are not worth a disc change.
    std::string ext = sjis::LowerCase(GameExtensionOf(name));
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    if (!ext.empty() && (sjis::LowerCase(setting_.media_extensions) + ".").find(ext + ".") != std::string::npos)
        return false;
    return DiskChange(d);
}

bool TProject::DiskChange(int32_t disk) {
    // 1. Archives of the disc in the drive go.
    auto roots = ctx_.files.CdRoots();
    for (int i = ctx_.files.ArchiveCount() - 1; i >= 0; --i) {
        const std::string& file = ctx_.files.Archive(i).FileName();
        for (const std::string& root : roots)
            if (!file.empty() && file.rfind(root, 0) == 0) {
                ctx_.files.RemoveArchive(i);
                break;
            }
    }
    while (true) {
        // 2. Ask for the disc.
        if (Ask(FormatDiskPrompt(setting_.disk_prompt, disk), setting_.name, MsgButtons::OkCancel,
                MsgIcon::Information, MsgResult::Cancel) == MsgResult::Ok) {
            // 3. Every disc of this game with that number.
            if (AddDiscArchives(
                    [&](const TMivoInstallSet& r) { return r.project_name == setting_.name && r.disk == disk - 1; },
                    false))
                return true;
            continue;
        }
        // 4. Giving up ends the game.
        if (Ask(setting_.exit_notice, setting_.name, MsgButtons::OkCancel, MsgIcon::Question, MsgResult::Ok) ==
            MsgResult::Ok) {
            Terminate();
            return false;
        }
    }
}

MsgResult TProject::Ask(const std::string& text, const std::string& caption, MsgButtons buttons, MsgIcon icon,
                        MsgResult headless) {
    return ctx_.dialogs.Show(SjisToUtf8(text), SjisToUtf8(caption), buttons, icon, headless);
}

std::string TProject::ReadPage(std::string_view name) { return ctx_.files.ReadAll(name); }

void TProject::Terminate() {
    ctx_.state.terminate = true;
    if (ctx_.post_close) ctx_.post_close();
}

void TProject::Trace(const std::string& line) {
    if (ctx_.trace) ctx_.trace(line);
}

void TProject::Warn(const std::string& text) {
    ctx_.dialogs.Show(text, "警告", MsgButtons::Ok, MsgIcon::Warning, MsgResult::Ok);
}

void TProject::Unsupported(const TCommand& cmd) {
    if (ctx_.trace) ctx_.trace(std::string("  (") + cmd.Spec().name + " is not supported yet; passed over)");
    Lacking(std::string("the command ") + cmd.Spec().name);
}

void TProject::Lacking(const std::string& what) {
    // A game that stands still or shows nothing where it should says why,
    // without --trace, but a command in a loop does not fill the terminal.
    if (!lacking_told_.insert(what).second) return;
    const std::string line =
        "this game uses " + what + ", which this player does not have yet; it is passed over";
    if (ctx_.notice) {
        ctx_.notice(line);
    } else {
        std::fprintf(stderr, "mivoplayer: %s\n", line.c_str());
    }
}

bool TProject::ComponentExists(std::string_view name) {
    return !name.empty() && ctx_.world.FindObject(std::string(name)) != nullptr;
}

void TProject::ResetWorld() {
    ctx_.world.Clear();
    // Only an empty default format remains of the message histories.
    if (TMivoHistoryFormatManager* h = ctx_.world.Host().Histories()) h->Clear();
    ctx_.funcs.Database().ResetGameTables();
}

}  // namespace mivo
