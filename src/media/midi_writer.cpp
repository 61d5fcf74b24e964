/*
 * Collects events per track at absolute ticks, each held as raw message bytes, and turns them into
 * a Standard MIDI File. Every helper (Channel, Meta, Tempo, SysEx, Note) goes through Add, which
 * stamps a writer-wide order counter and widens the track's end. Bytes sorts each track by tick
 * and then that order, turns ticks into deltas, inserts the body lengths of meta and sysex events,
 * optionally drops repeated channel status bytes, and closes each track with an end-of-track meta
 * at its end tick.
 */
#include "media/midi_writer.hpp"

#include <algorithm>

namespace mivo {

// Starts with the lowest 7-bit group, then puts each higher group in front with the continuation
// bit set; e.g. 200 becomes 81 48, and 0 becomes the single byte 00.
std::string MidiVlq(uint32_t v) {
    std::string out(1, static_cast<char>(v & 0x7F));
    while (v >>= 7) out.insert(out.begin(), static_cast<char>(0x80 | (v & 0x7F)));
    return out;
}

namespace {
// Writes the low n bytes of v, most significant first.
void PutBE(std::string& out, uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
}  // namespace

int TMidiWriter::AddTrack() {
    tracks_.emplace_back();
    return static_cast<int>(tracks_.size()) - 1;
}

void TMidiWriter::Add(int track, int32_t tick, std::string bytes) {
    // at() throws std::out_of_range for an index AddTrack never returned.
    Track& t = tracks_.at(static_cast<size_t>(track));
    t.end = std::max(t.end, tick);
    // order_ is shared by all tracks, so events at one tick sort back into call order.
    t.events.push_back({tick, order_++, std::move(bytes)});
}

void TMidiWriter::Channel(int track, int32_t tick, uint8_t status, uint8_t d1, uint8_t d2) {
    std::string b{static_cast<char>(status), static_cast<char>(d1)};
    const int hi = status >> 4;
    // Program change (C) and channel pressure (D) have one data byte, so d2 is dropped for them.
    if (hi != 0xC && hi != 0xD) b.push_back(static_cast<char>(d2));
    Add(track, tick, std::move(b));
}

void TMidiWriter::Meta(int track, int32_t tick, uint8_t type, std::string body) {
    // The body's length is not stored here; Bytes inserts it as a variable-length quantity.
    Add(track, tick, std::string{'\xFF', static_cast<char>(type)} + body);
}

void TMidiWriter::Tempo(int track, int32_t tick, int32_t us) {
    // The body is the low three bytes of microseconds per quarter, big-endian; 500000 gives 07 A1
    // 20.
    Meta(track, tick, 0x51, {static_cast<char>(us >> 16), static_cast<char>(us >> 8), static_cast<char>(us)});
}

void TMidiWriter::SysEx(int track, int32_t tick, std::string body) { Add(track, tick, "\xF0" + body); }

void TMidiWriter::Note(int track, int32_t tick, int channel, int key, int velocity, int32_t length) {
    const auto on = static_cast<uint8_t>(0x90 | (channel & 15));
    Channel(track, tick, on, static_cast<uint8_t>(key), static_cast<uint8_t>(velocity));
    // The off is added now, so its order is below that of any note added later at the same tick: a
    // note ending where the next one on that key starts is switched off first.
    Channel(track, tick + length, on, static_cast<uint8_t>(key), 0);
}

void TMidiWriter::EndAt(int track, int32_t tick) {
    Track& t = tracks_.at(static_cast<size_t>(track));
    // Only lengthens: a tick before the track's last event leaves the end unchanged.
    t.end = std::max(t.end, tick);
}

std::string TMidiWriter::Bytes(bool running_status) const {
    std::string out = "MThd";
    PutBE(out, 6, 4);
    PutBE(out, static_cast<uint32_t>(format_), 2);
    PutBE(out, static_cast<uint32_t>(tracks_.size()), 2);
    PutBE(out, static_cast<uint32_t>(division_), 2);
    for (const Track& t : tracks_) {
        // Pointers are sorted instead of events, so the byte strings are not moved. The order
        // tie-break keeps same-tick events in the order they were added.
        std::vector<const Event*> events;
        for (const Event& e : t.events) events.push_back(&e);
        std::stable_sort(events.begin(), events.end(), [](const Event* a, const Event* b) {
            return a->tick != b->tick ? a->tick < b->tick : a->order < b->order;
        });
        std::string body;
        int32_t at = 0;
        uint8_t running = 0;
        for (const Event* e : events) {
            // The first event's delta counts from tick 0.
            body += MidiVlq(static_cast<uint32_t>(e->tick - at));
            at = e->tick;
            const auto status = static_cast<uint8_t>(e->bytes[0]);
            if (status == 0xFF) {
                // FF and type, the body length as a variable-length quantity, then the body. Meta
                // and sysex cancel running status, so the next channel message writes its status
                // byte again.
                body += e->bytes.substr(0, 2) + MidiVlq(static_cast<uint32_t>(e->bytes.size() - 2)) + e->bytes.substr(2);
                running = 0;
            } else if (status == 0xF0 || status == 0xF7) {
                body += e->bytes.substr(0, 1) + MidiVlq(static_cast<uint32_t>(e->bytes.size() - 1)) + e->bytes.substr(1);
                running = 0;
            } else {
                // For example, two note-ons in a row on channel 0 write the 90 byte only once.
                body += running_status && status == running ? e->bytes.substr(1) : e->bytes;
                running = status;
            }
        }
        // end is always at least the last event's tick, so this delta is zero or positive.
        body += MidiVlq(static_cast<uint32_t>(t.end - at)) + std::string("\xFF\x2F\x00", 3);
        out += "MTrk";
        PutBE(out, static_cast<uint32_t>(body.size()), 4);
        out += body;
    }
    return out;
}

}  // namespace mivo
