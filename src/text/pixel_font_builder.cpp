/*
 * Turns an installed face into pixel-font data. Code lists come either from a fixed ASCII and
 * Shift-JIS range or from the distinct characters of a text. BuildPixelFont renders each code the
 * face has at the finest antialias level, converts it to coverage, and stores it with the font's
 * metrics. Blank glyphs keep only their advance; the others keep their size, origin, advance and a
 * row-by-row copy of their coverage.
 */
#include "text/pixel_font_builder.hpp"

#include <algorithm>
#include <set>

#include "core/error.hpp"
#include "core/sjis.hpp"
#include "text/glyph_levels.hpp"

namespace mivo {

std::vector<uint16_t> DefaultPixelFontCodes() {
    std::vector<uint16_t> codes;
    for (uint16_t c = 0x20; c <= 0x7E; ++c) codes.push_back(c);
    // JIS X 0208 rows 1-8 (lead bytes 0x81-0x84) and 16-84 (0x88-0x9F,
    // 0xE0-0xEA); rows 9-15 are unassigned.
    auto lead_bytes = [](uint16_t lead) { return lead <= 0x84 || (lead >= 0x88 && lead <= 0x9F) || lead >= 0xE0; };
    // Together with the lambda this keeps lead bytes 0x81-0x84, 0x88-0x9F and 0xE0-0xEA.
    for (uint16_t lead = 0x81; lead <= 0xEA; ++lead) {
        if (!lead_bytes(lead)) continue;
        // Each kept lead byte gets trail bytes 0x40-0xFC except 0x7F, which is 188 codes. Lead
        // 0x82 with trail 0xA0 gives 0x82A0.
        for (uint16_t trail = 0x40; trail <= 0xFC; ++trail)
            if (trail != 0x7F) codes.push_back(uint16_t(lead << 8 | trail));
    }
    return codes;
}

std::vector<uint16_t> CodesOfText(std::string_view text) {
    std::vector<uint16_t> codes;
    std::set<uint16_t> seen;
    for (size_t i = 0; i < text.size();) {
        const size_t n = sjis::CharLen(text, i);
        // A two-byte character becomes lead<<8|trail, the same form DefaultPixelFontCodes uses; a
        // single byte keeps its own value.
        const uint16_t code = n == 2 ? uint16_t(uint8_t(text[i]) << 8 | uint8_t(text[i + 1])) : uint8_t(text[i]);
        i += n;
        // CR and LF are dropped wherever they appear, not only at line ends.
        if (code == '\r' || code == '\n') continue;
        // The set rejects repeats while the vector keeps the order of first appearance: "abca"
        // gives a, b, c.
        if (seen.insert(code).second) codes.push_back(code);
    }
    return codes;
}

ZftFont BuildPixelFont(IFontService& service, const FontRequest& request, const std::vector<uint16_t>& codes,
                       const std::string& stored_face) {
    std::unique_ptr<IFont> font = service.CreateFont(request);
    if (!font) throw Error("no font can be made of that face at height " + std::to_string(request.height));
    const FontMetrics& m = font->Metrics();
    ZftFont out;
    out.face = stored_face;
    out.size = request.height;
    out.bold = request.bold;
    out.italic = request.italic;
    out.metrics.height = m.height;
    out.metrics.ascent = m.ascent;
    out.metrics.descent = m.descent;
    // Pitch and family bits: vector outlines (2), TrueType (4), variable pitch (1).
    out.metrics.pitch_and_family = uint8_t(0x06 | (m.fixed_pitch ? 0 : 1));
    out.metrics.charset = m.charset;
    out.metrics.em_square = m.em_square;
    out.metrics.strikeout_size = m.strikeout_size;
    out.metrics.strikeout_position = m.strikeout_position;
    out.metrics.underline_size = m.underline_size;
    out.metrics.underline_position = m.underline_position;

    GlyphPicture picture;
    // One picture and one coverage surface are reused for every code.
    TDIBX coverage(0, 0, 8);
    for (uint16_t code : codes) {
        // Codes the face lacks are skipped without error, so the output can hold fewer glyphs than
        // codes.
        if (!font->HasGlyph(code)) continue;
        if (!font->RenderGlyph(code, FormatOfLevel(kMaxAntialiasLevel), picture))
            throw Error("the face cannot be drawn with grey levels");
        PictureToCoverage(picture, kMaxAntialiasLevel, coverage);
        ZftGlyph g;
        g.code = code;
        // A glyph with no ink, such as a space, stores only its code and an advance taken from
        // TextWidth.
        if (coverage.IsEmpty()) {
            g.advance = font->TextWidth(code);
        } else {
            g.width = coverage.GetWidth();
            g.height = coverage.GetHeight();
            g.origin_x = picture.origin_x;
            g.origin_y = picture.origin_y;
            g.advance = picture.advance;
            // Coverage is packed at width bytes per row; a 5x3 glyph gives 15 bytes, with row y
            // starting at y*5.
            g.coverage.resize(size_t(g.width) * size_t(g.height));
            for (int32_t y = 0; y < g.height; ++y)
                std::copy_n(coverage.Lock(0, y), g.width, g.coverage.begin() + ptrdiff_t(y) * g.width);
        }
        out.glyphs.push_back(std::move(g));
    }
    return out;
}

}  // namespace mivo
