/*
 * Turns levels in hundredths of a decibel into 1/65536 sample factors through a table built on
 * first use, and splits a volume and pan into left and right factors.
 */
#include "media/volume.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace mivo {

int32_t LevelGain(int32_t hundredths) {
    static const std::array<int32_t, 10001> table = [] {
        std::array<int32_t, 10001> t{};
        for (int i = 0; i < 10000; ++i) t[static_cast<size_t>(i)] = static_cast<int32_t>(std::lround(65536.0 * std::pow(10.0, -i / 2000.0)));
        t[10000] = 0;  // the bottom of the scale is silence, not -100 dB
        return t;
    }();
    return table[static_cast<size_t>(std::clamp(-hundredths, 0, 10000))];
}

StereoGain PanGain(int32_t volume, int32_t pan) {
    pan = std::clamp(pan, -10000, 10000);
    volume = std::clamp(volume, kSilentLevel, 0);
    // Volume -500 with pan 1000 gives left LevelGain(-1500) and right LevelGain(-500).
    return {LevelGain(volume - std::max(pan, 0)), LevelGain(volume + std::min(pan, 0))};
}

}  // namespace mivo
