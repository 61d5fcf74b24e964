/*
 * Finds a game's archives and reads its project file without running it, then loads every page the
 * archives and loose folder hold and passes each to a Collector. The Collector counts commands,
 * component kinds, system functions and font faces, and records each file a page names. CheckFiles
 * then opens every named file with the player's own readers, and keeps going until the files that
 * films and preview menus name have been read too. AuditTable and AuditJson render the resulting
 * GameAudit, and AllGood gives the verdict. Names stay CP932 in the audit and become UTF-8 only
 * when printed.
 */
#include "shell/game_audit.hpp"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

#include "components/world/base_list.hpp"
#include "components/world/kinds.hpp"
#include "core/error.hpp"
#include "core/message_text.hpp"
#include "core/sjis.hpp"
#include "core/text_encoding.hpp"
#include "data/loosefiles.hpp"
#include "data/pictures.hpp"
#include "data/prev_menu_file.hpp"
#include "data/streams.hpp"
#include "data/vrfiles.hpp"
#include "graphics/film_file.hpp"
#include "media/media_system.hpp"
#include "media/midiv.hpp"
#include "media/video_decoder.hpp"
#include "media/wave_file.hpp"
#include "platform/av_backend.hpp"
#include "platform/freetype_fonts.hpp"
#include "scenario/command.hpp"
#include "scenario/component_commands.hpp"
#include "scenario/named_files.hpp"
#include "scenario/page.hpp"
#include "scenario/project.hpp"
#include "scenario/project_file.hpp"
#include "script/mivo_parser.hpp"
#include "script/params.hpp"
#include "script/property_table.hpp"
#include "script/sysfuncs.hpp"
#include "shell/archive_discovery.hpp"
#include "shell/command_line.hpp"
#include "shell/game_settings.hpp"
#include "shell/ini_file.hpp"
#include "text/font_aliases.hpp"
#include "text/font_registration.hpp"
#include "text/fontpixels.hpp"

namespace mivo {

namespace {

// Uses counted by name, in the order of the player's own tables.
class UseCounter {
  public:
    // Only the first use of a key sets its name, place and supported flag; later uses only raise
    // the count. Since pages are counted in name order, "first" is the earliest page and line. The
    // map is keyed by the player's code number, so List returns entries in ascending code order,
    // not in the order they were first seen.
    void Add(int key, const std::string& name, bool supported, const std::string& where) {
        auto [it, fresh] = uses_.try_emplace(key);
        if (fresh) it->second = {name, 0, where, supported};
        ++it->second.count;
    }
    std::vector<AuditUse> List() const {
        std::vector<AuditUse> out;
        for (const auto& [key, use] : uses_) out.push_back(use);
        return out;
    }

  private:
    std::map<int, AuditUse> uses_;
};

std::string Where(const TPage& page, int command) {
    return page.name + ":" + std::to_string(page.At(command).LineNo);
}

// The expressions of a command, wherever its record keeps them.
void ForEachExpression(const TCommand& c,
                       const std::function<void(const script::TMivoParser&)>& visit) {
    const CommandSpec& spec = c.Spec();
    // Stops at whichever is shorter, the spec's fields or the record's, so neither is indexed past
    // its end. A present field may hold a single expression, a list and property expressions, all
    // visited; null entries are skipped.
    for (size_t f = 0; f < spec.fields.size() && f < c.fields.size(); ++f) {
        const CommandField& v = c.fields[f];
        if (!v.present) continue;
        if (v.expr) visit(*v.expr);
        for (const auto& e : v.list)
            if (e) visit(*e);
        for (const auto& [id, e] : v.props)
            if (e) visit(*e);
    }
}

// The string constants of an expression (a face's name, say).
std::vector<std::string> StringConstants(const script::TMivoParser& e) {
    std::vector<std::string> out;
    // Only literal string operands are kept: a TParamVar operand names a variable even when its
    // kind is PT_STR, so it is excluded.
    for (const script::TOpeData& op : e.Operations())
        for (const auto& operand : op.Operands)
            if (operand->GetKind() == script::PT_STR &&
                !dynamic_cast<const script::TParamVar*>(operand.get()))
                out.push_back(operand->AsStr());
    return out;
}

// The kind a CreateObject call names by a constant; -1 when the kind is
// worked out at run time.
int ConstantKind(const script::TOpeData& op) {
    // Only a literal integer first operand counts as a constant kind; a variable, a non-integer or
    // a call with no operands gives -1.
    if (op.Operands.empty()) return -1;
    const script::TCustomParam& first = *op.Operands[0];
    if (dynamic_cast<const script::TParamVar*>(&first) || first.GetKind() != script::PT_INT)
        return -1;
    return first.AsInt();
}

// Holds references to the file manager and the face manager, so both must outlive it. image_key is
// passed on to picture decoding.
struct Collector {
    Collector(TVrFileManager& f, int32_t key, TFontPixelManager& offered)
        : files(f), image_key(key), fonts(offered) {}

