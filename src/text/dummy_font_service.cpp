/*
 * Backs the dummy service with fonts that draw patterned boxes. CreateFont picks a face by name
 * among the offered faces, then the hidden ones, else the first offered face, and returns a
 * DummyFont that keeps a reference to the service, so the service must outlive its fonts. Each
 * font takes its metrics from MetricsFor at the requested height. Place sizes a character's box;
 * RenderGlyph fills that box with a ramp in the asked format. It reads the fail flags and the
 * missing set from the service at each call and bumps its counters.
 */
#include "text/dummy_font_service.hpp"

#include <algorithm>

#include "core/sjis.hpp"

namespace mivo {

namespace {

bool IsBlankCode(uint16_t code) { return code == 0x20 || code == 0x8140; }

class DummyFont : public IFont {
public:
    DummyFont(DummyFontService& service, const FontRequest& request, const FontFaceInfo& face)
        : service_(service), request_(request) {
        metrics_ = DummyFontService::MetricsFor(request.height);
        metrics_.fixed_pitch = face.fixed_pitch;
        metrics_.charset = face.charset;
    }

    const FontMetrics& Metrics() const override { return metrics_; }

    bool RenderGlyph(uint16_t code, GlyphFormat format, GlyphPicture& out) override {
        // Counted before the fail flags are checked, so refused pictures are counted too.
        ++service_.renders;
        if (service_.fail_all || (service_.fail_grey && format != GlyphFormat::Mono)) return false;
        out = Place(code);
        out.bits.clear();
        // A blank or missing character succeeds with an empty picture and no bits.
        if (out.width == 0) return true;
        const int32_t w = out.width, h = out.height;
        if (format == GlyphFormat::Mono) {
            // One bit per pixel, most significant first, rows padded to 4 bytes: a width of 10
            // takes 4 bytes a row. A pixel is set when its ink out of 64 is at least 32.
            const size_t stride = size_t((w + 31) / 32 * 4);
            out.bits.assign(stride * size_t(h), 0);
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    if (Ink(code, x, y, 64) >= 32) out.bits[size_t(y) * stride + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
        } else {
            // The format sets the top level: Grey5 0..4, Grey17 0..16, anything else 0..64. There
            // is one byte per pixel and rows are padded to 4 bytes, so a width of 10 takes 12.
            const int top = format == GlyphFormat::Grey5 ? 4 : format == GlyphFormat::Grey17 ? 16 : 64;
            const size_t stride = size_t((w + 3) / 4 * 4);
            out.bits.assign(stride * size_t(h), 0);
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) out.bits[size_t(y) * stride + size_t(x)] = uint8_t(Ink(code, x, y, top));
        }
        return true;
    }

    bool HasGlyph(uint16_t code) override { return !service_.missing.count(code); }
    int32_t TextWidth(uint16_t code) override { return Place(code).advance; }
    AbcWidths CharAbc(uint16_t code) override {
        const GlyphPicture p = Place(code);
        // For height 16, a double-byte code, neither bold nor italic: advance 16, a = 1, b = 14, c
        // = 1. Italic widens b by 16 / 5 = 3, giving c = -2.
        return AbcWidths{p.origin_x, p.width, p.advance - p.origin_x - p.width};
    }

private:
    // The box of a character: a full cell for double-byte codes, half a cell
    // for single bytes, wider when bold or italic, blank for spaces and
    // characters the service lacks.
    GlyphPicture Place(uint16_t code) const {
        GlyphPicture p;
        // Clamped so a half-width advance is at least 1.
        const int32_t h = std::max(request_.height, 2);
        p.advance = (code < 256 ? h / 2 : h) + (request_.bold ? 1 : 0);
        // Spaces and missing characters keep their advance but get no box.
        if (IsBlankCode(code) || service_.missing.count(code)) return p;
        p.origin_x = 1;
        p.origin_y = metrics_.ascent - 1;
        // Height 16, bold, single byte: advance 8 + 1 = 9, width max(1, 9 - 2 - 1) + 1 = 7.
        p.width = std::max(1, p.advance - 2 - (request_.bold ? 1 : 0)) + (request_.bold ? 1 : 0) +
                  (request_.italic ? h / 5 : 0);
        p.height = std::max(1, metrics_.ascent - 1);
        return p;
    }

    // Ink of 0..top at a pixel: a diagonal ramp that differs by character.
    static int Ink(uint16_t code, int32_t x, int32_t y, int top) {
        // Code 0x41 at x 1, y 0 with top 4: (7 + 0 + 65) % 5 = 2.
        return int((uint32_t(x) * 7u + uint32_t(y) * 3u + code) % uint32_t(top + 1));
    }

    DummyFontService& service_;
    FontRequest request_;
    FontMetrics metrics_;
};

const FontFaceInfo* FindFace(const std::vector<FontFaceInfo>& faces, std::string_view name) {
    for (const FontFaceInfo& f : faces)
        if (sjis::SameText(f.name, name)) return &f;
    return nullptr;
}

}  // namespace

FontMetrics DummyFontService::MetricsFor(int32_t height) {
    FontMetrics m;
    m.height = height;
    // Height 16 gives ascent 14, descent 2, strike-out size 1 at 5, underline size 1.
    m.ascent = height - height / 8;
    m.descent = height - m.ascent;
    m.em_square = 1000;
    m.strikeout_size = std::max(1, height / 16);
    m.strikeout_position = height / 3;
    m.underline_size = std::max(1, height / 16);
    m.underline_position = -1;
    return m;
}

std::optional<FontFaceInfo> DummyFontService::ResolveFace(std::string_view name) {
    // Only hidden_faces are consulted here; offered faces are not resolved by this call.
    if (const FontFaceInfo* f = FindFace(hidden_faces, name)) return *f;
    return std::nullopt;
}

std::unique_ptr<IFont> DummyFontService::CreateFont(const FontRequest& request) {
    // A broken face or a height of zero or less gives no font and is not counted in fonts_made.
    if (broken_faces.count(request.face) || request.height <= 0) return nullptr;
    const FontFaceInfo* face = FindFace(faces, request.face);
    if (!face) face = FindFace(hidden_faces, request.face);
    if (!face && !faces.empty()) face = &faces.front();
    if (!face) return nullptr;
    ++fonts_made;
    return std::make_unique<DummyFont>(*this, request, *face);
}

}  // namespace mivo
