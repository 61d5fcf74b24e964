// The history and read-mark sections of save.dat for a player without
// message histories: written empty, read over. The records are those of the
// message history: the format manager (format count; per format its name,
// six settings and its history), the history record of a data version, and
// the read-mark list.
#include "scenario/history_save_parts.hpp"

#include "core/error.hpp"
#include "data/streams.hpp"

namespace mivo {

namespace {

int64_t Left(TStream& s) {
    return s.Size() - s.Position();
}

// A count of records of at least `min_size` bytes each.
int32_t Count(TStream& s, int64_t min_size, const char* what) {
    int32_t n = ReadInt32(s);
    if (n < 0 || n > Left(s) / min_size)
        throw FormatError(std::string("history: bad ") + what + " count");
    return n;
}

void SkipStr(TStream& s) {
    ReadStr(s, Left(s));
}
void SkipInts(TStream& s, int n) {
    for (int i = 0; i < n; ++i) ReadInt32(s);
}

void SkipChunkList(TStream& s, int32_t v) {
    const int32_t n = Count(s, 20, "chunk");
    for (int32_t i = 0; i < n; ++i) {
        SkipStr(s);
        SkipInts(s, 4);
        if (v > 123) SkipStr(s);
    }
    ReadInt32(s);  // total height
}

void SkipHistory(TStream& s, int32_t v) {
    if (v < 113) SkipStr(s);
    const int32_t entries = Count(s, 20, "entry");
    if (v > 112) {
        for (int32_t i = 0; i < entries; ++i) {
            SkipStr(s);
            SkipInts(s, 4);
        }
    } else {
        for (int32_t i = 0; i < entries; ++i) SkipStr(s);
        SkipInts(s, entries * 4);
    }
    SkipStr(s);      // pending key
    SkipInts(s, 4);  // line, page index, size
    SkipStr(s);      // pending box
    if (v > 112) {
        SkipInts(s, 9);
        const int32_t pages = Count(s, 8, "page");
        for (int32_t i = 0; i < pages; ++i) SkipChunkList(s, v);
    }
    if (v > 123) SkipStr(s);
}

void WriteEmptyHistory(TStream& s) {
    WriteInt32(s, 0);  // entries
    WriteStr(s, "");   // pending key
    for (int i = 0; i < 4; ++i) WriteInt32(s, 0);
    WriteStr(s, "");  // pending box
    for (int i = 0; i < 9; ++i) WriteInt32(s, 0);
    WriteInt32(s, 0);  // pages
    WriteStr(s, "");   // pending values
}

}  // namespace

void TBlankHistoryParts::SaveHistories(TStream& s) {
    WriteInt32(s, 1);
    WriteStr(s, "");
    for (int i = 0; i < 6; ++i) WriteInt32(s, 0);
    WriteEmptyHistory(s);
}

void TBlankHistoryParts::LoadHistories(TStream& s, int32_t v) {
    if (v < 135) return SkipHistory(s, v);
    const int32_t formats = Count(s, 28, "format");
    for (int32_t i = 0; i < formats; ++i) {
        SkipStr(s);
        SkipInts(s, 6);
        SkipHistory(s, v);
    }
}

void TBlankHistoryParts::SkipOldReadMarks(TStream& s, int32_t) {
    LoadReadMarks(s, 0);
}

void TBlankHistoryParts::SaveReadMarks(TStream& s) {
    WriteInt32(s, 0);
    WriteStr(s, "");
    WriteInt32(s, 0);
    WriteInt32(s, 0);
    WriteStr(s, "");
}

void TBlankHistoryParts::LoadReadMarks(TStream& s, int32_t status_version) {
    const int32_t items = Count(s, 8, "read-mark");
    for (int32_t i = 0; i < items; ++i) {
        SkipStr(s);
        const int32_t m = Count(s, 8, "read line");
        SkipInts(s, 2 * m);
    }
    if (status_version < 100) return;
    SkipStr(s);
    SkipInts(s, 2);
    SkipStr(s);
}

}  // namespace mivo