    TVrFileManager& files;
    int32_t image_key = 0;
    TFontPixelManager& fonts;
    UseCounter commands, kinds, functions;
    // Keyed lower-cased, so "BG.PNG" and "bg.png" are one entry, which keeps the spelling and
    // place of the first mention.
    std::map<std::string, AuditFile> named;  // by lower-cased name
    std::map<std::string, AuditUse> faces;   // by name as written

    // A face is looked up only the first time its exact spelling appears. It is known when it is
    // installed or when any offered name matches it under sjis::SameText. Entries are keyed by the
    // spelling as written, so two spellings that differ only in case get separate rows even though
    // both match.
    void NameFace(const std::string& face, const std::string& where) {
        if (face.empty()) return;
        auto [it, fresh] = faces.try_emplace(face);
        if (fresh) {
            std::vector<std::string> offered;
            fonts.GetFontNames(offered, false);
            const bool known =
                fonts.FindInstalledFont(face) ||
                std::any_of(offered.begin(), offered.end(),
                            [&](const std::string& n) { return sjis::SameText(n, face); });
            it->second = {face, 0, where, known};
        }
        ++it->second.count;
    }

    void CountPage(const TPage& page) {
        // Static, so the function's index is looked up once per process, not once per page.
        static const int kCreateObject = script::FindSysFunction("CreateObject");
        for (int i = 0; i < page.CommandCount(); ++i) {
            const TCommand& c = page.At(i);
            const std::string where = Where(page, i);
            // Every command counts toward its code. Its component kind is counted only when it
            // falls inside the range CountKind accepts.
            commands.Add(c.Code(), c.Spec().name, CommandHandled(c.Code()), where);
            CountKind(KindOfCommand(c.Code()), where);
            // Faces come only from string constants in PR_FONTNAME property expressions; a face
            // computed at run time is not seen.
            for (const CommandField& v : c.fields)
                for (const auto& [id, e] : v.props)
                    if (id == PR_FONTNAME && e)
                        for (const std::string& face : StringConstants(*e)) NameFace(face, where);
            ForEachExpression(c, [&](const script::TMivoParser& e) {
                for (const script::TOpeData& op : e.Operations()) {
                    // Only calls whose index lies below kSysFuncCount are counted as system
                    // functions.
                    if (op.Code != script::ocFunc || op.Function >= script::kSysFuncCount) continue;
                    functions.Add(op.Function, script::SysFunction(op.Function).name,
                                  TProject::ProvidesFunction(op.Function), where);
                    // A CreateObject call with a constant kind also counts as a use of that kind,
                    // at the call's page and line.
                    if (op.Function == kCreateObject) CountKind(ConstantKind(op), where);
                }
            });
        }
        // Each file the page names is recorded with the page and line of the command that names
        // it.
        for (const NamedFile& f : FilesNamedBy(page)) Name(f.name, Where(page, f.command));
    }

    void CountKind(int kind, const std::string& where) {
        // Kinds outside the range between LT_NONE and kComponentKinds (both ends excluded) are
        // dropped without a count.
        if (kind <= LT_NONE || kind >= kComponentKinds) return;
        kinds.Add(kind, ComponentKindInfoOf(kind).name, TMivoBaseList::CanBuildKind(kind), where);
    }

    void Name(const std::string& name, const std::string& where) {
        if (name.empty()) return;
        // Files carry no count: a later mention changes neither the recorded name nor its place.
        auto [it, fresh] = named.try_emplace(sjis::LowerCase(name));
        if (!fresh) return;
        it->second.name = name;
        it->second.first = where;
    }

