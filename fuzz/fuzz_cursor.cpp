// Arbitrary bytes as a cursor file (".cur", ".ico", ".ani"): a cursor with
// sane pictures or a clear error.
#include <cstdint>
#include <string>

#include "core/error.hpp"
#include "data/cursor_file.hpp"
#include "data/picture_codecs.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Caps pictures at kMaxCursorSide squared pixels, the largest area a frame that passes the
    // side checks below can have.
    mivo::SetPictureSizeLimit(uint64_t(mivo::kMaxCursorSide) * mivo::kMaxCursorSide);
    // Only mivo::Error counts as a clear refusal; any other exception escapes to the fuzzer as a
    // failure.
    try {
        mivo::GameCursor c = mivo::ReadCursorFile(data, size, "fuzz.cur");
        // An accepted cursor must hold at least one frame.
        if (c.frames.empty()) __builtin_trap();
        for (const mivo::CursorImage& f : c.frames) {
            if (f.width <= 0 || f.height <= 0 || f.width > mivo::kMaxCursorSide ||
                f.height > mivo::kMaxCursorSide)
                __builtin_trap();
            // One ARGB value per pixel; the product is taken in size_t so it cannot overflow int.
            if (f.argb.size() != size_t(f.width) * size_t(f.height)) __builtin_trap();
            if (f.hot_x < 0 || f.hot_y < 0 || f.hot_x >= f.width || f.hot_y >= f.height)
                __builtin_trap();
        }
        // Each animation step must name an existing frame and last a positive number of
        // milliseconds.
        for (const auto& [frame, ms] : c.steps)
            if (frame < 0 || size_t(frame) >= c.frames.size() || ms <= 0) __builtin_trap();
    } catch (const mivo::Error&) {
    }
    return 0;
}
