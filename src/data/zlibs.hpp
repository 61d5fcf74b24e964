#pragma once
// zlib streams as the stored formats use them: deflate, inflate with a cap on
// what a corrupt or hostile stream may produce, and the zlib CRC-32.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace mivo {

std::string DeflateBytes(std::string_view data, int level);
// Inflates one zlib stream. Raises a FormatError naming `source` when the
// stream is corrupt, truncated, or would exceed max_out bytes. The result is
// allocated once at its exact size (after a first guess of four to eight
// times the input): a stream that outgrows the guess is measured on a copy of
// the inflater's state before the buffer grows, so memory never peaks at
// twice the result.
std::string InflateBytes(std::string_view data, size_t max_out, const std::string& source);
// The most a deflate stream of n bytes can legitimately expand to (about
// 1032:1), bounded by kInflateCap.
size_t InflateLimit(size_t n);
// Nothing stored in a game needs more than 1 GiB in one inflated piece.
inline constexpr size_t kInflateCap = size_t{1} << 30;
// CRC-32 (the zlib/PNG one). Whole mebibytes of zeros (the holes of sparse
// files) are added arithmetically instead of byte by byte.
uint32_t Crc32(std::string_view data, uint32_t crc = 0);

// One zlib stream inflated piece by piece into a sink, for entries too large
// to hold in memory. Errors are FormatErrors naming the source.
class StreamInflater {
  public:
    using Sink = std::function<void(const char* data, size_t size)>;
    StreamInflater(uint64_t max_out, std::string source);
    ~StreamInflater();
    StreamInflater(const StreamInflater&) = delete;
    StreamInflater& operator=(const StreamInflater&) = delete;

    // Inflates the next input piece; true once the stream has ended (input
    // after the end is ignored).
    bool Feed(const void* data, size_t size, const Sink& sink);
    // Raises when the stream has not ended.
    void Finish() const;
    uint64_t Produced() const { return produced_; }

  private:
    struct State;
    std::unique_ptr<State> z_;
    uint64_t max_out_;
    uint64_t produced_ = 0;
    bool ended_ = false;
    std::string source_;
};

}  // namespace mivo
