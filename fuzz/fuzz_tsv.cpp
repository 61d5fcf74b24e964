// Arbitrary bytes as a tab-separated table file for "DBLoadTsvFile": the
// header declares the fields, every other line a record. Whatever loads is
// searched, sorted and stored, and the stored table reads back.
#include <cstdint>
#include <string>

#include "core/error.hpp"
#include "data/streams.hpp"
#include "script/dbs.hpp"
#include "script/jstrings.hpp"

using namespace mivo::script;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TDBManager db;
    db.CreateTable("t", false);
    TDBTable& t = *db.GetActive();
    try {
        if (!t.LoadTsv(SplitLines(std::string(reinterpret_cast<const char*>(data), size))))
            return 0;
    } catch (const mivo::Error&) {
        return 0;  // more lines than an array may hold
    }
    // Every field as a key, first descending.
    TParamStr fields;
    TParamFlag down;
    if (t.Fields.Count() > 0) {
        fields.SetDims({t.Fields.Count()});
        down.SetDims({t.Fields.Count()});
        for (int i = 0; i < t.Fields.Count(); ++i) fields.SetStrAt(i, t.Fields.At(i).Name);
        down.SetBoolAt(0, true);
        t.Sort(fields, &down);
        TParamStr values;
        values.SetDims({t.Fields.Count()});
        t.Locate(&fields, &values, true, true);
    }
    mivo::TMemoryStream out;
    db.SaveSection(out, 0);
    out.SetPosition(0);
    TDBManager again;
    again.LoadSection(out, 0);  // must not throw
    return 0;
}
