// The stored form of the database: one section per status class, each table
// with its field list and raw record buffers.
#include <algorithm>

#include "core/error.hpp"
#include "data/streams.hpp"
#include "script/dbs.hpp"

namespace mivo::script {

namespace {

int64_t Left(TStream& s) {
    // Counts read from the stream are checked against this before anything is allocated.
    return s.Size() - s.Position();
}

[[noreturn]] void Bad(const std::string& what) {
    throw FormatError("database: " + what);
}

int32_t SizeOfKind(uint8_t kind) {
    // Strings get 0, because their size comes from the declared length.
    return kind == kDBInt ? 4 : kind == kDBFloat ? 10 : kind == kDBBool ? 1 : 0;
}

}  // namespace

void TDBTable::SaveToStream(TStream& s) const {
    // This is the class byte, which LoadSection reads and checks before Read starts.
    WriteByte(s, 0);
    WriteStr(s, Name);
    WriteByte(s, Status);
    WriteInt32(s, Fields.Count());
    for (int i = 0; i < Fields.Count(); ++i) {
        const TDBField& f = Fields.At(i);
        WriteInt32(s, f.Size);
        WriteStr(s, f.Name);
        WriteByte(s, f.Kind);
    }
    WriteInt32(s, GetRecordCount());
    // Records are written raw, with no length, since each one is exactly the field list's record
    // size.
    for (const std::string& r : records_) s.WriteBuffer(r.data(), static_cast<int64_t>(r.size()));
    // Read takes the fields back in exactly this order.
    WriteInt32(s, current_);
}

std::unique_ptr<TDBTable> TDBTable::Read(TStream& s) {
    std::string name = ReadStr(s, Left(s));
    uint8_t status = ReadByte(s);
    auto t = std::make_unique<TDBTable>(std::move(name), status);
    int32_t fields = ReadInt32(s);
    // A field takes at least 9 bytes.
    if (fields < 0 || fields > Left(s) / 9) Bad("bad field count " + std::to_string(fields));
    for (int32_t i = 0; i < fields; ++i) {
        TDBField f;
        f.Size = ReadInt32(s);
        f.Name = ReadStr(s, Left(s));
        f.Kind = ReadByte(s);
        // The size must be the kind's, so that every cell lies in its record.
        bool fits = f.Kind == kDBStr ? f.Size >= 1 && f.Size <= kDBMaxStrLength + 1
                                     : f.Kind >= kDBInt && f.Size == SizeOfKind(f.Kind);
        if (!fits)
            Bad("field " + std::to_string(i) + " has kind " + std::to_string(f.Kind) +
                " and size " + std::to_string(f.Size));
        if (t->Fields.RecordSize() + f.Size > kDBMaxRecordSize) Bad("record too large");
        t->Fields.Add(std::move(f));
    }
    int32_t count = ReadInt32(s);
    const int64_t size = t->Fields.RecordSize();
    // The stream must hold every record: with 25-byte records and 1000 bytes left, at most 40. A
    // zero-size record skips the division and is bounded only by DBTableFits.
    if (count < 0 || (size > 0 && count > Left(s) / size) || !DBTableFits(count, size))
        Bad("bad record count " + std::to_string(count));
    t->records_.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        std::string r(static_cast<size_t>(size), '\0');
        s.ReadBuffer(r.data(), size);
        t->records_.push_back(std::move(r));
    }
    // A current record beyond the records would point nowhere: the nearest
    // that exists.
    int32_t current = ReadInt32(s);
    // With 3 records a stored 7 becomes 2 and -5 becomes -1. With no records the result is always
    // -1.
    t->current_ = std::clamp(current, -1, count - 1);
    return t;
}

void TDBManager::SaveSection(TStream& s, uint8_t status) const {
    WriteInt32(s, kVersion);
    int32_t n = 0;
    // Counted first, because the count is written before the tables.
    for (const auto& t : tables_) n += t->Status == status ? 1 : 0;
    WriteInt32(s, n);
    for (const auto& t : tables_)
        if (t->Status == status) t->SaveToStream(s);
    if (status == 0) {
        const TDBTable* active = GetActive();
        // The active table's name is written whatever its status, or an empty string when there is
        // none. Only the game section carries it.
        WriteStr(s, active ? active->Name : std::string());
    }
}

void TDBManager::LoadSection(TStream& s, uint8_t status) {
    // Read whole before anything changes.
    int32_t version = ReadInt32(s);
    // Any version from 0 up to kVersion is accepted.
    if (version < 0 || version > kVersion) Bad("unknown version " + std::to_string(version));
    int32_t n = ReadInt32(s);
    // The count must fit the remaining bytes at no less than 18 bytes per table, so a damaged
    // count fails before the loop.
    if (n < 0 || n > Left(s) / 18) Bad("bad table count " + std::to_string(n));
    std::vector<std::unique_ptr<TDBTable>> read;
    for (int32_t i = 0; i < n; ++i) {
        if (uint8_t cls = ReadByte(s); cls != 0) Bad("unknown table class " + std::to_string(cls));
        read.push_back(TDBTable::Read(s));
    }
    std::string active = status == 0 ? ReadStr(s, Left(s)) : std::string();

    // Reached only when the whole section was read, so a FormatError above leaves tables_ and
    // active_ untouched.
    std::erase_if(tables_, [&](const auto& t) { return t->Status == status; });
    active_ = -1;
    for (auto& t : read) {
        tables_.push_back(std::move(t));
        // Each loaded table becomes active in turn, so loading a status section leaves its last
        // table active, or none if it was empty.
        active_ = Count() - 1;
    }
    // The saved name is looked up among all tables, status tables included. An empty name or one
    // no longer present gives -1.
    if (status == 0) active_ = active.empty() ? -1 : IndexOfTable(active);
}

}  // namespace mivo::script
