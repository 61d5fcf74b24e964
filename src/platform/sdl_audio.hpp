#pragma once
// The sound card through SDL: one output at 44100 Hz, 16-bit stereo, whose
// thread pulls the mixer. Media time runs on the steady clock; the mixer
// measures where its output stands on that clock at every pull.
#include <memory>
#include <string>

#include "media/audio_device.hpp"

namespace mivo {

class TSdlAudioDevice : public IAudioDevice {
public:
    // Null (with the reason) when there is no sound output.
    static std::unique_ptr<TSdlAudioDevice> Open(TMixer& mixer, std::string& why);
    ~TSdlAudioDevice() override;
    TSdlAudioDevice(const TSdlAudioDevice&) = delete;
    TSdlAudioDevice& operator=(const TSdlAudioDevice&) = delete;

    IMediaClock& Clock() override { return clock_; }

private:
    explicit TSdlAudioDevice(TMixer& mixer) : mixer_(mixer) {}
    static void Pull(void* self, unsigned char* stream, int len);

    TMixer& mixer_;
    TSteadyClock clock_;
    unsigned device_ = 0;
};

}  // namespace mivo
