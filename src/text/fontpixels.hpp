#pragma once
// Glyphs of the installed fonts and of the game's pixel fonts: the player-
// wide TFontPixelManager turns (character code, font name, style, size) into
// a TFontPixel, a coverage picture with its placement, through its glyph
// cache; TFontPixel::DrawGlyph paints it with its colour, border, shadow,
// underline and strike-out into a colour surface and an alpha surface.
//
// A size is the height of the character cell in pixels. Style bits: 1 bold,
// 2 italic, 4 underline, 8 strike-out. Names are CP932 and compared without
// regard to case, except in the glyph cache's key.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/hash_collection.hpp"
#include "graphics/dibx.hpp"
#include "graphics/rect.hpp"
#include "text/font_service.hpp"
#include "text/glyph_cache.hpp"
#include "text/packfonts.hpp"

namespace mivo {

class TFontPixelManager;

class TFontPixel {
public:
    // Key.
    uint16_t code = 0;
    std::string font_name;
    int32_t size = 0;
    uint8_t style = 0;
    int32_t level = 0;
    // Picture (8 bits, 0 no ink .. 255 full ink); 0 × 0 for a blank glyph.
    TDIBX coverage{0, 0, 8};
    int32_t left_offset = 0;  // from the cell's left edge to the picture
    int32_t top_offset = 0;   // from the cell's top edge to the picture
    int32_t underline_thickness = 0;
    int32_t strikeout_top = 0;  // from the cell's top edge
    int32_t strikeout_thickness = 0;
    int32_t right_spacing = 0;  // blank space after the picture

    bool IsBlank() const { return coverage.IsEmpty(); }
    int32_t Advance() const { return left_offset + coverage.GetWidth() + right_spacing; }
    GlyphKey Key() const { return GlyphKey{code, size, style, level, font_name}; }

    // Draws the glyph into the cell of the two surfaces: `colour` (colours are
    // its native pixel values) and the 8-bit `alpha`. A glyph is first (last)
    // in its run when the character before (after) it is not a character
    // glyph with the same border and shadow widths and colours; bars then
    // join across the run, the shadow's starting `shadow` pixels late and
    // the main bars ending as much early. Returns the rectangle it covered
    // (empty for a blank glyph, which draws nothing).
    TRect DrawGlyph(TCustomDIBX& colour, TCustomDIBX& alpha, const TRect& cell, uint32_t text, uint32_t border,
                    uint32_t shadow, int border_width, int shadow_width, bool first, bool last);

private:
    friend class TFontPixelManager;
    // Where the centring of narrow glyphs reads ABC widths; none for glyphs
    // made outside a manager.
    TFontPixelManager* owner_ = nullptr;
    // The ABC widths once read: a glyph is drawn many times, its font never
    // changes.
    bool abc_known_ = false;
    AbcWidths abc_;
};

// An installed face as scenarios see it.
class TInstalledFont : public THashItem {
public:
    explicit TInstalledFont(FontFaceInfo face) : info(std::move(face)) {}
    FontFaceInfo info;
};

// The placement numbers of a glyph without its picture.
struct GlyphMetricsInfo {
    int32_t height = 0;
    int32_t left_bearing = 0;
    int32_t width = 0;
    int32_t trailing_space = 0;
};

class TFontPixelManager {
public:
    // Builds the installed-font table from the service's faces. Both the
    // service and the pixel-font manager must outlive this one.
    TFontPixelManager(IFontService& service, TPixelFontManager& pixel_fonts,
                      size_t reserve = TGlyphCache::kDefaultReserve);
    ~TFontPixelManager();
    TFontPixelManager(const TFontPixelManager&) = delete;
    TFontPixelManager& operator=(const TFontPixelManager&) = delete;

    // The glyph, from the cache or made now; blank when it cannot be made.
    // Raises "標準フォントがインストールされていません" when neither the face (installed
    // or as a pixel font) nor the standard Gothic face can serve. The glyph
    // stays valid until the next GetGlyph or ClearGlyphCache.
    TFontPixel& GetGlyph(uint16_t code, std::string_view name, uint8_t style, int32_t size);
    GlyphMetricsInfo GetGlyphMetrics(uint16_t code, std::string_view name, uint8_t style, int32_t size);

    // The installed face of a name, null when none. Besides the listed
    // faces, a face the system has under exactly that name counts (kept
    // under the name as the game wrote it), unless only the standard faces
    // are kept.
    const TInstalledFont* FindInstalledFont(std::string_view name);
    // The face's character set; 1 when the name is not installed.
    uint8_t GetCharset(std::string_view name);
    // Appends the installed faces in their sorted order (only fixed-pitch
    // ones when asked), then the listed pixel-font faces the list lacks.
    void GetFontNames(std::vector<std::string>& list, bool fixed_only);
    // Forgets every installed face but the four standard ones.
    void KeepDefaultFontsOnly();

    int AntialiasLevel() const { return antialias_level_; }
    // 0 (1-bit) to 3 (65 grey steps); other values are brought into that range.
    void SetAntialiasLevel(int level);

    // ABC widths of a character in a font of that name, character set,
    // style and size (a name the system lacks gets the font a system would
    // substitute).
    AbcWidths GetAbcWidths(uint16_t code, std::string_view name, uint8_t charset, uint8_t style, int32_t size);

    void ClearGlyphCache() { cache_.Clear(); }
    const TGlyphCache& Cache() const { return cache_; }
    int InstalledCount() const { return installed_.Count(); }
    const TInstalledFont& Installed(int i) const { return installed_[i]; }

private:
    struct Selection {
        std::string name;
        int32_t size = 0;
        uint8_t style = 0;
        uint8_t charset = 0;
        std::unique_ptr<IFont> font;
        bool Is(std::string_view n, int32_t s, uint8_t st, uint8_t cs = 0) const {
            return font && name == n && size == s && style == st && charset == cs;
        }
    };

    void MakeGlyph(TFontPixel& glyph);
    const TInstalledFont& StandardFont();
    IFont* Select(std::string_view name, int32_t size, uint8_t style);
    bool QueryGlyph(uint16_t code, std::string_view name, uint8_t style, int32_t size, GlyphPicture& picture);

    IFontService& service_;
    TPixelFontManager& pixel_fonts_;
    THashCollection<TInstalledFont> installed_;  // listed, sorted
    THashCollection<TInstalledFont> resolved_;   // found by name only
    std::unordered_set<std::string> unknown_;    // lower-cased names the system lacks
    bool defaults_only_ = false;
    int antialias_level_ = 3;
    TGlyphCache cache_;
    Selection selected_;  // the measuring font
    Selection abc_;       // the font ABC widths are read with
    GlyphPicture picture_;  // scratch
};

// "@Fonts" and "@FixedFonts": the names one a line (CR LF), blanks around
// the whole text trimmed.
std::string FontNamesText(TFontPixelManager& fonts, bool fixed_only);

}  // namespace mivo
