// Searching and sorting a table's records.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/sjis.hpp"
#include "script/dbs.hpp"
#include "script/dbs_value.hpp"

namespace mivo::script {

namespace {

// One key of a search: the value given and how it is compared.
bool KeyMatches(const DBValue& cell, const TCustomParam& values, int64_t i, bool ignore_case,
                bool partial) {
    // The search value's kind decides the comparison, and the cell is converted to that kind
    // first, so a string cell "12" matches the integer key 12 through AsInt.
    switch (values.GetKind()) {
        case PT_FLOAT:
            return cell.AsFloat() == values.GetFloatAt(i);
        case PT_BOOL:
            return cell.AsBool() == values.GetBoolAt(i);
        case PT_STR: {
            std::string text = cell.AsStr(), want = values.GetStrAt(i);
            if (partial) {
                // A partial match upper-cases both sides with the Shift-JIS helper and then looks
                // for a substring; an empty wanted text is found in every cell.
                if (ignore_case) text = sjis::UpperCase(text), want = sjis::UpperCase(want);
                return text.find(want) != std::string::npos;
            }
            return ignore_case ? sjis::SameText(text, want) : text == want;
        }
        default:
            return cell.AsInt() == values.GetIntAt(i);
    }
}

// A total order on floats, NaN after every number, so that a stray NaN
// never breaks the sort.
int CompareFloat(long double a, long double b) {
    bool na = std::isnan(a), nb = std::isnan(b);
    // Two NaNs compare equal, and NaN sorts after any number: (NaN, 3) gives 1 and (3, NaN) gives
    // -1.
    if (na || nb) return na == nb ? 0 : na ? 1 : -1;
    return a < b ? -1 : a > b ? 1 : 0;
}

int CompareCells(const DBValue& a, const DBValue& b) {
    // Sort compares only cells read from the same field, so only the kind of a is consulted.
    switch (a.kind) {
        case PT_INT:
            return a.i < b.i ? -1 : a.i > b.i ? 1 : 0;
        case PT_FLOAT:
            return CompareFloat(a.f, b.f);
        case PT_BOOL:
            // Gives false before true: (false, true) gives 0 - 1 = -1.
            return int{a.b} - int{b.b};
        default: {
            // Reduces the sign of compare to -1, 0 or 1, the range every branch here returns.
            int c = a.s.compare(b.s);
            return c < 0 ? -1 : c > 0 ? 1 : 0;
        }
    }
}

}  // namespace

std::vector<int32_t> TDBTable::Locate(const TCustomParam* fields, const TCustomParam* values,
                                      bool ignore_case, bool partial) const {
    std::vector<int32_t> found;
    // When either list is missing, every record matches, and the result is the indices 0 to n-1 in
    // order.
    if (!fields || !values) {
        found.resize(records_.size());
        std::iota(found.begin(), found.end(), 0);
        return found;
    }
    // Entries beyond the shorter list are ignored, so 3 fields with 2 values search on the first
    // two only.
    const int64_t keys = std::min(fields->GetCount(), values->GetCount());
    std::vector<int> index(static_cast<size_t>(std::max<int64_t>(keys, 0)));
    for (int64_t k = 0; k < keys; ++k)
        index[static_cast<size_t>(k)] = Fields.IndexOf(fields->GetStrAt(k));
    for (int32_t r = 0; r < GetRecordCount(); ++r) {
        bool match = true;
        for (int64_t k = 0; k < keys && match; ++k) {
            int f = index[static_cast<size_t>(k)];
            // A key naming no field ends the whole search.
            if (f < 0) return found;
            match = KeyMatches(ReadValue(r, f), *values, k, ignore_case, partial);
        }
        // Records are visited in order, so the found indices are ascending.
        if (match) found.push_back(r);
    }
    return found;
}

void TDBTable::Sort(const TCustomParam& fields, const TCustomParam* descending) {
    struct Key {
        int field;
        bool reverse;
    };
    std::vector<Key> keys;
    for (int64_t i = 0; i < fields.GetCount(); ++i) {
        int f = Fields.IndexOf(fields.GetStrAt(i));
        // An unknown field name is skipped, not reported.
        if (f < 0) continue;
        uint8_t kind = Fields.At(f).Kind;
        // descending may be null or shorter than fields; a missing entry means ascending.
        bool down = descending && i < descending->GetCount() && descending->GetBoolAt(i);
        // Only number keys can be reversed.
        keys.push_back({f, down && (kind == kDBInt || kind == kDBFloat)});
    }
    // With no usable key, or fewer than two records, the records stay as they are.
    if (keys.empty() || records_.size() < 2) return;
    // The keys of every record, read once.
    const size_t n = records_.size();
    // A flat row-major table: with 2 keys, the cell of record 3 for key 1 sits at 3 * 2 + 1 = 7.
    std::vector<DBValue> cells(n * keys.size());
    for (size_t r = 0; r < n; ++r)
        for (size_t k = 0; k < keys.size(); ++k)
            cells[r * keys.size() + k] = ReadValue(static_cast<int32_t>(r), keys[k].field);
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    // stable_sort keeps records that tie on every key in their previous order; returning false on
    // a full tie keeps the strict weak ordering it requires.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        for (size_t k = 0; k < keys.size(); ++k) {
            int c = CompareCells(cells[a * keys.size() + k], cells[b * keys.size() + k]);
            // A reversed key tests c > 0 in place of c < 0, so larger values come first.
            if (c != 0) return keys[k].reverse ? c > 0 : c < 0;
        }
        return false;
    });
    std::vector<std::string> sorted;
    sorted.reserve(n);
    // Records are moved into the new order, not copied, and then replace records_ as a whole.
    for (size_t r : order) sorted.push_back(std::move(records_[r]));
    records_ = std::move(sorted);
}

}  // namespace mivo::script
