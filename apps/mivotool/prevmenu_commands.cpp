// mivotool prevmenu: a preview menu file as text, and back.
#include <cstdio>
#include <string>

#include "data/atomic_file.hpp"
#include "data/prev_menu_file.hpp"
#include "tool.hpp"

namespace mivotool {

namespace {

using namespace mivo;

const char kHelp[] =
    "usage: mivotool prevmenu dump FILE [OUT.txt]\n"
    "       mivotool prevmenu build SOURCE.txt OUT\n"
    "\n"
    "A preview menu (the picture buttons of a title or save screen) as text:\n"
    "\"prevmenu VERSION\", \"size W H\", then a \"button\" block a button with its\n"
    "named fields (x, y, name, the pictures of each state and their effects,\n"
    "effect.x, effect.y, cursor, group); docs/formats/preview-menus.md lists\n"
    "them. build makes the file again (dump then build gives the same bytes);\n"
    "game build makes every NAME.prevmenu into NAME.zpm.\n";

// dump accepts FILE with an optional OUT.txt: without OUT the text goes to standard output, and
// with it the file is written atomically. build needs exactly the source text and OUT, and runs
// text to menu to bytes. Each step also gets the input's path.
int Run(const Args& a) {
    if (a.size() >= 2 && a.size() <= 3 && a[0] == "dump") {
        const std::string text = PrevMenuToText(ReadPrevMenu(ReadFileBytes(a[1]), a[1]));
        if (a.size() == 3)
            WriteFileAtomically(a[2], text);
        else
            std::fwrite(text.data(), 1, text.size(), stdout);
        return kOk;
    }
    if (a.size() == 3 && a[0] == "build") {
        WriteFileAtomically(a[2], WritePrevMenu(PrevMenuFromText(ReadFileBytes(a[1]), a[1])));
        return kOk;
    }
    // Every other argument shape lands here, e.g. "prevmenu build menu.txt" with no OUT. main then
    // adds the help below the message and exits with kUsage.
    throw UsageError("which prevmenu command: dump or build, with its files?");
}

}  // namespace

// Built on the first call only; the one Command entry registers this file's Run under the name
// "prevmenu".
const std::vector<Command>& PrevMenuCommands() {
    static const std::vector<Command> commands = {
        {"prevmenu", "preview menus (title and save screens): dump as text, build from text", kHelp,
         Run},
    };
    return commands;
}

}  // namespace mivotool
