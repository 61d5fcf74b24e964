// mivotool save ls / dump / rm: a user's view of save.dat, to see and back up
// the saved games.
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>

#include "components/world/base_list.hpp"
#include "components/world/kinds.hpp"
#include "core/error.hpp"
#include "core/text_encoding.hpp"
#include "data/loosefiles.hpp"
#include "data/save_file.hpp"
#include "data/vrfiles.hpp"
#include "scenario/call_man.hpp"
#include "scenario/engine_host.hpp"
#include "scenario/game_saves.hpp"
#include "scenario/history_save_parts.hpp"
#include "script/dbs.hpp"
#include "script/param_collection.hpp"
#include "script/sysfuncs.hpp"
#include "script/var_listing.hpp"
#include "tool.hpp"

namespace mivotool {

namespace {

// A timestamp of 0 means no date, shown as "-". Any other value goes through UnixTimeOfDos, then
// localtime_r, and prints as year-month-day hours:minutes:seconds in local time.
std::string DateText(int32_t dos) {
    if (dos == 0) return "-";
    time_t t = static_cast<time_t>(mivo::UnixTimeOfDos(dos));
    struct tm tm {};
    localtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

// Problems of the file's entries go to stderr; the listing goes on without
// them. A file that is no save file at all (no archive of saved games) is
// refused, and left as it is.
mivo::TSaveFile OpenSaves(const std::string& path) {
    // A missing path is reported as such, rather than as a damaged save file.
    if (!mivo::IsRegularFile(path)) throw mivo::Error(path + ": no such file");
    try {
        // The archive is opened only as a test and is closed again when the block ends. Failing
        // this test refuses the file before TSaveFile touches it.
        mivo::TVrFileCollection archive;
        archive.Open(path);
    } catch (const std::exception& e) {
        throw mivo::Error(path + ": not a save file, or a damaged one (" + std::string(e.what()) +
                          "); it was left as it is");
    }
    // Problems with single entries go through the callback to stderr, prefixed "mivotool save:".
    return mivo::TSaveFile(
        path, [](const std::string& m) { std::fprintf(stderr, "mivotool save: %s\n", m.c_str()); });
}

int32_t SlotArgument(const std::string& text) {
    try {
        size_t used = 0;
        long v = std::stol(text, &used);
        // The whole text must be a number: "3x" is refused because not every character was used,
        // and "-1" because it is negative. Text that stol cannot parse also falls through to the
        // usage error.
        if (used == text.size() && v >= 0 && v <= INT32_MAX) return static_cast<int32_t>(v);
    } catch (const std::exception&) {
    }
    throw UsageError("SLOT must be a number 0 or more: " + text);
}

int List(const std::string& path) {
    mivo::TSaveFile saves = OpenSaves(path);
    // The map orders the listing by slot number. Entry names with no slot are left out.
    std::map<int32_t, std::string> slots;
    for (const std::string& name : saves.Names())
        if (auto slot = mivo::SlotOfEntry(name)) slots[*slot] = name;
    std::printf("slot\ttitle\tdate\tversion\n");
    for (const auto& [slot, name] : slots) {
        auto record = saves.Read(name);
        // An entry that cannot be read is skipped, and its line is missing from the listing.
        if (!record) continue;
        mivo::TMemoryStream s(*record);
        // The record's version is its first int32; a record shorter than four bytes shows version
        // 0.
        int32_t version = record->size() >= 4 ? mivo::ReadInt32(s) : 0;
        std::printf("%d\t%s\t%s\t%d\n", slot,
                    mivo::SjisToUtf8(mivo::GameSaveTitle(*record).value_or("")).c_str(),
                    DateText(saves.Timestamp(name)).c_str(), version);
    }
    return kOk;
}

// Pages for the interpreter's state, from the game's data when given.
struct DumpHost : mivo::TNoGameHost {
    mivo::TVrFileManager* files = nullptr;
    bool PageExists(std::string_view name) override { return files && files->Exists(name); }
    std::string ReadPage(std::string_view name) override {
        if (!files)
            throw mivo::Error(
                "the interpreter's pages need the game's data (mivotool save dump FILE SLOT GAME)");
        return files->ReadAll(name);
    }
    // Every component counts as present, so reading the world never fails on a lookup of a
    // component.
    bool ComponentExists(std::string_view) override { return true; }
};

void PrintComponents(const mivo::TMivoBaseList& world) {
    std::printf("components:\n");
    for (const auto& o : world.Registry()) {
        const mivo::TMivoComponent* parent = o->GetParent();
        std::string name = mivo::SjisToUtf8(o->Name);
        // A name beginning with byte 0x01 prints as "\001" instead of the raw control character.
        // The parent's name gets the same treatment.
        if (!name.empty() && name[0] == '\x01') name = "\\001" + name.substr(1);
        // A component without a parent shows "in -".
        std::string parent_name = parent ? mivo::SjisToUtf8(parent->Name) : std::string("-");
        if (!parent_name.empty() && parent_name[0] == '\x01')
            parent_name = "\\001" + parent_name.substr(1);
        std::printf("  %s\t%s\tin %s\n", name.c_str(),
                    mivo::ComponentKindInfoOf(o->GetCompoType()).name, parent_name.c_str());
    }
}

void PrintInterpreter(mivo::TCallMan& cm) {
    std::printf("interpreter:\n  page %s pc %d level %d\n",
                cm.page ? mivo::SjisToUtf8(cm.page->name).c_str() : "-", cm.pc, cm.level);
    // The stack is printed from its top down, so the first "return to" line is where the innermost
    // call returns.
    for (int i = cm.stack.Count() - 1; i >= 0; --i) {
        const mivo::TStack& f = cm.stack.At(i);
        std::printf("  return to %s pc %d\n", mivo::SjisToUtf8(f.page_name).c_str(), f.pc);
    }
}

int Dump(const std::string& path, int32_t slot, const std::string& game) {
    mivo::TSaveFile saves = OpenSaves(path);
    auto record = saves.Read(mivo::GameSaveEntry(slot));
    if (!record) throw mivo::Error(path + ": no game saved in slot " + std::to_string(slot));
    mivo::TMemoryStream s(*record);
    // The header comes first in the record and is printed before the body is read, so it shows
    // even when the body fails.
    mivo::GameSaveHeader header = mivo::ReadGameSaveHeader(s);
    std::printf("slot %d\nversion %d\ntitle %s\nresume page %s index %d\n", slot, header.version,
                mivo::SjisToUtf8(header.title).c_str(),
                mivo::SjisToUtf8(header.resume_page).c_str(), header.resume_index);
    mivo::TVrFileManager files;
    DumpHost host;
    if (!game.empty()) {
        // A game's folder (its loose files and its game.dat), or an archive.
        if (mivo::IsDirectory(game)) {
            files.SetLooseDirectory(game);
            const std::string dat = (std::filesystem::path(game) / "game.dat").string();
            if (mivo::IsRegularFile(dat)) files.AddArchive(dat);
        } else if (mivo::IsRegularFile(game)) {
            files.AddArchive(game);
        } else {
            throw mivo::Error(game +
                              ": no such folder or file; give the game's folder or its game.dat");
        }
        host.files = &files;
    }
    // Fresh, empty interpreter state is built here. ReadGameSaveBody fills it from the record.
    mivo::script::TParamCollection vars;
    mivo::script::TSysFuncMan funcs(vars);
    mivo::TMivoBaseList world(nullptr, nullptr, 0, 0);
    mivo::TCallMan cm(host, funcs, world.EventQueue);
    mivo::TBlankHistoryParts histories;
    mivo::GameParts parts{world, &histories, cm, vars, funcs.Database()};
    // The record as it is: no resume page is put on top.
    mivo::GameSaveHeader as_stored = header;
    // Clearing resume_page keeps the body as the record holds it; the header that was printed
    // still keeps its resume page.
    as_stored.resume_page.clear();
    std::string problem;
    // A failure partway is held rather than thrown, so whatever had been read is still printed
    // before the status kFileProblem.
    try {
        mivo::ReadGameSaveBody(s, parts, as_stored);
    } catch (const std::exception& e) {
        problem = e.what();
    }
    PrintComponents(world);
    PrintInterpreter(cm);
    std::printf("variables:\n");
    for (const std::string& line : mivo::script::GameVariableLines(vars))
        std::printf("  %s\n", mivo::SjisToUtf8(line).c_str());
    std::printf("tables:\n");
    mivo::script::TDBManager& db = funcs.Database();
    // Each table prints its name, its field count and its record count.
    for (int i = 0; i < db.Count(); ++i)
        std::printf("  %s\t%d fields\t%d records\n", mivo::SjisToUtf8(db.At(i).Name).c_str(),
                    db.At(i).Fields.Count(), db.At(i).GetRecordCount());
    if (!problem.empty()) {
        std::fprintf(stderr, "mivotool save: the record could not be read to its end: %s\n",
                     problem.c_str());
        return kFileProblem;
    }
    return kOk;
}

int Remove(const std::string& path, int32_t slot) {
    mivo::TSaveFile saves = OpenSaves(path);
    const std::string name = mivo::GameSaveEntry(slot);
    // An empty slot is an error, and the file is left unchanged.
    if (!saves.Has(name))
        throw mivo::Error(path + ": no game saved in slot " + std::to_string(slot));
    saves.Remove(name);
    // Commit returning false gives kFileProblem.
    if (!saves.Commit()) return kFileProblem;
    return kOk;
}

int RunSave(const Args& args) {
    // The argument count selects the form: ls takes FILE, dump takes FILE SLOT and optionally
    // GAME, and rm takes FILE SLOT.
    if (args.size() == 2 && args[0] == "ls") return List(args[1]);
    if ((args.size() == 3 || args.size() == 4) && args[0] == "dump")
        return Dump(args[1], SlotArgument(args[2]), args.size() == 4 ? args[3] : std::string());
    if (args.size() == 3 && args[0] == "rm") return Remove(args[1], SlotArgument(args[2]));
    throw UsageError("expected 'ls FILE', 'dump FILE SLOT [GAME]' or 'rm FILE SLOT'");
}

}  // namespace

const std::vector<Command>& SaveCommands() {
    static const std::vector<Command> commands = {
        {"save", "saved games in save.dat: ls, dump, rm",
         "usage: mivotool save ls save.dat\n"
         "       mivotool save dump save.dat SLOT [GAME]\n"
         "       mivotool save rm save.dat SLOT\n\n"
         "ls lists the saved games: slot, title, date and record version, one per line.\n"
         "dump prints one saved game: its components by name and kind, the interpreter's\n"
         "call stack, the variables and the database tables; the interpreter's state\n"
         "needs the game's pages, so give the game's folder or game.dat as GAME.\n"
         "rm deletes one saved game; the rest of the file stays as it was. save.dat is\n"
         "rewritten safely (a new file renamed over the old one); back it up by copying.\n",
         RunSave},
    };
    return commands;
}

}  // namespace mivotool
