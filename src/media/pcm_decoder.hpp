#pragma once
// A stream of decoded PCM: what every sound source becomes before it is
// played, whatever it was on disk (Ogg Vorbis, WAV, WMA, a CD track). The
// samples are interleaved little-endian, 16-bit signed or 8-bit unsigned,
// one or two channels. Positions and sizes count bytes of that PCM.
#include <cstdint>
#include <memory>
#include <string>

#include "media/wave_format.hpp"

namespace mivo {

class IPcmDecoder {
public:
    virtual ~IPcmDecoder() = default;
    virtual const TWaveFormat& Format() const = 0;
    // Bytes of the whole decoded stream.
    virtual int64_t Size() = 0;
    virtual int64_t Position() = 0;
    // Moves to a byte position, clamped to 0 … Size and brought down to a
    // whole frame; answers the new position.
    virtual int64_t Seek(int64_t position) = 0;
    // Bytes read, fewer than asked only at the end of the data (or where
    // damaged data ends it early).
    virtual int64_t Read(void* buffer, int64_t count) = 0;

    // Milliseconds of the whole stream.
    int32_t LengthMs();
};

// PCM held in memory: generated sounds, tests, and the empty stream that
// stands in for a source that cannot be decoded.
class TPcmMemory : public IPcmDecoder {
public:
    TPcmMemory(const TWaveFormat& format, std::string bytes);
    const TWaveFormat& Format() const override { return format_; }
    int64_t Size() override { return static_cast<int64_t>(bytes_.size()); }
    int64_t Position() override { return pos_; }
    int64_t Seek(int64_t position) override;
    int64_t Read(void* buffer, int64_t count) override;

private:
    TWaveFormat format_;
    std::string bytes_;
    int64_t pos_ = 0;
};

// Clamps a byte position into 0 … size and down to a whole frame.
int64_t AlignedPosition(int64_t position, int64_t size, int frame_bytes);

}  // namespace mivo
