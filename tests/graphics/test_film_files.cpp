// Keyframe films as stored: how values move between keyframes, the reader
// and writer of every version, the text form, damaged films, and the names of
// files inside a film.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>

#include "core/error.hpp"
#include "graphics/film_file.hpp"
#include "graphics/film_interp.hpp"

namespace mivo {
namespace {

// Samples frames 0 to frames - 1 of a track n frames long, so a case can stop before the track's
// last frame.
std::vector<int32_t> Frames(int type, int32_t n, int32_t s, int32_t e, int32_t frames) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < frames; ++i) out.push_back(FilmInterp(type, i, n, s, e));
    return out;
}

TEST(FilmInterp, EachMotionTypeReachesBothEndsExactly) {
    struct Case {
        int type;
        int32_t n;
        std::vector<int32_t> want;
    };
    // Linear motion steps by (end - start) / (n - 1): n = 5 gives 25 a frame and n = 6 gives 20. A
    // length of 1 must give the start without a division by zero.
    const Case cases[] = {
        {0, 5, {0, 25, 50, 75, 100}},
        // A track continued by another: its last frame is not its end yet.
        {0, 6, {0, 20, 40, 60, 80}},
        // Accelerating: slow, then fast.
        {1, 5, {0, 19, 41, 69, 100}},
        // Decelerating: fast, then slow.
        {2, 5, {0, 31, 59, 81, 100}},
        {0, 1, {0}},
        {1, 1, {0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Frames(c.type, c.n, 0, 100, int32_t(c.want.size())), c.want)
            << c.type << "/" << c.n;
}

// In the last check 3 × 2^30 wraps to -2^30 in 32 bits, and dividing by n - 1 = 4 gives -2^28.
TEST(FilmInterp, DownwardAndWrappingAsThirtyTwoBitIntegers) {
    // From 100 down to 0 over 4 frames, the deltas -100 × i / 3 truncate to -33 and -66, giving 67
    // and 34.
    EXPECT_EQ(Frames(0, 4, 100, 0, 4), (std::vector<int32_t>{100, 67, 34, 0}));
    // Linear division truncates toward zero.
    EXPECT_EQ(FilmInterp(0, 1, 4, 0, -100), -33);
    // (end - start) x i overflows 32 bits and wraps, as the films' makers'
    // integers did.
    EXPECT_EQ(FilmInterp(0, 3, 5, 0, 1 << 30), -(1 << 28));
}

// Frame i of 5 is 100 × i / 5, except that the last frame lands on the end; decelerating motion
// follows a sine, so frame 2 of 5 is 100 × sin(π/2 × 2/5).
TEST(FilmInterp, FloatsDivideByTheLength) {
    std::vector<long double> got;
    for (int i = 0; i < 5; ++i) got.push_back(FilmInterpFloat(0, i, 5, 0, 100));
    EXPECT_EQ(got, (std::vector<long double>{0, 20, 40, 60, 100}));
    EXPECT_NEAR(double(FilmInterpFloat(2, 2, 5, 0, 100)), 100 * std::sin(M_PI / 5), 1e-9);
}

// A turn is 256 steps: 90° gives 64 and 360° wraps to 0, while -90° gives 191 and -360°, reached
// at the end of a 2-frame track, gives 255.
TEST(FilmInterp, AnglesCountDownFrom255) {
    EXPECT_EQ(FilmAngle(0, 0, 1, -90, -90), 191);
    EXPECT_EQ(FilmAngle(0, 0, 1, 90, 90), 64);
    EXPECT_EQ(FilmAngle(0, 0, 1, 0, 0), 0);
    EXPECT_EQ(FilmAngle(0, 0, 1, 360, 0), 0);
    EXPECT_EQ(FilmAngle(0, 1, 2, 0, -360), 255);
}

// NaN becomes 0 and values beyond 32 bits clamp; FilmRound sends halves to the even neighbour.
TEST(FilmInterp, AbsurdFloatsAreHeldToIntegers) {
    EXPECT_EQ(FilmTrunc(NAN), 0);
    EXPECT_EQ(FilmTrunc(1e300L), INT32_MAX);
    EXPECT_EQ(FilmTrunc(-1e300L), INT32_MIN);
    EXPECT_EQ(FilmRound(2.5L), 2);
    EXPECT_EQ(FilmRound(3.5L), 4);
}

// ---- reading and writing ------------------------------------------------------------------------

// A film with one track of every kind, each field away from its value at
// creation, in the text form.
std::string EveryKindSource(int version) {
    // Header lines appear only from the versions that store them, because the text reader refuses
    // a field its version lacks; the two particle tracks cover an empty source and one with every
    // particle field set.
    return "film MivoCinema " + std::to_string(version) + R"(
size 640 480
backcolor $102030
)" + (version > 101 ? "relative 1\n" : "") +
           (version > 103 ? "origin 5 -6\n" : "") + (version > 105 ? "loopstart 12\n" : "") + R"(
track image
  length 30
  start 2
  cycle 7
  priority -3
  flip 1 0
  otherbase 1
  anchor 4 5
  position.start 10 20
  position.end 300 -40
  position.motion inc dec
  angle 0 -90
  zoomx 1 2.5
  alpha 0 128
  source "chara\\表情.vkx"
track tile
  previous 0
  length 12
  source "bg\\sky.vkx"
  size.start 0 0
  size.end 640 120
  scroll.end 64 0
  distance 2 3
track label
  length 20
  text "こんにちは\n二行目"
  font "ＭＳ ゴシック"
  fontheight 24
  linespace 4
  fontstyle 3
  fontcolor $00FFFF
track box
  length 10
  position.end 50 60
  size.start 10 10
  size.end 100 30
  color $0000FF $FF0000
  border 1 4
  bordercolor -1 $FFFFFF
track wipe
  start 40
  length 20
  wipe 7
track sound
  length 90
  source "se\\chime.ogg"
  volume 5000 9000
  balance -100 100
track particle
  length 5
  source ""
track particle
  length 60
  source "fx\\petal.vkx"
  partmotion 2
  index 500
  interval 100 50
  emitter.start 1 2
  param.start 0.5 -1.25 3
track fire
  length 60
  power 250
  zoom.end 2 3.5
)";
}

