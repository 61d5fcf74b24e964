// mivotool audit: what a game needs and whether this player has it.
#include <cstdio>

#include "shell/game_audit.hpp"
#include "tool.hpp"

namespace mivotool {

namespace {

// Takes exactly one non-option argument as the game, with --json allowed anywhere. A second
// positional is a UsageError, and so is any other argument beginning with '-', including a lone
// "-" (which Positional in the archive commands would have accepted).
int RunAudit(const Args& args) {
    bool json = false;
    std::string game;
    for (const std::string& a : args) {
        if (a == "--json")
            json = true;
        else if (!a.empty() && a[0] == '-')
            throw UsageError("unknown option '" + a + "'");
        else if (game.empty())
            game = a;
        else
            throw UsageError("expected one game");
    }
    // Reached when only options, or nothing at all, were given.
    if (game.empty()) throw UsageError("expected a game: a folder, a game.dat or a program file");
    const mivo::GameAudit audit = mivo::AuditGame(game);
    // The table and JSON forms print the same audit. The exit status is kIncomplete whenever
    // AllGood reports something unsupported or missing, even though the report itself printed
    // without trouble.
    std::fputs((json ? mivo::AuditJson(audit) : mivo::AuditTable(audit)).c_str(), stdout);
    return audit.AllGood() ? kOk : kIncomplete;
}

}  // namespace

// Built once on first call and returned by reference, so the caller can keep the reference for the
// program's lifetime.
const std::vector<Command>& AuditCommands() {
    static const std::vector<Command> commands = {
        {"audit", "tell what a game uses and whether this player supports it",
         "usage: mivotool audit GAME [--json]\n\n"
         "Reads the game (a folder, a game.dat, or a program file carrying its archive)\n"
         "without running it: its project file and every page in its archives and\n"
         "loose files. Lists every command and component kind the pages use (by the\n"
         "creating commands and by CreateObject with a constant kind) and every\n"
         "system function their expressions call, and every font face the pages and\n"
         "films ask for, each with its count, the page and line of its first use, and\n"
         "whether this player supports it (a face: installed, aliased in game.ini or a\n"
         "pixel font of the game); then every file\n"
         "the project, pages, text blocks, films and preview menus name, whether it is\n"
         "found (as the player looks it up: loose files, archives, discs, without\n"
         "regard to case) and whether this player's readers take it. --json prints\n"
         "the same for tools.\n\n"
         "Exit status: 0 everything is supported and found, 3 something is not,\n"
         "1 the game cannot be read, 2 bad usage.\n",
         RunAudit},
    };
    return commands;
}

}  // namespace mivotool
