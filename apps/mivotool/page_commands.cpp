// mivotool page dump / build and game build: scenario pages as readable
// source and back, one page or a whole game's at a time.
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "core/error.hpp"
#include "core/text_encoding.hpp"
#include "data/atomic_file.hpp"
#include "data/streams.hpp"
#include "scenario/game_builder.hpp"
#include "scenario/page.hpp"
#include "scenario/page_links.hpp"
#include "scenario/page_source.hpp"
#include "scenario/source_folder.hpp"
#include "tool.hpp"

namespace mivotool {

namespace {

namespace fs = std::filesystem;

// A page's name in its game: its path below the game's folder with "\"
// (the name jumps and calls give), or its file name when it lies elsewhere.
std::string PageNameIn(const fs::path& file, const fs::path& game) {
    // The error_code overload is used so that paths with no relation give an error code instead of
    // throwing.
    std::error_code ec;
    fs::path rel = fs::relative(file, game, ec);
    // Falls back to the bare file name when relative fails, gives nothing, or climbs out of the
    // game folder. With game "g", the file "g/sub/a.zsb" becomes "sub\a.zsb", while "other/b.zsb"
    // becomes "b.zsb".
    if (ec || rel.empty() || *rel.begin() == "..") rel = file.filename();
    std::string name;
    for (const auto& part : rel)
        name += (name.empty() ? "" : "\\") + mivo::Utf8ToSjis(part.string());
    return name;
}

// Reads a page file, refusing what is not one: the player runs a page of
// an unknown newer version as empty, but a file that merely starts with a
// number there, or leaves bytes over, is no page to dump.
std::unique_ptr<mivo::TPage> LoadPageFile(const fs::path& file, const std::string& name) {
    const std::string bytes = ReadFileBytes(file.string());
    const std::string path = file.string();
    // Fewer than four bytes cannot even hold the version number that the next step reads.
    if (bytes.size() < 4)
        throw mivo::FormatError(path + ": not a scenario page (" + std::to_string(bytes.size()) +
                                " bytes)");
    // The first four bytes form a little-endian int32; the top byte is widened to uint32 before
    // the shift. For example, bytes 70 00 00 00 give 112, and a top byte of ff gives a negative
    // number, which the lower bound then refuses.
    const int32_t version =
        static_cast<int32_t>(static_cast<uint8_t>(bytes[0]) | static_cast<uint8_t>(bytes[1]) << 8 |
                             static_cast<uint8_t>(bytes[2]) << 16 |
                             static_cast<uint32_t>(static_cast<uint8_t>(bytes[3])) << 24);
    // An upper bound well above kMaxVersion still admits newer pages, yet refuses a file that
    // merely starts with a large number.
    constexpr int32_t kNewestPlausible = 999;
    if (version < mivo::TPage::kMinVersion || version > kNewestPlausible)
        throw mivo::FormatError(path + ": not a scenario page (it starts with version " +
                                std::to_string(version) + "; pages have 103 to 116)");
    auto page = std::make_unique<mivo::TPage>();
    try {
        // Any mivo::Error from Load is rethrown as a FormatError that names the file.
        page->Load(bytes, name);
    } catch (const mivo::Error& e) {
        throw mivo::FormatError(path + ": not a scenario page, or a damaged one: " + e.what());
    }
    // A page newer than kMaxVersion is kept with only a warning, and the length check below is
    // skipped for it.
    if (version > mivo::TPage::kMaxVersion) {
        std::fprintf(
            stderr,
            "mivotool page: %s: page version %d is newer than 116: its commands are not read\n",
            path.c_str(), version);
    } else if (const std::string again = page->Serialize(); again.size() != bytes.size()) {
        // Writing the page again must give exactly as many bytes as were read. For example, 120
        // bytes read and 100 written back reports "20 bytes after its last command". A size
        // difference either way is refused.
        throw mivo::FormatError(
            path + ": not a scenario page, or a damaged one: " +
            std::to_string(bytes.size() - std::min(bytes.size(), again.size())) +
            " bytes after its last command");
    }
    return page;
}

std::vector<fs::path> PageFilesUnder(const fs::path& dir) {
    std::vector<fs::path> files;
    // Walks all subfolders and keeps only regular files.
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        std::string ext = e.path().extension().string();
        // Lower-cases the extension so that "START.ZSB" counts as well as "start.zsb".
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        if (ext == ".zsb") files.push_back(e.path());
    }
    // Sorting makes the load order, and so the order of messages and output, the same on every
    // run.
    std::sort(files.begin(), files.end());
    return files;
}

// Every page of a game's folder; those that cannot be read are named on
// standard error and left out (false is returned then).
bool LoadGamePages(const fs::path& dir, mivo::GamePages& pages,
                   std::vector<fs::path>* order = nullptr) {
    // One unreadable page does not stop the others. Its message goes to stderr and the result
    // becomes false.
    bool all = true;
    for (const fs::path& f : PageFilesUnder(dir)) {
        try {
            pages.Add(LoadPageFile(f, PageNameIn(f, dir)));
            // A path goes into order only after its page was added, so order lists exactly the
            // pages that loaded.
            if (order) order->push_back(f);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "mivotool page: %s\n", e.what());
            all = false;
        }
    }
    return all;
}

