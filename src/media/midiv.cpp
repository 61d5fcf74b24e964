/*
 * Reads a Standard MIDI File into one list of events ordered by tick. Parse resets all state, has
 * ReadTracks decode the header and each MTrk chunk through bounds-checked Cursors, and sorts the
 * events by tick and then reading order. It then has ApplyTempoMap give every event its
 * millisecond time and build the tempo list. Damage anywhere throws Damaged, which Parse turns
 * into an empty song with a message. Last, InsertChannelVolumes adds full-volume controllers when
 * the song sets no volume of its own; this happens for an empty or damaged song too.
 */
#include "media/midiv.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace mivo {

namespace {

// Thrown on malformed data while reading and caught only in Parse.
struct Damaged {
    std::string what;
};

// Big-endian reading within [pos, end); running past end is damage.
struct Cursor {
    const uint8_t* p;
    size_t pos, end;
    uint8_t U8(const char* what) {
        // Every read checks against end, so a cursor limited to a track cannot read into the next
        // chunk.
        if (pos >= end) throw Damaged{std::string("data ends inside ") + what};
        return p[pos++];
    }
    uint32_t BE(int n, const char* what) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) v = v << 8 | U8(what);
        return v;
    }
    uint32_t Vlq(const char* what) {
        uint32_t v = 0;
        // At most four 7-bit groups (28 bits); a fourth byte that still has the continuation bit
        // set is damage. For example, 81 48 reads as 200.
        for (int i = 0; i < 4; ++i) {
            const uint8_t b = U8(what);
            v = v << 7 | (b & 0x7F);
            if (!(b & 0x80)) return v;
        }
        throw Damaged{std::string("variable-length number longer than four bytes in ") + what};
    }
    std::string Bytes(uint32_t n, const char* what) {
        // Comparing n with end - pos, instead of adding n to pos, means a huge n cannot wrap
        // around.
        if (n > end - pos) throw Damaged{std::string("data ends inside ") + what};
        std::string s(reinterpret_cast<const char*>(p + pos), n);
        pos += n;
        return s;
    }
};

// The GS reset system-exclusive message; ClassOf marks only an exact match as MC_GSRESET.
constexpr uint8_t kGsReset[11] = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};

}  // namespace

MidiEventClass TMidiV::ClassOf(std::string_view d, MidiEventKind kind) {
    if (d.empty()) return MC_OTHER;
    // Missing bytes read as 0, so a short message still gets a class; a note-on without a velocity
    // counts as a note-off.
    const auto b = [&](size_t i) { return i < d.size() ? static_cast<uint8_t>(d[i]) : uint8_t{0}; };
    switch (kind) {
        case MK_CHANNEL:
            switch (b(0) >> 4) {
                case 0x9: return b(2) > 0 ? MC_NOTEON : MC_NOTEOFF;
                case 0x8: return MC_NOTEOFF;
                case 0xA: return MC_KEYPRESSURE;
                case 0xB: return MC_CONTROL;
                case 0xC: return MC_PROGRAM;
                case 0xD: return MC_CHANPRESSURE;
                case 0xE: return MC_PITCHBEND;
                default: return MC_OTHER;
            }
        case MK_SYSEX:
            return d.size() == sizeof kGsReset && std::memcmp(d.data(), kGsReset, sizeof kGsReset) == 0 ? MC_GSRESET
                                                                                                        : MC_OTHER;
        case MK_META: {
            const uint8_t type = b(1);
            // Meta types 00 to 07 map straight onto MC_TEXT0 + type; e.g. 03 gives 13.
            if (type <= 0x07) return static_cast<MidiEventClass>(MC_TEXT0 + type);
            switch (type) {
                case 0x51: return MC_TEMPO;
                case 0x2F: return MC_ENDOFTRACK;
                case 0x52: return MC_META52;
                case 0x58: return MC_TIMESIG;
                case 0x59: return MC_KEYSIG;
                default: return MC_OTHER;
            }
        }
    }
    return MC_OTHER;
}

