// The readable text form of a film: one line per field, named, with its
// values in file order; a track begins with "track KIND". Strings are UTF-8
// between double quotes (\" \\ \n \r \t and \xHH escapes, the last for bytes
// that are no CP932 text); colours are $BBGGRR; motion types are the words
// normal, inc and dec; a float that is not a number is written as its bits.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "core/error.hpp"
#include "core/source_text.hpp"
#include "graphics/film_fields.hpp"

namespace mivo {

namespace {

constexpr const char* kMotionWords[] = {"normal", "inc", "dec"};

// ---- writing ------------------------------------------------------------------------------------

std::string FloatText(double d) {
    if (std::isnan(d)) {
        // Not a number: its bits, so that the very same bytes come back.
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        char hex[32];
        std::snprintf(hex, sizeof hex, "bits:%016llX", static_cast<unsigned long long>(bits));
        return hex;
    }
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, r.ptr);
}

std::string ColourText(int32_t c) {
    if (c < 0) return std::to_string(c);
    char buf[16];
    std::snprintf(buf, sizeof buf, "$%06X", static_cast<unsigned>(c));
    return buf;
}

struct TextWriter {
    std::string& out;
    void Line(const char* name, const std::string& values) {
        out += std::string("  ") + name + values + "\n";
    }
    void Ints(const char* n, std::initializer_list<int32_t*> v) {
        std::string s;
        for (int32_t* p : v) s += " " + std::to_string(*p);
        Line(n, s);
    }
    void Colours(const char* n, std::initializer_list<int32_t*> v) {
        std::string s;
        for (int32_t* p : v) s += " " + ColourText(*p);
        Line(n, s);
    }
    void Bytes(const char* n, std::initializer_list<uint8_t*> v) {
        std::string s;
        for (uint8_t* p : v) s += " " + std::to_string(*p);
        Line(n, s);
    }
    void Motions(const char* n, std::initializer_list<uint8_t*> v) {
        std::string s;
        for (uint8_t* p : v)
            s += " " + (*p < 3 ? std::string(kMotionWords[*p]) : std::to_string(*p));
        Line(n, s);
    }
    void Floats(const char* n, std::initializer_list<double*> v) {
        std::string s;
        for (double* p : v) s += " " + FloatText(*p);
        Line(n, s);
    }
    void Str(const char* n, std::string& v) { Line(n, " " + QuoteGameString(v)); }
};

// ---- reading ------------------------------------------------------------------------------------

struct Token {
    std::string text;
    bool quoted = false;
};

struct SourceLine {
    int number = 0;
    std::vector<Token> values;
    bool used = false;
};

class TextParser {
  public:
    TextParser(std::string_view text, const std::string& name) : text_(text), name_(name) {}

    TFilmFile Parse() {
        TFilmFile film;
        bool have_head = false, in_track = false;
        std::string key;
        std::vector<Token> tokens;
        while (NextLine(key, tokens)) {
            if (!have_head) {
                if (key != "film" || tokens.size() != 2)
                    Fail(line_, "a film source begins with \"film MivoCinema VERSION\"");
                film.Magic = tokens[0].text;
                if (film.Magic != "MivoCinema" && film.Magic != "MivoMotion")
                    Fail(line_, "a film is MivoCinema or MivoMotion, not " + film.Magic);
                film.Version = static_cast<int>(Int(tokens[1], line_));
                if (film.Version < kFilmOldestVersion || film.Version > kFilmNewestVersion)
                    Fail(line_, "films are written in versions " +
                                    std::to_string(kFilmOldestVersion) + " to " +
                                    std::to_string(kFilmNewestVersion));
                have_head = true;
                continue;
            }
            if (key == "track") {
                if (in_track) FinishTrack(film);
                if (tokens.size() != 1) Fail(line_, "\"track\" takes one kind");
                track_kind_ = FilmTrackKindOf(tokens[0].text);
                if (track_kind_ < 0) Fail(line_, "no track kind is called " + tokens[0].text);
                track_line_ = line_;
                fields_.clear();
                in_track = true;
                continue;
            }
            if (in_track) {
                if (fields_.count(key)) Fail(line_, key + " is given twice in one track");
                fields_[key] = SourceLine{line_, tokens, false};
                continue;
            }
            Header(film, key, tokens);
        }
        if (!have_head) Fail(line_, "the source is empty");
        if (in_track) FinishTrack(film);
        return film;
    }