void PrintNotes(const std::vector<std::string>& notes) {
    for (const std::string& n : notes) std::fprintf(stderr, "mivotool page: %s\n", n.c_str());
}

// Takes "--NAME VALUE" out of args.
std::string TakeOption(Args& args, const char* name) {
    // Only the first occurrence is taken out. An absent option gives an empty string, which
    // callers treat as "not given".
    for (size_t i = 0; i < args.size(); ++i)
        if (args[i] == name) {
            if (i + 1 >= args.size()) throw UsageError(std::string(name) + " needs a folder");
            std::string v = args[i + 1];
            // The name and its value are both erased, so the caller sees only positional arguments
            // afterwards.
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                       args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
            return v;
        }
    return {};
}

int DumpOne(const fs::path& file, const std::string& game_option) {
    // Without --game, the page's own folder serves as the game. A bare file name has an empty
    // parent, which becomes "." below.
    const fs::path game = game_option.empty() ? file.parent_path() : fs::path(game_option);
    if (!game_option.empty() && !fs::is_directory(game))
        throw mivo::Error(game_option + ": not a folder");
    auto page = LoadPageFile(file, PageNameIn(file, game.empty() ? "." : game));
    mivo::GamePages pages;
    // The other pages are loaded so that jumps and calls can be written by label or anchor. Their
    // load failures go only to stderr; the return value is not checked, and the status stays kOk.
    LoadGamePages(game.empty() ? "." : game, pages);
    std::vector<std::string> notes;
    // The source goes to stdout first, then any notes go to stderr.
    std::fputs(mivo::DumpPageSource(*page, &pages, &notes).c_str(), stdout);
    PrintNotes(notes);
    return kOk;
}

int DumpAll(const fs::path& dir, const fs::path& out) {
    mivo::GamePages pages;
    std::vector<fs::path> files;
    bool ok = LoadGamePages(dir, pages, &files);
    // An empty folder is an error only when nothing failed. If every page failed to load, nothing
    // is written and the status is kFileProblem.
    if (files.empty() && ok)
        throw mivo::Error(dir.string() + ": no scenario pages (*.zsb) in this folder");
    std::vector<std::string> notes;
    for (const fs::path& f : files) {
        const mivo::TPage* page = pages.Find(PageNameIn(f, dir));
        // The output keeps the page's place below the folder: dir "game", file "game/sub/a.zsb"
        // and out "src" give "src/sub/a.src".
        fs::path target = out / fs::relative(f, dir);
        target.replace_extension(".src");
        fs::create_directories(target.parent_path());
        // Each source file is written as soon as it is made, and notes from all pages are
        // collected for one print at the end.
        mivo::WriteFileAtomically(target.string(), mivo::DumpPageSource(*page, &pages, &notes));
    }
    PrintNotes(notes);
    std::printf("%s: %zu pages as source\n", out.string().c_str(), files.size());
    return ok ? kOk : kFileProblem;
}

