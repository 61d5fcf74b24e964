#include "scenario/history_save_parts.hpp"

namespace mivo {

void THistorySaveParts::LoadHistories(TStream& s, int32_t version) {
    histories_.LoadFromStream(s, version);
}

void THistorySaveParts::SkipOldReadMarks(TStream& s, int32_t version) {
    // The marks of the run stay; the saved game's own list is read over.
    TMivoReadList old;
    old.LoadFromStream(s, version);
}

void THistorySaveParts::LoadReadMarks(TStream& s, int32_t status_version) {
    marks_.LoadFromStream(s, status_version);
}

void TBlankHistoryParts::LoadHistories(TStream& s, int32_t version) {
    THistorySaveParts::LoadHistories(s, version);
    histories.Clear();
}

void TBlankHistoryParts::LoadReadMarks(TStream& s, int32_t status_version) {
    THistorySaveParts::LoadReadMarks(s, status_version);
    marks.Clear();
}

}  // namespace mivo
