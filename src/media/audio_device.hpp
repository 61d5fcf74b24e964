#pragma once
// The sound device that pulls the mixer. A real one (platform/) plays on
// the sound card from its own thread, on the steady clock; the virtual one
// here is pulled by the game clock, so a headless run hears (and records)
// exactly the same thing every time, and every media timer ticks at the
// same point of the game's time in every run.
#include <cstdint>
#include <vector>

#include "media/media_clock.hpp"
#include "media/mixer.hpp"

namespace mivo {

class IAudioDevice {
public:
    virtual ~IAudioDevice() = default;
    // The clock the media timers and the sequencer run on.
    virtual IMediaClock& Clock() = 0;
    // Null when timers run threads of their own.
    virtual TTimerDriver* Driver() { return nullptr; }
    // Once a frame, with the game clock: a virtual device renders up to it.
    virtual void Pull(int64_t game_ms) { (void)game_ms; }
};

class TVirtualAudioDevice : public IAudioDevice, public IMediaClock {
public:
    explicit TVirtualAudioDevice(TMixer& mixer) : mixer_(mixer) {}

    IMediaClock& Clock() override { return *this; }
    TTimerDriver* Driver() override { return &driver_; }
    void Pull(int64_t game_ms) override { AdvanceTo(game_ms); }
    int64_t NowUs() const override { return now_us_; }

    // Renders, and runs the timers in time order, up to a time (ms).
    void AdvanceTo(int64_t ms);

private:
    void RenderTo(int64_t frame);

    TMixer& mixer_;
    TTimerDriver driver_;
    int64_t now_us_ = 0;
    std::vector<int16_t> buf_;
};

}  // namespace mivo
