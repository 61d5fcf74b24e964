#pragma once
// The message histories and the read marks keep their own records inside
// game saves and the status data; the save path reaches them through this
// interface. THistorySaveParts serves a running game's histories and marks;
// TBlankHistoryParts serves tools and games without them: it writes the
// sections as a game without histories or read marks has them and reads
// stored sections over without keeping them, so save.dat has one layout.
#include <cstdint>

#include "components/text/histories.hpp"
#include "components/text/read_list.hpp"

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

class THistorySaveParts : public IHistorySaveParts {
  public:
    THistorySaveParts(TMivoHistoryFormatManager& histories, TMivoReadList& marks)
        : histories_(histories), marks_(marks) {}
    void SaveHistories(TStream& s) override { histories_.SaveToStream(s); }
    void LoadHistories(TStream& s, int32_t version) override;
    void SkipOldReadMarks(TStream& s, int32_t version) override;
    void SaveReadMarks(TStream& s) override { marks_.SaveToStream(s); }
    void LoadReadMarks(TStream& s, int32_t status_version) override;

  private:
    TMivoHistoryFormatManager& histories_;
    TMivoReadList& marks_;
};

namespace detail {
struct ScratchHistories {
    TMivoHistoryFormatManager histories;
    TMivoReadList marks;
};
}  // namespace detail

class TBlankHistoryParts : private detail::ScratchHistories, public THistorySaveParts {
  public:
    TBlankHistoryParts() : THistorySaveParts(histories, marks) {}
    // What was read is dropped: the next save writes empty sections again.
    void LoadHistories(TStream& s, int32_t version) override;
    void LoadReadMarks(TStream& s, int32_t status_version) override;
};

}  // namespace mivo
