#pragma once
// Sounds made from a readable description instead of recordings: tones and
// noise bursts with simple envelopes, summed into 16-bit PCM. The demo's
// click and its ambient loop are made this way at build time.
//
//   # a comment
//   rate 44100                 samples a second
//   channels 2                 1 or 2
//   length 2000                milliseconds
//   tone at=0 len=500 wave=sine freq=440 to=220 amp=0.3 attack=10 release=200 pan=-0.5
//   noise at=0 len=30 amp=0.2 release=25 seed=7
//
// Waves: sine, square, triangle, saw. `to` glides the frequency; attack and
// release are linear, in milliseconds; pan runs from -1 (left) to 1.
#include <cstdint>
#include <string>
#include <vector>

namespace mivo {

struct TGeneratedSound {
    int rate = 44100;
    int channels = 1;
    std::vector<int16_t> samples;  // interleaved
};

// Raises a FormatError naming the source and the line.
TGeneratedSound GenerateSound(const std::string& text, const std::string& source_name);

}  // namespace mivo