TEST(FilmFile, EveryVersionReadsAndWritesItsOwnBytes) {
    // For each version, the film must turn into bytes that read back to the same bytes and the
    // same text, and its text must parse to the same text again.
    for (int v = kFilmOldestVersion; v <= kFilmNewestVersion; ++v) {
        SCOPED_TRACE(v);
        const TFilmFile film = FilmFromText(EveryKindSource(v), "every.txt");
        ASSERT_EQ(film.Tracks.size(), 9u);
        const std::string bytes = WriteFilm(film);
        const TFilmFile again = ReadFilm(bytes, "every.zmt");
        EXPECT_EQ(WriteFilm(again), bytes);
        EXPECT_EQ(FilmToText(again), FilmToText(film));
        EXPECT_EQ(FilmToText(FilmFromText(FilmToText(film), "again.txt")), FilmToText(film));
    }
}

TEST(FilmFile, ThirtyFramesPerSecondFilmsCountEveryFrameTwice) {
    // Version 106 counts 30 frames a second, so PlayedFilm doubles start, length and cycle; the
    // timeline ends at 20 + 60 = 80.
    TFilmFile film = FilmFromText(R"(film MivoMotion 106
size 100 100
track image
  start 10
  length 30
  cycle 4
track sound
  source "a.wav"
  volume 5000 -10000
)",
                                  "old.txt");
    const TFilmFile played = PlayedFilm(ReadFilm(WriteFilm(film), "old.zmt"));
    EXPECT_EQ(played.Tracks[0].Start, 20);
    EXPECT_EQ(played.Tracks[0].Length, 60);
    EXPECT_EQ(played.Tracks[0].Cycle, 8);
    EXPECT_EQ(FilmTimeline(played).FrameCount, 80);
    // Old volumes were hundredths of a decibel below full.
    EXPECT_EQ(played.Tracks[1].StartVolume, 1500);
    EXPECT_EQ(played.Tracks[1].EndVolume, 0);
    // Version 107 stops doubling frames but still converts volumes, and 108 keeps volumes as
    // stored.
    film.Version = 107;
    EXPECT_EQ(PlayedFilm(film).Tracks[0].Length, 30);
    EXPECT_EQ(PlayedFilm(film).Tracks[1].StartVolume, 1500);
    film.Version = 108;
    EXPECT_EQ(PlayedFilm(film).Tracks[1].StartVolume, 5000);
}