    // Reads every file named so far, and the files the films and preview
    // menus among them name in turn.
    void CheckFiles() {
        // Check always sets a non-empty format ("other" at worst), so no file is checked twice.
        // Probing a film or preview menu can add new entries with an empty format, and the next
        // pass picks them up. The loop ends on the first pass that finds nothing pending. The
        // pointers stay valid while Name inserts, because inserting into a std::map does not move
        // existing elements.
        for (bool more = true; more;) {
            more = false;
            std::vector<AuditFile*> pending;
            for (auto& [key, f] : named)
                if (f.format.empty()) pending.push_back(&f);
            for (AuditFile* f : pending) {
                Check(*f);
                more = true;
            }
        }
    }

    void Check(AuditFile& f) {
        // The extension is lower-cased before the lookup, so "BG.PNG" becomes ".png", which gives
        // "picture".
        const std::string ext = sjis::LowerCase(GameExtensionOf(f.name));
        f.format = FormatOf(ext);
        // A missing file is never probed, so readable stays false and problem explains why.
        f.found = files.Exists(f.name);
        if (!f.found) {
            f.problem = "not found in the archives or among the loose files";
            return;
        }
        // Any exception a reader throws becomes the problem text; the file counts as readable only
        // when that text is empty.
        try {
            f.problem = Probe(f, ext);
        } catch (const std::exception& e) {
            f.problem = EnglishMessage(e.what());
        }
        f.readable = f.problem.empty();
    }

    static std::string FormatOf(const std::string& ext) {
        static const std::map<std::string, std::string> kFormats = {
            {".vkx", "picture"},      {".png", "picture"},  {".bmp", "picture"},
            {".jpg", "picture"},      {".jpeg", "picture"}, {".gif", "picture"},
            {".wav", "sound"},        {".ogg", "sound"},    {".wma", "sound"},
            {".mp3", "sound"},        {".mid", "midi"},     {".midi", "midi"},
            {".avi", "movie"},        {".mpg", "movie"},    {".mpeg", "movie"},
            {".wmv", "movie"},        {".asf", "movie"},    {".zmt", "film"},
            {".zpm", "preview menu"}, {".zft", "font"},     {".zsb", "page"},
            {".cur", "cursor"},       {".ani", "cursor"},   {".map", "map"}};
        auto it = kFormats.find(ext);
        return it == kFormats.end() ? "other" : it->second;
    }

