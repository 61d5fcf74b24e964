#pragma once
// The in-game database: named tables of fixed-layout records with typed
// fields, a current record per table, search, sorting, tab-separated
// loading and copying; one manager for the whole player that remembers the
// active table. Game tables (Status 0) are saved with each game, status
// tables (Status 1) with the status data.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "script/params.hpp"

namespace mivo {
class TStream;
}

namespace mivo::script {

struct DBValue;

// Field kinds are the script language's value kinds.
inline constexpr uint8_t kDBInt = PT_INT, kDBFloat = PT_FLOAT, kDBBool = PT_BOOL, kDBStr = PT_STR;

struct TDBField {
    int32_t Size = 0;  // bytes in a record: 4, 10, 1, or declared length + 1
    std::string Name;
    uint8_t Kind = 0;
};

class TDBFieldList {
  public:
    int Count() const { return static_cast<int>(fields_.size()); }
    const TDBField& At(int i) const { return fields_[static_cast<size_t>(i)]; }
    // Case-insensitive, first match; -1 when none.
    int IndexOf(std::string_view name) const;
    int32_t RecordSize() const { return record_size_; }
    int32_t Offset(int i) const { return offsets_[static_cast<size_t>(i)]; }
    void Add(TDBField f);
    void Clear();
    // Same count, and per field the same name (exactly), kind and Size.
    bool SameLayout(const TDBFieldList& other) const;

  private:
    std::vector<TDBField> fields_;
    std::vector<int32_t> offsets_;
    int32_t record_size_ = 0;
};

// Bounds on what a script, a text file or a stored table may declare: a
// string field's length, a record's size, and the bytes of a table's
// records (an insert beyond it fails).
inline constexpr int32_t kDBMaxStrLength = 0xFFFF;
inline constexpr int32_t kDBMaxRecordSize = 1 << 20;
inline constexpr int64_t kDBMaxTableBytes = int64_t{1} << 26;
// What a record costs beside its bytes, for that bound: a table without
// fields still keeps its records.
inline constexpr int64_t kDBRecordOverhead = 32;
// Whether a table of `records` records of `record_size` bytes stays in bounds.
inline bool DBTableFits(int64_t records, int64_t record_size) {
    return records * (record_size + kDBRecordOverhead) <= kDBMaxTableBytes;
}

class TDBTable {
  public:
    TDBTable(std::string name, uint8_t status) : Name(std::move(name)), Status(status) {}

    std::string Name;
    uint8_t Status = 0;
    TDBFieldList Fields;

    int32_t GetRecordCount() const { return static_cast<int32_t>(records_.size()); }
    int32_t GetCurrent() const { return current_; }
    const std::string& GetRecordAt(int32_t i) const { return records_[static_cast<size_t>(i)]; }

    // -1 for a name that exists, a kind outside 1..4, or a length out of bounds.
    int AddField(std::string_view name, uint8_t kind, int32_t length);
    // False only when the table would outgrow kDBMaxTableBytes.
    bool Insert();
    bool Delete();
    bool First();
    bool Last();
    bool Next();
    bool Prior();
    bool SetCurrent(int32_t i);
    void Clear();
    void ClearRecords();
    // A new record (made current) holding a byte copy of `bytes`.
    bool AppendCopy(const std::string& bytes);

    // Positional access: false for a record or field index out of range.
    bool GetInt(int32_t rec, int field, int32_t& out) const;
    bool GetFloat(int32_t rec, int field, long double& out) const;
    bool GetBool(int32_t rec, int field, bool& out) const;
    bool GetStr(int32_t rec, int field, std::string& out) const;
    bool SetInt(int32_t rec, int field, int32_t v);
    bool SetFloat(int32_t rec, int field, long double v);
    bool SetBool(int32_t rec, int field, bool v);
    bool SetStr(int32_t rec, int field, const std::string& v);
    // A value of any kind written through the setter of its own kind.
    bool SetValue(int32_t rec, int field, const TCustomParam& v);
    // The cell as stored (valid indexes only), and a write with the table's
    // conversions (false for indexes out of range).
    DBValue ReadValue(int32_t rec, int field) const;
    bool WriteValue(int32_t rec, int field, const DBValue& v);

    // Indexes of the matching records, ascending. Null fields or values:
    // every record.
    std::vector<int32_t> Locate(const TCustomParam* fields, const TCustomParam* values,
                                bool ignore_case, bool partial) const;
    // Keys compared in order; descending reverses number keys only. Equal
    // records keep their order.
    void Sort(const TCustomParam& fields, const TCustomParam* descending);
    // Header line, then one record per line that is not empty.
    bool LoadTsv(const std::vector<std::string>& lines);

    void SaveToStream(TStream& s) const;
    // The table record after its class byte; raises a FormatError.
    static std::unique_ptr<TDBTable> Read(TStream& s);

  private:
    bool Valid(int32_t rec, int field, uint8_t* kind = nullptr) const;
    char* Cell(int32_t rec, int field);
    const char* Cell(int32_t rec, int field) const;

    std::vector<std::string> records_;
    int32_t current_ = -1;
};

class TDBManager {
  public:
    static constexpr int32_t kVersion = 100;

    int Count() const { return static_cast<int>(tables_.size()); }
    TDBTable& At(int i) const { return *tables_[static_cast<size_t>(i)]; }
    int IndexOfTable(std::string_view name) const;
    TDBTable* Find(std::string_view name) const;
    TDBTable* GetActive() const;
    bool SetActive(std::string_view name);

    int CreateTable(std::string_view name, bool status);
    void DeleteTable(std::string_view name);
    // The first record Locate finds in a table and the field of that name.
    struct Cell {
        TDBTable* table;
        int32_t record;
        int field;
    };
    std::optional<Cell> DirectLookup(std::string_view table, const TCustomParam& fields,
                                     const TCustomParam& values, bool ignore_case, bool partial,
                                     std::string_view field) const;
    bool CopyRecordsTo(std::string_view name, const std::vector<int32_t>& indexes);
    bool AppendRecordsFrom(std::string_view name, const std::vector<int32_t>& indexes);

    void SaveSection(TStream& s, uint8_t status) const;
    // Replaces the tables of that status; a damaged section raises a
    // FormatError and changes nothing.
    void LoadSection(TStream& s, uint8_t status);
    void ResetGameTables();
    void Clear();

  private:
    std::vector<std::unique_ptr<TDBTable>> tables_;
    int active_ = -1;
};

}  // namespace mivo::script
