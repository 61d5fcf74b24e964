/*
 * Converts films between bytes and TFilmFile, and derives what playback needs from them. ReadFilm
 * checks the magic, a three-digit version and the header, then reads each track's kind byte and
 * hands the rest to VisitTrack through Reader; WriteFilm mirrors this through Writer. PlayedFilm
 * turns a stored film into the form playback uses, undoing older versions' units and filling in
 * fields they lacked. FilmTimeline resolves each track's Previous link into a start frame and a
 * total length, and ReadFilm runs both on each film it returns.
 */
#include "graphics/film_file.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/byte_reader.hpp"
#include "core/error.hpp"
#include "graphics/film_fields.hpp"

namespace mivo {

namespace {

// A name's position in this list is its kind number, for both FilmTrackKindName and
// FilmTrackKindOf.
constexpr std::array<std::string_view, kFilmTrackKinds> kKindNames = {
    "image", "label", "box", "wipe", "sound", "tile", "particle", "fire"};
// Both are ten characters, the length ReadFilm compares and reads.
constexpr std::string_view kMagics[] = {"MivoCinema", "MivoMotion"};
// The smallest track record: the kind byte and the common header.
constexpr size_t kMinTrackBytes = 1 + 6 * 4 + 3;

// Reads the fields a visitor names, in order.
struct Reader {
    ByteReader& in;
    void Ints(const char*, std::initializer_list<int32_t*> v) {
        for (int32_t* p : v) *p = in.I32();
    }
    // Colours are stored as plain 32-bit integers; the separate call only matters to other
    // visitors.
    void Colours(const char* n, std::initializer_list<int32_t*> v) { Ints(n, v); }
    void Bytes(const char*, std::initializer_list<uint8_t*> v) {
        for (uint8_t* p : v) *p = in.U8();
    }
    // Motion values are stored as raw bytes; the word list only serves other visitors.
    void Words(const char* n, std::initializer_list<uint8_t*> v, std::span<const char* const>) {
        Bytes(n, v);
    }
    void Floats(const char*, std::initializer_list<double*> v) {
        for (double* p : v) *p = in.F64();
    }
    void Str(const char* name, std::string& s) {
        // Films write 0 for an empty string; a negative count is damage.
        const int32_t n = in.I32();
        if (n < 0) in.Fail(std::string("the string ") + name + " has a negative length");
        s = in.Bytes(static_cast<size_t>(n), "string");
    }
};

// Writes them back.
struct Writer {
    std::string& out;
    void Ints(const char*, std::initializer_list<int32_t*> v) {
        for (int32_t* p : v) PutI32(out, *p);
    }
    void Colours(const char* n, std::initializer_list<int32_t*> v) { Ints(n, v); }
    void Bytes(const char*, std::initializer_list<uint8_t*> v) {
        for (uint8_t* p : v) PutU8(out, *p);
    }
    void Words(const char* n, std::initializer_list<uint8_t*> v, std::span<const char* const>) {
        Bytes(n, v);
    }
    // Stores the double's bit pattern unchanged as a 64-bit integer, with no numeric conversion.
    void Floats(const char*, std::initializer_list<double*> v) {
        for (double* p : v) {
            uint64_t bits;
            std::memcpy(&bits, p, sizeof bits);
            PutI64(out, static_cast<int64_t>(bits));
        }
    }
    void Str(const char*, std::string& s) { PutStr(out, s); }
};

// Applied to the values as stored, before PlayedFilm doubles old frame numbers; FilmTimeline
// checks the doubled ends afterwards.
void CheckFrames(ByteReader& in, int32_t value, const char* what, size_t track) {
    if (value < 0 || value > kFilmMaxFrames)
        in.Fail("track " + std::to_string(track) + ": " + what + " " + std::to_string(value) +
                " frames is outside 0 to " + std::to_string(kFilmMaxFrames));
}

}  // namespace

// A kind outside the list gives an empty name rather than failing.
std::string_view FilmTrackKindName(int kind) {
    return kind >= 0 && kind < kFilmTrackKinds ? kKindNames[static_cast<size_t>(kind)]
                                               : std::string_view();
}

// Needs an exact, case-sensitive match and returns -1 when no kind has that name.
int FilmTrackKindOf(std::string_view name) {
    for (size_t i = 0; i < kKindNames.size(); ++i)
        if (kKindNames[i] == name) return static_cast<int>(i);
    return -1;
}

// Default values for a new track. A particle covers the whole film, while fire is a quarter of the
// film's width and 30 rows high at zoom 4, so a 640-wide film gives 160.
TFilmTrack NewFilmTrack(int kind, int32_t film_width, int32_t film_height) {
    TFilmTrack t;
    // Only the kind is stored here; ReadFilm puts back the full byte afterwards.
    t.KindByte = static_cast<uint8_t>(kind);
    switch (kind) {
        case FK_PARTICLE:
            t.StartWidth = t.EndWidth = film_width;
            t.StartHeight = t.EndHeight = film_height;
            break;
        case FK_FIRE:
            t.StartWidth = t.EndWidth = film_width / 4;
            t.StartHeight = t.EndHeight = 30;
            t.StartZoomX = t.EndZoomX = t.StartZoomY = t.EndZoomY = 4.0;
            break;
        default:
            break;
    }
    return t;
}

// Bytes that do not start with a known magic are not an error: the call returns an empty film and
// sets magic_ok to false if it is given. Input shorter than ten bytes fails the same comparison.
TFilmFile ReadFilm(std::string_view bytes, const std::string& name, bool* magic_ok) {
    TFilmFile film;
    if (magic_ok) *magic_ok = false;
    const std::string_view head = bytes.substr(0, 10);
    if (head != kMagics[0] && head != kMagics[1]) return film;
    if (magic_ok) *magic_ok = true;

    ByteReader in(bytes.data(), bytes.size(), name);
    film.Magic = in.Bytes(10, "magic");
    const std::string digits = in.Bytes(3, "version");
    int version = 0;
    // Digits are folded left to right, so "108" gives 108.
    for (char c : digits) {
        if (c < '0' || c > '9') in.Fail("the version is not three digits");
        version = version * 10 + (c - '0');
    }
    if (version < kFilmOldestVersion || version > kFilmNewestVersion)
        in.Fail("version " + digits + ", which this player does not read (it reads " +
                std::to_string(kFilmOldestVersion) + " to " + std::to_string(kFilmNewestVersion) +
                ")");
    film.Version = version;
    film.Width = in.I32();
    film.Height = in.I32();
    // The size is the screen the film was made for; its world is that big.
    if (film.Width < 0 || film.Height < 0 || film.Width > kFilmMaxSide ||
        film.Height > kFilmMaxSide)
        in.Fail("size " + std::to_string(film.Width) + " x " + std::to_string(film.Height) +
                " is outside 0 to " + std::to_string(kFilmMaxSide));
    film.BackColor = in.I32();
    // Relative appears after version 101, Origin after 103 and LoopStart after 105; fields missing
    // from the file keep TFilmFile's defaults.
    if (version > 101) film.Relative = in.U8();
    if (version > 103) {
        film.Origin.X = in.I32();
        film.Origin.Y = in.I32();
    }
    if (version > 105) {
        film.LoopStart = in.I32();
        if (film.LoopStart < 0 || film.LoopStart > kFilmMaxFrames)
            in.Fail("loop start " + std::to_string(film.LoopStart) + " is outside the film");
    }
    const size_t count = in.Count(in.I32(), kMinTrackBytes, "track count");
    film.Tracks.reserve(count);
    Reader reader{in};
    for (size_t i = 0; i < count; ++i) {
        const uint8_t kind_byte = in.U8();
        // Only the low seven bits name the kind. The top bit travels in KindByte and is written
        // back unchanged.
        if ((kind_byte & 0x7F) >= kFilmTrackKinds)
            in.Fail("track " + std::to_string(i) + " has kind " + std::to_string(kind_byte & 0x7F) +
                    ", which no film has");
        // The defaults matter for fields a record does not hold; a particle without a source, for
        // example, keeps the film's size.
        TFilmTrack t = NewFilmTrack(kind_byte & 0x7F, film.Width, film.Height);
        t.KindByte = kind_byte;
        film_fields::VisitTrack(reader, t, version);
        CheckFrames(in, t.Length, "length", i);
        CheckFrames(in, t.Start, "start", i);
        CheckFrames(in, t.Cycle, "cycle", i);
        film.Tracks.push_back(std::move(t));
    }
    // Continuing tracks must form chains that end, and the film must fit
    // in a day.
    try {
        FilmTimeline(PlayedFilm(film));
    } catch (const FormatError& e) {
        // The timeline itself is thrown away; only its errors matter here, re-thrown with the file
        // name in front.
        throw FormatError(name + ": " + e.what());
    }
    return film;
}

// Throws Error rather than FormatError, before any output is built, for a magic or version outside
// what ReadFilm accepts.
std::string WriteFilm(const TFilmFile& film) {
    if (film.Magic != kMagics[0] && film.Magic != kMagics[1])
        throw Error("a film begins with MivoCinema or MivoMotion, not \"" + film.Magic + "\"");
    if (film.Version < kFilmOldestVersion || film.Version > kFilmNewestVersion)
        throw Error("films are written in versions " + std::to_string(kFilmOldestVersion) + " to " +
                    std::to_string(kFilmNewestVersion) + ", not " + std::to_string(film.Version));
    // The version is written as its decimal digits right after the magic, where ReadFilm expects
    // exactly three.
    std::string out = film.Magic + std::to_string(film.Version);
    PutI32(out, film.Width);
    PutI32(out, film.Height);
    PutI32(out, film.BackColor);
    const int v = film.Version;
    if (v > 101) PutU8(out, film.Relative);
    if (v > 103) {
        PutI32(out, film.Origin.X);
        PutI32(out, film.Origin.Y);
    }
    if (v > 105) PutI32(out, film.LoopStart);
    PutI32(out, static_cast<int32_t>(film.Tracks.size()));
    Writer writer{out};
    // Each track is copied because the visitor needs writable field pointers, and film is const.
    for (TFilmTrack t : film.Tracks) {
        PutU8(out, t.KindByte);
        film_fields::VisitTrack(writer, t, v);
    }
    return out;
}

TFilmFile PlayedFilm(const TFilmFile& film) {
    // Works on a copy, so the stored film keeps its file units and can be written back as it was
    // read.
    TFilmFile p = film;
    const int v = film.Version;
    // Films of 30 frames per second: every frame number counts twice.
    if (v <= 106) p.LoopStart *= 2;
    for (TFilmTrack& t : p.Tracks) {
        if (v <= 106) {
            t.Length *= 2;
            t.Start *= 2;
            t.Cycle *= 2;
        }
        switch (t.Kind()) {
            case FK_IMAGE:
            case FK_TILE:
            case FK_LABEL:
                // Records before version 105 had a single zoom, so Y follows X.
                if (v < 105) {
                    t.StartZoomY = t.StartZoomX;
                    t.EndZoomY = t.EndZoomX;
                    t.ZoomYType = t.ZoomXType;
                }
                // Line spacing in these versions is unused bytes, so it is reset to 0.
                if (t.Kind() == FK_LABEL && v < 103) t.LineSpace = 0;
                // From version 101, a played tile uses its second clip in place of the picture
                // clip.
                if (t.Kind() == FK_TILE && v > 100) t.Clip = t.Clip2;
                break;
            case FK_SOUND:
                // Old volumes were hundredths of a decibel below full.
                if (v <= 107) {
                    // Example: -2500 becomes -250 + 1000 = 750; the division truncates toward
                    // zero.
                    t.StartVolume = t.StartVolume / 10 + 1000;
                    t.EndVolume = t.EndVolume / 10 + 1000;
                }
                break;
            default:
                break;
        }
    }
    return p;
}

// Expects a played film, so frame numbers are already in playback units.
TFilmTimeline FilmTimeline(const TFilmFile& played) {
    const size_t n = played.Tracks.size();
    TFilmTimeline tl;
    tl.Starts.assign(n, 0);
    tl.Predecessor.assign(n, -1);
    tl.Continued.assign(n, false);
    for (size_t i = 0; i < n; ++i) {
        const int32_t prev = played.Tracks[i].Previous;
        // A Previous outside the list counts as no predecessor, not as an error. Continued marks
        // each track that some other track follows.
        if (prev >= 0 && static_cast<size_t>(prev) < n) {
            tl.Predecessor[i] = prev;
            tl.Continued[static_cast<size_t>(prev)] = true;
        }
    }
    // Each chain is walked back to its first track; a walk longer than the
    // list has gone round in a circle.
    std::vector<int64_t> start(n, -1);
    std::vector<size_t> path;
    // Starts are memoised in start, so each chain is walked only once. The walk stops at the first
    // track whose start is known or that has no predecessor.
    for (size_t i = 0; i < n; ++i) {
        path.clear();
        size_t at = i;
        while (start[at] < 0 && tl.Predecessor[at] >= 0) {
            path.push_back(at);
            if (path.size() > n)
                throw FormatError("track " + std::to_string(i) +
                                  " continues a chain of tracks that runs in a circle");
            at = static_cast<size_t>(tl.Predecessor[at]);
        }
        // A chain's first track starts at its own Start, and each later track at its predecessor's
        // start plus length. Example: track 0 with Start 10 and Length 20, track 1 after 0 with
        // Length 5, and track 2 after 1 give starts 10, 30 and 35.
        if (start[at] < 0) start[at] = played.Tracks[at].Start;
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            const size_t prev = static_cast<size_t>(tl.Predecessor[*it]);
            start[*it] = start[prev] + played.Tracks[prev].Length;
            // Once a start passes the limit the walk stops. Tracks left at -1 or ending too late
            // then fail the check below.
            if (start[*it] > kFilmMaxFrames) break;
        }
    }
    int64_t frames = 0;
    for (size_t i = 0; i < n; ++i) {
        const int64_t end = start[i] + played.Tracks[i].Length;
        if (start[i] < 0 || end > kFilmMaxFrames)
            throw FormatError("track " + std::to_string(i) + " ends after frame " +
                              std::to_string(kFilmMaxFrames) + " (a day)");
        tl.Starts[i] = static_cast<int32_t>(start[i]);
        frames = std::max(frames, end);
    }
    // FrameCount is the latest end of any track, and 0 for a film without tracks. In the example
    // above, with Length 5 for track 2, it is 40.
    tl.FrameCount = static_cast<int32_t>(frames);
    return tl;
}

}  // namespace mivo
