// Arbitrary bytes as one slot's game save record: the header, the world, the
// interpreter, the variables and the game tables. Reading ends in a whole
// game or a clear error; a game read whole saves itself back, and that
// record reads again.
#include <cstdint>
#include <string>

#include "components/world/base_list.hpp"
#include "core/error.hpp"
#include "data/streams.hpp"
#include "scenario/call_man.hpp"
#include "scenario/engine_host.hpp"
#include "scenario/game_saves.hpp"
#include "scenario/history_save_parts.hpp"
#include "script/dbs.hpp"
#include "script/param_collection.hpp"
#include "script/sysfuncs.hpp"

namespace {

struct Game {
    // A game without pages: a record that names one fails clearly.
    mivo::TNoGameHost host;
    mivo::script::TParamCollection vars;
    mivo::script::TSysFuncMan funcs{vars};
    mivo::TMivoBaseList world{nullptr, nullptr, 0, 0};
    mivo::TCallMan cm{host, funcs, world.EventQueue};
    mivo::TBlankHistoryParts histories;
    mivo::GameParts parts{world, &histories, cm, vars, funcs.Database()};

    void Read(const std::string& bytes) {
        mivo::TMemoryStream in(bytes);
        mivo::GameSaveHeader h = mivo::ReadGameSaveHeader(in);
        h.resume_page.clear();
        mivo::ReadGameSaveBody(in, parts, h);
    }
    std::string Write() {
        mivo::TMemoryStream out;
        mivo::WriteGameSave(out, parts, {});
        return out.Bytes();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Game game;
    try {
        game.Read(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const mivo::Error&) {
        return 0;
    }
    const std::string once = game.Write();
    Game again;
    again.Read(once);  // must not throw
    return 0;
}
