#pragma once
// The shape of PCM data: the wave-format record of sound files and of every
// decoded stream, and the one output format everything is mixed into
// (44100 Hz, 16-bit, stereo).
#include <cstdint>

namespace mivo {

inline constexpr int32_t kMixRate = 44100;
inline constexpr int kMixChannels = 2;
// Bytes of one second of the output format.
inline constexpr int32_t kMixBytesPerSecond = kMixRate * kMixChannels * 2;

enum : uint16_t {
    WAVE_FORMAT_PCM = 1,
    WAVE_FORMAT_ALAW = 6,
    WAVE_FORMAT_MULAW = 7,
    WAVE_FORMAT_IMA_ADPCM = 0x11,
    WAVE_FORMAT_EXTENSIBLE = 0xFFFE,
};

struct TWaveFormat {
    uint16_t format_tag = WAVE_FORMAT_PCM;
    uint16_t channels = 0;
    uint32_t samples_per_sec = 0;
    uint32_t avg_bytes_per_sec = 0;
    uint16_t block_align = 0;
    uint16_t bits_per_sample = 0;
    uint16_t extra_size = 0;

    // Plain PCM of the given shape, its derived fields filled in.
    static TWaveFormat Pcm(int channels, int rate, int bits) {
        TWaveFormat f;
        f.channels = static_cast<uint16_t>(channels);
        f.samples_per_sec = static_cast<uint32_t>(rate);
        f.bits_per_sample = static_cast<uint16_t>(bits);
        f.block_align = static_cast<uint16_t>(channels * bits / 8);
        f.avg_bytes_per_sec = f.samples_per_sec * f.block_align;
        return f;
    }
    // Bytes of one frame (one sample of every channel); 0 for no format.
    int FrameBytes() const { return channels * bits_per_sample / 8; }
    bool operator==(const TWaveFormat&) const = default;
};

}  // namespace mivo
