#pragma once
// A value on its way into or out of a database cell. The table's conversions
// differ from the variables': a float becomes an integer rounded (ties to
// even), and only the exact text "TRUE" reads as a true Boolean.
#include <cmath>
#include <cstdint>
#include <string>

#include "script/conversions.hpp"
#include "script/params.hpp"

namespace mivo::script {

struct DBValue {
    uint8_t kind = PT_INT;
    int32_t i = 0;
    long double f = 0;
    bool b = false;
    std::string s;

    static DBValue Int(int32_t v) { return {PT_INT, v, 0, false, {}}; }
    static DBValue Float(long double v) { return {PT_FLOAT, 0, v, false, {}}; }
    static DBValue Bool(bool v) { return {PT_BOOL, 0, 0, v, {}}; }
    static DBValue Str(std::string v) { return {PT_STR, 0, 0, false, std::move(v)}; }
    // A script value by its own kind (a reference by its target's).
    static DBValue Of(const TCustomParam& p) {
        switch (p.GetKind()) {
            case PT_FLOAT:
                return Float(p.AsFloat());
            case PT_BOOL:
                return Bool(p.AsBool());
            case PT_STR:
                return Str(p.AsStr());
            default:
                return Int(p.AsInt());
        }
    }

    int32_t AsInt() const {
        switch (kind) {
            case PT_FLOAT:
                return FloatToInt(std::nearbyint(f));
            case PT_BOOL:
                return b ? 1 : 0;
            case PT_STR:
                return TryStrToInt(s).value_or(0);
            default:
                return i;
        }
    }
    long double AsFloat() const {
        switch (kind) {
            case PT_FLOAT:
                return f;
            case PT_BOOL:
                return b ? 1 : 0;
            case PT_STR:
                return TryStrToFloat(s).value_or(0);
            default:
                return i;
        }
    }
    bool AsBool() const {
        switch (kind) {
            case PT_FLOAT:
                return f != 0;
            case PT_BOOL:
                return b;
            case PT_STR:
                return s == "TRUE";
            default:
                return i != 0;
        }
    }
    std::string AsStr() const {
        switch (kind) {
            case PT_FLOAT:
                return FloatToStr(f);
            case PT_BOOL:
                return b ? "TRUE" : "FALSE";
            case PT_STR:
                return s;
            default:
                return IntToStr(i);
        }
    }
};

}  // namespace mivo::script