    // Empty when the player's reader takes the file; else why not.
    std::string Probe(const AuditFile& f, const std::string& ext) {
        const std::string& name = f.name;
        if (f.format == "picture") {
            // The reader returns nullopt for a name the files do not hold, rather than throwing; a
            // false result from LoadGamePicture is reported as "no picture".
            const GameFileBytes read = [this](const std::string& n) -> std::optional<std::string> {
                if (!files.Exists(n)) return std::nullopt;
                return files.ReadAll(n);
            };
            return LoadGamePicture(read, name, image_key) ? "" : "no picture";
        }
        if (f.format == "sound") {
            // Read as the player plays it: through a window on the file, so
            // that a long piece of music is not taken into memory whole.
            std::unique_ptr<TStream> source = OpenMediaSource(files, name);
            // For sound, the test is only that the decoder or back end can be built on the file
            // without throwing. The object is dropped at once, and a failure reaches Check as an
            // exception.
            if (ext == ".wav") {
                TWaveDecoder decoder(std::move(source), name);
            } else {
                TAvMediaBackend backend;
                if (ext == ".ogg")
                    backend.OpenOgg(std::move(source), true, name);
                else
                    backend.OpenWmp(std::move(source), name);
            }
            return "";
        }
        if (f.format == "midi") {
            // Whatever Damage returns becomes the problem text directly, so an empty string means
            // the song is readable.
            TMidiV song;
            song.Parse(files.ReadAll(name));
            return song.Damage();
        }
        if (f.format == "movie") {
            // Movies are reported unreadable without being opened when this player cannot build
            // video components.
            if (!TMivoBaseList::CanBuildKind(LT_VIDEO)) return "this player does not show movies";
            // Opened as the player opens it, and its first picture decoded.
            TAvMediaBackend backend;
            auto video = backend.OpenVideo(OpenMediaSource(files, name), name, true);
            int32_t start = 0, end = 0;
            // Failure to decode the first picture uses the decoder's own reason if it gives one,
            // and a fixed message otherwise.
            if (!video->Decode(start, end))
                return video->Problem().empty() ? "a movie without pictures" : video->Problem();
            return "";
        }
        // Reading the film checks that it parses. Image, tile, particle and sound tracks name
        // files resolved relative to the film, label tracks name a face, and wipe pictures are
        // resolved their own way. All of these are recorded with the film's name as their place.
        if (f.format == "film") {
            const TFilmFile film = ReadFilm(files.ReadAll(name), name);
            for (const TFilmTrack& t : film.Tracks) {
                const bool names_file = t.Kind() == FK_IMAGE || t.Kind() == FK_TILE ||
                                        t.Kind() == FK_PARTICLE || t.Kind() == FK_SOUND;
                if (t.Kind() == FK_LABEL) NameFace(t.FontName, name);
                if (names_file && !t.Source.empty()) Name(FilmRelativeName(name, t.Source), name);
                if (!t.WipePicture.empty()) Name(FilmWipePictureName(name, t.WipePicture), name);
            }
            return "";
        }
        // Every picture and effect name set on any button is resolved relative to the menu and
        // queued for checking; empty names are skipped.
        if (f.format == "preview menu") {
            const TContSelList menu = ReadPrevMenu(files.ReadAll(name), name);
            for (const TContSelButton& b : menu.Buttons)
                for (const std::string* n :
                     {&b.Normal, &b.Hover, &b.Leave, &b.Click, &b.Disabled, &b.DisabledHover,
                      &b.DisabledLeave, &b.HoverEffect, &b.LeaveEffect, &b.ClickEffect,
                      &b.DisabledHoverEffect, &b.DisabledLeaveEffect, &b.Selected, &b.SelectedHover,
                      &b.SelectedLeave, &b.SelectedHoverEffect, &b.SelectedLeaveEffect,
                      &b.SelectedClickEffect, &b.DeselectedClickEffect})
                    if (!n->empty()) Name(FilmRelativeName(name, *n), name);
            return "";
        }
        // A page named as a file is only test-loaded; its commands are counted only through
        // PageNames in AuditGame.
        if (f.format == "page") {
            TPage page;
            page.Load(files.ReadAll(name), name);
            return "";
        }
        // Cursors, maps, pixel fonts and other files: found is all that is
        // asked here.
        return "";
    }
};

// Every page the archives and the loose files hold, by name without regard
// to case (the first of a name wins, as it does for the player).
std::vector<std::string> PageNames(TVrFileManager& files) {
    // Archives are scanned in order, then the loose folder, and try_emplace keeps the first
    // spelling of each lower-cased name. The output is sorted by lower-cased name.
    std::map<std::string, std::string> pages;
    auto add = [&](const std::string& n) {
        if (sjis::LowerCase(GameExtensionOf(n)) == ".zsb") pages.try_emplace(sjis::LowerCase(n), n);
    };
    for (int a = 0; a < files.ArchiveCount(); ++a) {
        TVrFileCollection& archive = files.Archive(a);
        for (int i = 0; i < archive.Count(); ++i) add(archive[i].Name());
    }
    if (!files.LooseDirectory().empty())
        for (const std::string& n : ListFilesUnder(files.LooseDirectory(), "")) add(n);
    std::vector<std::string> out;
    for (const auto& [key, name] : pages) out.push_back(name);
    return out;
}

}  // namespace

// Fails on any page that could not be read, any unsupported command, kind, function or face, and
// any missing or unreadable file.
bool GameAudit::AllGood() const {
    if (!problems.empty()) return false;
    for (const auto* list : {&commands, &kinds, &functions, &fonts})
        for (const AuditUse& u : *list)
            if (!u.supported) return false;
    for (const AuditFile& f : files)
        if (!f.found || !f.readable) return false;
    return true;
}

GameAudit AuditGame(const std::string& data) {
    if (!std::filesystem::exists(data)) throw Error(data + ": no such folder or file");
    // The faces the player would offer this game: installed ones, those the
    // game's settings alias, and the pixel fonts its archives carry.
    PlayerOptions as_run;
    // Options are built as if the player were started on this path, so DataDirectory finds the
    // same game folder and settings file the player would.
    as_run.data = {data};
    const TIniFile ini = TIniFile::Load(GameSettings::FindFile(DataDirectory(as_run)));
    FontServiceOptions face_options;
    face_options.aliases.ApplySettings(ini.ReadSection(kFontAliasSection));
    const std::unique_ptr<IFontService> face_service = CreateFreeTypeFontService(face_options);
    TPixelFontManager pixel_faces;
    TFontTempFiles face_files;
    TFontPixelManager faces(*face_service, pixel_faces);
    // The default-fonts-only setting is honoured so that the font verdict matches what the player
    // would offer.
    if (GameSettings::From(ini).default_fonts_only) faces.KeepDefaultFontsOnly();
    TVrFileManager files;
    // Set before DiscoverArchives, so each archive's pixel fonts are registered as it is added and
    // its faces count as known.
    files.on_archive_added = [&](TVrFileCollection* a) {
        RegisterArchivePixelFonts(files, a, pixel_faces, face_files);
    };
    DiscoverArchives(files, {data}, data);
    if (!files.Exists("mivo.zpb"))
        throw Error(data + ": no project file (mivo.zpb) in its archives or folder: not a game");
    const TProjectSetting setting = TProjectSetting::Parse(files.ReadAll("mivo.zpb"), "mivo.zpb");

    GameAudit audit;
    audit.game = data;
    Collector c(files, setting.image_key, faces);
    // The start and exit pages are named with "mivo.zpb" as their place, so a missing one shows up
    // as a missing file.
    c.Name(setting.start_page, "mivo.zpb");
    c.Name(setting.exit_page, "mivo.zpb");
    for (const std::string& name : PageNames(files)) {
        audit.pages.push_back(name);
        TPage page;
        // A page that fails to load stays in pages and is added to problems, but its commands go
        // uncounted; the audit carries on.
        try {
            page.Load(files.ReadAll(name), name);
        } catch (const std::exception& e) {
            audit.problems.push_back(SjisToUtf8(name) + ": " + EnglishMessage(e.what()));
            continue;
        }
        c.CountPage(page);
    }
    // Run after every page has been counted, so each name a page gives is already pending.
    c.CheckFiles();
    audit.commands = c.commands.List();
    audit.kinds = c.kinds.List();
    audit.functions = c.functions.List();
    // Files come out ordered by lower-cased name, faces by the name as written.
    for (auto& [key, f] : c.named) audit.files.push_back(f);
    for (auto& [key, face] : c.faces) audit.fonts.push_back(face);
    return audit;
}

namespace {

std::string Utf8(const std::string& sjis) {
    return SjisToUtf8(sjis);
}

std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (unsigned char ch : s) {
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += static_cast<char>(ch);
        } else if (ch < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", ch);
            out += buf;
        } else {
            out += static_cast<char>(ch);
        }
    }
    return out + "\"";
}

