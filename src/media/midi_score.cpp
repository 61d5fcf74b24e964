/*
 * Compiles a small text score into a format-1 standard MIDI file. Run reads line by line: header
 * keys set title, division, tempo and time signature, each track line opens a Part, and every
 * other line is appended to the last part's notes. Then one conductor track gets the title, time
 * signature and tempo. Each part becomes a track through Track, after Expand writes out its
 * repeats, and every track ends at the latest part's last tick. Each error is a FormatError
 * carrying the source name and line.
 */
#include "media/midi_score.hpp"

#include <cctype>
#include <cmath>
#include <sstream>
#include <vector>

#include "core/error.hpp"
#include "media/midi_writer.hpp"

namespace mivo {

namespace {

// Caps the written-out length of one part's repeats, so nested counts such as [[[cd]99]99]99 fail
// instead of growing without bound.
constexpr size_t kMaxExpanded = 1 << 20;

struct Part {
    std::string name;
    int channel = 0, program = -1, volume = -1, pan = -1;
    std::string mml;
    int line = 0;
};

// Message form "name:line: what".
[[noreturn]] void Fail(const std::string& src, int line, const std::string& what) {
    throw FormatError(src + ":" + std::to_string(line) + ": " + what);
}

// [ … ]n written out; nested repeats allowed.
std::string Expand(const std::string& s, size_t& i, int depth, const std::string& src, int line) {
    // depth is the nesting level of [; beyond 16 the score is refused.
    if (depth > 16) Fail(src, line, "repeats nested too deeply");
    std::string out;
    while (i < s.size()) {
        const char c = s[i++];
        if (c == '[') {
            std::string inner = Expand(s, i, depth + 1, src, line);
            int n = 0;
            while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) n = n * 10 + (s[i++] - '0');
            // A missing count or 0 means twice: "[cd]" gives "cdcd", "[cd]3" gives "cdcdcd".
            if (n <= 0) n = 2;
            for (int k = 0; k < n; ++k) {
                out += inner;
                // Checked after each copy, against the whole output of this level.
                if (out.size() > kMaxExpanded) Fail(src, line, "repeats write out too much");
            }
        } else if (c == ']') {
            if (depth == 0) Fail(src, line, "] without [");
            return out;
        } else {
            out.push_back(c);
        }
    }
    if (depth > 0) Fail(src, line, "[ without ]");
    return out;
}

struct MmlReader {
    const std::string& s;
    size_t i = 0;
    bool Number(int& v) {
        size_t start = i;
        v = 0;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && i - start < 6) v = v * 10 + (s[i++] - '0');
        return i > start;
    }
};

class Compiler {
public:
    Compiler(const std::string& src) : src_(src) {}

