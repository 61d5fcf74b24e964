#pragma once
// Standard MIDI Files read into one time-ordered list of events, each with
// its time in ticks and in milliseconds from the tempo map. Formats 0 and 1
// (and 2, read the same way), running status, meta and system-exclusive
// events with variable-length sizes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mivo {

enum MidiEventKind : uint8_t { MK_CHANNEL = 0, MK_SYSEX = 1, MK_META = 2 };

// Event classes.
enum MidiEventClass : uint8_t {
    MC_OTHER = 0,
    MC_NOTEON = 1,
    MC_NOTEOFF = 2,
    MC_KEYPRESSURE = 3,
    MC_CONTROL = 4,
    MC_PROGRAM = 5,
    MC_CHANPRESSURE = 6,
    MC_PITCHBEND = 7,
    MC_GSRESET = 8,
    MC_TEMPO = 9,
    MC_TEXT0 = 10,  // meta 00 … 07: 10 … 17
    MC_ENDOFTRACK = 18,
    MC_META52 = 19,
    MC_TIMESIG = 20,
    MC_KEYSIG = 21,
};

struct TMidiMsgEvent {
    int32_t tick = 0;   // absolute, within its track
    int32_t ms = 0;     // absolute, from the tempo map
    int32_t delta = 0;  // the delta read before it
    int32_t id = 0;     // reading order over all tracks
    std::string data;   // the bytes as sent: status and data; F0/F7 and the body; FF, type, body
    uint8_t kind = MK_CHANNEL;
    uint8_t cls = MC_OTHER;
    int32_t track = 0;

    uint8_t Status() const { return data.empty() ? 0 : static_cast<uint8_t>(data[0]); }
    uint8_t Byte(size_t i) const { return i < data.size() ? static_cast<uint8_t>(data[i]) : 0; }
};

// One tempo of the song from a time on.
struct TMidiTempo {
    int32_t tick = 0;
    int32_t ms = 0;
    int32_t us_per_quarter = 500000;
};

class TMidiV {
public:
    virtual ~TMidiV() = default;

    // Parses a whole file. A file that does not begin with "MThd" is a song
    // without events of its own; a damaged one (data ending inside a track,
    // an event running past its track, a data byte with no status before
    // it) is read as an empty song and Damage() says what was wrong.
    void Parse(std::string_view bytes);

    const std::vector<TMidiMsgEvent>& Events() const { return events_; }
    int32_t Length() const { return length_; }
    int32_t Division() const { return division_; }
    int32_t Format() const { return format_; }
    int32_t TrackCount() const { return tracks_; }
    const std::vector<TMidiTempo>& TempoMap() const { return tempos_; }
    // Empty when the file read cleanly.
    const std::string& Damage() const { return damage_; }

    static MidiEventClass ClassOf(std::string_view data, MidiEventKind kind);

protected:
    std::vector<TMidiMsgEvent> events_;
    int32_t length_ = 0;

private:
    void ReadTracks(std::string_view bytes);
    void ApplyTempoMap();
    void InsertChannelVolumes();

    int32_t division_ = 0, format_ = 0, tracks_ = 0;
    std::vector<TMidiTempo> tempos_;
    std::string damage_;
};

}  // namespace mivo
