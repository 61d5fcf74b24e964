#include "data/zlibs.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/error.hpp"

namespace mivo {

std::string DeflateBytes(std::string_view data, int level) {
    uLongf bound = compressBound(static_cast<uLong>(data.size()));
    std::string out(bound, '\0');
    int r = compress2(reinterpret_cast<Bytef*>(out.data()), &bound,
                      reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
                      level);
    if (r != Z_OK) throw Error("deflate failed");
    out.resize(bound);
    return out;
}

size_t InflateLimit(size_t n) {
    if (n > kInflateCap / 1032) return kInflateCap;
    return std::min(kInflateCap, n * 1032 + 1024);
}

namespace {

// zlib counts in 32 bits: larger buffers go in slices.
constexpr size_t kSlice = size_t{1} << 30;

struct InflateState {
    z_stream z{};
    bool live = false;
    InflateState() = default;
    InflateState(const InflateState&) = delete;
    InflateState& operator=(const InflateState&) = delete;
    ~InflateState() {
        if (live) inflateEnd(&z);
    }
};

enum class Rest { Ends, TooLong, Damaged };

// How many more bytes the stream in `from` makes before its end, counted on
// a copy of its state (the input it has not been given yet is in `more`).
Rest CountRest(z_stream& from, std::string_view more, size_t room, size_t& counted) {
    InflateState probe;
    if (inflateCopy(&probe.z, &from) != Z_OK) return Rest::Damaged;
    probe.live = true;
    Bytef scratch[1 << 14];
    counted = 0;
    for (;;) {
        if (probe.z.avail_in == 0 && !more.empty()) {
            probe.z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(more.data()));
            probe.z.avail_in = static_cast<uInt>(std::min(more.size(), kSlice));
            more.remove_prefix(probe.z.avail_in);
        }
        probe.z.next_out = scratch;
        probe.z.avail_out = sizeof scratch;
        int r = inflate(&probe.z, Z_NO_FLUSH);
        counted += sizeof scratch - probe.z.avail_out;
        if (counted > room) return Rest::TooLong;
        if (r == Z_STREAM_END) return Rest::Ends;
        if (r != Z_OK) return Rest::Damaged;
    }
}

}  // namespace

std::string InflateBytes(std::string_view data, size_t max_out, const std::string& source) {
    auto too_long = [&] {
        return FormatError(source + ": compressed data expands beyond its limit");
    };
    auto damaged = [&] { return FormatError(source + ": corrupt or truncated compressed data"); };
    InflateState st;
    z_stream& z = st.z;
    if (inflateInit(&z) != Z_OK) throw Error("inflate failed");
    st.live = true;
    std::string_view more = data;
    std::string out;
    // The first guess: text and pages of a few KiB inflate four to six times
    // over, so small streams get eight times (their waste is small), large
    // ones four.
    const size_t guess = data.size() <= (size_t{64} << 10) ? data.size() * 8 : data.size() * 4;
    out.resize(std::min<size_t>(max_out, std::max<size_t>(guess, 4096)));
    size_t produced = 0;
    bool grown = false;
    for (;;) {
        if (z.avail_in == 0 && !more.empty()) {
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(more.data()));
            z.avail_in = static_cast<uInt>(std::min(more.size(), kSlice));
            more.remove_prefix(z.avail_in);
        }
        // With no room left, one call still tells whether only the end follows.
        const size_t room = out.size() - produced;
        Bytef none = 0;
        z.next_out = room ? reinterpret_cast<Bytef*>(out.data() + produced) : &none;
        z.avail_out = static_cast<uInt>(std::min(room, kSlice));
        const uInt before = z.avail_out;
        const int r = inflate(&z, Z_NO_FLUSH);
        produced += before - z.avail_out;
        if (r == Z_STREAM_END) break;
        if (r != Z_OK && r != Z_BUF_ERROR) throw damaged();
        if (produced < out.size()) {
            if (z.avail_in == 0 && more.empty()) throw damaged();  // input ended early
            continue;
        }
        if (room > 0) continue;
        if (grown) throw damaged();
        // More output than the first guess: the rest is measured once and the
        // buffer grows to the exact size.
        size_t rest = 0;
        switch (CountRest(z, more, max_out - out.size(), rest)) {
            case Rest::TooLong:
                throw too_long();
            case Rest::Damaged:
                throw damaged();
            case Rest::Ends:
                break;
        }
        // A new buffer of the exact size (a resize would round up to twice the old).
        std::string exact(out.size() + rest, '\0');
        std::memcpy(exact.data(), out.data(), produced);
        out.swap(exact);
        grown = true;
    }
    out.resize(produced);
    return out;
}

uint32_t Crc32(std::string_view data, uint32_t crc) {
    constexpr size_t kZeroPiece = size_t{1} << 20;
    static const uLong zero_crc = [] {
        std::vector<Bytef> zeros(kZeroPiece, 0);
        return crc32(0, zeros.data(), static_cast<uInt>(zeros.size()));
    }();
    static const uLong zero_op = crc32_combine_gen(static_cast<z_off_t>(kZeroPiece));
    const Bytef* p = reinterpret_cast<const Bytef*>(data.data());
    size_t left = data.size();
    uLong c = crc;
    while (left > 0) {
        size_t n = std::min(left, kZeroPiece);
        if (n == kZeroPiece && p[0] == 0 && std::memcmp(p, p + 1, n - 1) == 0)
            c = crc32_combine_op(c, zero_crc, zero_op);
        else
            c = crc32(c, p, static_cast<uInt>(n));
        p += n;
        left -= n;
    }
    return static_cast<uint32_t>(c);
}

// --- StreamInflater ---------------------------------------------------------------

struct StreamInflater::State : InflateState {};

StreamInflater::StreamInflater(uint64_t max_out, std::string source)
    : z_(std::make_unique<State>()), max_out_(max_out), source_(std::move(source)) {
    if (inflateInit(&z_->z) != Z_OK) throw Error("inflate failed");
    z_->live = true;
}

StreamInflater::~StreamInflater() = default;

bool StreamInflater::Feed(const void* data, size_t size, const Sink& sink) {
    if (ended_) return true;
    z_stream& z = z_->z;
    Bytef out[1 << 16];
    const Bytef* in = static_cast<const Bytef*>(data);
    for (;;) {
        if (z.avail_in == 0 && size > 0) {
            z.next_in = const_cast<Bytef*>(in);
            z.avail_in = static_cast<uInt>(std::min(size, kSlice));
            in += z.avail_in;
            size -= z.avail_in;
        }
        z.next_out = out;
        z.avail_out = sizeof out;
        int r = inflate(&z, Z_NO_FLUSH);
        size_t made = sizeof out - z.avail_out;
        produced_ += made;
        if (produced_ > max_out_)
            throw FormatError(source_ + ": compressed data expands beyond its limit");
        if (made > 0) sink(reinterpret_cast<const char*>(out), made);
        if (r == Z_STREAM_END) {
            ended_ = true;
            return true;
        }
        if (r != Z_OK && r != Z_BUF_ERROR)
            throw FormatError(source_ + ": corrupt or truncated compressed data");
        // All input taken and the output not full: the next piece is needed.
        if (z.avail_in == 0 && size == 0 && z.avail_out > 0) return false;
    }
}

void StreamInflater::Finish() const {
    if (!ended_) throw FormatError(source_ + ": corrupt or truncated compressed data");
}

}  // namespace mivo
