// mivotool: looks inside game data and builds it.
#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "core/error.hpp"
#include "core/message_text.hpp"
#include "data/streams.hpp"
#include "tool.hpp"

namespace mivotool {

// Reads the whole file at path into a TMemoryStream and hands back its bytes; every command's
// input file is read through here.
std::string ReadFileBytes(const std::string& path) {
    mivo::TMemoryStream m;
    m.LoadFromFile(path);
    return std::move(m.Bytes());
}

// Looks at every argument, not only the first, so "mivotool map dump x.map --help" prints the map
// help instead of running the dump.
bool WantsHelp(const Args& args) {
    for (const std::string& a : args)
        if (a == "-h" || a == "--help") return true;
    return false;
}

namespace {

// Joins the command groups in the order listed. The overview, "help CMD" and dispatch all see a
// group only once it is in this list. The vector is built afresh on each call.
std::vector<Command> AllCommands() {
    std::vector<Command> all;
    for (const auto* group :
         {&ArchiveCommands(), &ProjectCommands(), &PageCommands(), &ScriptCommands(),
          &ImageCommands(), &FontCommands(), &WipeCommands(), &SoundCommands(), &SaveCommands(),
          &FilmCommands(), &MapCommands(), &PrevMenuCommands(), &AuditCommands()})
        all.insert(all.end(), group->begin(), group->end());
    return all;
}

void PrintOverview(FILE* out) {
    std::fprintf(out, "usage: mivotool COMMAND [ARGS...]\n\nCommands:\n");
    // %-14s pads each name to 14 columns so that the summaries line up in one column.
    for (const Command& c : AllCommands()) std::fprintf(out, "  %-14s %s\n", c.name, c.summary);
    std::fprintf(
        out,
        "\n'mivotool help COMMAND' (or 'mivotool COMMAND --help') describes one command;\n"
        "docs/mivotool.md describes them all. 'mivotool --version' gives the version.\n"
        "Exit status: 0 success, 1 a problem with a file (the message names it), 2 bad usage.\n");
}

}  // namespace
}  // namespace mivotool

int main(int argc, char** argv) {
    using namespace mivotool;
    // With no command at all, the overview goes to stderr and the status is kUsage, the same as
    // for any other bad usage.
    if (argc < 2) {
        PrintOverview(stderr);
        return kUsage;
    }
    std::string name = argv[1];
    if (name == "--version") {
        std::printf("mivotool %s\n", MIVO_VERSION);
        return kOk;
    }
    // Only exactly "help CMD" comes here. "help" alone, or with more words, falls to the next test
    // and prints the overview to stdout.
    if (name == "help" && argc == 3) {
        // "mivotool help CMD" is "mivotool CMD --help".
        for (const Command& c : AllCommands())
            if (argv[2] == std::string(c.name)) {
                std::fputs(c.help, stdout);
                return kOk;
            }
        std::fprintf(stderr, "mivotool: no command '%s'\n\n", argv[2]);
        PrintOverview(stderr);
        return kUsage;
    }
    if (name == "-h" || name == "--help" || name == "help") {
        PrintOverview(stdout);
        return kOk;
    }
    Args args(argv + 2, argv + argc);
    // The first command whose name matches runs and returns. A later command with the same name is
    // never reached.
    for (const Command& c : AllCommands()) {
        if (name != c.name) continue;
        if (WantsHelp(args)) {
            std::fputs(c.help, stdout);
            return kOk;
        }
        // Each exception maps to an exit status: UsageError to kUsage with the command's help,
        // while a lack of memory and any other std::exception give kFileProblem. Anything not
        // derived from std::exception is not caught here.
        try {
            return c.run(args);
        } catch (const UsageError& e) {
            std::fprintf(stderr, "mivotool %s: %s\n\n%s", c.name, e.what(), c.help);
            return kUsage;
        } catch (const std::bad_alloc&) {
            // Never the allocator's own words: say what was being done.
            std::string what;
            for (const std::string& a : args) what += " " + a;
            std::fprintf(stderr, "mivotool %s: not enough memory for%s\n", c.name, what.c_str());
            return kFileProblem;
        } catch (const std::exception& e) {
            // The exception's text passes through EnglishMessage before it is printed.
            std::fprintf(stderr, "mivotool %s: %s\n", c.name,
                         mivo::EnglishMessage(e.what()).c_str());
            return kFileProblem;
        }
    }
    // Reached only when no command in AllCommands has the given name.
    std::fprintf(stderr, "mivotool: unknown command '%s'\n\n", name.c_str());
    PrintOverview(stderr);
    return kUsage;
}