    std::string Run(const std::string& text) {
        std::istringstream in(text);
        std::string line;
        std::vector<Part> parts;
        int n = 0;
        while (std::getline(in, line)) {
            ++n;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // Everything from # on is dropped, and a line left blank is skipped. # therefore never
            // reaches the notes, so sharps have to be written with +.
            if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
            std::istringstream words(line);
            std::string key;
            if (!(words >> key)) continue;
            if (key == "title") {
                title_ = Quoted(line, n);
            } else if (key == "division") {
                if (!(words >> division_) || division_ < 24 || division_ > 7680) Fail(src_, n, "division 24 … 7680");
            } else if (key == "tempo") {
                if (!(words >> tempo_) || tempo_ < 10 || tempo_ > 400) Fail(src_, n, "tempo 10 … 400");
            } else if (key == "time") {
                char slash = 0;
                if (!(words >> num_ >> slash >> den_) || slash != '/' || num_ < 1 || num_ > 32 ||
                    (den_ != 1 && den_ != 2 && den_ != 4 && den_ != 8 && den_ != 16))
                    Fail(src_, n, "time N/D");
            } else if (key == "track") {
                Part p;
                p.name = Quoted(line, n);
                p.line = n;
                // Options follow the closing quote as key-value pairs. An unknown key or an
                // out-of-range value fails, while a trailing key with no number just ends the
                // loop.
                std::string rest = line.substr(line.rfind('"') + 1);
                std::istringstream opts(rest);
                std::string k;
                int v = 0;
                while (opts >> k >> v) {
                    if (k == "channel" && v >= 0 && v < 16) p.channel = v;
                    else if (k == "program" && v >= 0 && v < 128) p.program = v;
                    else if (k == "volume" && v >= 0 && v < 128) p.volume = v;
                    else if (k == "pan" && v >= 0 && v < 128) p.pan = v;
                    else Fail(src_, n, "bad track setting " + k);
                }
                parts.push_back(p);
            } else {
                if (parts.empty()) Fail(src_, n, "notes before the first track");
                // The added space keeps the end of one line and the start of the next apart; Track
                // skips spaces.
                parts.back().mml += line + " ";
            }
        }
        TMidiWriter w(1, division_);
        conductor_ = w.AddTrack();
        if (!title_.empty()) w.Meta(conductor_, 0, 0x03, title_);
        int dd = 0;
        // dd is the denominator as a power of two, as the time-signature event stores it: 4 gives
        // 2, 8 gives 3.
        for (int d = den_; d > 1; d >>= 1) ++dd;
        // Meta 0x58 is the MIDI time signature: numerator, that power, then 24 clocks per click
        // and 8 thirty-second notes per quarter.
        w.Meta(conductor_, 0, 0x58, {static_cast<char>(num_), static_cast<char>(dd), 24, 8});
        // MIDI tempo is microseconds per quarter note, so 120 gives 500000.
        w.Tempo(conductor_, 0, 60000000 / tempo_);
        int32_t end = 0;
        // Each part returns its last tick; the largest becomes the common end, so all tracks
        // finish together.
        for (const Part& p : parts) end = std::max(end, Track(w, p));
        for (int t = 0; t < w.TrackCount(); ++t) w.EndAt(t, end);
        return w.Bytes();
    }

private:
    std::string Quoted(const std::string& line, int n) {
        const size_t a = line.find('"'), b = line.rfind('"');
        // The name lies between the first and the last double quote, so it may itself contain
        // quotes; a single quote fails.
        if (a == std::string::npos || b == a) Fail(src_, n, "a name in double quotes");
        return line.substr(a + 1, b - a - 1);
    }

    int32_t Length(MmlReader& r, int32_t deflt, int n) {
        int v = 0;
        int32_t len = deflt;
        if (r.Number(v)) {
            if (v < 1 || v > 192) Fail(src_, n, "length 1 … 192");
            // A length n is that fraction of a whole note of four quarters. With division 480, 4
            // gives 480 and 8 gives 240; uneven values truncate, so 7 gives 274.
            len = division_ * 4 / v;
        }
        // Each dot adds half of the previous addition: "8." is 240+120=360 and "8.." is
        // 360+60=420.
        for (int32_t add = len / 2; r.i < r.s.size() && r.s[r.i] == '.'; add /= 2) {
            ++r.i;
            len += add;
        }
        return len;
    }

