// WAVE files from arbitrary bytes: a header that is not right is refused
// with an error; an accepted file is read whole in uneven pieces and from
// places reached by seeking, never past its size.
#include <cstdint>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "media/wave_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace mivo;
    std::unique_ptr<TWaveDecoder> d;
    try {
        d = std::make_unique<TWaveDecoder>(
            std::make_unique<TMemoryStream>(std::string(reinterpret_cast<const char*>(data), size)), "fuzz.wav");
    } catch (const Error&) {
        return 0;
    }
    const int64_t total = d->Size();
    if (total < 0 || total % d->Format().FrameBytes() != 0) __builtin_trap();
    std::vector<uint8_t> buf(4099);
    int64_t read = 0;
    for (int64_t n; (n = d->Read(buf.data(), 1 + read % 4098)) > 0;) {
        if (n > 1 + read % 4098) __builtin_trap();
        read += n;
        if (read > total) __builtin_trap();
    }
    if (read != total) __builtin_trap();
    for (int64_t at : {total / 3, int64_t(1), total, total + 10, int64_t(-5)}) {
        const int64_t p = d->Seek(at);
        if (p < 0 || p > total || d->Position() != p) __builtin_trap();
        const int64_t n = d->Read(buf.data(), 4099);
        if (n < 0 || p + n > total) __builtin_trap();
    }
    return 0;
}
