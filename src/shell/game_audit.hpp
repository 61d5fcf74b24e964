#pragma once
// What a game needs, read from its data without running it: the commands,
// component kinds and system functions its pages use, the files they name
// (found the way the player looks them up, and read by the player's own
// readers), and which of all that this player does not support.
#include <string>
#include <vector>

namespace mivo {

// A command, a kind of component or a function the pages use.
struct AuditUse {
    std::string name;   // "BoxNew", "LT_EDIT", "CreateObject"
    int count = 0;      // uses in all pages
    std::string first;  // "start.zsb:12", the page and line of the first
    bool supported = true;
};

// A file the game names somewhere.
struct AuditFile {
    std::string name;       // as named (CP932)
    std::string first;      // where it is first named: "page.zsb:3" or a film
    std::string format;     // "picture", "sound", "midi", "movie", "film", ...
    bool found = false;     // in an archive or among the loose files
    bool readable = false;  // this player reads it (false when not found)
    std::string problem;    // why not, in English; empty when all is well
};

struct GameAudit {
    std::string game;                // as given
    std::vector<std::string> pages;  // every page read, in name order
    std::vector<AuditUse> commands, kinds, functions;
    // Faces named by the font properties of the pages and by films'
    // captions; supported when installed, aliased or a pixel font of the
    // game (another face stands in for the rest).
    std::vector<AuditUse> fonts;
    std::vector<AuditFile> files;
    // Pages that could not be read, the reason beside each.
    std::vector<std::string> problems;

    // True when everything used is supported, every file named is there and
    // readable, and every page could be read.
    bool AllGood() const;
};

// Audits the game in `data` (a folder, a game.dat or a program carrying its
// archive). Raises an Error naming the file when the game cannot be read at
// all (no such path, a damaged archive, no project file).
GameAudit AuditGame(const std::string& data);

// The audit as a table for people, and as JSON for tools (names in UTF-8).
std::string AuditTable(const GameAudit& audit);
std::string AuditJson(const GameAudit& audit);

}  // namespace mivo
