#pragma once
// The system functions that inspect and change components: properties,
// existence, listing, coordinates, the base and cabinet a control lies in,
// creating and deleting.
#include "script/sysfuncs.hpp"

namespace mivo {

class TMivoBaseList;
class TMivoComponent;
class TMivoControl;

// Runs function `call.index` when it is one of these; false otherwise.
bool CallComponentFunction(TMivoBaseList& world, script::TFuncCall& call);
// Whether CallComponentFunction answers function `index`.
bool ProvidesComponentFunction(int index);

// The two lookups of the functions: any component ("" and "\001BASE0" the
// current base, "\001" and "\001BASE1" the other), and controls only.
TMivoComponent* AnyComponent(TMivoBaseList& world, const std::string& name);
TMivoControl* ControlNamed(TMivoBaseList& world, const std::string& name);

}  // namespace mivo
