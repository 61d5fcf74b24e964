// Saving and loading games, the status record and the titles of the saved
// games: the project's side of save.dat.
#include <cstdio>
#include <filesystem>

#include "components/pictures/vusk_collection.hpp"
#include "components/world/base_list.hpp"
#include "core/error.hpp"
#include "core/sjis.hpp"
#include "core/text_encoding.hpp"
#include "data/save_file.hpp"
#include "scenario/game_saves.hpp"
#include "scenario/history_save_parts.hpp"
#include "scenario/project.hpp"
#include "script/dbs.hpp"
#include "script/param_collection.hpp"
#include "script/sysfuncs.hpp"

namespace mivo {

namespace {

constexpr const char* kSaveNamePrefix = "save:";

bool IsSaveName(std::string_view name) {
    return name.size() >= 5 && sjis::SameText(name.substr(0, 5), kSaveNamePrefix);
}

}  // namespace

IHistorySaveParts& TProject::Histories() {
    if (ctx_.histories) return *ctx_.histories;
    if (!blank_histories_) blank_histories_ = std::make_unique<TBlankHistoryParts>();
    return *blank_histories_;
}

void TProject::SaveReport(const std::string& message) {
    if (ctx_.trace) ctx_.trace("  (" + message + ")");
    if (ctx_.save_report) {
        ctx_.save_report(message);
    } else {
        std::fprintf(stderr, "mivoplayer: %s\n", message.c_str());
    }
}

void TProject::OpenSaveData() {
    if (!ctx_.save_path) return;
    std::string path = ctx_.save_path(setting_.name);
    if (path.empty()) return;
    save_ = std::make_unique<TSaveFile>(path, [this](const std::string& m) { SaveReport(m); });
    RestoreStatus();
    // Files the game stored go back into the in-memory archive.
    for (const std::string& name : save_->Names()) {
        if (IsSaveName(name)) {
            if (auto bytes = save_->Read(name)) StoreMemoryFile(name, *bytes);
        } else if (auto slot = SlotOfEntry(name)) {
            auto record = save_->Read(name);
            auto title = record ? GameSaveTitle(*record) : std::nullopt;
            if (title) save_titles_[*slot] = *title;
        } else if (!sjis::SameText(name, kStatusEntry)) {
            // No player writes such a name: most likely one whose letters
            // were damaged, a slot or the status that would be lost.
            save_->MarkDamaged(name, "no entry of save.dat has this name; a damaged name?");
        }
    }
}

void TProject::RestoreStatus() {
    auto record = save_->Read(kStatusEntry);
    if (!record) return;
    // Read into scratch first, so that a damaged record changes nothing.
    try {
        script::TParamCollection vars;
        script::TDBManager db;
        TMemoryStream s(*record);
        TBlankHistoryParts marks;
        StatusParts trial{vars, &marks, 0, db};
        ReadStatus(s, trial, ReadStatusVersion(s));
    } catch (const std::exception& e) {
        save_->MarkDamaged(kStatusEntry, e.what());
        return;
    }
    TMemoryStream s(*record);
    StatusParts parts{ctx_.vars, &Histories(), 0, ctx_.funcs.Database()};
    const int32_t version = ReadStatusVersion(s);
    try {
        ReadStatus(s, parts, version);
    } catch (const std::exception& e) {
        // Only the history part can still fail here.
        SaveReport(std::string("status data: ") + e.what());
    }
    if (version > 100) restored_cache_mode_ = parts.image_cache_mode;
}

uint8_t TProject::ImageCacheMode() const {
    if (TVuskCollection* images = ctx_.world.Host().Images()) return images->CacheMode();
    return restored_cache_mode_.value_or(0);
}

std::string TProject::StatusRecord() {
    TMemoryStream s;
    WriteStatus(s, {ctx_.vars, &Histories(), ImageCacheMode(), ctx_.funcs.Database()});
    return std::move(s.Bytes());
}

void TProject::SaveStatus() {
    if (!save_ || !setting_.save_status) return;
    save_->Put(kStatusEntry, StatusRecord());
    if (!save_->Commit()) ctx_.state.save_failed = true;
}

bool TProject::CommitSaveData() {
    if (save_->Commit()) return true;
    ctx_.state.save_failed = true;
    return false;
}

std::string TProject::SaveTitle(int32_t slot) const {
    auto it = save_titles_.find(slot);
    return it == save_titles_.end() ? std::string() : it->second;
}

void TProject::SetSaveTitle(int32_t slot, const std::string& title) {
    save_titles_[slot] = title;
}

void TProject::RequestSave(int32_t slot, std::string resume_page, int32_t resume_index,
                           std::string title) {
    pending_save_ = slot;
    pending_page_ = std::move(resume_page);
    pending_index_ = resume_index;
    pending_title_ = std::move(title);
}

void TProject::RequestLoad(int32_t slot) {
    pending_load_ = slot;
}

bool TProject::ServiceRequests() {
    bool loaded = false;
    if (pending_load_ >= 0) {
        int32_t slot = pending_load_;
        pending_load_ = -1;
        loaded = LoadGame(slot);
    }
    if (pending_save_ >= 0) {
        int32_t slot = pending_save_;
        pending_save_ = -1;
        SaveGame(slot, pending_page_, pending_title_, pending_index_);
    }
    return loaded;
}

std::string TProject::Snapshot() {
    TMemoryStream s;
    GameParts game{ctx_.world, &Histories(), *callman_, ctx_.vars, ctx_.funcs.Database()};
    WriteGameSave(s, game, {});
    return std::move(s.Bytes());
}

void TProject::RestoreSnapshot(const std::string& record) {
    TMemoryStream s(record);
    GameParts game{ctx_.world, &Histories(), *callman_, ctx_.vars, ctx_.funcs.Database()};
    ReadGameSaveBody(s, game, ReadGameSaveHeader(s));
}

void TProject::SaveGame(int32_t slot, const std::string& resume_page, const std::string& title,
                        int32_t resume_index) {
    // An empty title saves nothing.
    if (title.empty()) return;
    std::string record;
    {
        TMemoryStream s;
        GameParts game{ctx_.world, &Histories(), *callman_, ctx_.vars, ctx_.funcs.Database()};
        WriteGameSave(s, game, {kGameSaveVersion, title, resume_page, resume_index});
        record = std::move(s.Bytes());
    }
    const auto old = save_titles_.find(slot);
    const std::optional<std::string> old_title =
        old == save_titles_.end() ? std::nullopt : std::optional<std::string>(old->second);
    SetSaveTitle(slot, title);
    if (!save_) return;
    save_->Put(GameSaveEntry(slot), std::move(record));
    // The status goes with it, in the same write.
    if (setting_.save_status) save_->Put(kStatusEntry, StatusRecord());
    if (CommitSaveData()) return;
    // Not saved: the slot keeps what it had, as after a save that saves
    // nothing, and the player is told at once.
    if (old_title)
        save_titles_[slot] = *old_title;
    else
        save_titles_.erase(slot);
    ctx_.dialogs.Show("The game could not be saved in slot " + std::to_string(slot) + ": " +
                          save_->LastError() + ". The slot keeps what it held before.",
                      SjisToUtf8(setting_.name), MsgButtons::Ok, MsgIcon::Warning, MsgResult::Ok);
}

bool TProject::LoadGame(int32_t slot) {
    if (!save_) return false;
    const std::string entry = GameSaveEntry(slot);
    auto record = save_->Read(entry);
    if (!record) return false;
    TMemoryStream s(*record);
    GameSaveHeader header;
    try {
        header = ReadGameSaveHeader(s);
    } catch (const std::exception& e) {
        save_->MarkDamaged(entry, e.what());
        save_titles_.erase(slot);
        return false;
    }
    if (header.version < kOldestGameSave) {
        // A save of a much older player: the game cannot go on from it.
        ctx_.dialogs.Show("このセーブデータは使用できません\r\n終了してください",
                          SjisToUtf8(setting_.name), MsgButtons::Ok, MsgIcon::Warning,
                          MsgResult::Ok);
        Terminate();
        return true;
    }
    const std::string before = Snapshot();
    GameParts game{ctx_.world, &Histories(), *callman_, ctx_.vars, ctx_.funcs.Database()};
    try {
        ReadGameSaveBody(s, game, header);
    } catch (const std::exception& e) {
        // The game goes on as it was. A damaged record reads as an empty
        // slot from now on; one this player cannot show yet (a component
        // kind it lacks) keeps its title. Either stays in save.dat as it is.
        if (dynamic_cast<const UnsupportedError*>(&e)) {
            SaveReport(save_->Path() + ": slot " + std::to_string(slot) +
                       " cannot be loaded by this player (" + e.what() + "); it is kept as it is");
        } else {
            save_->MarkDamaged(entry, e.what());
            save_titles_.erase(slot);
        }
        try {
            RestoreSnapshot(before);
        } catch (const std::exception& again) {
            SaveReport(std::string("the game could not be put back after a failed load: ") +
                       again.what());
            Terminate();
        }
        return false;
    }
    return true;
}

void TProject::StoreMemoryFile(const std::string& name, const std::string& bytes) {
    if (ctx_.files.ArchiveCount() == 0) return;
    TVrFileCollection& mem = ctx_.files.Archive(0);
    mem.Delete(name);
    mem.AddInMemory(name).data->Bytes() = bytes;
    if (TVuskCollection* images = ctx_.world.Host().Images()) images->Forget(name);
}

bool TProject::Confirm(const std::string& text) {
    return ctx_.dialogs.Show(text, SjisToUtf8(setting_.name), MsgButtons::YesNo, MsgIcon::Question,
                             MsgResult::Yes) == MsgResult::Yes;
}

GameWriteRoots TProject::WriteRoots() const {
    GameWriteRoots roots{ctx_.game_dir.empty() ? ctx_.program_dir : ctx_.game_dir, DesktopFolder(),
                         DocumentsFolder()};
    if (!FolderWritable(roots.game)) {
        // A game on a disc or in a folder of the system: its save folder.
        roots.game.clear();
        if (save_) roots.game = std::filesystem::path(save_->Path()).parent_path().string();
    }
    return roots;
}

bool TProject::ReadGameFile(std::string_view name, std::string& bytes) {
    if (name.empty() || !ctx_.files.Exists(name)) return false;
    try {
        bytes = ctx_.files.ReadAll(name);
    } catch (const Error&) {
        return false;
    }
    return true;
}

}  // namespace mivo
