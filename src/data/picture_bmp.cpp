// BMP pictures: core and info headers, 1/4/8-bit palettes, 16/32-bit with
// or without bit fields, 24 bits, RLE4 and RLE8, bottom-up and top-down; and
// the 24-bit writer.
#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "core/byte_reader.hpp"
#include "core/error.hpp"
#include "data/picture_codecs.hpp"

namespace mivo {

namespace {

// Compression codes as the info header stores them; any value above kBitFields is refused further
// down, and core headers always count as kRgb.
constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3;

// Turns one channel mask of a 16- or 32-bit pixel into 8 bits: shift is the position of the mask's
// lowest set bit and max the channel's largest raw value, so mask 0x7C00 gives shift 10 and max
// 31.
struct Field {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;
    explicit Field(uint32_t m = 0) : mask(m), shift(m ? std::countr_zero(m) : 0), max(m ? m >> shift : 0) {}
    uint8_t Get(uint32_t v) const {
        if (!mask) return 0;
        // Scales 0..max to 0..255 with rounding, e.g. raw 16 of a 5-bit channel gives
        // (16*255+15)/31 = 132; a non-zero mask always leaves max at least 1, and the 64-bit
        // product keeps a full 32-bit channel from overflowing.
        return uint8_t((uint64_t((v & mask) >> shift) * 255 + max / 2) / max);
    }
};

// Decodes RLE data into one index per pixel (rows bottom-up as stored).
void DecodeRle(ByteReader& r, bool four_bit, int32_t w, int32_t h, std::vector<uint8_t>& idx) {
    // Signed 64-bit so that runs and deltas may carry x and y past the picture without wrapping.
    int64_t x = 0, y = 0;
    auto put = [&](uint8_t v) {
        // Pixels outside w by h are dropped, not wrapped onto the next row; idx must hold w*h
        // entries.
        if (x < w && y < h) idx[size_t(y) * size_t(w) + size_t(x)] = v;
        ++x;
    };
    // Ends at the end of the data, after the last stored row, or at the end-of-bitmap escape; rows
    // never reached keep whatever idx held.
    while (!r.AtEnd() && y < h) {
        // Each record starts with two bytes; a zero count marks an escape whose kind is the second
        // byte.
        const uint8_t n = r.U8(), v = r.U8();
        if (n > 0) {
            // Encoded run: n pixels of v, and in RLE4 the two nibbles alternate high first, so
            // n=3, v=0x12 gives 1, 2, 1.
            for (int i = 0; i < n; ++i) put(four_bit ? uint8_t((i & 1) ? (v & 0x0F) : (v >> 4)) : v);
        } else if (v == 0) {
            x = 0, ++y;
        } else if (v == 1) {
            return;
        } else if (v == 2) {
            // Delta escape: two unsigned bytes move right and on by that many stored rows.
            x += r.U8();
            y += r.U8();
        } else {
            // Absolute run of v literal pixels; RLE4 packs two a byte, so v=5 takes 3 bytes.
            const size_t bytes = four_bit ? (size_t(v) + 1) / 2 : v;
            const uint8_t* p = r.Here();
            r.Skip(bytes);
            for (int i = 0; i < v; ++i) put(four_bit ? uint8_t((i & 1) ? (p[i / 2] & 0x0F) : (p[i / 2] >> 4)) : p[i]);
            // Absolute runs are padded to an even byte count: v=3 in RLE8 reads 3 bytes and skips
            // one.
            if (bytes & 1) r.Skip(1);
        }
    }
}

}  // namespace

// Reads the 14-byte file header and the DIB header, then the palette, then either expands
// run-length data or reads plain rows; the result is always 24-bit blue, green, red rows top-down,
// with an alpha plane only for 32-bit data whose alpha is non-zero somewhere.
DecodedPicture DecodeBmp(const void* data, size_t size, const std::string& name) {
    ByteReader r(data, size, name);
    if (r.U8() != 'B' || r.U8() != 'M') r.Fail("not a bitmap (no \"BM\")");
    // Skips the file size and the two reserved 16-bit fields.
    r.Skip(8);
    const uint32_t off_bits = r.U32();
    const uint32_t header_size = r.U32();
    int64_t w, h;
    int bits;
    uint32_t compression = kRgb, colours_used = 0;
    uint32_t masks[4] = {0, 0, 0, 0};
    // A 12-byte core header holds 16-bit unsigned sizes, no compression field and 3-byte palette
    // entries.
    bool core = header_size == 12;
    if (core) {
        w = r.U16();
        h = r.U16();
        r.U16();
        bits = r.U16();
    } else {
        if (header_size < 40 || header_size > 1024) r.Fail("unknown bitmap header size " + std::to_string(header_size));
        w = r.I32();
        h = r.I32();
        r.U16();
        bits = r.U16();
        compression = r.U32();
        r.Skip(12);
        colours_used = r.U32();
        r.Skip(4);
        // Headers of 52 bytes or more hold the masks themselves (56 or more add an alpha mask); a
        // 40-byte header with bit fields has three masks after it. The seek past the 14-byte file
        // header and the DIB header lands on the palette or masks.
        if (header_size >= 52) {
            for (int i = 0; i < (header_size >= 56 ? 4 : 3); ++i) masks[i] = r.U32();
            r.Seek(14 + header_size);
        } else {
            r.Seek(14 + header_size);
            if (compression == kBitFields)
                for (int i = 0; i < 3; ++i) masks[i] = r.U32();
        }
    }
    // A negative height marks rows stored top-down; h is 64-bit, so negating any 32-bit value
    // cannot overflow.
    const bool top_down = h < 0;
    if (top_down) h = -h;
    CheckPictureSize(w, h, name);
    const bool ok_bits = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    if (!ok_bits) r.Fail("unsupported bit count " + std::to_string(bits));
    if ((compression == kRle8 && bits != 8) || (compression == kRle4 && bits != 4) ||
        (compression == kBitFields && bits != 16 && bits != 32) || compression > kBitFields)
        r.Fail("unsupported compression " + std::to_string(compression) + " for " + std::to_string(bits) + " bits");

    uint32_t palette[256] = {};
    if (bits <= 8) {
        const size_t entry = core ? 3 : 4;
        // Zero colours used means the full 2^bits; the count is capped at 256 and at what the file
        // still holds, so entries not read stay 0.
        size_t count = colours_used ? colours_used : (1u << bits);
        count = std::min<size_t>({count, size_t(256), r.Remaining() / entry});
        for (size_t i = 0; i < count; ++i) {
            const uint8_t b = r.U8(), g = r.U8(), rr = r.U8();
            if (!core) r.U8();
            palette[i] = uint32_t(b) | uint32_t(g) << 8 | uint32_t(rr) << 16;
        }
    }
    if (off_bits > size) r.Fail("pixel data offset beyond the end");
    // A zero offset leaves the pixels right after the palette.
    r.Seek(off_bits ? off_bits : r.Offset());

    const int32_t wi = int32_t(w), hi = int32_t(h);
    // Checked before the picture is allocated: plain rows must all be there,
    // and run-length data can fill at most so many pixels a byte.
    const bool run_length = compression == kRle8 || compression == kRle4;
    if (!run_length && DibRowSize(w, bits) * uint64_t(h) > r.Remaining()) r.Fail("pixel data truncated");
    // Run-length data gets at most kFillRatio pixels a byte plus a quarter of the allowance.
    if (run_length) CheckDataCanFill(uint64_t(w) * uint64_t(h), r.Remaining(), kPictureAllowance / 4, name, "RLE pixels");
    CheckDecodedPictureSize(w, h, name);
    DecodedPicture out;
    out.pixels.SetSize(wi, hi, 24);
    // Maps a stored row to an output row: bottom-up with hi=4, stored row 0 becomes row 3.
    auto row_of = [&](int32_t stored_row) { return out.pixels.Row(top_down ? stored_row : hi - 1 - stored_row); };

    if (compression == kRle8 || compression == kRle4) {
        // Zero-filled, so pixels the runs skip take palette entry 0.
        std::vector<uint8_t> idx(size_t(wi) * size_t(hi), 0);
        // A reader of its own over the remaining bytes keeps the run decoder within the file.
        ByteReader rle(r.Here(), r.Remaining(), name);
        DecodeRle(rle, compression == kRle4, wi, hi, idx);
        for (int32_t y = 0; y < hi; ++y) {
            uint8_t* d = row_of(y);
            for (int32_t x = 0; x < wi; ++x) {
                const uint32_t c = palette[idx[size_t(y) * size_t(wi) + size_t(x)]];
                d[3 * x] = uint8_t(c), d[3 * x + 1] = uint8_t(c >> 8), d[3 * x + 2] = uint8_t(c >> 16);
            }
        }
        return out;
    }

    const uint64_t row_size = DibRowSize(w, bits);
    if (row_size * uint64_t(h) > r.Remaining()) r.Fail("pixel data truncated");
    if (compression != kBitFields) {
        // Without bit fields 16 bits mean 5-5-5 and 32 bits mean 8-8-8 with the top byte as alpha.
        if (bits == 16) masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
        if (bits == 32) masks[0] = 0xFF0000, masks[1] = 0x00FF00, masks[2] = 0x0000FF;
    }
    const Field fr(masks[0]), fg(masks[1]), fb(masks[2]);
    // A plain 32-bit bitmap carries alpha in its fourth byte only when some
    // pixel uses it; an all-zero fourth byte means an opaque picture.
    const Field fa(bits == 32 ? (compression == kBitFields ? masks[3] : 0xFF000000u) : 0u);
    bool any_alpha = false;
    std::vector<uint8_t> alpha;
    if (fa.mask) alpha.assign(size_t(wi) * size_t(hi), 0);
    const uint8_t* base = r.Here();
    for (int32_t y = 0; y < hi; ++y) {
        const uint8_t* s = base + size_t(y) * row_size;
        uint8_t* d = row_of(y);
        // The alpha plane uses the same output row as row_of, so alpha and colour line up.
        const int32_t ay = top_down ? y : hi - 1 - y;
        for (int32_t x = 0; x < wi; ++x) {
            uint32_t c;
            if (bits <= 8) {
                c = palette[LoadPixel(s, x, bits)];
            } else if (bits == 24) {
                // 24-bit pixels are stored blue, green, red; c keeps blue in its low byte.
                c = uint32_t(s[3 * x]) | uint32_t(s[3 * x + 1]) << 8 | uint32_t(s[3 * x + 2]) << 16;
            } else {
                const uint32_t v = LoadPixel(s, x, bits);
                c = uint32_t(fb.Get(v)) | uint32_t(fg.Get(v)) << 8 | uint32_t(fr.Get(v)) << 16;
                if (fa.mask) {
                    const uint8_t a = fa.Get(v);
                    alpha[size_t(ay) * size_t(wi) + size_t(x)] = a;
                    any_alpha |= a != 0;
                }
            }
            d[3 * x] = uint8_t(c), d[3 * x + 1] = uint8_t(c >> 8), d[3 * x + 2] = uint8_t(c >> 16);
        }
    }
    // All-zero alpha leaves no plane, so the picture counts as opaque.
    if (any_alpha) {
        out.alpha.emplace(wi, hi, 8);
        for (int32_t y = 0; y < hi; ++y) std::memcpy(out.alpha->Row(y), alpha.data() + size_t(y) * size_t(wi), size_t(wi));
    }
    return out;
}

// Writes a 14-byte file header and a 40-byte info header (54 bytes) and then the rows, each
// DibRowSize bytes long.
std::string EncodeBmp24(const TDIBSurface& pixels) {
    const TDIBSurface src = ConvertTo24(pixels);
    const uint32_t row = uint32_t(DibRowSize(src.Width(), 24));
    const uint32_t image = row * uint32_t(src.Height());
    std::string out;
    out += "BM";
    PutI32(out, int32_t(54 + image));
    PutI32(out, 0);
    PutI32(out, 54);
    PutI32(out, 40);
    PutI32(out, src.Width());
    PutI32(out, src.Height());
    // Planes 1 and bit count 24, as two little-endian 16-bit fields.
    PutU8(out, 1), PutU8(out, 0), PutU8(out, 24), PutU8(out, 0);
    PutI32(out, 0);
    PutI32(out, int32_t(image));
    // Both resolution fields get 2835; colours used and important are 0.
    PutI32(out, 2835), PutI32(out, 2835), PutI32(out, 0), PutI32(out, 0);
    // A positive height means bottom-up, so the last row is written first.
    for (int32_t y = src.Height() - 1; y >= 0; --y)
        out.append(reinterpret_cast<const char*>(src.Row(y)), row);
    return out;
}

}  // namespace mivo