TEST(FilmFile, OlderVersionsTakeWhatTheyLackFromTheirNeighbours) {
    // At version 104 the line space is 4 both as read and as played, while a version 102 caption
    // plays with 0.
    TFilmFile film = FilmFromText(EveryKindSource(104), "v104.txt");
    const TFilmFile played = PlayedFilm(film);
    // No zoom y before 105: it is the zoom x.
    EXPECT_EQ(played.Tracks[0].EndZoomY, 2.5);
    // A caption of version 104 keeps four unused bytes where the line space
    // goes later.
    EXPECT_EQ(film.Tracks[2].LineSpace, 4);
    EXPECT_EQ(played.Tracks[2].LineSpace, 4);
    EXPECT_EQ(PlayedFilm(FilmFromText(EveryKindSource(102), "v102.txt")).Tracks[2].LineSpace, 0);
}

TEST(FilmFile, ATileCarriesItsClipTwiceAndTheSecondCounts) {
    // Both clips survive writing and reading, and playing takes the second, so StartSize.X is its
    // 6 and not the first clip's 5.
    TFilmFile film = FilmFromText(R"(film MivoCinema 101
size 10 10
track tile
  clip.start 1 1 5 5
  clip2.start 2 2 6 6
)",
                                  "tile.txt");
    EXPECT_EQ(PlayedFilm(ReadFilm(WriteFilm(film), "tile.zmt")).Tracks[0].Clip.StartSize.X, 6);
}

TEST(FilmFile, AParticleTrackWithoutASourceEndsAtItsCount) {
    const TFilmFile film = FilmFromText(R"(film MivoCinema 109
size 10 10
track particle
  source ""
track box
)",
                                        "p.txt");
    // The 10 and 3 are the magic's letters and the version's digits; the particle's kind byte sits
    // at 42, and its 27 bytes plus the 4-byte count put the box's kind at 74, so nothing more of
    // the particle is written.
    const std::string bytes = WriteFilm(film);
    // Header 10 + 3 + 12 + 1 + 8 + 4 + 4; track: kind, 6 int32 and 3 bytes,
    // then the empty source's count; the box's kind byte follows.
    const size_t particle = 10 + 3 + 12 + 1 + 8 + 4 + 4;
    EXPECT_EQ(uint8_t(bytes[particle]), FK_PARTICLE);
    EXPECT_EQ(uint8_t(bytes[particle + 1 + 27 + 4]), FK_BOX);
    EXPECT_EQ(ReadFilm(bytes, "p.zmt").Tracks.size(), 2u);
}

TEST(FilmFile, ChainsStartWhereTheirPredecessorsEnd) {
    // Track 1 runs from 7 to 10. Track 2 follows it from 10 to 16, ignoring its own start 4. Track
    // 0 follows track 2 from 16 to 21, the frame count. Predecessor -1 means none, and Continued
    // marks tracks that another follows.
    const TFilmFile film = FilmFromText(R"(film MivoCinema 109
size 10 10
track box
  previous 2
  length 5
track box
  start 7
  length 3
track box
  start 4
  previous 1
  length 6
)",
                                        "chain.txt");
    const TFilmTimeline t = FilmTimeline(PlayedFilm(film));
    EXPECT_EQ(t.Starts, (std::vector<int32_t>{16, 7, 10}));
    EXPECT_EQ(t.Predecessor, (std::vector<int32_t>{2, -1, 1}));
    EXPECT_EQ(t.Continued, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(t.FrameCount, 21);
}

TEST(FilmFile, AFileThatIsNoFilmIsAnEmptyFilm) {
    bool is_film = true;
    // Bytes that do not begin like a film give an empty film and a cleared flag instead of an
    // error.
    const TFilmFile film = ReadFilm("VuskPicture of something", "x.zmt", &is_film);
    EXPECT_FALSE(is_film);
    EXPECT_TRUE(film.Tracks.empty());
    EXPECT_TRUE(ReadFilm("", "x.zmt", &is_film).Tracks.empty());
}

