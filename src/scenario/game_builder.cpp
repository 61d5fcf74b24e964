/*
 * Packs a source folder into game.dat. BuildGame stores the parsed project.txt as mivo.zpb and
 * builds each scenario page. It then adds the files of resources/ and of any extra folders,
 * converting pictures, films, region texts and preview-menu texts through the Conversions table.
 * Next it checks that each file named by the project and the pages is in the archive, and adds a
 * line to the report for each one missing. Names are SJIS strings walked with sjis::CharLen, so a
 * trail byte is never taken for a slash or backslash. The archive is written with
 * WriteFileAtomically at the end.
 */
#include "scenario/game_builder.hpp"

#include <filesystem>
#include <map>

#include "core/error.hpp"
#include "core/sjis.hpp"
#include "core/text_encoding.hpp"
#include "data/atomic_file.hpp"
#include "data/loosefiles.hpp"
#include "data/map_regions.hpp"
#include "data/pictures.hpp"
#include "data/prev_menu_file.hpp"
#include "data/vrfiles.hpp"
#include "graphics/film_file.hpp"
#include "scenario/named_files.hpp"
#include "scenario/page.hpp"
#include "scenario/page_source.hpp"
#include "scenario/project_source.hpp"
#include "scenario/source_folder.hpp"

namespace mivo {

namespace fs = std::filesystem;

namespace {

// A resource kept in a readable form goes in as the file a game reads:
// pictures as layered images, films, map regions and preview menus from
// their text.
struct Conversion {
    // These are compared against the last dot-suffix of a name after lowercasing, with the dot
    // included.
    std::vector<const char*> from;  // lower-case extensions of the source
    const char* to;                 // the extension of what is stored
    std::string (*make)(const std::string& bytes, const std::string& source,
                        const TProjectSetting& project);
};

std::string FilmFromSource(const std::string& text, const std::string& source,
                           const TProjectSetting&) {
    // The film is read back only as a check, and what ReadFilm returns is discarded.
    std::string bytes = WriteFilm(FilmFromText(text, source));
    // What cannot play (tracks continuing each other in a circle, a film
    // longer than a day) fails the build, naming the source.
    ReadFilm(bytes, source);
    return bytes;
}

const std::vector<Conversion>& Conversions() {
    static const std::vector<Conversion> table = {
        {{".png", ".bmp", ".jpg", ".jpeg"},
         ".vkx",
         [](const std::string& b, const std::string& source, const TProjectSetting& p) {
             return PictureAsLayeredImage(b, source, p.image_key);
         }},
        {{".film"}, ".zmt", FilmFromSource},
        {{".regions"},
         ".map",
         [](const std::string& t, const std::string& source, const TProjectSetting&) {
             return WriteMapRegions(MapRegionsFromText(t, source));
         }},
        {{".prevmenu"},
         ".zpm",
         [](const std::string& t, const std::string& source, const TProjectSetting&) {
             return WritePrevMenu(PrevMenuFromText(t, source));
         }},
    };
    return table;
}

// The conversion of a resource's name, or null when it goes in as it is.
const Conversion* ConversionOf(const std::string& name) {
    // The extension starts at the last dot. For example, "a.b.PNG" gives ".png", and a name with
    // no dot is never converted.
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return nullptr;
    const std::string ext = sjis::LowerCase(name.substr(dot));
    for (const Conversion& c : Conversions())
        for (const char* f : c.from)
            if (ext == f) return &c;
    return nullptr;
}

std::string StoredName(const std::string& name) {
    const Conversion* c = ConversionOf(name);
    // For example, "bg\sky.PNG" becomes "bg\sky.vkx", while unconverted names stay as they are.
    return c ? name.substr(0, name.rfind('.')) + c->to : name;
}

std::string ReplaceBackslashes(std::string s) {
    for (size_t i = 0; i < s.size(); i += sjis::CharLen(s, i))
        if (s[i] == '\\') s[i] = '/';
    return s;
}

}  // namespace

// Each frame's picture, alpha, transparent colour, transparent RGB and display time are carried
// into a list made with identification_code.
std::string PictureAsLayeredImage(const std::string& bytes, const std::string& name, int32_t identification_code) {
    TVuskFrameList in = LoadWholePictureFrames(bytes.data(), bytes.size(), name);
    TVuskFrameList out(identification_code);
    for (int i = 0; i < in.Count(); ++i) {
        const TVuskFrame& from = in.GetFrame(i);
        TVuskFrame& to = out.AddFrame();
        to.picture = from.picture;
        to.alpha = from.alpha;
        to.transparent_color = from.transparent_color;
        to.transparent_rgb = from.transparent_rgb;
        to.display_time = from.display_time;
    }
    return out.SaveToBytes();
}

GameBuildReport BuildGame(const std::string& source_dir, const std::string& out_dir,
                          const std::vector<std::string>& more_resources) {
    fs::path src(source_dir);
    if (!fs::is_directory(src)) throw Error(source_dir + ": not a folder");
    GameBuildReport report;
    TVrFileCollection archive;
    archive.Open((src / "resources").string());  // entries without data come from here

    // The project description.
    fs::path project_file = src / "project.txt";
    if (!fs::is_regular_file(project_file)) throw Error(project_file.string() + ": no project description");
    TProjectSetting project =
        ParseProjectSource(ReadSourceText(project_file), project_file.string());
    // The project goes in before any resource, so a resource with the same name fails the clash
    // check below.
    archive.AddInMemory("mivo.zpb").data->Bytes() = project.Serialize();

    // The pages, built together so that jumps between them resolve.
    fs::path scen = fs::is_directory(src / "scenario") ? src / "scenario" : src;
    PageSourceFolder pages(scen);
    // The pages are kept because FilesNamedBy reads them later, and index k follows the order of
    // pages.Sources().
    std::vector<std::unique_ptr<TPage>> built;
    for (const PageSourceFolder::Source& source : pages.Sources()) {
        built.push_back(std::make_unique<TPage>());
        pages.Build(source, *built.back());
        archive.AddInMemory(source.page).data->Bytes() = built.back()->Serialize();
        ++report.pages;
    }

    // Resources as they are.
    std::vector<fs::path> resource_dirs;
    if (fs::is_directory(src / "resources")) resource_dirs.push_back(src / "resources");
    for (const std::string& d : more_resources) {
        if (!fs::is_directory(d)) throw Error(d + ": not a folder");
        resource_dirs.push_back(d);
    }
    for (const fs::path& dir : resource_dirs) {
        for (const std::string& name : ListFilesUnder(dir.string(), "")) {
            // Pictures in ordinary formats go in as the layered images games show.
            const std::string stored = StoredName(name);
            // Names are compared after conversion, so "a.png" next to "a.vkx", or a file present
            // in two folders, stops the build.
            if (archive.Find(stored))
                throw Error(SjisToUtf8(stored) + ": a resource has the name of a page, the project or another resource");
            const fs::path file = dir / SjisToUtf8(ReplaceBackslashes(name));
            if (const Conversion* c = ConversionOf(name)) {
                archive.AddInMemory(stored).data->Bytes() =
                    c->make(ReadSourceText(file), file.string(), project);
                if (std::string_view(c->to) == ".vkx") ++report.pictures;
            } else if (dir == src / "resources") {
                archive.AddEntry(name);
            } else {
                archive.AddInMemory(stored).data->Bytes() = ReadSourceText(file);
            }
            ++report.resources;
        }
    }

    // What the scenario names and nothing provides.
    auto packed = [&](const std::string& name) {
        // Slashes become backslashes before lookup. A name also counts as packed when its
        // converted form is stored, so "sky.png" is found as "sky.vkx".
        std::string n = name;
        for (size_t i = 0; i < n.size(); i += sjis::CharLen(n, i))
            if (n[i] == '/') n[i] = '\\';
        return archive.Find(n) || (ConversionOf(n) && archive.Find(StoredName(n)));
    };
    auto missing = [&](const std::string& where, const std::string& name) {
        report.missing.push_back(where + ": " + SjisToUtf8(name) +
                                 " is neither in the sources nor in the resources folders");
    };
    if (!packed(project.start_page))
        missing(project_file.string() + ": the start page", project.start_page);
    // The exit page is optional; the start page is always checked.
    if (!project.exit_page.empty() && !packed(project.exit_page))
        missing(project_file.string() + ": the exit page", project.exit_page);
    for (size_t k = 0; k < built.size(); ++k) {
        const PageSourceFolder::Source& source = pages.Sources()[k];
        std::vector<int> lines;
        for (const NamedFile& f : FilesNamedBy(*built[k])) {
            if (packed(f.name)) continue;
            // A source is scanned for line numbers only once, and only if it names something
            // missing.
            if (lines.empty())
                lines = ScanSourceTargets(ReadSourceText(source.file), source.file.string()).lines;
            // A command index beyond the scanned lines is reported without a line number.
            const size_t c = static_cast<size_t>(f.command);
            missing(source.file.string() +
                        (c < lines.size() ? ":" + std::to_string(lines[c]) : std::string()),
                    f.name);
        }
    }

    fs::create_directories(out_dir);
    TTpBigMemoryStream out;
    archive.SaveTo(out);
    WriteFileAtomically((fs::path(out_dir) / "game.dat").string(), out.Memory().Bytes());
    return report;
}

}  // namespace mivo
