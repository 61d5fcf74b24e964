// The functions about saved games and the call stack: "GetSaveCaption",
// "ListSaveCaption", "DeleteStack".
#include "scenario/game_state_functions.hpp"

#include "scenario/project.hpp"
#include "script/param_collection.hpp"

namespace mivo {

using script::TFuncCall;

namespace {

void ListSaveCaption(TProject& project, TFuncCall& c) {
    const auto& titles = project.SaveTitles();
    const auto n = static_cast<int32_t>(titles.size());
    c.SetInt(n);
    // With no saved game the arrays cannot be made (no array has 0
    // elements): the evaluation ends there, the result 0 kept.
    if (c.Has(0)) c.Var(0).SetDims({n});
    if (c.Has(1)) c.Var(1).SetDims({n});
    int64_t i = 0;
    for (const auto& [slot, title] : titles) {
        if (c.Has(0)) c.Var(0).SetStrAt(i, title);
        if (c.Has(1)) c.Var(1).SetIntAt(i, slot);
        ++i;
    }
}

void DeleteStack(TProject& project, TFuncCall& c) {
    TCallMan& cm = project.CallMan();
    const int32_t n = c.Int(0);
    if (n < 0 || n >= cm.stack.Count()) return c.SetBool(false);
    // The frame's variables go, and those of the frames above move down
    // with their frames.
    cm.Vars().RemoveFrame(n);
    cm.stack.RemoveAt(n);
    c.SetBool(true);
}

void GetSaveCaption(TProject& project, TFuncCall& c) {
    c.SetStr(project.SaveTitle(c.Int(0)));
}

}  // namespace

std::span<const ProjectFunction> GameStateFunctions() {
    static constexpr ProjectFunction kTable[] = {{"GetSaveCaption", GetSaveCaption},
                                                 {"ListSaveCaption", ListSaveCaption},
                                                 {"DeleteStack", DeleteStack}};
    return kTable;
}

bool HasProjectFunction(std::span<const ProjectFunction> table, int index) {
    if (index < 0 || index >= script::kSysFuncCount) return false;
    const std::string_view name = script::SysFunction(index).name;
    for (const ProjectFunction& f : table)
        if (f.name == name) return true;
    return false;
}

bool CallProjectFunction(std::span<const ProjectFunction> table, TProject& project, TFuncCall& c) {
    const std::string_view name = c.FunctionName();
    for (const ProjectFunction& f : table)
        if (f.name == name) {
            f.run(project, c);
            return true;
        }
    return false;
}

}  // namespace mivo
