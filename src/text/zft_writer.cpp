// Writing pixel-font files. The fields the player does not read are zero.
#include <algorithm>
#include <cstring>

#include "core/byte_reader.hpp"
#include "core/error.hpp"
#include "data/zlibs.hpp"
#include "text/zft_format.hpp"

namespace mivo {

namespace {

void PutI32At(std::string& out, size_t at, int32_t v) {
    // Overwrites four existing bytes at `at`, little-endian, so out must already reach at + 4.
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = char(uint32_t(v) >> (8 * i));
}

// Low 16 bits, little-endian. A negative int16 field is stored in two's complement, so -2 becomes
// FE FF.
void PutU16(std::string& out, int32_t v) {
    out.push_back(char(v & 0xFF));
    out.push_back(char((v >> 8) & 0xFF));
}

// Rejects a value outside [lo, hi] with an Error that names the field.
int32_t Field(int32_t v, int32_t lo, int32_t hi, const std::string& what) {
    if (v < lo || v > hi) throw Error(what + " " + std::to_string(v) + " does not fit a pixel-font file");
    return v;
}

}  // namespace

void PutOutlineMetrics(std::string& out, const ZftMetrics& m) {
    std::string r(kOutlineMetricsSize, '\0');
    // The record starts with its own size, 212. All other unnamed bytes stay zero.
    PutI32At(r, 0, int32_t(kOutlineMetricsSize));
    PutI32At(r, 4, m.height);
    PutI32At(r, 8, m.ascent);
    PutI32At(r, 12, m.descent);
    r[55] = char(m.pitch_and_family);
    r[56] = char(m.charset);
    PutI32At(r, 92, m.em_square);
    PutI32At(r, 180, m.strikeout_size);
    PutI32At(r, 184, m.strikeout_position);
    PutI32At(r, 188, m.underline_size);
    PutI32At(r, 192, m.underline_position);
    out += r;
}

// One pass builds the index and the picture data together, each picture's offset being the data
// size so far. The index is then deflated, and the header, index and data are concatenated.
std::string WriteZft(const ZftFont& font) {
    if (font.glyphs.size() > size_t(kZftMaxGlyphs))
        throw Error(std::to_string(font.glyphs.size()) + " glyphs do not fit a pixel-font file (at most 65535)");
    // At most 63 bytes, so a zero byte always follows the name in its 64-byte field.
    if (font.face.size() >= kZftFaceSize)
        throw Error("face name of " + std::to_string(font.face.size()) + " bytes does not fit a pixel-font file");

    std::string index, data;
    for (const ZftGlyph& g : font.glyphs) {
        const int32_t w = Field(g.width, 0, 0xFFFF, "picture width");
        const int32_t h = Field(g.height, 0, 0xFFFF, "picture height");
        if (g.coverage.size() != size_t(w) * size_t(h)) throw Error("glyph picture does not match its size");
        // The offset is the data written so far. It fails once earlier pictures pass 0x7FFFFFFE
        // bytes.
        const int32_t offset = Field(int32_t(std::min<size_t>(data.size(), 0x7FFFFFFF)), 0, 0x7FFFFFFE, "glyph offset");
        PutU16(index, g.code);
        PutU16(index, w);
        PutU16(index, h);
        PutU16(index, Field(g.origin_x, -32768, 32767, "origin x"));
        PutU16(index, Field(g.origin_y, -32768, 32767, "origin y"));
        PutU16(index, Field(g.advance, -32768, 32767, "advance"));
        // advance_y is always written as zero.
        PutU16(index, 0);
        PutI32(index, offset);
        // Rows are padded to 4 bytes like RowBytes and written bottom first. A width of 5 gives 5
        // bytes and 3 zeros.
        const size_t row = (size_t(w) + 3) & ~size_t(3);
        for (int32_t y = h - 1; y >= 0; --y) {
            data.append(reinterpret_cast<const char*>(g.coverage.data()) + size_t(y) * size_t(w), size_t(w));
            data.append(row - size_t(w), '\0');
        }
    }
    // With no glyphs the index is empty and index_size is 0, which the reader accepts without
    // reading an index.
    const std::string packed = font.glyphs.empty() ? std::string() : DeflateBytes(index, 9);

    // The 14 bytes include the zero that ends the signature literal.
    std::string out(kZftSignature, kZftSignatureSize);
    std::string header(kZftHeaderSize, '\0');
    // Header offsets match ReadZftIndex: index size 4, face 12, size 76, style 80, count 88,
    // metrics 92, listed 304.
    PutI32At(header, 4, int32_t(packed.size()));
    std::memcpy(header.data() + 12, font.face.data(), font.face.size());
    PutI32At(header, 76, font.size);
    header[80] = char((font.bold ? 1 : 0) | (font.italic ? 2 : 0));
    PutI32At(header, 88, int32_t(font.glyphs.size()));
    std::string metrics;
    PutOutlineMetrics(metrics, font.metrics);
    header.replace(92, kOutlineMetricsSize, metrics);
    header[304] = char(font.listed ? 1 : 0);
    out += header;
    out += packed;
    out += data;
    return out;
}

}  // namespace mivo