int BuildOne(const fs::path& src, const fs::path& out, const std::string& sources_option) {
    // Without --sources, the sources beside SRC are used to resolve labels and anchors of other
    // pages.
    const fs::path sources = sources_option.empty() ? src.parent_path() : fs::path(sources_option);
    if (!sources_option.empty() && !fs::is_directory(sources))
        throw mivo::Error(sources_option + ": not a folder");
    mivo::PageSourceFolder folder(sources.empty() ? "." : sources);
    mivo::TPage page;
    // The page's own name is OUT's file name after Utf8ToSjis, so "start.zsb" names the page that
    // other sources jump to.
    mivo::BuildPageFromSource(ReadFileBytes(src.string()), src.string(),
                              mivo::Utf8ToSjis(out.filename().string()), page, folder.Resolver());
    mivo::WriteFileAtomically(out.string(), page.Serialize());
    return kOk;
}

int BuildAll(const fs::path& dir, const fs::path& out) {
    mivo::PageSourceFolder folder(dir);
    if (folder.Sources().empty())
        throw mivo::Error(dir.string() + ": no scenario sources (*.src) in this folder");
    // Every page first, then the files: a mistake in any leaves all as they were.
    std::vector<std::pair<fs::path, std::string>> built;
    // folder.Build resolves labels across every source of the folder, and throws on the first that
    // cannot be resolved.
    for (const auto& source : folder.Sources()) {
        mivo::TPage page;
        folder.Build(source, page);
        fs::path target = out / fs::relative(source.file, dir);
        target.replace_extension(".zsb");
        built.emplace_back(target, page.Serialize());
    }
    // Files are written only after every page has been built, so a failing source leaves the
    // output folder untouched.
    for (const auto& [target, bytes] : built) {
        fs::create_directories(target.parent_path());
        mivo::WriteFileAtomically(target.string(), bytes);
    }
    std::printf("%s: %zu pages built\n", out.string().c_str(), built.size());
    return kOk;
}

int RunPage(const Args& given) {
    // A copy, because TakeOption removes the options it takes.
    Args args = given;
    const std::string game = TakeOption(args, "--game");
    const std::string sources = TakeOption(args, "--sources");
    // Options may stand anywhere, so "dump --game g a.zsb" also comes here. A single page may use
    // --game but not --sources.
    if (args.size() == 2 && args[0] == "dump" && sources.empty()) return DumpOne(args[1], game);
    // The folder form needs an existing directory as its first argument. Otherwise "dump X Y"
    // matches nothing and ends in the usage error.
    if (args.size() == 3 && args[0] == "dump" && game.empty() && sources.empty() &&
        fs::is_directory(args[1]))
        return DumpAll(args[1], args[2]);
    // build tests for a directory first, so a folder given as SRC always builds the whole folder.
    if (args.size() == 3 && args[0] == "build" && game.empty() && fs::is_directory(args[1]))
        return BuildAll(args[1], args[2]);
    if (args.size() == 3 && args[0] == "build" && game.empty())
        return BuildOne(args[1], args[2], sources);
    throw UsageError(
        "expected 'dump FILE.zsb [--game DIR]', 'dump GAMEDIR SRCDIR', 'build SRC OUT.zsb "
        "[--sources DIR]' or "
        "'build SRCDIR GAMEDIR'");
}

