#pragma once
// The system functions about the game's state that the project answers:
// saved games and their titles, the call stack, the game's files and
// pictures of the screen.
#include <span>
#include <string_view>

#include "script/sysfuncs.hpp"

namespace mivo {

class TProject;

// One function the project answers, by its name in the function table.
struct ProjectFunction {
    std::string_view name;
    void (*run)(TProject& project, script::TFuncCall& call);
};
// The handlers of each group: the table both runs them and tells a tool
// which functions the player has.
std::span<const ProjectFunction> GameStateFunctions();
std::span<const ProjectFunction> FileFunctions();
std::span<const ProjectFunction> ScreenFunctions();

// Runs function `call.index` when the table has it; false otherwise.
bool CallProjectFunction(std::span<const ProjectFunction> table, TProject& project,
                         script::TFuncCall& call);
// Whether the table has function `index`.
bool HasProjectFunction(std::span<const ProjectFunction> table, int index);

}  // namespace mivo
