// Movies from arbitrary bytes through the FFmpeg decoder as a headless run
// opens them: a file that cannot be decoded is refused with an error; an
// accepted one gives pictures of its own size, in time order, and survives
// seeking back and forth, whatever its packets hold.
#include <cstdint>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "data/streams.hpp"
#include "platform/av_backend.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace mivo;
    std::unique_ptr<IVideoDecoder> d;
    try {
        d = OpenFfmpegVideo(
            std::make_unique<TMemoryStream>(std::string(reinterpret_cast<const char*>(data), size)),
            "fuzz.wmv", true);
    } catch (const Error&) {
        return 0;
    }
    const int32_t w = d->Width(), h = d->Height();
    if (w < 1 || h < 1 || int64_t(w) * h > int64_t(4096) * 4096 || d->LengthMs() <= 0)
        __builtin_trap();
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    auto pictures = [&](int most) {
        int32_t start = 0, end = 0;
        for (int n = 0; n < most && d->Decode(start, end); ++n) {
            if (start < 0 || end <= start) __builtin_trap();
            d->Convert(reinterpret_cast<uint8_t*>(pixels.data()), ptrdiff_t(w) * 4);
        }
    };
    pictures(32);
    for (int32_t at : {d->LengthMs() / 2, 0, -5, d->LengthMs() + 100}) {
        d->Seek(at);
        pictures(4);
    }
    return 0;
}
