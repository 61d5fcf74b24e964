#pragma once
// The records of save.dat: one game save per slot and the status record.
// Each part of the running game writes and reads its own section; this file
// strings them together in the order of the record.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mivo {

namespace script {
class TParamCollection;
class TDBManager;
}  // namespace script

class TStream;
class TMivoBaseList;
class TCallMan;
class IHistorySaveParts;

inline constexpr int32_t kGameSaveVersion = 141;
inline constexpr int32_t kOldestGameSave = 107;
inline constexpr int32_t kStatusVersion = 103;
inline constexpr const char* kStatusEntry = "STATUSSAVEDATA";
inline constexpr const char* kGameSavePrefix = "GAMESAVEDATA";

// "GAMESAVEDATA" and the slot in decimal.
std::string GameSaveEntry(int32_t slot);
// The slot of a game-save entry name; nothing for other names, and for a
// rest that is not a number >= 0.
std::optional<int32_t> SlotOfEntry(std::string_view name);

// The parts of the running game that a game save holds. `histories` may be
// null: then the record has no history section.
struct GameParts {
    TMivoBaseList& world;
    IHistorySaveParts* histories;
    TCallMan& callman;
    script::TParamCollection& vars;
    script::TDBManager& db;
};

struct GameSaveHeader {
    int32_t version = kGameSaveVersion;
    std::string title;
    std::string resume_page;
    int32_t resume_index = 0;
};

// Writes a record of the newest version (the header's version is ignored).
void WriteGameSave(TStream& s, GameParts& game, const GameSaveHeader& header);
GameSaveHeader ReadGameSaveHeader(TStream& s);
// Rebuilds the game from the rest of a record of header.version (which must
// be kOldestGameSave or newer): the world, the histories, the interpreter
// with the resume page on top, the variables and the game tables. Raises an
// Error when the record cannot be read; the parts read so far are changed.
void ReadGameSaveBody(TStream& s, GameParts& game, const GameSaveHeader& header);
// The title of an entry's record; nothing when it is too short.
std::optional<std::string> GameSaveTitle(std::string_view record);

// The parts of the status record.
struct StatusParts {
    script::TParamCollection& vars;
    IHistorySaveParts* histories;
    uint8_t image_cache_mode = 0;  // written; set by reading
    script::TDBManager& db;
};

void WriteStatus(TStream& s, const StatusParts& status);
// The status version: the 9-byte tag "Status%.3d", or 0 (and the stream
// back at its start) for a record without one.
int32_t ReadStatusVersion(TStream& s);
void ReadStatus(TStream& s, StatusParts& status, int32_t version);

}  // namespace mivo
