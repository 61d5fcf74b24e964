#pragma once
// What the font subsystem needs of the system's fonts: the installed faces,
// fonts made from a face name with a Windows-style height and style, their
// metrics, and character pictures in the four formats the glyph cache turns
// into coverage. The real service (fontconfig and FreeType) lives in
// platform/; tests and tools without system fonts use DummyFontService.
//
// Face names and character codes are the game's: CP932 bytes, and 16-bit
// codes (a single byte, or lead byte × 256 + trail byte). The service
// converts them where it meets the system.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mivo {

// Style bits of a font request (the component font style bits).
enum : uint8_t { kStyleBold = 1, kStyleItalic = 2, kStyleUnderline = 4, kStyleStrikeOut = 8 };

// Character sets as scenarios see them through GetCharset.
inline constexpr uint8_t kAnsiCharset = 0;
inline constexpr uint8_t kDefaultCharset = 1;
inline constexpr uint8_t kShiftJisCharset = 128;

// One installed face.
struct FontFaceInfo {
    std::string name;  // CP932, as scenarios name it
    uint8_t charset = kShiftJisCharset;
    bool fixed_pitch = false;
    bool outline = true;  // scalable outlines; the font table takes only these
};

// A font to make: the height is the whole character cell (ascent + descent),
// not the em.
struct FontRequest {
    std::string face;
    int32_t height = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike_out = false;

    static FontRequest From(std::string_view face, int32_t height, uint8_t style) {
        return FontRequest{std::string(face), height, (style & kStyleBold) != 0, (style & kStyleItalic) != 0,
                           (style & kStyleUnderline) != 0, (style & kStyleStrikeOut) != 0};
    }
};

// A made font's metrics in pixels. Positions are measured up from the
// baseline; the strike-out and underline sizes are bar thicknesses.
struct FontMetrics {
    int32_t height = 0;
    int32_t ascent = 0;
    int32_t descent = 0;
    int32_t em_square = 0;  // design units per em
    int32_t strikeout_size = 0;
    int32_t strikeout_position = 0;
    int32_t underline_size = 0;
    int32_t underline_position = 0;
    bool fixed_pitch = false;
    uint8_t charset = kShiftJisCharset;
};

// Picture formats, one per antialias level.
enum class GlyphFormat : uint8_t {
    Mono = 0,    // 1 bit per pixel, first pixel in the highest bit, rows padded to 4 bytes
    Grey5 = 1,   // 1 byte per pixel, 0..4, rows padded to 4 bytes
    Grey17 = 2,  // 0..16
    Grey65 = 3,  // 0..64
};

// One character's picture (rows from the top) and placement.
struct GlyphPicture {
    int32_t width = 0;     // black box; 0 × 0 for a character without ink
    int32_t height = 0;
    int32_t origin_x = 0;  // pen position to the picture's left edge
    int32_t origin_y = 0;  // baseline up to the picture's top edge
    int32_t advance = 0;   // pen position to the next one
    std::vector<uint8_t> bits;
};

// A, B and C widths: space before the black box, its width, space after.
struct AbcWidths {
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
};

class IFont {
public:
    virtual ~IFont() = default;
    virtual const FontMetrics& Metrics() const = 0;
    // The picture of a character; false when the service cannot produce
    // pictures of that format (the caller may try another). A character no
    // installed face has gives true and a blank picture.
    virtual bool RenderGlyph(uint16_t code, GlyphFormat format, GlyphPicture& out) = 0;
    // Whether this face, or a face the service falls back to, has the character.
    virtual bool HasGlyph(uint16_t code) = 0;
    // The width of the character drawn as text (its advance).
    virtual int32_t TextWidth(uint16_t code) = 0;
    virtual AbcWidths CharAbc(uint16_t code) = 0;
};

class IFontService {
public:
    virtual ~IFontService() = default;
    // Every face offered to scenarios, in any order, names possibly repeated.
    virtual std::vector<FontFaceInfo> EnumerateFaces() = 0;
    // A face that the enumeration does not list but that exists under
    // exactly this name (another spelling of an installed family).
    virtual std::optional<FontFaceInfo> ResolveFace(std::string_view name) = 0;
    // A font of the face (an unknown face is mapped to a similar one, as a
    // system font mapper does); null when no font can be made at all.
    // Fonts must not outlive their service.
    virtual std::unique_ptr<IFont> CreateFont(const FontRequest& request) = 0;
};

}  // namespace mivo
