#pragma once
// The system functions about the game's state that the project answers:
// saved games and their titles, the call stack, the game's files and
// pictures of the screen.
#include "script/sysfuncs.hpp"

namespace mivo {

class TProject;

// Runs function `call.index` when it is one of these; false otherwise.
bool CallGameStateFunction(TProject& project, script::TFuncCall& call);
bool CallFileFunction(TProject& project, script::TFuncCall& call);
bool CallScreenFunction(TProject& project, script::TFuncCall& call);

}  // namespace mivo
