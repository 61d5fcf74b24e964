// What the player says it supports (for `mivotool audit`) is what it does:
// the function handlers, the command classes and the component factory.
#include <gtest/gtest.h>

#include "components/world/base_list.hpp"
#include "components/world/kinds.hpp"
#include "game_harness.hpp"
#include "scenario/command.hpp"
#include "scenario/component_commands.hpp"

namespace {

using mivo::TProject;
namespace script = mivo::script;

// Every function the script cannot run itself goes to the project: the
// ones the project says it provides take the call (a missing argument
// raises the function's own error), the others are told as lacking.
TEST(SupportTables, ProvidedFunctionsAreTheOnesTheProjectAnswers) {
    GameHarness g({{"start", "Wait\n"}});
    int provided = 0;
    for (int i = 0; i < script::kSysFuncCount; ++i) {
        const script::SysFuncInfo& f = script::SysFunction(i);
        if (f.run) {
            EXPECT_TRUE(TProject::ProvidesFunction(i)) << f.name;
            continue;
        }
        script::TParamCollectionItem target(script::MakeParam(f.result));
        bool answered = false;
        try {
            answered = g.Project().CallFunction(i, target, {});
        } catch (const std::exception&) {
            answered = true;
        }
        EXPECT_EQ(TProject::ProvidesFunction(i), answered) << f.name;
        provided += answered;
    }
    EXPECT_GT(provided, 20);
    EXPECT_FALSE(TProject::ProvidesFunction(-1));
    EXPECT_FALSE(TProject::ProvidesFunction(script::kSysFuncCount));
}

TEST(SupportTables, NamedFunctions) {
    struct Case {
        const char* name;
        bool provided;
    };
    for (const Case& c :
         {Case{"IntToStr", true}, Case{"CreateObject", true}, Case{"FileExists", true},
          Case{"SaveScreen", true}, Case{"GetSaveCaption", true}, Case{"SetWallPaper", false}}) {
        const int i = script::FindSysFunction(c.name);
        ASSERT_GE(i, 0) << c.name;
        EXPECT_EQ(TProject::ProvidesFunction(i), c.provided) << c.name;
    }
}

// A kind can be built exactly when the factory makes something for it.
TEST(SupportTables, BuildableKindsAreTheFactorysOwn) {
    GameHarness g({{"start", "Wait\n"}});
    mivo::TMivoBaseList& world = g.World();
    for (int k = 0; k < mivo::kComponentKinds; ++k)
        EXPECT_EQ(mivo::TMivoBaseList::CanBuildKind(k), world.CreateByKind(k) != nullptr)
            << mivo::ComponentKindInfoOf(k).name;
    EXPECT_FALSE(mivo::TMivoBaseList::CanBuildKind(mivo::LT_NONE));
    EXPECT_FALSE(mivo::TMivoBaseList::CanBuildKind(mivo::LT_AUDIO));
    EXPECT_TRUE(mivo::TMivoBaseList::CanBuildKind(mivo::LT_BOX));
    EXPECT_FALSE(mivo::TMivoBaseList::CanBuildKind(mivo::kComponentKinds));
}

// The creating commands name their kind, and a handled command is one of a
// subsystem the player has.
TEST(SupportTables, CommandsAndTheirKinds) {
    EXPECT_EQ(mivo::KindOfCommand(mivo::cmBoxNew), mivo::LT_BOX);
    EXPECT_EQ(mivo::KindOfCommand(mivo::cmPrevMenuNew), mivo::LT_PREVMENU);
    EXPECT_EQ(mivo::KindOfCommand(mivo::cmCalc), mivo::LT_NONE);
    for (int code : {mivo::cmIf, mivo::cmCalc, mivo::cmCall, mivo::cmBoxNew, mivo::cmSound})
        EXPECT_TRUE(mivo::CommandHandled(static_cast<uint8_t>(code))) << code;
}

}  // namespace
