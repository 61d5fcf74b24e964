// mivotool film: what a keyframe film holds, its readable text form, and
// the film made again from that text.
#include <cstdio>
#include <string>

#include "core/error.hpp"
#include "core/text_encoding.hpp"
#include "data/atomic_file.hpp"
#include "graphics/film_file.hpp"
#include "tool.hpp"

namespace mivotool {

namespace {

using namespace mivo;

const char kHelp[] =
    "usage: mivotool film info FILE.zmt\n"
    "       mivotool film dump FILE.zmt [OUT.txt]\n"
    "       mivotool film build SOURCE.txt OUT.zmt\n"
    "\n"
    "info: the film's size, length in frames (60 a second) and version, then one\n"
    "line a track: its number, kind, the frames it shows, what it continues, and\n"
    "its source (a picture, a sound, a caption's text).\n"
    "dump: the film as text, one named field a line (docs/formats/films.md), on\n"
    "standard output or into OUT.txt. Edit it (a caption's text, a picture's\n"
    "name, a position) and make the film again with build.\n"
    "build: the film of a text, in the version its first line names; dumping\n"
    "a film and building the text gives the same bytes.\n";

// Reads the whole file and parses it. ReadFilm reports through is_film whether the bytes are a
// keyframe film at all; anything else becomes an Error naming the path instead of being returned
// as a film.
TFilmFile ReadFilmFile(const std::string& path) {
    const std::string bytes = ReadFileBytes(path);
    bool is_film = false;
    TFilmFile film = ReadFilm(bytes, path, &is_film);
    if (!is_film) throw Error(path + ": not a keyframe film (it begins with neither MivoCinema nor MivoMotion)");
    return film;
}

// What a track shows, in a few words.
std::string Source(const TFilmTrack& t) {
    // Labels show their quoted text. Wipes show their kind number, plus the picture when one is
    // set. Boxes and fire tracks show nothing, and every other kind shows its source name. All
    // names are converted from Shift_JIS.
    switch (t.Kind()) {
        case FK_LABEL: return "\"" + SjisToUtf8(t.Text) + "\"";
        case FK_WIPE: return "transition " + std::to_string(t.WipeKind) + (t.WipePicture.empty() ? "" : " " + SjisToUtf8(t.WipePicture));
        case FK_BOX:
        case FK_FIRE: return "";
        default: return SjisToUtf8(t.Source);
    }
}

int Info(const std::string& path) {
    const TFilmFile film = ReadFilmFile(path);
    // Track lines use the played film and its timeline for numbers, starts and predecessors. The
    // header line reports the stored film's magic, version and track count, so that count can
    // differ from the number of lines that follow.
    const TFilmFile played = PlayedFilm(film);
    const TFilmTimeline tl = FilmTimeline(played);
    // Frames are counted at 60 a second, so 150 frames prints 2.50 s. Versions up to 106 get a
    // note that they were made at 30 frames a second.
    std::printf("%s: %s %d, %d x %d, %d frames (%.2f s)%s, %zu tracks\n", path.c_str(), film.Magic.c_str(),
                film.Version, film.Width, film.Height, tl.FrameCount, tl.FrameCount / 60.0,
                film.Version <= 106 ? ", made at 30 frames a second" : "", film.Tracks.size());
    for (size_t i = 0; i < played.Tracks.size(); ++i) {
        const TFilmTrack& t = played.Tracks[i];
        // The last frame is start + length − 1, computed in 64 bits; start 10 and length 5 print
        // "frames 10-14 (5)".
        std::string line = "track " + std::to_string(i) + "\t" + std::string(FilmTrackKindName(t.Kind())) + "\tframes " +
                           std::to_string(tl.Starts[i]) + "-" + std::to_string(int64_t(tl.Starts[i]) + t.Length - 1) +
                           " (" + std::to_string(t.Length) + ")";
        // A negative predecessor means the track continues no other track, and the column is left
        // out.
        if (tl.Predecessor[i] >= 0) line += "\tcontinues " + std::to_string(tl.Predecessor[i]);
        const std::string source = Source(t);
        if (!source.empty()) line += "\t" + source;
        std::printf("%s\n", line.c_str());
    }
    return kOk;
}

int Dump(const Args& a) {
    // a[1] is the film. With a third argument the text goes into that file through a temporary
    // file instead of to stdout.
    const std::string text = FilmToText(ReadFilmFile(a[1]));
    if (a.size() == 3) {
        WriteFileAtomically(a[2], text);
        return kOk;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    return kOk;
}

int Build(const std::string& source, const std::string& out) {
    // The text is parsed and turned into film bytes first; only bytes that read back as a film
    // below are written to out.
    const TFilmFile film = FilmFromText(ReadFileBytes(source), source);
    const std::string bytes = WriteFilm(film);
    // What cannot play (tracks that continue each other in a circle, a film
    // longer than a day) is refused here, naming the source.
    try {
        ReadFilm(bytes, source);
    } catch (const FormatError& e) {
        // The FormatError's message is rethrown as a plain Error with the same text.
        throw Error(e.what());
    }
    WriteFileAtomically(out, bytes);
    return kOk;
}

// Each subcommand is matched together with its argument count. A known subcommand with the wrong
// count gets the same UsageError as an unknown one.
int Run(const Args& a) {
    if (a.empty()) throw UsageError("which film command: info, dump or build?");
    if (a[0] == "info" && a.size() == 2) return Info(a[1]);
    if (a[0] == "dump" && (a.size() == 2 || a.size() == 3)) return Dump(a);
    if (a[0] == "build" && a.size() == 3) return Build(a[1], a[2]);
    throw UsageError("unknown film command or wrong number of arguments");
}

}  // namespace

const std::vector<Command>& FilmCommands() {
    static const std::vector<Command> commands = {
        {"film", "keyframe films: info, dump as text, build from text", kHelp, Run},
    };
    return commands;
}

}  // namespace mivotool
