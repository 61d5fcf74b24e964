#pragma once
// Keyframe films (".zmt") as stored: a header and a list of tracks, each
// animating one thing (a picture, a tiled picture, a rectangle, a caption, a
// particle emitter, a fire, a sound or a screen transition) between a start
// and an end keyframe on a time line of 60 frames per second.
//
// `TFilmFile` keeps every field exactly as the file has it (older versions'
// frame numbers undoubled, their volumes unconverted, fields they skip kept
// as read), so that reading and writing again gives the same bytes and the
// text form shows what is stored. `PlayedFilm` turns it into the values a
// player uses. Reading, writing and the text form walk one description of
// the fields per track kind (`VisitFilmTrack`), so they cannot disagree.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mivo {

// The track kinds (the kind byte masked with 0x7F).
enum FilmTrackKind : uint8_t {
    FK_IMAGE = 0,
    FK_LABEL = 1,
    FK_BOX = 2,
    FK_WIPE = 3,
    FK_SOUND = 4,
    FK_TILE = 5,
    FK_PARTICLE = 6,
    FK_FIRE = 7,
};
inline constexpr int kFilmTrackKinds = 8;
// "image", "label", "box", "wipe", "sound", "tile", "particle", "fire"; ""
// beyond the table.
std::string_view FilmTrackKindName(int kind);
// -1 for a name no kind has.
int FilmTrackKindOf(std::string_view name);

// The versions read and written: 100 to 109. Files of version 106 and below
// were made at 30 frames per second.
inline constexpr int kFilmOldestVersion = 100;
inline constexpr int kFilmNewestVersion = 109;
// No film runs longer than a day; a longer one is damaged data.
inline constexpr int32_t kFilmMaxFrames = 24 * 60 * 60 * 60;
// Nor is it bigger than a game's screen can be.
inline constexpr int32_t kFilmMaxSide = 8192;

struct TFilmPoint {
    int32_t X = 0, Y = 0;
};

// A clip rectangle animated from a start to an end (size 0: no clip).
struct TFilmClip {
    TFilmPoint StartPos, StartSize, EndPos, EndSize;
    uint8_t XType = 0, YType = 0;
};

// Motion trails: how often an afterimage is left and how long it lasts.
struct TFilmBlur {
    int32_t StartSpan = 0, StartDelay = 0, EndSpan = 0, EndDelay = 0;
};

// One track as stored. Each kind uses the fields its record has; the rest
// keep their values at creation.
struct TFilmTrack {
    uint8_t KindByte = FK_IMAGE;  // as stored; the kind is its low 7 bits
    int Kind() const { return KindByte & 0x7F; }

    // ---- the common header
    int32_t Previous = -1;  // index of the track this one continues; outside the list: none
    int32_t Length = 0;
    int32_t Reserved = 0;
    int32_t Start = 0;
    int32_t Cycle = 0;
    int32_t Priority = 0;
    uint8_t FlipH = 0, FlipV = 0, OtherBase = 0;