    // ---- the visitor that fills a track from its lines
    void Ints(const char* n, std::initializer_list<int32_t*> v) {
        Fill(n, v.size(),
             [&](size_t i, const Token& t, int line) { *v.begin()[i] = Int(t, line); });
    }
    void Colours(const char* n, std::initializer_list<int32_t*> v) { Ints(n, v); }
    void Bytes(const char* n, std::initializer_list<uint8_t*> v) {
        Fill(n, v.size(),
             [&](size_t i, const Token& t, int line) { *v.begin()[i] = Byte(t, line); });
    }
    void Motions(const char* n, std::initializer_list<uint8_t*> v) {
        Fill(n, v.size(), [&](size_t i, const Token& t, int line) {
            for (uint8_t m = 0; m < 3; ++m)
                if (!t.quoted && t.text == kMotionWords[m]) {
                    *v.begin()[i] = m;
                    return;
                }
            *v.begin()[i] = Byte(t, line);
        });
    }
    void Floats(const char* n, std::initializer_list<double*> v) {
        Fill(n, v.size(), [&](size_t i, const Token& t, int line) {
            double d = 0;
            if (!t.quoted && t.text.compare(0, 5, "bits:") == 0) {
                uint64_t bits = 0;
                auto r =
                    std::from_chars(t.text.data() + 5, t.text.data() + t.text.size(), bits, 16);
                if (r.ec != std::errc() || r.ptr != t.text.data() + t.text.size() ||
                    t.text.size() != 21)
                    Fail(line, t.text + " is not bits: and 16 hexadecimal digits");
                std::memcpy(v.begin()[i], &bits, sizeof bits);
                return;
            }
            auto r = std::from_chars(t.text.data(), t.text.data() + t.text.size(), d);
            if (t.quoted || r.ec != std::errc() || r.ptr != t.text.data() + t.text.size())
                Fail(line, t.text + " is not a number");
            *v.begin()[i] = d;
        });
    }
    void Str(const char* n, std::string& s) {
        Fill(n, 1, [&](size_t, const Token& t, int line) {
            if (!t.quoted) Fail(line, std::string(n) + " takes a string in double quotes");
            s = UnquoteGameString(t.text, name_ + ":" + std::to_string(line));
        });
    }

  private:
    [[noreturn]] void Fail(int line, const std::string& what) const {
        throw FormatError(name_ + ":" + std::to_string(line) + ": " + what);
    }

    template <class F>
    void Fill(const char* name, size_t count, F&& set) {
        auto it = fields_.find(name);
        if (it == fields_.end()) return;
        SourceLine& l = it->second;
        if (l.values.size() != count)
            Fail(l.number, std::string(name) + " takes " + std::to_string(count) + " value" +
                               (count == 1 ? "" : "s"));
        for (size_t i = 0; i < count; ++i) set(i, l.values[i], l.number);
        l.used = true;
    }

    void Header(TFilmFile& film, const std::string& key, const std::vector<Token>& t) {
        const int v = film.Version;
        auto want = [&](size_t n, bool stored) {
            if (!stored)
                Fail(line_, key + " is not stored in films of version " + std::to_string(v));
            if (t.size() != n)
                Fail(line_, key + " takes " + std::to_string(n) + " value" + (n == 1 ? "" : "s"));
        };
        if (key == "size") {
            want(2, true);
            film.Width = Int(t[0], line_);
            film.Height = Int(t[1], line_);
        } else if (key == "backcolor") {
            want(1, true);
            film.BackColor = Int(t[0], line_);
        } else if (key == "relative") {
            want(1, v > 101);
            film.Relative = Byte(t[0], line_);
        } else if (key == "origin") {
            want(2, v > 103);
            film.Origin = {Int(t[0], line_), Int(t[1], line_)};
        } else if (key == "loopstart") {
            want(1, v > 105);
            film.LoopStart = Int(t[0], line_);
        } else {
            Fail(line_,
                 "no film header field is called " + key + " (tracks begin with \"track KIND\")");
        }
    }

