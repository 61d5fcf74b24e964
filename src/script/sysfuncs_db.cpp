// The database functions ("DB..."). None fails the evaluation on its own:
// a requirement not met stores the function's failure value.
#include "script/dbs.hpp"
#include "script/dbs_value.hpp"
#include "script/jstrings.hpp"
#include "script/script_host.hpp"
#include "script/sysfunc_register.hpp"

namespace mivo::script {

namespace {

// The single database owned by the manager that dispatched the call.
TDBManager& Db(TFuncCall& c) {
    return c.man.Database();
}
// Null when no table is active. Every caller below tests for that first.
TDBTable* Active(TFuncCall& c) {
    return Db(c).GetActive();
}

// The active table when it has a current record.
TDBTable* WithCurrent(TFuncCall& c) {
    // A negative current index means there is no record, as in an empty table, so those callers
    // get null.
    TDBTable* t = Active(c);
    return t && t->GetCurrent() >= 0 ? t : nullptr;
}

// A read result stored in the function's own kind.
void StoreAs(TFuncCall& c, const DBValue& v) {
    // Switches on the target's actual kind, which is the row's result kind. "DBGetFloat" therefore
    // stores a float, and any kind not listed stores an int.
    switch (c.target.P().GetKind()) {
        case PT_FLOAT:
            return c.SetFloat(v.AsFloat());
        case PT_BOOL:
            return c.SetBool(v.AsBool());
        case PT_STR:
            return c.SetStr(v.AsStr());
        default:
            return c.SetInt(v.AsInt());
    }
}

// What a read gives when there is nothing to read: 0, 0.0, FALSE or "".
DBValue Nothing(uint8_t kind) {
    switch (kind) {
        case PT_FLOAT:
            return DBValue::Float(0);
        case PT_BOOL:
            return DBValue::Bool(false);
        case PT_STR:
            return DBValue::Str({});
        default:
            return DBValue::Int(0);
    }
}

// The value argument read as the function's kind ("DBSetInt" reads an int).
DBValue ValueAs(uint8_t kind, const TCustomParam& p) {
    // Converts by the function's kind, not the field's. "DBSetStr" always passes the value on as a
    // string, whatever the field holds.
    switch (kind) {
        case PT_FLOAT:
            return DBValue::Float(p.AsFloat());
        case PT_BOOL:
            return DBValue::Bool(p.AsBool());
        case PT_STR:
            return DBValue::Str(p.AsStr());
        default:
            return DBValue::Int(p.AsInt());
    }
}

void CreateTableF(TFuncCall& c) {
    // CreateTable returns an index, so any index of 0 or more counts as success.
    c.SetBool(Db(c).CreateTable(c.Str(0), c.Bool(1)) >= 0);
}
void SetActiveF(TFuncCall& c) {
    c.SetBool(Db(c).SetActive(c.Str(0)));
}
void GetActiveF(TFuncCall& c) {
    TDBTable* t = Active(c);
    c.SetStr(t ? t->Name : std::string());
}

void AddFieldF(TFuncCall& c) {
    TDBTable* t = Active(c);
    if (!t) return c.SetBool(false);
    int32_t kind = c.Int(1);
    // A kind outside kDBInt..kDBStr stores FALSE and leaves the table untouched.
    if (kind < kDBInt || kind > kDBStr) return c.SetBool(false);
    // The third argument defaults to 0 when it is omitted.
    c.SetBool(t->AddField(c.Str(0), static_cast<uint8_t>(kind), c.Has(2) ? c.Int(2) : 0) >= 0);
}

void SetRecNoF(TFuncCall& c) {
    TDBTable* t = Active(c);
    c.SetBool(t && t->SetCurrent(c.Int(0)));
}

void GetRecNoF(TFuncCall& c) {
    // Looks up the named table when a name is given, otherwise the active one. With no such table
    // the result is -1.
    TDBTable* t = c.Has(0) ? Db(c).Find(c.Str(0)) : Active(c);
    c.SetInt(t ? t->GetCurrent() : -1);
}

void InsertF(TFuncCall& c) {
    TDBTable* t = Active(c);
    // Insert runs first, and the new record becomes current. The arguments then fill fields in
    // order: with 3 fields and 5 arguments only the first 3 are used, and fields beyond the
    // argument count keep what Insert gave them.
    if (!t || !t->Insert()) return c.SetBool(false);
    for (size_t i = 0; i < c.Count() && static_cast<int>(i) < t->Fields.Count(); ++i)
        t->SetValue(t->GetCurrent(), static_cast<int>(i), c.Arg(i));
    c.SetBool(true);
}

void DeleteF(TFuncCall& c) {
    // Deletes the current record only when there is one. The stored result is FALSE either way.
    if (TDBTable* t = WithCurrent(c)) t->Delete();
    c.SetBool(false);
}

template <uint8_t Kind>
void GetF(TFuncCall& c) {
    TDBTable* t = WithCurrent(c);
    int f = t ? t->Fields.IndexOf(c.Str(0)) : -1;
    // An unknown field name, a missing current record or no active table all read as Nothing of
    // the function's kind.
    StoreAs(c, f >= 0 ? t->ReadValue(t->GetCurrent(), f) : Nothing(Kind));
}

template <uint8_t Kind>
void SetF(TFuncCall& c) {
    TDBTable* t = WithCurrent(c);
    int f = t ? t->Fields.IndexOf(c.Str(0)) : -1;
    // Stores TRUE only when there is a current record, the field exists and WriteValue accepts the
    // value.
    c.SetBool(f >= 0 && t->WriteValue(t->GetCurrent(), f, ValueAs(Kind, c.Arg(1))));
}

void RecordCountF(TFuncCall& c) {
    TDBTable* t = c.Has(0) ? Db(c).Find(c.Str(0)) : Active(c);
    c.SetInt(t ? t->GetRecordCount() : -1);
}

// One template serves all four navigation functions. Each instantiation calls a different TDBTable
// member.
template <bool (TDBTable::*Move)()>
void MoveF(TFuncCall& c) {
    TDBTable* t = Active(c);
    c.SetBool(t && (t->*Move)());
}

void LocateF(TFuncCall& c) {
    TDBTable* t = Active(c);
    if (!t) return c.SetBool(false);
    // The optional flags in arguments 2 and 3 default to false. The first match becomes current,
    // and with no match the current record stays where it was.
    auto found = t->Locate(&c.Arg(0), &c.Arg(1), c.Has(2) && c.Bool(2), c.Has(3) && c.Bool(3));
    if (found.empty()) return c.SetBool(false);
    t->SetCurrent(found.front());
    c.SetBool(true);
}

void LoadTsvFileF(TFuncCall& c) {
    TDBTable* t = Active(c);
    TScriptHost* host = c.man.Host();
    std::string bytes;
    // Requires an active table, a host, an existing file and non-empty contents. Any failure
    // stores FALSE before the table is touched.
    if (!t || !host || !host->ReadGameFile(c.Str(0), bytes) || bytes.empty())
        return c.SetBool(false);
    c.SetBool(t->LoadTsv(SplitLines(bytes)));
}

std::optional<TDBManager::Cell> Direct(TFuncCall& c) {
    // Arguments 0 to 5 select the cell. Argument 6 is left to the caller: a value to write, or a
    // default to read.
    return Db(c).DirectLookup(c.Str(0), c.Arg(1), c.Arg(2), c.Bool(3), c.Bool(4), c.Str(5));
}

template <uint8_t Kind>
void DirectGetF(TFuncCall& c) {
    auto cell = Direct(c);
    // When no cell matches, argument 6, converted to the function's kind, is returned as the
    // default.
    StoreAs(c, cell ? cell->table->ReadValue(cell->record, cell->field) : ValueAs(Kind, c.Arg(6)));
}

template <uint8_t Kind>
void DirectSetF(TFuncCall& c) {
    auto cell = Direct(c);
    c.SetBool(cell && cell->table->WriteValue(cell->record, cell->field, ValueAs(Kind, c.Arg(6))));
}

// The optional search arguments of "DBCopyTable" and "DBInsertTable".
std::vector<int32_t> Matches(TFuncCall& c, const TDBTable& t) {
    // Search arguments that are left out go as null pointers and false flags.
    return t.Locate(c.Has(1) ? &c.Arg(1) : nullptr, c.Has(2) ? &c.Arg(2) : nullptr,
                    c.Has(3) && c.Bool(3), c.Has(4) && c.Bool(4));
}

void CopyTableF(TFuncCall& c) {
    TDBTable* t = Active(c);
    if (!t) return c.SetBool(false);
    // Records of the active table that match the search are copied into the table named by
    // argument 0.
    c.SetBool(Db(c).CopyRecordsTo(c.Str(0), Matches(c, *t)));
}

void InsertTableF(TFuncCall& c) {
    TDBTable* from = Db(c).Find(c.Str(0));
    // The search runs in the source table named by argument 0, and an active table is also
    // required.
    if (!Active(c) || !from) return c.SetBool(false);
    c.SetBool(Db(c).AppendRecordsFrom(c.Str(0), Matches(c, *from)));
}

void CopyF(TFuncCall& c) {
    TDBTable* t = WithCurrent(c);
    TDBTable* to = t ? Db(c).Find(c.Str(0)) : nullptr;
    // A missing current record, a missing target table or a differing field layout stores FALSE.
    // The current record is then appended as a copy of its stored form.
    if (!to || !to->Fields.SameLayout(t->Fields)) return c.SetBool(false);
    c.SetBool(to->AppendCopy(std::string(t->GetRecordAt(t->GetCurrent()))));
}

void DeleteTableF(TFuncCall& c) {
    if (c.Has(0)) {
        Db(c).DeleteTable(c.Str(0));
    } else if (TDBTable* t = Active(c)) {
        // The name is copied into a new string before the table it belongs to is deleted.
        Db(c).DeleteTable(std::string(t->Name));
    }
    c.SetBool(false);
}

void ClearTableF(TFuncCall& c) {
    // Acts on the whole manager, not on one table. The result is FALSE in every case.
    Db(c).Clear();
    c.SetBool(false);
}

void ClearRecordF(TFuncCall& c) {
    TDBTable* t = c.Has(0) ? Db(c).Find(c.Str(0)) : Active(c);
    if (t) t->ClearRecords();
    // TRUE exactly when the named or active table was found.
    c.SetBool(t != nullptr);
}

void SortF(TFuncCall& c) {
    TDBTable* t = Active(c);
    if (!t) return c.SetBool(false);
    t->Sort(c.Arg(0), &c.Arg(1));
    c.SetBool(true);
}

void GetTableCountF(TFuncCall& c) {
    c.SetInt(Db(c).Count());
}

void GetTableF(TFuncCall& c) {
    int32_t i = c.Int(0);
    // An index outside 0..Count()-1 stores FALSE and writes nothing to the variable arguments.
    if (i < 0 || i >= Db(c).Count()) return c.SetBool(false);
    const TDBTable& t = Db(c).At(i);
    c.Var(1).SetStr(t.Name);
    if (c.Has(2)) c.Var(2).SetInt(t.Status);
    c.SetBool(true);
}

}  // namespace

// Fills each slot by name. The Get, Set, DirectGet and DirectSet groups each need one template
// instantiation per kind.
void RegisterDatabaseFunctions(SysFuncHandler* t) {
    SetHandler(t, "DBCreateTable", CreateTableF);
    SetHandler(t, "DBSetActive", SetActiveF);
    SetHandler(t, "DBGetActive", GetActiveF);
    SetHandler(t, "DBAddField", AddFieldF);
    SetHandler(t, "DBSetRecNo", SetRecNoF);
    SetHandler(t, "DBGetRecNo", GetRecNoF);
    SetHandler(t, "DBInsert", InsertF);
    SetHandler(t, "DBDelete", DeleteF);
    SetHandler(t, "DBGetInt", GetF<PT_INT>);
    SetHandler(t, "DBGetFloat", GetF<PT_FLOAT>);
    SetHandler(t, "DBGetBool", GetF<PT_BOOL>);
    SetHandler(t, "DBGetStr", GetF<PT_STR>);
    SetHandler(t, "DBSetInt", SetF<PT_INT>);
    SetHandler(t, "DBSetFloat", SetF<PT_FLOAT>);
    SetHandler(t, "DBSetBool", SetF<PT_BOOL>);
    SetHandler(t, "DBSetStr", SetF<PT_STR>);
    SetHandler(t, "DBRecordCount", RecordCountF);
    SetHandler(t, "DBFindFirst", MoveF<&TDBTable::First>);
    SetHandler(t, "DBFindLast", MoveF<&TDBTable::Last>);
    SetHandler(t, "DBFindNext", MoveF<&TDBTable::Next>);
    SetHandler(t, "DBFindPrior", MoveF<&TDBTable::Prior>);
    SetHandler(t, "DBLocate", LocateF);
    SetHandler(t, "DBLoadTsvFile", LoadTsvFileF);
    SetHandler(t, "DBDirectGetInt", DirectGetF<PT_INT>);
    SetHandler(t, "DBDirectGetFloat", DirectGetF<PT_FLOAT>);
    SetHandler(t, "DBDirectGetBool", DirectGetF<PT_BOOL>);
    SetHandler(t, "DBDirectGetStr", DirectGetF<PT_STR>);
    SetHandler(t, "DBDirectSetInt", DirectSetF<PT_INT>);
    SetHandler(t, "DBDirectSetFloat", DirectSetF<PT_FLOAT>);
    SetHandler(t, "DBDirectSetBool", DirectSetF<PT_BOOL>);
    SetHandler(t, "DBDirectSetStr", DirectSetF<PT_STR>);
    SetHandler(t, "DBCopyTable", CopyTableF);
    SetHandler(t, "DBInsertTable", InsertTableF);
    SetHandler(t, "DBCopy", CopyF);
    SetHandler(t, "DBDeleteTable", DeleteTableF);
    SetHandler(t, "DBClearTable", ClearTableF);
    SetHandler(t, "DBClearRecord", ClearRecordF);
    SetHandler(t, "DBSort", SortF);
    SetHandler(t, "DBGetTableCount", GetTableCountF);
    SetHandler(t, "DBGetTable", GetTableF);
}

}  // namespace mivo::script
