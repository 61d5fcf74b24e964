#pragma once
// Reading and writing component properties by id, as scripts do: the id
// picks the accessor, the value is converted to and from the property's
// type with the script language's conversions.
#include "script/property_table.hpp"

namespace mivo {

namespace script {
class TCustomParam;
}
class TMivoObject;

// Stores property `id` of the object into target with the property's type.
// An id outside 0..165 fails with "GetPropエラー".
void GetProp(script::TCustomParam& target, const TMivoObject& obj, int id);
// Converts source to property `id`'s type and writes it. Read-only ids and
// properties the kind lacks are ignored; the two retired ids and ids
// outside 0..165 fail with "SetPropエラー".
void SetProp(TMivoObject& obj, int id, const script::TCustomParam& source);

// The parent as a property reads it: "" for the current base (and for none),
// "\001" for the other base, else the parent's name.
std::string ParentText(const TMivoObject& obj);

}  // namespace mivo
