#pragma once
// Levels in hundredths of a decibel, the unit of every media item: 0 is full
// volume, -10000 (and below) silence. Pans are in the same unit: a positive
// pan lowers the left channel by that much, a negative one the right.
#include <cstdint>

namespace mivo {

inline constexpr int32_t kSilentLevel = -10000;

// The sample factor of a level, in 1/65536: 65536 at 0, 6554 at -2000 (one
// tenth), 0 at -10000 and below; levels above 0 count as 0.
int32_t LevelGain(int32_t hundredths);

struct StereoGain {
    int32_t left = 0, right = 0;
};
// The factors of the two channels for a volume and a pan (-10000 … 10000).
StereoGain PanGain(int32_t volume, int32_t pan);

// One sample scaled by a factor in 1/65536, rounded half up.
inline int32_t ScaleSample(int32_t sample, int32_t gain) { return (sample * gain + 32768) >> 16; }

inline int16_t Saturate16(int32_t v) { return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

}  // namespace mivo
