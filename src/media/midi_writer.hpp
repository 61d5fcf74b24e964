#pragma once
// Writes Standard MIDI Files: tracks of events at absolute ticks, each given
// as the bytes the sequencer would send (a channel message; FF, type and
// body; F0 and body). The writer adds the sizes, the deltas, running status
// where asked and the end of each track.
#include <cstdint>
#include <string>
#include <vector>

namespace mivo {

class TMidiWriter {
public:
    TMidiWriter(int format, int division) : format_(format), division_(division) {}

    // A new track; its index.
    int AddTrack();
    // An event at an absolute tick. Events of one tick keep their order.
    void Add(int track, int32_t tick, std::string bytes);
    void Channel(int track, int32_t tick, uint8_t status, uint8_t d1, uint8_t d2 = 0);
    void Meta(int track, int32_t tick, uint8_t type, std::string body);
    void Tempo(int track, int32_t tick, int32_t us_per_quarter);
    void SysEx(int track, int32_t tick, std::string body_after_f0);
    // A note: on at tick, off (note on with velocity 0) after length ticks.
    void Note(int track, int32_t tick, int channel, int key, int velocity, int32_t length);
    // Where each track ends (at least at its last event).
    void EndAt(int track, int32_t tick);

    // Running status leaves out a repeated channel status byte.
    std::string Bytes(bool running_status = true) const;
    int TrackCount() const { return static_cast<int>(tracks_.size()); }

private:
    struct Event {
        int32_t tick;
        size_t order;
        std::string bytes;
    };
    struct Track {
        std::vector<Event> events;
        int32_t end = 0;
    };
    int format_, division_;
    std::vector<Track> tracks_;
    size_t order_ = 0;
};

// A variable-length quantity.
std::string MidiVlq(uint32_t v);

}  // namespace mivo
