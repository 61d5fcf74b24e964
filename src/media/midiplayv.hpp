#pragma once
// The MIDI sequencer: a parsed song played to a MIDI output by a 10 ms tick,
// with seeking that chases the controllers, programs and system-exclusive
// settings up to the new place, looping of the whole song, and a master
// percentage per controller and channel (the items scale controller 7 with
// it for their volume).
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

#include "media/media_clock.hpp"
#include "media/midi_out.hpp"
#include "media/midiv.hpp"

namespace mivo {

class TMidiPlayV : public TMidiV {
public:
    static constexpr int32_t kTickInterval = 10;
    // The most events one tick hands on (more than a MIDI cable carries in
    // ten times as long); a song that crowds more into one moment has the
    // rest go out in the ticks after, late, as a real device would have it,
    // instead of holding the synthesizer and the sequencer lock for seconds.
    static constexpr int kMaxEventsPerTick = 256;

    // ports may be null (no output at all).
    TMidiPlayV(IMidiPorts* ports, IMediaClock& clock, TTimerDriver* driver);
    ~TMidiPlayV() override;

    // Stops, then parses a file from its start.
    void Load(std::string_view bytes);
    // -1 the default output, otherwise the device of that index.
    bool OpenDevice(int id);
    void CloseDevice();
    bool IsOpen();
    // The GM "system on" message F0 7E 7F 09 01 F7.
    void SendReset();
    void PlayFrom(int32_t ms);
    void Stop();
    bool IsPlaying() const { return timer_.Enabled(); }
    bool IsAtEnd();
    int32_t GetPosition();
    int32_t GetLength() const { return length_; }
    bool GetLoop();
    void SetLoop(bool on);
    void SetMaster(int controller, int32_t percent);

    // The tick (the timer's callback; tests call it too).
    void Tick();
    int32_t PlayIndex();
    int32_t Value(int channel, int controller);
    int32_t Master(int channel, int controller);

private:
    void Send(const TMidiMsgEvent& e, int64_t at_ms);
    void SendControl(int channel, int controller, int64_t at_ms);
    void AllNotesOff(int64_t at_ms);

    IMidiPorts* ports_;
    IMediaClock& clock_;
    std::recursive_mutex lock_;
    std::unique_ptr<IMidiOut> out_;
    int32_t play_index_ = 0, position_ = 0;
    int64_t prev_tick_ = 0;
    bool loop_ = false;
    std::array<std::array<int32_t, 128>, 16> value_{}, master_{};
    TMMTimer timer_;
};

}  // namespace mivo
