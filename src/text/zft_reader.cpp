// Reading the header and glyph index of pixel-font files. Every size, count
// and offset is checked against the file before anything is allocated for
// it, so a damaged or hostile file costs at most the 1.2 MB of a full index.
#include <algorithm>
#include <cstdio>

#include "core/byte_reader.hpp"
#include "core/error.hpp"
#include "data/zlibs.hpp"
#include "graphics/dibsurface.hpp"
#include "text/zft_format.hpp"

namespace mivo {

namespace {

// Assembles the value little-endian from the bytes, whatever the host's byte order.
int32_t I32At(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// Every check in this file ends here, so the message always has the same form.
[[noreturn]] void Damaged(const std::string& shown_name, const std::string& what) {
    throw FormatError(DamagedFontMessage(shown_name, what));
}

// At least four hex digits: 0x41 becomes "0x0041".
std::string Hex(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%04X", v);
    return b;
}

// Reads exactly n bytes or fails.
std::string ReadExactly(TStream& file, int64_t n, const std::string& shown_name, const char* what) {
    // Every caller passes an n already bounded by the file size, so this allocation stays within
    // the file.
    std::string bytes(size_t(n), '\0');
    if (n > 0 && file.Read(bytes.data(), n) != n) Damaged(shown_name, std::string(what) + " cut short");
    return bytes;
}

}  // namespace

std::string DamagedFontMessage(const std::string& shown_name, const std::string& what) {
    return shown_name + "\r\nフォントファイルが破壊されています (" + what + ")";
}

// r must point at a whole 212-byte record. Only the offsets listed in ZftMetrics are read.
ZftMetrics ReadOutlineMetrics(const uint8_t* r) {
    ZftMetrics m;
    m.height = I32At(r + 4);
    m.ascent = I32At(r + 8);
    m.descent = I32At(r + 12);
    m.pitch_and_family = r[55];
    m.charset = r[56];
    m.em_square = I32At(r + 92);
    m.strikeout_size = I32At(r + 180);
    m.strikeout_position = I32At(r + 184);
    m.underline_size = I32At(r + 188);
    m.underline_position = I32At(r + 192);
    return m;
}

// The checks run in order: signature, header, metrics, index size, count, inflated index, then
// each glyph record. Each read follows the check that bounds it.
ZftIndex ReadZftIndex(TStream& file, const std::string& shown_name) {
    ZftIndex ix;
    ix.file_size = file.Size();
    file.SetPosition(0);
    // A file shorter than the signature reads only what it has, and fails as unsigned rather than
    // as cut short.
    const std::string sig = ReadExactly(file, std::min<int64_t>(ix.file_size, kZftSignatureSize), shown_name,
                                        "signature");
    // The signature is the text before the first zero byte.
    if (sig.size() < kZftSignatureSize || std::string(sig.c_str()) != kZftSignature)
        Damaged(shown_name, "no pixel-font signature");
    // The header read below needs the file to reach the index start at 322.
    if (ix.file_size < kZftIndexStart) Damaged(shown_name, "header cut short");
    const std::string head = ReadExactly(file, kZftHeaderSize, shown_name, "header");
    const auto* h = reinterpret_cast<const uint8_t*>(head.data());

    ZftHeader& hd = ix.header;
    hd.index_size = I32At(h + 4);
    const char* face = reinterpret_cast<const char*>(h + 12);
    // The face name ends at the first zero byte within the 64-byte field, or takes all 64 bytes if
    // there is none.
    hd.face.assign(face, std::find(face, face + kZftFaceSize, '\0'));
    hd.size = I32At(h + 76);
    // Only the bold and italic bits are kept.
    hd.style = h[80] & 3;
    hd.glyph_count = I32At(h + 88);
    hd.metrics = ReadOutlineMetrics(h + 92);
    hd.listed = h[304] != 0;

    // The metrics place glyphs in cells, added to and taken from positions:
    // values beyond any picture's size belong to a damaged file.
    const std::pair<const char*, int32_t> metrics[] = {
        {"size", hd.size},
        {"height", hd.metrics.height},
        {"ascent", hd.metrics.ascent},
        {"descent", hd.metrics.descent},
        {"em square", hd.metrics.em_square},
        {"strike-out size", hd.metrics.strikeout_size},
        {"strike-out position", hd.metrics.strikeout_position},
        {"underline size", hd.metrics.underline_size},
        {"underline position", hd.metrics.underline_position},
    };
    for (const auto& [what, v] : metrics)
        if (v < -kMaxSurfaceSide || v > kMaxSurfaceSide)
            Damaged(shown_name, std::string(what) + " " + std::to_string(v) + " out of range");
    // For example, a 1000-byte file allows an index of at most 678 bytes.
    if (hd.index_size < 0 || hd.index_size > ix.file_size - kZftIndexStart)
        Damaged(shown_name, "glyph index of " + std::to_string(hd.index_size) + " bytes beyond the end of the file");
    if (hd.glyph_count < 0 || hd.glyph_count > kZftMaxGlyphs)
        Damaged(shown_name, "glyph count " + std::to_string(hd.glyph_count) + " out of range");
    ix.data_start = kZftIndexStart + hd.index_size;
    // With no glyphs the index is not read, whatever index_size says, but data_start still counts
    // it.
    if (hd.glyph_count == 0) return ix;
    if (hd.index_size == 0) Damaged(shown_name, "glyphs without a glyph index");

    // 18 bytes a glyph. A full 65535-glyph index is 1,179,630 bytes.
    const size_t want = size_t(hd.glyph_count) * kZftIndexEntrySize;
    const std::string packed = ReadExactly(file, hd.index_size, shown_name, "glyph index");
    std::string index;
    try {
        // One byte of room past the count shows an index that is too long.
        index = InflateBytes(packed, want + 1, shown_name);
    } catch (const FormatError&) {
        // Any inflate failure becomes the same damaged-font message.
        Damaged(shown_name, "glyph index does not inflate to its glyph count");
    }
    // This catches both an index that is short and one that fills the one byte of room.
    if (index.size() != want) Damaged(shown_name, "glyph index does not hold its glyph count");

    ByteReader in(index.data(), index.size(), shown_name);
    ix.codes.resize(size_t(hd.glyph_count));
    ix.glyphs.resize(size_t(hd.glyph_count));
    const int64_t data_size = ix.file_size - ix.data_start;
    for (size_t a = 0; a < ix.glyphs.size(); ++a) {
        ix.codes[a] = in.U16();
        ZftGlyphRecord& g = ix.glyphs[a];
        g.width = in.U16();
        g.height = in.U16();
        g.origin_x = in.I16();
        g.origin_y = in.I16();
        g.advance_x = in.I16();
        g.advance_y = in.I16();
        g.offset = in.I32();
        // Empty pictures have no bytes, so their offsets are not checked.
        if (g.width == 0 || g.height == 0) continue;
        const std::string which = "glyph " + std::to_string(a) + " (code " + Hex(ix.codes[a]) + ")";
        if (g.width > kMaxSurfaceSide || g.height > kMaxSurfaceSide)
            Damaged(shown_name, which + ": picture of " + std::to_string(g.width) + " x " +
                                    std::to_string(g.height) + " pixels is too large");
        // A width of 13 pads to 16, so a height of 20 needs 320 bytes.
        const int64_t bytes = int64_t(g.RowBytes()) * g.height;
        // The check compares bytes against the room left after offset, rather than adding them, so
        // it cannot overflow.
        if (g.offset < 0 || g.offset > data_size || bytes > data_size - g.offset)
            Damaged(shown_name, which + ": picture beyond the end of the file");
    }
    return ix;
}

}  // namespace mivo