// Damaged films raise one error naming the file, whatever is wrong.
TEST(FilmFile, DamagedFilmsAreRefusedWithTheirName) {
    const std::string good = WriteFilm(FilmFromText(EveryKindSource(109), "every.txt"));
    // Cut anywhere after the magic.
    for (size_t n = 10; n < good.size(); ++n) {
        try {
            ReadFilm(good.substr(0, n), "cut.zmt");
            ADD_FAILURE() << "a film cut at " << n << " was read";
        } catch (const FormatError& e) {
            EXPECT_NE(std::string(e.what()).find("cut.zmt"), std::string::npos) << e.what();
        }
    }
    auto with = [](const std::string& source) { return WriteFilm(FilmFromText(source, "t.txt")); };
    std::string kind9 = with("film MivoCinema 109\nsize 1 1\ntrack box\n");
    // Offset 42 is the first track's kind byte, as in the particle test, and 9 names no kind.
    kind9[10 + 3 + 12 + 1 + 8 + 4 + 4] = 9;
    std::string huge = with("film MivoCinema 109\nsize 1 1\n");
    // The expected message names the track count, the file's last four bytes here; setting their
    // first and last byte asks for far more tracks than follow.
    huge[huge.size() - 4] = '\xFF', huge[huge.size() - 1] = '\x7F';
    // Offset 11 is the version's middle digit, and 110 lies past the newest version.
    std::string version = good;
    version[11] = 'x';
    // A sound track whose file name has a count of -1.
    std::string negative_source = with("film MivoCinema 109\nsize 1 1\ntrack sound\n");
    // Offset 70 is the sound track's source count, after its kind byte and 27 bytes of fields,
    // laid out as the particle's.
    negative_source.replace(10 + 3 + 12 + 1 + 8 + 4 + 4 + 1 + 27, 4, "\xFF\xFF\xFF\xFF");
    std::string newer = good;
    newer.replace(10, 3, "110");
    // Each case is paired with words its message must hold: predecessors that loop through two
    // tracks or one, a negative length, a start whose end overflows, a negative loop start, bad
    // sizes, and a second track starting 5184000 frames in, which is a day at 60 frames a second.
    const std::pair<std::string, std::string> damaged[] = {
        {kind9, "kind 9"},
        {huge, "track count"},
        {version, "three digits"},
        {newer, "110"},
        {with("film MivoCinema 109\nsize 1 1\ntrack box\n  previous 1\ntrack box\n  previous 0\n"),
         "circle"},
        {with("film MivoCinema 109\nsize 1 1\ntrack box\n  previous 0\n"), "circle"},
        {with("film MivoCinema 109\nsize 1 1\ntrack box\n  length -1\n"), "length"},
        {with("film MivoCinema 109\nsize 1 1\ntrack box\n  start 2147483647\n"), "start"},
        {with("film MivoCinema 109\nsize 1 1\nloopstart -5\n"), "loop start"},
        {with("film MivoCinema 109\nsize 131872 0\n"), "size 131872 x 0"},
        {with("film MivoCinema 109\nsize 1 -1\n"), "size 1 x -1"},
        {negative_source, "negative length"},
        {with("film MivoCinema 109\nsize 1 1\ntrack box\n  length 5184000\ntrack box\n  previous "
              "0\n  length 5\n"),
         "a day"},
    };
    for (const auto& [bytes, what] : damaged) {
        try {
            ReadFilm(bytes, "bad.zmt");
            ADD_FAILURE() << what << " was read";
        } catch (const FormatError& e) {
            const std::string m = e.what();
            EXPECT_NE(m.find("bad.zmt"), std::string::npos) << m;
            EXPECT_NE(m.find(what), std::string::npos) << m;
        }
    }
}

// Errors put the line number after the file name, as in :2:. A field that a version does not store
// is refused, as are versions outside 100 to 109.
TEST(FilmText, MistakesNameTheLine) {
    const std::pair<std::string, std::string> cases[] = {
        {"size 1 1\n", "begins with"},
        {"film MivoCinema 109\nsize 1\n", ":2: size takes 2 values"},
        {"film MivoCinema 109\nsize 1 1\ntrack box\n  colour 1 2\n", ":4: colour is not a field"},
        {"film MivoCinema 109\ntrack spline\n", ":2: no track kind"},
        {"film MivoCinema 109\ntrack image\n  source \"a.vkx\n", ":3: unterminated string"},
        {"film MivoCinema 109\ntrack image\n  source \"😀.vkx\"\n", ":3: \"😀.vkx\" has a character"},
        {"film MivoCinema 101\nloopstart 3\n",
         ":2: loopstart is not stored in films of version 101"},
        {"film MivoCinema 100\ntrack image\n  clip.start 1 1 1 1\n",
         ":3: clip.start is not a field"},
        {"film MivoCinema 109\ntrack box\n  length 1\n  length 2\n", ":4: length is given twice"},
        {"film MivoCinema 109\ntrack box\n  flip 1 300\n", ":3: 300 is not a byte"},
        {"film MivoCinema 99\n", "versions 100 to 109"},
    };
    for (const auto& [source, what] : cases) {
        try {
            FilmFromText(source, "f.txt");
            ADD_FAILURE() << source;
        } catch (const FormatError& e) {
            EXPECT_NE(std::string(e.what()).find(what), std::string::npos) << e.what();
        }
    }
}

