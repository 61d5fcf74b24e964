#pragma once
// The message histories and the read marks keep their own records inside
// game saves and the status data. Their owner plugs them into the save path
// through this interface; until it does, a game save and the status record
// carry nothing for them and loading reads nothing for them.
#include <cstdint>

namespace mivo {

class TStream;

class IHistorySaveParts {
  public:
    virtual ~IHistorySaveParts() = default;

    // Game save: the histories and their formats, as the newest record
    // version (141) has them.
    virtual void SaveHistories(TStream& s) = 0;
    // Game save of record version `version`: below 135 the formats are reset
    // and a single history of the older form is read into the default
    // format; from 135 on the histories and formats as written above.
    virtual void LoadHistories(TStream& s, int32_t version) = 0;
    // Game saves of version 100 or less: an old read-mark list, read and
    // thrown away.
    virtual void SkipOldReadMarks(TStream& s, int32_t version) = 0;

    // Status record: the read-mark list, read with the status version.
    virtual void SaveReadMarks(TStream& s) = 0;
    virtual void LoadReadMarks(TStream& s, int32_t status_version) = 0;
};

}  // namespace mivo