void TMidiV::Parse(std::string_view bytes) {
    events_.clear();
    tempos_.clear();
    damage_.clear();
    length_ = division_ = format_ = tracks_ = 0;
    // Without the MThd tag nothing is read, but channel volumes are still inserted below.
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "MThd", 4) == 0) {
        try {
            ReadTracks(bytes);
            // Interleaves the tracks by tick. Ids are unique, so the order is total even though
            // std::sort is not stable.
            std::sort(events_.begin(), events_.end(), [](const TMidiMsgEvent& a, const TMidiMsgEvent& b) {
                return a.tick != b.tick ? a.tick < b.tick : a.id < b.id;
            });
            ApplyTempoMap();
        } catch (const Damaged& d) {
            damage_ = d.what;
            events_.clear();
            tempos_.clear();
            length_ = 0;
        }
    }
    InsertChannelVolumes();
}

void TMidiV::ReadTracks(std::string_view bytes) {
    // Starts after the four tag bytes that Parse has already checked.
    Cursor c{reinterpret_cast<const uint8_t*>(bytes.data()), 4, bytes.size()};
    const uint32_t header = c.BE(4, "the header");
    if (header < 6) throw Damaged{"header shorter than 6 bytes"};
    format_ = static_cast<int32_t>(c.BE(2, "the header"));
    tracks_ = static_cast<int32_t>(c.BE(2, "the header"));
    // Read as signed 16 bits. A negative value is SMPTE timing, with frames per second in the high
    // byte and ticks per frame in the low byte. A zero division, or zero ticks per frame, is
    // rejected.
    division_ = static_cast<int16_t>(c.BE(2, "the header"));
    if (division_ == 0 || (division_ < 0 && (division_ & 0xFF) == 0)) throw Damaged{"division of 0 ticks"};
    // A longer header is passed over.
    if (header > bytes.size() - 8) throw Damaged{"data ends inside the header"};
    c.pos = 8 + header;
    uint8_t running = 0;
    int32_t id = 0;
    // A chunk of another kind also uses up one of the header's track count.
    for (int32_t t = 0; t < tracks_; ++t) {
        if (c.end - c.pos < 4) throw Damaged{"data ends before track " + std::to_string(t)};
        if (std::memcmp(c.p + c.pos, "MTrk", 4) != 0) {
            // A chunk of another kind stands in the track's place with no
            // events; one whose size fits is passed over whole.
            if (c.end - c.pos >= 8) {
                // Reads the size through a separate cursor. A size larger than what remains skips
                // only the 4-byte tag.
                Cursor s{c.p, c.pos + 4, c.end};
                const uint32_t len = s.BE(4, "a chunk header");
                if (len <= c.end - c.pos - 8) {
                    c.pos += 8 + len;
                    continue;
                }
            }
            c.pos += 4;
            continue;
        }
        c.pos += 4;
        const uint32_t len = c.BE(4, "a track header");
        // The track's cursor ends at its chunk, so an event that overruns the chunk is damage.
        if (len > c.end - c.pos) throw Damaged{"data ends inside track " + std::to_string(t)};
        Cursor tr{c.p, c.pos, c.pos + len};
        c.pos += len;
        int32_t tick = 0;
        const std::string where = "track " + std::to_string(t);
        while (tr.pos < tr.end) {
            TMidiMsgEvent e;
            e.track = t;
            const uint32_t delta = tr.Vlq(where.c_str());
            // The running tick total must stay within int32.
            if (delta > static_cast<uint32_t>(INT32_MAX - tick)) throw Damaged{"ticks beyond 2^31 in " + where};
            e.delta = static_cast<int32_t>(delta);
            tick += e.delta;
            e.tick = tick;
            uint8_t status = tr.U8(where.c_str());
            if (!(status & 0x80)) {
                // Running status: the byte is data of the status before.
                if (!running) throw Damaged{"a data byte without a status in " + where};
                status = running;
                // Steps back so that the byte is read again as the first data byte of the earlier
                // status.
                --tr.pos;
            }
            running = status;
            e.data.push_back(static_cast<char>(status));
            switch (status >> 4) {
                case 0x8:
                case 0x9:
                case 0xA:
                case 0xB:
                // 8, 9, A, B and E carry two data bytes; C and D carry one.
                case 0xE: e.data += tr.Bytes(2, where.c_str()); break;
                case 0xC:
                case 0xD: e.data += tr.Bytes(1, where.c_str()); break;
                default:
                    // Every other status from F0 up is read as a length-prefixed block. The stored
                    // data keeps the status byte (and the type for FF), but not the length.
                    if (status == 0xFF) {
                        e.data.push_back(static_cast<char>(tr.U8(where.c_str())));
                        e.kind = MK_META;
                    } else {
                        e.kind = MK_SYSEX;
                    }
                    e.data += tr.Bytes(tr.Vlq(where.c_str()), where.c_str());
                    break;
            }
            e.cls = ClassOf(e.data, static_cast<MidiEventKind>(e.kind));
            e.id = id++;
            const bool end = e.cls == MC_ENDOFTRACK;
            events_.push_back(std::move(e));
            // Bytes after the end of track are ignored, because c.pos is already past the chunk.
            if (end) break;
        }
    }
}