TEST(FilmText, BytesThatAreNoTextSurviveAsEscapes) {
    TFilmFile film;
    film.Tracks.push_back(NewFilmTrack(FK_IMAGE, 1, 1));
    // A byte that is not UTF-8, a control byte, a quote, a backslash and a newline must each
    // become an escape and read back to the same bytes.
    film.Tracks[0].Source = std::string("a\x81\x01\xFF\"\\\n.vkx");
    const std::string text = FilmToText(film);
    EXPECT_NE(text.find(R"("a\x81\x01\xFF\"\\\n.vkx")"), std::string::npos) << text;
    EXPECT_EQ(FilmFromText(text, "t.txt").Tracks[0].Source, film.Tracks[0].Source);
}

TEST(FilmText, FloatsThatAreNoNumbersKeepTheirBits) {
    TFilmFile film;
    film.Tracks.push_back(NewFilmTrack(FK_IMAGE, 1, 1));
    // A NaN with payload bits is written as bits: in hex so that the payload survives, and the
    // smallest subnormal prints as 5e-324, which reads back to the same double.
    const uint64_t bits = 0xFFF80000000000FFull;
    std::memcpy(&film.Tracks[0].StartZoomX, &bits, sizeof bits);
    film.Tracks[0].EndZoomX = 4.9e-324;
    const std::string text = FilmToText(film);
    EXPECT_NE(text.find("zoomx bits:FFF80000000000FF 5e-324"), std::string::npos) << text;
    EXPECT_EQ(WriteFilm(FilmFromText(text, "t.txt")), WriteFilm(film));
}

// ---- names inside a film ------------------------------------------------------------------------

TEST(FilmNames, NamesAreTakenFromTheFilmsFolder) {
    struct Case {
        const char *film, *name, *want;
    };
    // Each .. removes one folder of the film's path, and any folders that remain come out
    // upper-cased. Climbing past the top keeps the extra .., but past a drive or server root only
    // the bare name is left. Names starting with a backslash or a drive are kept as given.
    const Case cases[] = {
        {"anim\\op\\title.zmt", "logo.vkx", "anim\\op\\logo.vkx"},
        {"anim\\op\\title.zmt", "..\\logo.vkx", "ANIM\\logo.vkx"},
        {"anim\\op\\title.zmt", "..\\..\\logo.vkx", "logo.vkx"},
        {"anim\\op\\title.zmt", "..\\..\\..\\logo.vkx", "..\\logo.vkx"},
        {"title.zmt", "logo.vkx", "logo.vkx"},
        {"anim\\title.zmt", "\\root.vkx", "\\root.vkx"},
        {"anim\\title.zmt", "c:\\x.vkx", "c:\\x.vkx"},
        {"anim\\title.zmt", "x", "x"},
        {"C:\\game\\anim\\title.zmt", "..\\..\\x.vkx", "C:\\x.vkx"},
        {"C:\\game\\anim\\title.zmt", "..\\..\\..\\x.vkx", "x.vkx"},
        {"\\\\host\\share\\anim\\t.zmt", "..\\..\\x.vkx", "\\\\HOST\\x.vkx"},
        // 表 ends in the byte of "\", which is no folder mark there.
        {"\x95\x5C\\t.zmt", "..\\x.vkx", "x.vkx"},
        {"\x95\x5C\\t.zmt", "x.vkx", "\x95\x5C\\x.vkx"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FilmRelativeName(c.film, c.name), c.want) << c.film << " " << c.name;
    // Wipe pictures only get the film's folder put in front, with .. left in place, unless the
    // name starts with a backslash.
    EXPECT_EQ(FilmWipePictureName("anim\\t.zmt", "..\\mask.vkx"), "anim\\..\\mask.vkx");
    EXPECT_EQ(FilmWipePictureName("anim\\t.zmt", "\\mask.vkx"), "\\mask.vkx");
}

}  // namespace
}  // namespace mivo
