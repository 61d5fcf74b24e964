#pragma once
// Small pixel fonts made with the project's own writer, and ways to damage
// their bytes.
#include <cstdint>
#include <string>

#include "data/zlibs.hpp"
#include "text/zft_format.hpp"

namespace mivo::testing {

// A 16-pixel face "Pix" of three glyphs: 'A' (3 × 2), a blank space and
// the kana 0x82A0 (5 × 3), with recognisable coverage bytes.
inline ZftFont SmallFont() {
    ZftFont f;
    f.face = "Pix";
    f.size = 16;
    f.metrics.height = 16;
    f.metrics.ascent = 13;
    f.metrics.descent = 3;
    f.metrics.strikeout_size = 1;
    f.metrics.strikeout_position = 5;
    f.metrics.underline_size = 2;
    f.metrics.underline_position = -2;
    ZftGlyph a;
    a.code = 'A';
    a.width = 3;
    a.height = 2;
    a.origin_x = 1;
    a.origin_y = 10;
    a.advance = 8;
    a.coverage = {1, 2, 3, 4, 5, 6};
    ZftGlyph space;
    space.code = ' ';
    space.advance = 7;
    ZftGlyph kana;
    kana.code = 0x82A0;
    kana.width = 5;
    kana.height = 3;
    kana.origin_x = -2;
    kana.origin_y = 15;
    kana.advance = 15;
    for (int i = 0; i < 15; ++i) kana.coverage.push_back(uint8_t(17 * i));
    f.glyphs = {a, space, kana};
    return f;
}

inline void PatchI32(std::string& bytes, size_t at, int32_t v) {
    char le[4];
    for (int i = 0; i < 4; ++i) le[i] = char(uint32_t(v) >> (8 * i));
    bytes.replace(at, 4, le, 4);
}

inline int32_t GetI32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(bytes[at + size_t(i)])) << (8 * i);
    return int32_t(v);
}

// The inflated glyph index of a file.
inline std::string IndexOf(const std::string& file) {
    const int32_t n = GetI32(file, 14 + 4);
    return InflateBytes(std::string_view(file).substr(size_t(kZftIndexStart), size_t(n)), 1 << 24, "test");
}

// The file with its index replaced (already compressed, or raw bytes that
// are deflated first); the glyph data follows unchanged.
inline std::string WithIndex(const std::string& file, const std::string& index, bool deflate = true) {
    const int32_t n = GetI32(file, 14 + 4);
    const std::string packed = deflate ? DeflateBytes(index, 9) : index;
    std::string out = file.substr(0, size_t(kZftIndexStart)) + packed + file.substr(size_t(kZftIndexStart + n));
    PatchI32(out, 14 + 4, int32_t(packed.size()));
    return out;
}

}  // namespace mivo::testing