    int32_t Track(TMidiWriter& w, const Part& p) {
        const int t = w.AddTrack();
        const int ch = p.channel;
        w.Meta(t, 0, 0x03, p.name);
        if (p.program >= 0) w.Channel(t, 0, static_cast<uint8_t>(0xC0 | ch), static_cast<uint8_t>(p.program));
        if (p.volume >= 0) w.Channel(t, 0, static_cast<uint8_t>(0xB0 | ch), 7, static_cast<uint8_t>(p.volume));
        if (p.pan >= 0) w.Channel(t, 0, static_cast<uint8_t>(0xB0 | ch), 10, static_cast<uint8_t>(p.pan));
        size_t at = 0;
        const std::string mml = Expand(p.mml, at, 0, src_, p.line);
        MmlReader r{mml};
        int32_t tick = 0, deflt = division_, last_len = 0;
        // A part starts at octave 4, velocity 96, gate 7 of 8, with a quarter note (division_
        // ticks) as the default length.
        int octave = 4, velocity = 96, gate = 7, last_key = -1;
        int32_t last_on = 0;
        // A note is written only when the next note, a rest or the end comes, so ^ ties can still
        // lengthen it. It sounds for the gate share of its full length, at least one tick: q7 on
        // 480 ticks gives 420.
        auto flush = [&] {
            if (last_key >= 0) w.Note(t, last_on, ch, last_key, velocity_of_last_, std::max(1, last_len * gate / 8));
            last_key = -1;
        };
        // Semitones above C for the letters a to g, indexed by the letter minus 'a'.
        static const int kSemis[7] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
        const int n = p.line;
        while (r.i < mml.size()) {
            const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(mml[r.i++])));
            int v = 0;
            if (std::isspace(static_cast<unsigned char>(c)) || c == '|') continue;
            if (c >= 'a' && c <= 'g') {
                // o4 c gives (4+1)*12 = 60. Each + or # raises and each - lowers by a semitone,
                // and the range is checked only after the accidentals and length are read.
                int key = (octave + 1) * 12 + kSemis[c - 'a'];
                while (r.i < mml.size() && (mml[r.i] == '+' || mml[r.i] == '#' || mml[r.i] == '-'))
                    key += mml[r.i++] == '-' ? -1 : 1;
                const int32_t len = Length(r, deflt, n);
                if (key < 0 || key > 127) Fail(src_, n, "note out of range");
                flush();
                last_key = key, last_on = tick, last_len = len;
                // Velocity is captured when the note begins, so a v command before the next note
                // leaves the pending note unchanged.
                velocity_of_last_ = velocity;
                tick += len;
            } else if (c == 'r') {
                flush();
                tick += Length(r, deflt, n);
            } else if (c == '^') {
                // A tie lengthens the pending note and advances time; with no pending note, as
                // after a rest, it only advances time.
                const int32_t len = Length(r, deflt, n);
                last_len += len;
                tick += len;
            } else if (c == 'o') {
                if (!r.Number(v) || v > 9) Fail(src_, n, "octave 0 … 9");
                octave = v;
            } else if (c == '>') {
                // > and < move one octave and stop at 0 and 9 without an error.
                octave = std::min(octave + 1, 9);
            } else if (c == '<') {
                octave = std::max(octave - 1, 0);
            } else if (c == 'l') {
                // l sets the default length, which may itself be dotted; l with no number keeps
                // the old default plus any dots.
                deflt = Length(r, deflt, n);
            } else if (c == 'v') {
                if (!r.Number(v) || v < 1 || v > 127) Fail(src_, n, "velocity 1 … 127");
                velocity = v;
            } else if (c == 'q') {
                if (!r.Number(v) || v < 1 || v > 8) Fail(src_, n, "gate 1 … 8");
                gate = v;
            } else if (c == '@') {
                if (!r.Number(v) || v > 127) Fail(src_, n, "program 0 … 127");
                w.Channel(t, tick, static_cast<uint8_t>(0xC0 | ch), static_cast<uint8_t>(v));
            } else if (c == 't') {
                if (!r.Number(v) || v < 10 || v > 400) Fail(src_, n, "tempo 10 … 400");
                // A tempo change inside a part goes to the conductor track at this part's current
                // tick.
                w.Tempo(conductor_, tick, 60000000 / v);
            } else {
                Fail(src_, n, std::string("unknown sign '") + c + "' in the notes of " + p.name);
            }
        }
        flush();
        w.EndAt(t, tick);
        return tick;
    }

    std::string src_, title_;
    int division_ = 480, tempo_ = 120, num_ = 4, den_ = 4;
    int conductor_ = 0;
    // Velocity of the pending note, set whenever a note begins and read by flush.
    int velocity_of_last_ = 96;
};

}  // namespace

// Each call gets a fresh Compiler, so header settings never carry over between scores.
std::string CompileMidiScore(const std::string& text, const std::string& source_name) {
    return Compiler(source_name).Run(text);
}

}  // namespace mivo