void TMidiV::ApplyTempoMap() {
    // 500000 µs per quarter applies until a tempo event.
    int32_t tempo = 500000;
    const bool smpte = division_ < 0;
    auto per_tick = [&] {
        if (smpte) {
            // The frame rate is the negated high byte. For E7 28 it is 25 fps with 40 ticks per
            // frame, giving 1000 / (25 × 40) = 1 ms per tick.
            const int fps = -static_cast<int8_t>(division_ >> 8), tpf = division_ & 0xFF;
            return static_cast<float>(1000.0 / (static_cast<double>(fps) * tpf));
        }
        // ms per tick = tempo / division / 1000; 500000 at 480 gives about 1.0417.
        return static_cast<float>((1.0 / division_) * tempo / 1000.0);
    };
    float t = per_tick();
    tempos_.push_back({0, 0, tempo});
    int64_t time = 0;
    int32_t prev_tick = 0;
    for (TMidiMsgEvent& e : events_) {
        // Each gap is rounded and added on its own, and the sum is capped at INT32_MAX.
        time += static_cast<int64_t>(std::nearbyint(static_cast<double>(e.tick - prev_tick) * static_cast<double>(t)));
        time = std::min<int64_t>(time, INT32_MAX);
        prev_tick = e.tick;
        e.ms = static_cast<int32_t>(time);
        // Tempo events count only outside SMPTE timing, and the new rate applies to the gaps after
        // this event. Several tempos at one tick keep only the last.
        if (e.cls == MC_TEMPO && e.data.size() == 5 && !smpte) {
            tempo = e.Byte(2) << 16 | e.Byte(3) << 8 | e.Byte(4);
            t = per_tick();
            if (tempos_.back().tick == e.tick)
                tempos_.back().us_per_quarter = tempo;
            else
                tempos_.push_back({e.tick, e.ms, tempo});
        }
    }
    // Length is the time of the last event.
    length_ = events_.empty() ? 0 : events_.back().ms;
}

void TMidiV::InsertChannelVolumes() {
    for (const TMidiMsgEvent& e : events_)
        if (e.kind == MK_CHANNEL && (e.Status() >> 4) == 0xB && e.Byte(1) == 7) return;
    // The volumes go just before the first note event (8, 9 or A), or at the end when there is
    // none. All 16 have tick and ms 0 and id -1.
    auto at = std::find_if(events_.begin(), events_.end(), [](const TMidiMsgEvent& e) {
        const int hi = e.Status() >> 4;
        return e.kind == MK_CHANNEL && (hi == 0x8 || hi == 0x9 || hi == 0xA);
    });
    std::vector<TMidiMsgEvent> volumes(16);
    for (int ch = 0; ch < 16; ++ch) {
        TMidiMsgEvent& v = volumes[static_cast<size_t>(ch)];
        v.data = {static_cast<char>(0xB0 + ch), 7, 127};
        v.kind = MK_CHANNEL;
        v.cls = MC_CONTROL;
        v.id = -1;
    }
    events_.insert(at, volumes.begin(), volumes.end());
}

}  // namespace mivo
