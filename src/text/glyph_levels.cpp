/*
 * Turns the font service's glyph pictures into 8-bit coverage pictures for the four antialias
 * levels. FormatOfLevel and GreyStepsOfLevel give the picture format a level requests and its top
 * grey value. CoverageOfGrey maps a grey value through the level's table. PictureToCoverage either
 * unpacks 1-bit rows at level 0 or maps each grey byte through a per-level table, which it builds
 * from CoverageOfGrey on first use.
 */
#include "text/glyph_levels.hpp"

#include <algorithm>
#include <array>

namespace mivo {

namespace {

constexpr std::array<uint8_t, 5> kLevel1 = {0, 79, 127, 207, 255};
constexpr std::array<uint8_t, 17> kLevel2 = {0, 43, 55, 67, 79, 91, 103, 115, 159, 171, 183, 195, 207, 219, 231, 243, 255};
constexpr std::array<uint8_t, 65> kLevel3 = {
    0,   18,  21,  24,  27,  30,  33,  36,  55,  58,  61,  64,  67,  70,  73,  76,  79,  82,  85,  88,  91,  94,
    97,  100, 119, 122, 125, 128, 131, 134, 137, 140, 143, 146, 149, 152, 155, 158, 161, 164, 183, 186, 189, 192,
    195, 198, 201, 204, 207, 210, 213, 216, 219, 222, 225, 228, 231, 234, 237, 240, 243, 246, 249, 252, 255};

// Rounds up to a multiple of 4, which is the byte stride of a grey row: 5 gives 8, 8 stays 8, and
// 0 stays 0.
size_t Round4(int64_t n) { return size_t((n + 3) & ~int64_t(3)); }

}  // namespace

GlyphFormat FormatOfLevel(int level) {
    switch (level) {
        case 1: return GlyphFormat::Grey5;
        case 2: return GlyphFormat::Grey17;
        case 3: return GlyphFormat::Grey65;
        default: return GlyphFormat::Mono;
    }
}

int GreyStepsOfLevel(int level) {
    switch (level) {
        case 1: return 4;
        case 2: return 16;
        case 3: return 64;
        default: return 1;
    }
}

uint8_t CoverageOfGrey(int level, int v) {
    if (v <= 0) return 0;
    switch (level) {
        // Values above the level's top step clamp to its last entry, so 255 in a level-1 picture
        // reads kLevel1[4].
        case 1: return kLevel1[size_t(std::min(v, 4))];
        case 2: return kLevel2[size_t(std::min(v, 16))];
        case 3: return kLevel3[size_t(std::min(v, 64))];
        default: return 255;
    }
}

void PictureToCoverage(const GlyphPicture& picture, int level, TDIBX& coverage) {
    const int32_t w = std::max(picture.width, 0);
    int32_t h = std::max(picture.height, 0);
    const size_t n = picture.bits.size();
    // A buffer longer than the rows it should hold brings more rows.
    const size_t wide_row = Round4(w);
    // Example: width 10 gives a 12-byte row, so a picture of height 2 with a 48-byte buffer
    // becomes 4 rows. The row count is capped at kMaxSurfaceSide.
    if (wide_row > 0 && uint64_t(h) * wide_row < n) h = int32_t(std::min<size_t>(n / wide_row, kMaxSurfaceSide));
    coverage.SetSize(w, h, 8);
    if (w == 0 || h == 0) return;  // a new size starts cleared
    const uint8_t* src = picture.bits.data();
    if (level <= 0) {
        // Mono rows hold one bit per pixel, most significant bit first, padded to 32 bits: width
        // 33 gives 8 bytes per row.
        const size_t stride = size_t((int64_t(w) + 31) / 32 * 4);
        // The loop stops at the first row the buffer cannot hold whole, so that row and the ones
        // after it keep their cleared 0.
        for (int32_t y = 0; y < h && (size_t(y) + 1) * stride <= n; ++y) {
            const uint8_t* row = src + size_t(y) * stride;
            uint8_t* out = coverage.Lock(0, y);
            for (int32_t x = 0; x < w; ++x) out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        }
        return;
    }
    // Every byte value to its coverage, once per level.
    static const std::array<std::array<uint8_t, 256>, kMaxAntialiasLevel + 1> tables = [] {
        // Row 0 stays zero and is never used, because level 0 returns before any table is read.
        std::array<std::array<uint8_t, 256>, kMaxAntialiasLevel + 1> t{};
        for (int l = 1; l <= kMaxAntialiasLevel; ++l)
            for (int v = 0; v < 256; ++v) t[size_t(l)][size_t(v)] = CoverageOfGrey(l, v);
        return t;
    }();
    // Levels above kMaxAntialiasLevel use the top level's table.
    const std::array<uint8_t, 256>& table = tables[size_t(std::min(level, kMaxAntialiasLevel))];
    const size_t stride = wide_row;
    for (int32_t y = 0; y < h && (size_t(y) + 1) * stride <= n; ++y) {
        const uint8_t* row = src + size_t(y) * stride;
        uint8_t* out = coverage.Lock(0, y);
        for (int32_t x = 0; x < w; ++x) out[x] = table[row[x]];
    }
}

}  // namespace mivo