    void FinishTrack(TFilmFile& film) {
        TFilmTrack t = NewFilmTrack(track_kind_, film.Width, film.Height);
        if (auto it = fields_.find("kindbits"); it != fields_.end()) {
            if (it->second.values.size() != 1) Fail(it->second.number, "kindbits takes 1 value");
            const uint8_t bits = Byte(it->second.values[0], it->second.number);
            if (bits & 0x7F) Fail(it->second.number, "kindbits holds only the top bit (128)");
            t.KindByte = static_cast<uint8_t>(t.KindByte | bits);
            it->second.used = true;
        }
        film_fields::VisitTrack(*this, t, film.Version);
        for (const auto& [key, l] : fields_)
            if (!l.used)
                Fail(l.number, key + " is not a field of a " +
                                   std::string(FilmTrackKindName(track_kind_)) +
                                   " track in films of version " + std::to_string(film.Version));
        (void)track_line_;
        film.Tracks.push_back(std::move(t));
    }

    int32_t Int(const Token& t, int line) const {
        const std::string& s = t.text;
        int64_t v = 0;
        std::from_chars_result r{};
        if (!t.quoted && !s.empty() && s[0] == '$') {
            uint64_t u = 0;
            r = std::from_chars(s.data() + 1, s.data() + s.size(), u, 16);
            if (r.ec == std::errc() && u > 0xFFFFFFFFu) r.ec = std::errc::result_out_of_range;
            v = static_cast<int32_t>(static_cast<uint32_t>(u));
        } else {
            r = std::from_chars(s.data(), s.data() + s.size(), v);
            if (r.ec == std::errc() && (v < INT32_MIN || v > INT32_MAX))
                r.ec = std::errc::result_out_of_range;
        }
        if (t.quoted || s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size())
            Fail(line, s + " is not a 32-bit integer");
        return static_cast<int32_t>(v);
    }

    uint8_t Byte(const Token& t, int line) const {
        const int32_t v = Int(t, line);
        if (v < 0 || v > 255) Fail(line, t.text + " is not a byte (0 to 255)");
        return static_cast<uint8_t>(v);
    }

    // The next line with content: its first word and the values after it.
    bool NextLine(std::string& key, std::vector<Token>& tokens) {
        while (pos_ < text_.size()) {
            size_t end = text_.find('\n', pos_);
            if (end == std::string_view::npos) end = text_.size();
            std::string_view l = text_.substr(pos_, end - pos_);
            pos_ = end + 1;
            ++line_;
            tokens.clear();
            for (std::string& w : SplitSourceLine(l, name_ + ":" + std::to_string(line_)))
                tokens.push_back({w, !w.empty() && w.front() == '"'});
            if (tokens.empty()) continue;
            if (tokens[0].quoted) Fail(line_, "a line begins with a field name");
            key = tokens[0].text;
            tokens.erase(tokens.begin());
            return true;
        }
        return false;
    }

    std::string_view text_;
    std::string name_;
    size_t pos_ = 0;
    int line_ = 0;
    int track_kind_ = 0;
    int track_line_ = 0;
    std::map<std::string, SourceLine> fields_;
};

}  // namespace

std::string FilmToText(const TFilmFile& film) {
    std::string out =
        "# A keyframe film; `mivotool film build` makes the film file from this text.\n";
    out += "film " + film.Magic + " " + std::to_string(film.Version) + "\n";
    out += "size " + std::to_string(film.Width) + " " + std::to_string(film.Height) + "\n";
    out += "backcolor " + ColourText(film.BackColor) + "\n";
    if (film.Version > 101) out += "relative " + std::to_string(film.Relative) + "\n";
    if (film.Version > 103)
        out +=
            "origin " + std::to_string(film.Origin.X) + " " + std::to_string(film.Origin.Y) + "\n";
    if (film.Version > 105) out += "loopstart " + std::to_string(film.LoopStart) + "\n";
    TextWriter w{out};
    for (size_t i = 0; i < film.Tracks.size(); ++i) {
        TFilmTrack t = film.Tracks[i];
        out += "\n# track " + std::to_string(i) + "\ntrack " +
               std::string(FilmTrackKindName(t.Kind())) + "\n";
        if (t.KindByte & 0x80) out += "  kindbits 128\n";
        film_fields::VisitTrack(w, t, film.Version);
    }
    return out;
}

TFilmFile FilmFromText(std::string_view text, const std::string& name) {
    return TextParser(text, name).Parse();
}

}  // namespace mivo
