/*
 * Reads and writes script properties of a component by numeric id. GetProp and SetProp first
 * range-check the id, then handle the ids that need special treatment (name, parent, priority,
 * tag, params, caret, borders, font styles). Every other id falls to a switch built from
 * properties.def, where each entry expands to a Get##Name or Set##Name call. The Store or Read
 * helper named by the entry's Type converts the value to or from the script parameter. Entries
 * declared with MIVO_PROP_RO are readable but are ignored on write.
 */
#include "components/world/property_dispatch.hpp"

#include "components/world/base_list.hpp"
#include "core/error.hpp"
#include "script/params.hpp"

namespace mivo {

namespace {

// The Type column of properties.def is pasted onto "Store" and "Read", so each type used there
// needs a matching pair of helpers here.
void StoreInt(script::TCustomParam& t, int32_t v) {
    t.SetInt(v);
}
void StoreBool(script::TCustomParam& t, bool v) {
    t.SetBool(v);
}
void StoreStr(script::TCustomParam& t, const std::string& v) {
    t.SetStr(v);
}

int32_t ReadInt(const script::TCustomParam& p) {
    return p.AsInt();
}
bool ReadBool(const script::TCustomParam& p) {
    return p.AsBool();
}
std::string ReadStr(const script::TCustomParam& p) {
    return p.AsStr();
}

bool IsFontStyle(int id) {
    return id == PR_FONTSTYLE || id == PR_FONTHOVERSTYLE;
}

}  // namespace

// With no parent the result is "". A base parent with an owner gives "" when it is the owner's
// current base and "\x01" otherwise. Any other parent, including a base without an owner, gives
// its name.
std::string ParentText(const TMivoObject& obj) {
    const TMivoControl* parent = obj.GetParent();
    if (!parent) return {};
    if (parent->IsBase() && obj.Owner)
        return parent == obj.Owner->CurrentBase() ? std::string() : std::string("\x01");
    return parent->Name;
}

void GetProp(script::TCustomParam& target, const TMivoObject& obj, int id) {
    // The range check comes first, so the border and generated cases below never see an id outside
    // the table.
    if (id < 0 || id >= kPropertyIds) throw Error("GetPropエラー");
    switch (id) {
        case PR_NAME:
            target.SetStr(obj.Name);
            return;
        case PR_PARENT:
            target.SetStr(ParentText(obj));
            return;
        case PR_PRIORITY:
            target.SetInt(obj.Priority);
            return;
        case PR_TAG:
            target.SetStr(obj.Tag);
            return;
        // These ids always read as 0, whatever the object holds.
        case PR_APPEARX:
        case PR_APPEARY:
        case PR_COLCOUNT:
            target.SetInt(0);
            return;
        case PR_CARETX:
        case PR_CARETY: {
            int32_t x = 0, y = 0;
            obj.GetCaretPos(x, y);
            target.SetInt(id == PR_CARETX ? x : y);
            return;
        }
        // PARAM1 and PARAM2 map to param indexes 0 and 1 by their offset from PR_PARAM1. PARAM3
        // names index 2 directly instead of using an offset.
        case PR_PARAM1:
        case PR_PARAM2:
            target.SetFloat(obj.GetParam(id - PR_PARAM1));
            return;
        case PR_PARAM3:
            target.SetFloat(obj.GetParam(2));
            return;
        default:
            break;
    }
    // Each border range depends on contiguous ids, and the index is the offset from the first id
    // of the range. For example, PR_BORDERSOURCETL + 2 reads border source 2.
    if (id >= PR_BORDERSOURCETL && id <= PR_BORDERSOURCEBR)
        return target.SetStr(obj.GetBorderSource(id - PR_BORDERSOURCETL));
    if (id >= PR_BORDERHALIGNT && id <= PR_BORDERHALIGNB)
        return target.SetInt(obj.GetBorderHAlign(id - PR_BORDERHALIGNT));
    // The vertical alignments share the index range with the horizontal
    // ones: their indexes run 3 to 5.
    if (id >= PR_BORDERVALIGNL && id <= PR_BORDERVALIGNR)
        return target.SetInt(obj.GetBorderVAlign(id - PR_BORDERHALIGNT));
    // The generated cases store the getter's value with the entry's type, and read-only entries
    // read the same way.
    switch (id) {
#define MIVO_PROP_RO(ID, Name, Type, absent)  \
    case ID:                                  \
        Store##Type(target, obj.Get##Name()); \
        return;
#define MIVO_PROP(ID, Name, Type, absent) MIVO_PROP_RO(ID, Name, Type, absent)
#include "components/world/properties.def"
#undef MIVO_PROP
#undef MIVO_PROP_RO
        // An id that properties.def does not list leaves target as it was.
        default:
            return;
    }
}

void SetProp(TMivoObject& obj, int id, const script::TCustomParam& source) {
    // APPEARX and APPEARY read as 0 but throw on write.
    if (id < 0 || id >= kPropertyIds || id == PR_APPEARX || id == PR_APPEARY)
        throw Error("SetPropエラー");
    switch (id) {
        case PR_NAME:
            obj.SetName(source.AsStr());
            return;
        case PR_PARENT: {
            // Bases and ownerless objects ignore a new parent. A name that FindParent cannot
            // resolve also leaves the parent unchanged.
            if (obj.IsBase() || !obj.Owner) return;
            if (TMivoControl* parent = obj.Owner->FindParent(source.AsStr())) obj.SetParent(parent);
            return;
        }
        case PR_PRIORITY:
            obj.SetPriority(source.AsInt());
            return;
        case PR_TAG:
            obj.Tag = source.AsStr();
            return;
        case PR_TEXT:
            obj.SetTextProperty(source.AsStr());
            return;
        case PR_PARAM1:
        case PR_PARAM2:
            obj.SetParam(id - PR_PARAM1, source.AsFloat());
            return;
        case PR_PARAM3:
            obj.SetParam(2, source.AsFloat());
            return;
        case PR_COLCOUNT:
            return;  // no kind has it
        default:
            break;
    }
    if (id >= PR_BORDERSOURCETL && id <= PR_BORDERSOURCEBR)
        return obj.SetBorderSource(id - PR_BORDERSOURCETL, source.AsStr());
    if (id >= PR_BORDERHALIGNT && id <= PR_BORDERHALIGNB)
        return obj.SetBorderHAlign(id - PR_BORDERHALIGNT, source.AsInt());
    if (id >= PR_BORDERVALIGNL && id <= PR_BORDERVALIGNR)
        return obj.SetBorderVAlign(id - PR_BORDERHALIGNT, source.AsInt());
    // Only the bits in kFontStyleMask are kept. The id then chooses between the normal style and
    // the hover style.
    if (IsFontStyle(id)) {
        int32_t bits = source.AsInt() & kFontStyleMask;
        return id == PR_FONTSTYLE ? obj.SetFontStyle(bits) : obj.SetFontHoverStyle(bits);
    }
    // Read-only entries return without writing. Writable entries convert source with the Read
    // helper for their type and pass the result to the setter.
    switch (id) {
#define MIVO_PROP_RO(ID, Name, Type, absent) \
    case ID:                                 \
        return;
#define MIVO_PROP(ID, Name, Type, absent)  \
    case ID:                               \
        obj.Set##Name(Read##Type(source)); \
        return;
#include "components/world/properties.def"
#undef MIVO_PROP
#undef MIVO_PROP_RO
        default:
            return;
    }
}

}  // namespace mivo
