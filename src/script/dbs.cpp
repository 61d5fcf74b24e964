// Database tables: the field list, the records and the current record, and
// the typed reads and writes of a record's cells.
#include "script/dbs.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/extended.hpp"
#include "core/sjis.hpp"
#include "script/dbs_value.hpp"

namespace mivo::script {

// ---- TDBFieldList --------------------------------------------------------------

int TDBFieldList::IndexOf(std::string_view name) const {
    // Names are compared with sjis::SameText, so the loop returns the first field whose name
    // matches in that comparison.
    for (size_t i = 0; i < fields_.size(); ++i)
        if (sjis::SameText(fields_[i].Name, name)) return static_cast<int>(i);
    return -1;
}

void TDBFieldList::Add(TDBField f) {
    // Each field starts where the record ended before it: an int and then a 20-character string
    // get offsets 0 and 4, and the record size becomes 4 + 21 = 25.
    offsets_.push_back(record_size_);
    record_size_ += f.Size;
    fields_.push_back(std::move(f));
}

void TDBFieldList::Clear() {
    fields_.clear();
    offsets_.clear();
    record_size_ = 0;
}

// AppendRecordsFrom relies on this before copying raw record bytes, because only an identical
// layout keeps every cell at the same offset with the same meaning.
bool TDBFieldList::SameLayout(const TDBFieldList& other) const {
    if (fields_.size() != other.fields_.size()) return false;
    for (size_t i = 0; i < fields_.size(); ++i) {
        const TDBField &a = fields_[i], &b = other.fields_[i];
        if (a.Name != b.Name || a.Kind != b.Kind || a.Size != b.Size) return false;
    }
    return true;
}

// ---- TDBTable: fields and records ----------------------------------------------------

int TDBTable::AddField(std::string_view name, uint8_t kind, int32_t length) {
    // Duplicates are found with IndexOf's comparison. The kind check relies on the four kinds
    // lying between kDBInt and kDBStr.
    if (Fields.IndexOf(name) >= 0 || kind < kDBInt || kind > kDBStr) return -1;
    // A string gets 0 here and its real size just below.
    int32_t size = kind == kDBInt ? 4 : kind == kDBFloat ? 10 : kind == kDBBool ? 1 : 0;
    if (kind == kDBStr) {
        // A negative length means nothing; a huge one would only exhaust memory.
        if (length < 0 || length > kDBMaxStrLength) return -1;
        // One extra byte for the terminating zero: a declared length of 20 takes 21 bytes.
        size = length + 1;
    }
    // Both bounds are checked before any record is touched, so a refused field leaves the table
    // unchanged. For example, 1000 records of 25 bytes plus a 10-byte float checks 1000 × (35 +
    // 32) = 67,000 bytes against kDBMaxTableBytes.
    if (Fields.RecordSize() + size > kDBMaxRecordSize ||
        !DBTableFits(GetRecordCount(), int64_t{Fields.RecordSize()} + size))
        return -1;
    // Existing records grow by the new field's zero bytes at their end.
    for (std::string& r : records_) r.append(static_cast<size_t>(size), '\0');
    // The field is added after the records grew, so its offset is the old record size, which is
    // where the appended zeros begin.
    Fields.Add({size, std::string(name), kind});
    return Fields.Count() - 1;
}

bool TDBTable::Insert() {
    // Widened to 64 bits so the count plus one cannot overflow.
    if (!DBTableFits(int64_t{GetRecordCount()} + 1, Fields.RecordSize())) return false;
    // A new record is all zero bytes, so its ints read 0, its bools false and its strings empty.
    records_.emplace_back(static_cast<size_t>(Fields.RecordSize()), '\0');
    current_ = GetRecordCount() - 1;
    return true;
}

bool TDBTable::AppendCopy(const std::string& bytes) {
    if (!Insert()) return false;
    std::string& r = records_.back();
    // A shorter source leaves the rest of the new record zero, and a longer one is cut to the
    // record size.
    std::memcpy(r.data(), bytes.data(), std::min(r.size(), bytes.size()));
    return true;
}

bool TDBTable::Delete() {
    // With no current record (-1), nothing is deleted.
    if (current_ < 0 || current_ >= GetRecordCount()) return false;
    records_.erase(records_.begin() + current_);
    // Deleting the last record moves the current one back to the new last record. Deleting the
    // only record leaves -1.
    if (current_ >= GetRecordCount()) current_ = GetRecordCount() - 1;
    return false;
}

bool TDBTable::First() {
    if (records_.empty()) return false;
    current_ = 0;
    return true;
}

bool TDBTable::Last() {
    if (records_.empty()) return false;
    current_ = GetRecordCount() - 1;
    return true;
}

bool TDBTable::Next() {
    // Fails when no record is current and at the last record: with 3 records and current 2, the
    // position stays at 2.
    if (current_ < 0 || current_ >= GetRecordCount() - 1) return false;
    ++current_;
    return true;
}

bool TDBTable::Prior() {
    // At the first record, or with none current, the position stays where it is.
    if (current_ <= 0) return false;
    --current_;
    return true;
}

bool TDBTable::SetCurrent(int32_t i) {
    // Any negative index sets "no current record" (-1). An index at or beyond the count is refused
    // and the position stays.
    if (i >= GetRecordCount()) return false;
    current_ = i < 0 ? -1 : i;
    return true;
}

void TDBTable::Clear() {
    Fields.Clear();
    ClearRecords();
}

void TDBTable::ClearRecords() {
    records_.clear();
    current_ = -1;
}

// ---- TDBTable: cells -------------------------------------------------------------

bool TDBTable::Valid(int32_t rec, int field, uint8_t* kind) const {
    // Every public cell access is guarded here. kind is filled only on success and only when a
    // pointer is given.
    if (rec < 0 || rec >= GetRecordCount() || field < 0 || field >= Fields.Count()) return false;
    if (kind) *kind = Fields.At(field).Kind;
    return true;
}

char* TDBTable::Cell(int32_t rec, int field) {
    // No bounds check: callers pass only indexes that Valid accepted.
    return records_[static_cast<size_t>(rec)].data() + Fields.Offset(field);
}

const char* TDBTable::Cell(int32_t rec, int field) const {
    return records_[static_cast<size_t>(rec)].data() + Fields.Offset(field);
}

namespace {

DBValue ReadCell(const char* p, const TDBField& f) {
    switch (f.Kind) {
        case kDBInt: {
            uint32_t u = 0;
            // The four bytes are read least significant first and then reinterpreted as signed.
            for (int i = 0; i < 4; ++i) u |= uint32_t{static_cast<uint8_t>(p[i])} << (8 * i);
            return DBValue::Int(static_cast<int32_t>(u));
        }
        case kDBFloat:
            // A float cell holds the 10 bytes that DecodeExtended reads.
            return DBValue::Float(DecodeExtended(reinterpret_cast<const uint8_t*>(p)));
        case kDBBool:
            return DBValue::Bool(p[0] != 0);
        default:
            // Reading stops at the first zero byte or at the cell's end, so a string that fills
            // the whole cell still stays inside it.
            return DBValue::Str(std::string(p, strnlen(p, static_cast<size_t>(f.Size))));
    }
}

void WriteCell(char* p, const TDBField& f, const DBValue& v) {
    switch (f.Kind) {
        case kDBInt: {
            auto u = static_cast<uint32_t>(v.AsInt());
            // Written least significant byte first, the same order ReadCell reads.
            for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(u >> (8 * i));
            break;
        }
        case kDBFloat: {
            Extended10 e = EncodeExtended(v.AsFloat());
            std::memcpy(p, e.data(), e.size());
            break;
        }
        case kDBBool:
            p[0] = v.AsBool() ? 1 : 0;
            break;
        default: {
            // Cut to the declared length, even in the middle of a character.
            std::string s = v.AsStr();
            // Size - 1 leaves at least one zero byte: with Size 6 (declared length 5), "abcdefg"
            // is stored as "abcde" followed by a zero.
            size_t n = std::min(s.size(), static_cast<size_t>(f.Size - 1));
            std::memcpy(p, s.data(), n);
            // Zeroing the rest also erases the tail of any longer string stored before.
            std::memset(p + n, 0, static_cast<size_t>(f.Size) - n);
            break;
        }
    }
}

}  // namespace

DBValue TDBTable::ReadValue(int32_t rec, int field) const {
    // No index check here, so every caller runs Valid first.
    return ReadCell(Cell(rec, field), Fields.At(field));
}

bool TDBTable::WriteValue(int32_t rec, int field, const DBValue& v) {
    if (!Valid(rec, field)) return false;
    // Every setter ends here, and only this cell's bytes change.
    WriteCell(Cell(rec, field), Fields.At(field), v);
    return true;
}

bool TDBTable::GetInt(int32_t rec, int field, int32_t& out) const {
    if (!Valid(rec, field)) return false;
    // The stored value is converted by DBValue, so each getter works whatever the field's kind.
    out = ReadValue(rec, field).AsInt();
    return true;
}

bool TDBTable::GetFloat(int32_t rec, int field, long double& out) const {
    if (!Valid(rec, field)) return false;
    out = ReadValue(rec, field).AsFloat();
    return true;
}

bool TDBTable::GetBool(int32_t rec, int field, bool& out) const {
    if (!Valid(rec, field)) return false;
    out = ReadValue(rec, field).AsBool();
    return true;
}

bool TDBTable::GetStr(int32_t rec, int field, std::string& out) const {
    if (!Valid(rec, field)) return false;
    out = ReadValue(rec, field).AsStr();
    return true;
}

bool TDBTable::SetInt(int32_t rec, int field, int32_t v) {
    return WriteValue(rec, field, DBValue::Int(v));
}
bool TDBTable::SetFloat(int32_t rec, int field, long double v) {
    return WriteValue(rec, field, DBValue::Float(v));
}
bool TDBTable::SetBool(int32_t rec, int field, bool v) {
    return WriteValue(rec, field, DBValue::Bool(v));
}
bool TDBTable::SetStr(int32_t rec, int field, const std::string& v) {
    return WriteValue(rec, field, DBValue::Str(v));
}
bool TDBTable::SetValue(int32_t rec, int field, const TCustomParam& v) {
    return WriteValue(rec, field, DBValue::Of(v));
}

}  // namespace mivo::script
