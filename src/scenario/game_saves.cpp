/*
 * Reads and writes save records. A game save holds a version, title, resume page and index, then
 * the world, the histories, the interpreter, the variables and database section 0;
 * ReadGameSaveHeader followed by ReadGameSaveBody reads them back in the same order. A status
 * record starts with a nine-byte tag, "Status" and three digits, followed by status variables,
 * read marks, the image cache mode and database section 1. Histories are written and read only
 * when that part is set, so writer and reader must agree on it. Slot entries are kGameSavePrefix
 * followed by a decimal slot number.
 */
#include "scenario/game_saves.hpp"

#include <cstdio>
#include <cstring>

#include "components/world/base_list.hpp"
#include "components/text/mes.hpp"
#include "core/error.hpp"
#include "core/sjis.hpp"
#include "data/streams.hpp"
#include "scenario/call_man.hpp"
#include "scenario/engine_host.hpp"
#include "scenario/history_save_parts.hpp"
#include "script/dbs.hpp"
#include "script/param_collection.hpp"

namespace mivo {

namespace {

// The bytes left serve as the upper bound for each ReadStr.
int64_t Left(TStream& s) {
    return s.Size() - s.Position();
}

}  // namespace

std::string TNoGameHost::ReadPage(std::string_view name) {
    throw Error(std::string(name) + ": no game is running to read the page from");
}

std::string GameSaveEntry(int32_t slot) {
    return kGameSavePrefix + std::to_string(slot);
}

std::optional<int32_t> SlotOfEntry(std::string_view name) {
    const size_t n = std::strlen(kGameSavePrefix);
    // The prefix is compared without case, and at least one character must follow it.
    if (name.size() <= n || !sjis::SameText(name.substr(0, n), kGameSavePrefix))
        return std::nullopt;
    int64_t slot = 0;
    for (char c : name.substr(n)) {
        if (c < '0' || c > '9') return std::nullopt;
        slot = slot * 10 + (c - '0');
        // The check comes after each digit, before the next multiplication, so slot never
        // overflows int64. A digit that would take the value past INT32_MAX gives no slot.
        if (slot > INT32_MAX) return std::nullopt;
    }
    return static_cast<int32_t>(slot);
}

void WriteGameSave(TStream& s, GameParts& game, const GameSaveHeader& header) {
    WriteInt32(s, kGameSaveVersion);
    WriteStr(s, header.title);
    WriteStr(s, header.resume_page);
    WriteInt32(s, header.resume_index);
    game.world.SaveToStream(s);
    if (game.histories) game.histories->SaveHistories(s);
    game.callman.SaveToStream(s);
    game.vars.SaveVars(s);
    game.db.SaveSection(s, 0);
}

GameSaveHeader ReadGameSaveHeader(TStream& s) {
    GameSaveHeader h;
    h.version = ReadInt32(s);
    h.title = ReadStr(s, Left(s));
    h.resume_page = ReadStr(s, Left(s));
    h.resume_index = ReadInt32(s);
    return h;
}

std::optional<std::string> GameSaveTitle(std::string_view record) {
    try {
        TMemoryStream s{std::string(record)};
        // Only the version is skipped to reach the title. A record too short or damaged gives
        // nullopt instead of an error.
        ReadInt32(s);
        return ReadStr(s, Left(s));
    } catch (const Error&) {
        return std::nullopt;
    }
}

void ReadGameSaveBody(TStream& s, GameParts& game, const GameSaveHeader& header) {
    const int32_t v = header.version;
    if (v < kOldestGameSave || v > kGameSaveVersion)
        throw FormatError("game save: record version " + std::to_string(v) + " cannot be read");
    // The world: every component is replaced.
    game.world.LoadFromStream(s, v);
    if (game.histories) {
        game.histories->LoadHistories(s, v);
        // Records of version 100 or lower also carry old read marks here, which are skipped.
        if (v <= 100) game.histories->SkipOldReadMarks(s, v);
    }
    // The interpreter, with the pages it names.
    TCallMan& cm = game.callman;
    cm.LoadFromStream(s, v);
    // A resume page runs first; when it ends, the game goes on where it was.
    if (!header.resume_page.empty()) {
        // The current position is pushed as a frame, so it resumes when the resume page ends. With
        // no page running, nothing is pushed.
        if (cm.page) {
            TStack& f = cm.stack.Push();
            f.page_name = cm.page->name;
            f.pc = cm.pc;
            f.started = cm.started;
            f.run_on = cm.run_on;
            f.sender = cm.sender;
            f.args = cm.args;
        }
        cm.page = cm.GetPage(header.resume_page);
        cm.started = 0;
        if (header.resume_index > 0) cm.pc = header.resume_index;
    }
    game.vars.LoadVars(s, v);
    // Records before the database had no game tables: the current game's
    // tables do not live on into the loaded one.
    if (v > 122) {
        game.db.LoadSection(s, 0);
    } else {
        game.db.ResetGameTables();
    }
    // Message boxes lay their text out again, now that the pages, values
    // and histories they show are back.
    for (const auto& c : game.world.Registry())
        if (auto* mes = dynamic_cast<TMivoMes*>(c.get())) mes->AfterLoad();
}

void WriteStatus(TStream& s, const StatusParts& status) {
    char tag[16];
    // For example, a version of 104 gives "Status104". Only its nine characters are written,
    // without the terminating null.
    std::snprintf(tag, sizeof tag, "Status%.3d", kStatusVersion);
    s.WriteBuffer(tag, 9);
    status.vars.SaveStatusVars(s);
    if (status.histories) status.histories->SaveReadMarks(s);
    WriteByte(s, status.image_cache_mode);
    status.db.SaveSection(s, 1);
}

int32_t ReadStatusVersion(TStream& s) {
    const int64_t start = s.Position();
    char tag[9] = {};
    // The stream is rewound only when fewer than nine bytes were read or "Status" is absent. A tag
    // with a non-digit returns 0 without rewinding.
    if (s.Read(tag, 9) == 9 && std::memcmp(tag, "Status", 6) == 0) {
        int32_t v = 0;
        for (int i = 6; i < 9; ++i) {
            if (tag[i] < '0' || tag[i] > '9') return 0;
            v = v * 10 + (tag[i] - '0');
        }
        return v;
    }
    s.SetPosition(start);
    return 0;
}

void ReadStatus(TStream& s, StatusParts& status, int32_t version) {
    status.vars.LoadStatusVars(s);
    if (status.histories) status.histories->LoadReadMarks(s, version);
    // Older status records lack the cache mode (100 and below) and the database section (below
    // 103), so those keep their current values.
    if (version > 100) status.image_cache_mode = ReadByte(s);
    if (version >= 103) status.db.LoadSection(s, 1);
}

}  // namespace mivo
