// The readable text form of a film: the header, then a block of named
// fields for each track, which begins with "track KIND" (core/field_text.hpp
// says how values are written; motion types are the words normal, inc and
// dec).
#include <memory>

#include "core/error.hpp"
#include "core/field_text.hpp"
#include "graphics/film_fields.hpp"

namespace mivo {

namespace {

// Reads the header line and then header fields until the first "track" line. Each track's lines
// are gathered into a TFieldBlock, which becomes a track when the next "track" line or the end of
// the source arrives.
class FilmTextParser {
  public:
    FilmTextParser(std::string_view text, const std::string& name) : reader_(text, name) {}

    TFilmFile Parse() {
        TFilmFile film;
        std::string key;
        std::vector<TFieldToken> t;
        if (!reader_.Next(key, t)) reader_.Fail(reader_.LineNumber(), "the source is empty");
        if (key != "film" || t.size() != 2)
            reader_.Fail(reader_.LineNumber(),
                         "a film source begins with \"film MivoCinema VERSION\"");
        film.Magic = t[0].text;
        if (film.Magic != "MivoCinema" && film.Magic != "MivoMotion")
            reader_.Fail(reader_.LineNumber(),
                         "a film is MivoCinema or MivoMotion, not " + film.Magic);
        // The version is set before any field is read, because Header and Finish both use it to
        // decide which fields exist.
        film.Version = reader_.Int(t[1], reader_.LineNumber());
        if (film.Version < kFilmOldestVersion || film.Version > kFilmNewestVersion)
            reader_.Fail(reader_.LineNumber(), "films are written in versions " +
                                                   std::to_string(kFilmOldestVersion) + " to " +
                                                   std::to_string(kFilmNewestVersion));
        // Stays null until the first "track" line, so every line before it is a header field.
        std::unique_ptr<TFieldBlock> block;
        int kind = 0;
        while (reader_.Next(key, t)) {
            const int line = reader_.LineNumber();
            if (key == "track") {
                // The previous block is finished before the new kind is read, so tracks keep their
                // order in the source.
                if (block) Finish(film, *block, kind);
                if (t.size() != 1) reader_.Fail(line, "\"track\" takes one kind");
                kind = FilmTrackKindOf(t[0].text);
                if (kind < 0) reader_.Fail(line, "no track kind is called " + t[0].text);
                block = std::make_unique<TFieldBlock>(reader_);
            } else if (block) {
                block->Add(key, t, line);
            } else {
                Header(film, key, t, line);
            }
        }
        // The last track has no "track" line after it, so it is finished here.
        if (block) Finish(film, *block, kind);
        return film;
    }

  private:
    void Header(TFilmFile& film, const std::string& key, const std::vector<TFieldToken>& t,
                int line) {
        const int v = film.Version;
        // Checks that the field exists in this version and has exactly n values.
        auto want = [&](size_t n, bool stored) {
            if (!stored)
                reader_.Fail(line, key + " is not stored in films of version " + std::to_string(v));
            if (t.size() != n)
                reader_.Fail(line,
                             key + " takes " + std::to_string(n) + " value" + (n == 1 ? "" : "s"));
        };
        if (key == "size") {
            want(2, true);
            film.Width = reader_.Int(t[0], line);
            film.Height = reader_.Int(t[1], line);
        } else if (key == "backcolor") {
            want(1, true);
            film.BackColor = reader_.Int(t[0], line);
        } else if (key == "relative") {
            // These version limits are the same ones FilmToText uses when it writes relative,
            // origin and loopstart.
            want(1, v > 101);
            film.Relative = reader_.Byte(t[0], line);
        } else if (key == "origin") {
            want(2, v > 103);
            film.Origin = {reader_.Int(t[0], line), reader_.Int(t[1], line)};
        } else if (key == "loopstart") {
            want(1, v > 105);
            film.LoopStart = reader_.Int(t[0], line);
        } else {
            reader_.Fail(line, "no film header field is called " + key +
                                   " (tracks begin with \"track KIND\")");
        }
    }

    void Finish(TFilmFile& film, TFieldBlock& block, int kind) {
        // Defaults depend on the film's size, which is already known here because header fields
        // are only accepted before the first track.
        TFilmTrack t = NewFilmTrack(kind, film.Width, film.Height);
        int line = 0;
        if (const std::vector<TFieldToken>* bits = block.Take("kindbits", &line)) {
            if (bits->size() != 1) reader_.Fail(line, "kindbits takes 1 value");
            const uint8_t b = reader_.Byte((*bits)[0], line);
            // Only 128 is accepted here, since the low seven bits come from the "track KIND" line;
            // 129, for example, is rejected.
            if (b & 0x7F) reader_.Fail(line, "kindbits holds only the top bit (128)");
            t.KindByte = static_cast<uint8_t>(t.KindByte | b);
        }
        // The same field description that writing uses, so every field the writer emits for this
        // version is read back here.
        film_fields::VisitTrack(block, t, film.Version);
        // Any line the visit did not consume is reported here, such as a field that this version
        // does not store.
        block.CheckUsed("is not a field of a " + std::string(FilmTrackKindName(kind)) +
                        " track in films of version " + std::to_string(film.Version));
        film.Tracks.push_back(std::move(t));
    }

    TFieldTextReader reader_;
};

}  // namespace

std::string FilmToText(const TFilmFile& film) {
    std::string out =
        "# A keyframe film; `mivotool film build` makes the film file from this text.\n";
    out += "film " + film.Magic + " " + std::to_string(film.Version) + "\n";
    TFieldTextWriter header{out, ""};
    // The writers are given pointers to fields, so they work on a copy of the const film.
    TFilmFile f = film;
    header.Ints("size", {&f.Width, &f.Height});
    header.Colours("backcolor", {&f.BackColor});
    if (film.Version > 101) header.Bytes("relative", {&f.Relative});
    if (film.Version > 103) header.Ints("origin", {&f.Origin.X, &f.Origin.Y});
    if (film.Version > 105) header.Ints("loopstart", {&f.LoopStart});
    TFieldTextWriter w{out};
    for (size_t i = 0; i < f.Tracks.size(); ++i) {
        TFilmTrack& t = f.Tracks[i];
        out += "\n# track " + std::to_string(i) + "\ntrack " +
               std::string(FilmTrackKindName(t.Kind())) + "\n";
        // Written only when the top bit is set; Finish ORs it back in, so the KindByte survives a
        // round trip.
        if (t.KindByte & 0x80) out += "  kindbits 128\n";
        film_fields::VisitTrack(w, t, film.Version);
    }
    return out;
}

TFilmFile FilmFromText(std::string_view text, const std::string& name) {
    return FilmTextParser(text, name).Parse();
}

}  // namespace mivo