// Each entry goes on its own line, indented four spaces; an empty list prints as "[]".
std::string JsonUses(const std::vector<AuditUse>& uses) {
    std::string out = "[";
    for (size_t i = 0; i < uses.size(); ++i) {
        const AuditUse& u = uses[i];
        out += std::string(i ? "," : "") + "\n    {\"name\": " + JsonString(Utf8(u.name)) +
               ", \"count\": " + std::to_string(u.count) +
               ", \"first\": " + JsonString(Utf8(u.first)) +
               ", \"supported\": " + (u.supported ? "true" : "false") + "}";
    }
    return out + (uses.empty() ? "]" : "\n  ]");
}

// The columns a cell takes in a terminal: a game's names are CP932, where
// a character of two bytes is a wide one and a character of one byte
// (half-width kana too) is narrow.
size_t ShownWidth(const std::string& utf8) {
    // The byte count in CP932 serves as the column count: "画像.png" takes 2 + 2 + 4 = 8 columns.
    return Utf8ToSjis(utf8).size();
}

// Every cell but the last is padded to its column width and followed by two spaces; the last cell
// is not padded, so lines end without trailing spaces. A cell "ok" in a column 8 wide gets 6 + 2
// spaces.
std::string Row(const std::vector<std::string>& cells, const std::vector<size_t>& widths) {
    std::string line;
    for (size_t i = 0; i < cells.size(); ++i) {
        line += cells[i];
        if (i + 1 == cells.size()) break;
        const size_t shown = ShownWidth(cells[i]);
        line += std::string(widths[i] > shown ? widths[i] - shown : 0, ' ') + "  ";
    }
    return line + "\n";
}

