// mivotool map: the regions of a map image as text, and back.
#include <cstdio>
#include <string>

#include "data/atomic_file.hpp"
#include "data/map_regions.hpp"
#include "tool.hpp"

namespace mivotool {

namespace {

using namespace mivo;

const char kHelp[] =
    "usage: mivotool map dump FILE [OUT.txt]\n"
    "       mivotool map build SOURCE.txt OUT\n"
    "\n"
    "The named regions of a map image (the places of a picture that answer\n"
    "clicks), one a line, in the order they are tried:\n"
    "  rect \"name\" LEFT TOP RIGHT BOTTOM       (right and bottom inside)\n"
    "  ellipse \"name\" LEFT TOP RIGHT BOTTOM    (the ellipse in that box)\n"
    "  polygon \"name\" X Y X Y ...              (filled by the winding rule)\n"
    "dump writes a region file as that text; build makes the file of a text\n"
    "(the same bytes again). game build makes every NAME.regions into NAME.map.\n";

// dump takes FILE and an optional OUT. The bytes are read as regions, turned into text, and
// written atomically to OUT, or to standard output without it. build takes exactly SOURCE.txt and
// OUT and runs the chain the other way. Each reader and parser also receives the file's path
// alongside its bytes.
int Run(const Args& a) {
    if (a.size() >= 2 && a[0] == "dump" && a.size() <= 3) {
        const std::string text = MapRegionsToText(ReadMapRegions(ReadFileBytes(a[1]), a[1]));
        if (a.size() == 3)
            WriteFileAtomically(a[2], text);
        else
            std::fwrite(text.data(), 1, text.size(), stdout);
        return kOk;
    }
    if (a.size() == 3 && a[0] == "build") {
        WriteFileAtomically(a[2], WriteMapRegions(MapRegionsFromText(ReadFileBytes(a[1]), a[1])));
        return kOk;
    }
    // Any other shape, such as "map dump" with no file or "map build" with only one, raises
    // UsageError. main prints its message with the help and returns kUsage.
    throw UsageError("which map command: dump or build, with its files?");
}

}  // namespace

// The vector is built once, on the first call, and lives until the program ends; AllCommands
// copies its entries.
const std::vector<Command>& MapCommands() {
    static const std::vector<Command> commands = {
        {"map", "the regions of a map image: dump as text, build from text", kHelp, Run},
    };
    return commands;
}

}  // namespace mivotool
