// Arbitrary bytes as the status record of save.dat: the tag and version, the
// status variables, the image-cache mode and the status tables. Reading ends
// in a clear error or in data that writes and reads back.
#include <cstdint>
#include <string>

#include "core/error.hpp"
#include "data/streams.hpp"
#include "scenario/game_saves.hpp"
#include "scenario/history_save_parts.hpp"
#include "script/dbs.hpp"
#include "script/param_collection.hpp"

namespace {

struct Status {
    mivo::script::TParamCollection vars;
    mivo::script::TDBManager db;
    mivo::TBlankHistoryParts marks;
    mivo::StatusParts parts{vars, &marks, 0, db};

    void Read(const std::string& bytes) {
        mivo::TMemoryStream in(bytes);
        mivo::ReadStatus(in, parts, mivo::ReadStatusVersion(in));
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Status status;
    try {
        status.Read(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const mivo::Error&) {
        return 0;
    }
    mivo::TMemoryStream out;
    mivo::WriteStatus(out, status.parts);
    Status again;
    again.Read(out.Bytes());  // must not throw
    return 0;
}