    // ---- pictures, tiles, captions, rectangles, particles, fire
    TFilmPoint Anchor;
    TFilmPoint StartPos, EndPos;
    uint8_t XType = 0, YType = 0;
    int32_t StartAngle = 0, EndAngle = 0;
    uint8_t AngleType = 0;
    double StartZoomX = 1.0, EndZoomX = 1.0, StartZoomY = 1.0, EndZoomY = 1.0;
    uint8_t ZoomXType = 0, ZoomYType = 0;
    int32_t StartAlpha = 0, EndAlpha = 0;  // 0 means opaque (255)
    TFilmClip Clip;
    TFilmBlur Blur;
    std::string Source;  // picture, tile, particle source; the sound's file
    // tiles and rectangles (also particles and fire)
    int32_t StartWidth = 100, StartHeight = 100, EndWidth = 100, EndHeight = 100;
    int32_t StartScrollX = 0, StartScrollY = 0, EndScrollX = 0, EndScrollY = 0;
    uint8_t ScrollXType = 0, ScrollYType = 0;
    int32_t DistanceX = 0, DistanceY = 0;
    TFilmClip Clip2;  // a tile's second clip block, which counts
    // rectangles
    int32_t StartColor = 0, EndColor = 0, StartBorderWidth = 0, EndBorderWidth = 0;
    int32_t StartBorderColor = 0, EndBorderColor = 0;
    // captions
    std::string Text, FontName;
    uint8_t AntiAlias = 0, FontStyle = 0, HAlign = 0;
    int32_t FontHeight = 12, LineSpace = 0, FontColor = 0xFFFFFF;
    // transitions
    uint8_t WipeKind = 1;
    std::string WipePicture;
    int32_t WipeParam0 = 0, WipeParam1 = 0;
    uint8_t WipeReverse = 0;
    // sounds
    int32_t StartVolume = 1000, EndVolume = 1000, StartBalance = 0, EndBalance = 0;
    uint8_t VolumeType = 0, BalanceType = 0;
    // particles
    uint8_t PartMotion = 0;
    int32_t Index = 0;
    int32_t StartInterval = 100, EndInterval = 100, StartSpread = 1, EndSpread = 1;
    TFilmPoint StartEmitter, EndEmitter;
    TFilmPoint StartRange{1, 1}, EndRange{1, 1};
    uint8_t EmitterXType = 0, EmitterYType = 0;
    double StartParam[3] = {0, 0, 0}, EndParam[3] = {0, 0, 0};
    // fire
    int32_t Power = 100;
};

struct TFilmFile {
    std::string Magic = "MivoCinema";  // or "MivoMotion"; both read alike
    int Version = kFilmNewestVersion;
    int32_t Width = 0, Height = 0;
    int32_t BackColor = -1;  // 0x00BBGGRR, -1 none
    uint8_t Relative = 0;
    TFilmPoint Origin;
    int32_t LoopStart = 0;
    std::vector<TFilmTrack> Tracks;
};

// A track of a new film of the given size, with every field at its value
// at creation.
TFilmTrack NewFilmTrack(int kind, int32_t film_width, int32_t film_height);

// Reads a film. A file whose first ten bytes are neither magic is no film:
// `magic_ok` (when given) becomes false and an empty film comes back. Damaged
// data (cut short, a version this player does not know, absurd counts or
// lengths, a kind beyond the table, continuing tracks that run in a circle)
// raises a FormatError naming `name` and what is wrong.
TFilmFile ReadFilm(std::string_view bytes, const std::string& name, bool* magic_ok = nullptr);
// The bytes of a film in its Version's layout.
std::string WriteFilm(const TFilmFile& film);

// The film as it plays: frame numbers and lengths of 30-frames-per-second
// versions doubled, old volumes converted, fields older versions lack taken
// from their neighbours, a tile's second clip block in place of its first.
TFilmFile PlayedFilm(const TFilmFile& film);

// Where each track of a played film starts (continuing tracks start where
// their predecessor ends), and the film's length in frames.
struct TFilmTimeline {
    std::vector<int32_t> Starts;
    std::vector<int32_t> Predecessor;  // -1 for none
    std::vector<bool> Continued;       // another track continues this one
    int32_t FrameCount = 0;
};
TFilmTimeline FilmTimeline(const TFilmFile& played);

// The readable text form of a film and back. The text names every field;
// fields left out of a source keep their values at creation. Errors name
// the source and the line.
std::string FilmToText(const TFilmFile& film);
TFilmFile FilmFromText(std::string_view text, const std::string& name);

// A file name inside a film, taken relative to the film's folder (the
// film's own name up to its last "\"): ".." climbs out of the folder, a
// drive ("C:\") or network part ("\\host\") counting as one folder.
std::string FilmRelativeName(const std::string& film_name, const std::string& name);
// A transition's picture is simply appended to the film's folder, unless it
// is absolute.
std::string FilmWipePictureName(const std::string& film_name, const std::string& name);

}  // namespace mivo