// The header row sets the number of columns, and each row is indexed against those widths, so
// every row must have as many cells as the header.
std::string Table(const std::string& title, const std::vector<std::vector<std::string>>& rows) {
    if (rows.empty()) return title + ": none\n\n";
    std::vector<size_t> widths(rows[0].size(), 0);
    for (const auto& r : rows)
        for (size_t i = 0; i < r.size(); ++i) {
            widths[i] = std::max(widths[i], ShownWidth(r[i]));
        }
    std::string out = title + ":\n";
    for (const auto& r : rows) out += "  " + Row(r, widths);
    return out + "\n";
}

std::string UseTable(const std::string& title, const std::string& what,
                     const std::vector<AuditUse>& uses) {
    // The header row is always built; when there are no uses an empty list goes to Table instead,
    // which prints "title: none".
    std::vector<std::vector<std::string>> rows = {{what, "uses", "first", "status"}};
    for (const AuditUse& u : uses)
        rows.push_back({Utf8(u.name), std::to_string(u.count), Utf8(u.first),
                        u.supported ? "ok" : "NOT SUPPORTED"});
    return Table(title, uses.empty() ? std::vector<std::vector<std::string>>{} : rows);
}

}  // namespace

std::string AuditTable(const GameAudit& a) {
    std::string out = "Game: " + a.game + " (" + std::to_string(a.pages.size()) + " pages)\n\n";
    out += UseTable("Commands", "command", a.commands);
    out += UseTable("Component kinds", "kind", a.kinds);
    out += UseTable("System functions", "function", a.functions);
    std::vector<std::vector<std::string>> faces = {{"face", "uses", "first", "status"}};
    for (const AuditUse& u : a.fonts)
        faces.push_back({Utf8(u.name), std::to_string(u.count), Utf8(u.first),
                         u.supported ? "ok" : "NOT INSTALLED (a similar face stands in)"});
    out += Table("Fonts", a.fonts.empty() ? std::vector<std::vector<std::string>>{} : faces);
    std::vector<std::vector<std::string>> rows = {{"file", "format", "first", "status"}};
    for (const AuditFile& f : a.files)
        rows.push_back({Utf8(f.name), f.format, Utf8(f.first),
                        !f.found     ? "MISSING"
                        : f.readable ? "ok"
                                     : "UNREADABLE: " + f.problem});
    out += Table("Files", a.files.empty() ? std::vector<std::vector<std::string>>{} : rows);
    // These lines are already UTF-8, since AuditGame converted each page name as it recorded the
    // problem.
    for (const std::string& p : a.problems) out += "Page not read: " + p + "\n";
    out += a.AllGood() ? "Everything this game uses is supported and found.\n"
                       : "Something this game uses is not supported or not found (see above).\n";
    return out;
}

std::string AuditJson(const GameAudit& a) {
    std::string out = "{\n  \"pages\": [";
    for (size_t i = 0; i < a.pages.size(); ++i)
        out += std::string(i ? ", " : "") + JsonString(Utf8(a.pages[i]));
    out += "],\n  \"commands\": " + JsonUses(a.commands) + ",\n  \"kinds\": " + JsonUses(a.kinds) +
           ",\n  \"functions\": " + JsonUses(a.functions) + ",\n  \"fonts\": " + JsonUses(a.fonts) +
           ",\n  \"files\": [";
    for (size_t i = 0; i < a.files.size(); ++i) {
        const AuditFile& f = a.files[i];
        // Names and first places are converted from CP932; format and problem are written as they
        // are.
        out += std::string(i ? "," : "") + "\n    {\"name\": " + JsonString(Utf8(f.name)) +
               ", \"format\": " + JsonString(f.format) +
               ", \"first\": " + JsonString(Utf8(f.first)) +
               ", \"found\": " + (f.found ? "true" : "false") +
               ", \"readable\": " + (f.readable ? "true" : "false") +
               ", \"problem\": " + JsonString(f.problem) + "}";
    }
    out += std::string(a.files.empty() ? "]" : "\n  ]") + ",\n  \"problems\": [";
    for (size_t i = 0; i < a.problems.size(); ++i)
        out += std::string(i ? ", " : "") + JsonString(a.problems[i]);
    // "ok" is the same verdict AllGood gives for the table.
    out += std::string("],\n  \"ok\": ") + (a.AllGood() ? "true" : "false") + "\n}\n";
    return out;
}

}  // namespace mivo
