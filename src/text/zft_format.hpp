#pragma once
// Pixel-font files (".zft"): pre-rendered coverage pictures of one face at
// one size and style. Little-endian:
//
//   0    14   "MivoPixelFont" and a zero byte
//   14   308  header (ZftHeader; the unnamed bytes are zero when we write)
//   322  n    glyph index, a zlib stream: per glyph a uint16 code and a
//             16-byte ZftGlyphRecord
//   ...       glyph data: per glyph, height rows of coverage bytes, each row
//             padded to 4 bytes, bottom row first
//
// The header carries the font's outline metrics as a 212-byte record in the
// Windows OUTLINETEXTMETRIC layout, because that is how existing files store
// them; only the fields in ZftMetrics mean anything here.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/streams.hpp"

namespace mivo {

inline constexpr char kZftSignature[] = "MivoPixelFont";
inline constexpr size_t kZftSignatureSize = 14;
inline constexpr size_t kZftHeaderSize = 308;
inline constexpr int64_t kZftIndexStart = 322;
inline constexpr size_t kZftIndexEntrySize = 18;
inline constexpr size_t kZftFaceSize = 64;
inline constexpr size_t kOutlineMetricsSize = 212;
inline constexpr int32_t kZftMaxGlyphs = 65535;  // glyph indexes are 16-bit with 0xFFFF reserved
inline constexpr uint16_t kZftNoGlyph = 0xFFFF;

struct ZftGlyphRecord {
    uint16_t width = 0;
    uint16_t height = 0;
    int16_t origin_x = 0;   // pen position to the picture's left edge
    int16_t origin_y = 0;   // baseline up to the picture's top edge
    int16_t advance_x = 0;  // pen position to the next one
    int16_t advance_y = 0;  // unused
    int32_t offset = 0;     // of the picture from the start of the glyph data

    // Bytes of one stored row.
    size_t RowBytes() const { return (size_t(width) + 3) & ~size_t(3); }
};

// The fields of the outline metrics record that are written and read.
struct ZftMetrics {
    int32_t height = 0;              // record offset 4
    int32_t ascent = 0;              // 8
    int32_t descent = 0;             // 12
    uint8_t pitch_and_family = 0;    // 55
    uint8_t charset = 0;             // 56
    int32_t em_square = 0;           // 92
    int32_t strikeout_size = 0;      // 180
    int32_t strikeout_position = 0;  // 184, up from the baseline
    int32_t underline_size = 0;      // 188
    int32_t underline_position = 0;  // 192
};

struct ZftHeader {
    std::string face;  // CP932, at most 63 bytes
    int32_t size = 0;  // cell height in pixels
    uint8_t style = 0;  // bit 0 bold, bit 1 italic
    int32_t index_size = 0;
    int32_t glyph_count = 0;
    ZftMetrics metrics;
    bool listed = false;  // the face joins the font lists of scenarios

    bool Bold() const { return (style & 1) != 0; }
    bool Italic() const { return (style & 2) != 0; }
};

// The header and index of a file, every record checked against the file.
struct ZftIndex {
    ZftHeader header;
    std::vector<uint16_t> codes;  // glyph order
    std::vector<ZftGlyphRecord> glyphs;
    int64_t data_start = 0;
    int64_t file_size = 0;
};

// Reads and checks the header and the glyph index of the stream (from its
// start). A damaged file raises a FormatError whose text is the shown name,
// CR LF, "フォントファイルが破壊されています" and what is wrong.
ZftIndex ReadZftIndex(TStream& file, const std::string& shown_name);

// The message of a damaged file.
std::string DamagedFontMessage(const std::string& shown_name, const std::string& what);

// The 212-byte outline metrics record.
void PutOutlineMetrics(std::string& out, const ZftMetrics& m);
ZftMetrics ReadOutlineMetrics(const uint8_t* record);

// One glyph to write: its picture as width × height coverage bytes, rows
// from the top.
struct ZftGlyph {
    uint16_t code = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t origin_x = 0;
    int32_t origin_y = 0;
    int32_t advance = 0;
    std::vector<uint8_t> coverage;
};

struct ZftFont {
    std::string face;
    int32_t size = 0;
    bool bold = false;
    bool italic = false;
    bool listed = true;
    ZftMetrics metrics;
    std::vector<ZftGlyph> glyphs;
};

// The file's bytes. Raises an Error when a value does not fit its field
// (more than 65535 glyphs, a picture side above 65535, an origin or advance
// outside int16, a face name longer than 63 bytes).
std::string WriteZft(const ZftFont& font);

}  // namespace mivo
