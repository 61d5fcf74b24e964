#pragma once
// The message histories and the read marks keep their own records inside
// game saves and the status data. Their owner plugs them into the save path
// through this interface. Until it does, TBlankHistoryParts stands in: it
// writes the sections as a game without histories or read marks has them and
// reads the sections of a stored game over without keeping them, so that
// save.dat keeps one layout whether or not the histories are there.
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

class TBlankHistoryParts : public IHistorySaveParts {
  public:
    // Only the default format (empty name), with an empty history.
    void SaveHistories(TStream& s) override;
    void LoadHistories(TStream& s, int32_t version) override;
    void SkipOldReadMarks(TStream& s, int32_t version) override;
    // An empty read-mark list.
    void SaveReadMarks(TStream& s) override;
    void LoadReadMarks(TStream& s, int32_t status_version) override;
};

}  // namespace mivo