int RunGame(const Args& args) {
    // args[1] is SRCDIR and args[2] is OUTDIR; only "--resources DIR" pairs may follow.
    if (args.size() < 3 || args[0] != "build") throw UsageError("expected 'build SRCDIR OUTDIR [--resources DIR]...'");
    std::vector<std::string> extra;
    for (size_t i = 3; i < args.size(); ++i) {
        // A trailing "--resources" with no folder, or any other word, is refused.
        if (args[i] != "--resources" || i + 1 >= args.size()) throw UsageError("unexpected " + args[i]);
        extra.push_back(args[++i]);
    }
    // The report lists the missing files and counts the pages, resources and pictures that went
    // in.
    mivo::GameBuildReport r = mivo::BuildGame(args[1], args[2], extra);
    for (const std::string& m : r.missing)
        std::fprintf(stderr, "mivotool game: warning: %s\n", m.c_str());
    // Missing files give warnings, not a failure: the game is still written, and the status is
    // kOk.
    if (!r.missing.empty())
        std::fprintf(
            stderr,
            "mivotool game: %zu files named by the scenario are missing: the game shows nothing or "
            "stops "
            "where it needs them; add them to resources/ or give the folder that holds them with "
            "--resources\n",
            r.missing.size());
    std::printf("%s/game.dat: %d pages, %d resources (%d pictures made layered images)\n", args[2].c_str(), r.pages,
                r.resources, r.pictures);
    return kOk;
}

}  // namespace

const std::vector<Command>& PageCommands() {
    // Two commands share this file: "page", run by RunPage, and "game", run by RunGame.
    static const std::vector<Command> commands = {
        {"page", "dump scenario pages as source, or build them from source",
         "usage: mivotool page dump FILE.zsb [--game DIR]\n"
         "       mivotool page dump GAMEDIR SRCDIR\n"
         "       mivotool page build SRC OUT.zsb [--sources DIR]\n"
         "       mivotool page build SRCDIR GAMEDIR\n\n"
         "dump prints a page as scenario source (docs/scenario-source.md): one\n"
         "command per line, indented two spaces per level, fields as name=value,\n"
         "expressions as source text. With a folder it writes every page below\n"
         "GAMEDIR (an unpacked game) as SRCDIR/PATH.src. A jump, call or reset\n"
         "names what it reaches: a label of the target page, or an anchor line\n"
         "(Anchor name=\"a34\") that the dump writes into the target page's source\n"
         "before the command it reaches, so that lines added to or taken from a\n"
         "page move no jump into it. Other pages are looked for in the page's\n"
         "folder, or in --game DIR (the folder the game was unpacked into).\n\n"
         "build assembles source; labels and anchors of other pages are read from\n"
         "the sources beside SRC (or in --sources DIR), each named after its page\n"
         "(start.src for start.zsb). With a folder it builds every *.src below\n"
         "SRCDIR into GAMEDIR/PATH.zsb. A label or anchor that is nowhere is an\n"
         "error naming the source file and line. Dump then build gives the same\n"
         "bytes. Loop and break targets follow from the layout; the text of\n"
         "TextIns is markup (hex: for a block no markup states). The whole round\n"
         "trip of a translation is docs/translating.md.\n",
         RunPage},
        {"game", "build a playable game folder from sources",
         "usage: mivotool game build SRCDIR OUTDIR [--resources DIR]...\n\n"
         "SRCDIR holds project.txt (see 'mivotool project --help'), scenario sources\n"
         "(*.src, in SRCDIR/scenario/ or SRCDIR itself; each becomes the page of its\n"
         "path with .zsb) and resources/ (files packed as they are; PNG, BMP and JPEG\n"
         "pictures go in as layered images named .vkx, with their alpha). Each\n"
         "--resources DIR adds the files of another folder the same way. OUTDIR\n"
         "receives game.dat holding mivo.zpb, the pages and the resources. Jumps and\n"
         "calls may name a label or anchor of any page of the game.\n",
         RunGame},
    };
    return commands;
}

}  // namespace mivotool
