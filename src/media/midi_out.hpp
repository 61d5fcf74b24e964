#pragma once
// Where MIDI goes: an output that takes channel and system-exclusive
// messages, each with the time (on the media clock) at which it is meant to
// sound, and the list of outputs there are. The player's synthesizer
// renders into the mixer and uses the times to place each message on its
// exact sample; an outside device plays them as they come.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mivo {

class IMidiOut {
public:
    virtual ~IMidiOut() = default;
    virtual void Short(uint8_t status, uint8_t data1, uint8_t data2, int64_t at_ms) = 0;
    // A whole system-exclusive message as the file holds it (F0 or F7 first).
    virtual void Long(const uint8_t* data, size_t size, int64_t at_ms) = 0;
    // Every sound stops and the controllers go back to their defaults.
    virtual void Reset() {}
    // A device outside the player, which needs a moment after a reset
    // message; the player's synthesizer does not.
    virtual bool IsExternal() const { return false; }
};

class IMidiPorts {
public:
    virtual ~IMidiPorts() = default;
    // The output devices in index order (Shift-JIS names, as scripts see them).
    virtual std::vector<std::string> DeviceNames() = 0;
    // Opens device `index`, or the default one for -1; null when it cannot
    // be opened.
    virtual std::unique_ptr<IMidiOut> Open(int index) = 0;
};

}  // namespace mivo
