/*
 * Drives a device with no real output: the mixer renders into a scratch buffer up to a frame
 * count, and the driver's due ticks run in time order between renders.
 */
#include "media/audio_device.hpp"

#include <algorithm>

namespace mivo {

void TVirtualAudioDevice::RenderTo(int64_t frame) {
    while (mixer_.FramesRendered() < frame) {
        // At most 4096 stereo frames a round, keeping the buffer bounded.
        const int n = static_cast<int>(std::min<int64_t>(frame - mixer_.FramesRendered(), 4096));
        buf_.resize(static_cast<size_t>(n) * 2);
        mixer_.Render(buf_.data(), n);
    }
}

void TVirtualAudioDevice::AdvanceTo(int64_t ms) {
    if (ms * 1000 < now_us_) return;
    // Each tick sees the sound made up to its own moment.
    for (int64_t due = driver_.NextDue(); due <= ms; due = driver_.NextDue()) {
        // A tick due at or before the current moment runs without rendering more.
        if (due * 1000 > now_us_) {
            RenderTo(due * kMixRate / 1000);
            now_us_ = due * 1000;
        }
        driver_.RunDue(now_us_ / 1000);
    }
    RenderTo(ms * kMixRate / 1000);
    now_us_ = ms * 1000;
}

}  // namespace mivo
