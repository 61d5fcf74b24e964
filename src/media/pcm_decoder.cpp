/*
 * Gives the PCM interfaces their shared arithmetic: duration from the format, and the
 * clamp-and-align rule every seek uses. TPcmMemory applies it to a byte string it owns.
 */
#include "media/pcm_decoder.hpp"

#include <algorithm>
#include <cstring>

namespace mivo {

int32_t IPcmDecoder::LengthMs() {
    const TWaveFormat& f = Format();
    // Bytes per second, from rate times frame size.
    const int64_t bps = static_cast<int64_t>(f.samples_per_sec) * f.FrameBytes();
    // A zero rate or frame size gives length 0 instead of a division by zero.
    if (bps <= 0) return 0;
    return static_cast<int32_t>(std::min<int64_t>(Size() * 1000 / bps, INT32_MAX));
}

int64_t AlignedPosition(int64_t position, int64_t size, int frame_bytes) {
    position = std::clamp<int64_t>(position, 0, size);
    // With 4-byte frames, position 1001 becomes 1000.
    if (frame_bytes > 1) position -= position % frame_bytes;
    return position;
}

TPcmMemory::TPcmMemory(const TWaveFormat& format, std::string bytes) : format_(format), bytes_(std::move(bytes)) {
    // Only whole frames are data.
    if (int fb = format_.FrameBytes(); fb > 1) bytes_.resize(bytes_.size() - bytes_.size() % static_cast<size_t>(fb));
}

int64_t TPcmMemory::Seek(int64_t position) {
    pos_ = AlignedPosition(position, Size(), format_.FrameBytes());
    return pos_;
}

int64_t TPcmMemory::Read(void* buffer, int64_t count) {
    // Reading at the end returns 0, and a negative count reads nothing.
    const int64_t n = std::clamp<int64_t>(count, 0, Size() - pos_);
    if (n > 0) std::memcpy(buffer, bytes_.data() + pos_, static_cast<size_t>(n));
    pos_ += n;
    return n;
}

}  // namespace mivo
