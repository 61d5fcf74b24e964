/*
 * Turns a request of code, font name, style and size into a cached TFontPixel. Names in the
 * installed-face table are drawn by the font service. Other names are tried as pixel fonts and,
 * failing that, drawn with the standard Gothic face. The table is built once from the service's
 * enumeration; names it lacks are resolved lazily through ResolveFace and remembered either as
 * resolved faces or as unknown names. Glyph making and measuring share one selected font, which is
 * kept until another name, size or style is asked for; ABC widths use a second selection of their
 * own.
 */
#include "text/fontpixels.hpp"

#include <algorithm>

#include "core/error.hpp"
#include "core/sjis.hpp"
#include "text/font_aliases.hpp"
#include "text/glyph_levels.hpp"

namespace mivo {

namespace {

// Placement of a picture in its cell, the same for pixel fonts and
// installed fonts: the picture's origin relative to the pen and the
// baseline, and the font's ascent, strike-out and underline sizes.
struct Placement {
    int32_t origin_x = 0, origin_y = 0, advance = 0;
    int32_t ascent = 0, underline_size = 0, strikeout_position = 0, strikeout_size = 0;
};

// Converts a picture's pen-relative origin into cell offsets, clamping negatives to 0. Example:
// ascent 14, origin (-1, 12), advance 16 and a picture 12 wide give left_offset 0, top_offset 2
// and right_spacing 16 - 12 - 0 = 4.
void Place(TFontPixel& g, const Placement& p) {
    const int32_t w = g.coverage.GetWidth();
    g.left_offset = std::max(0, p.origin_x);
    g.top_offset = std::max(0, p.ascent - p.origin_y);
    g.right_spacing = std::max(0, p.advance - w - g.left_offset);
    g.underline_thickness = (g.style & kStyleUnderline) ? p.underline_size : 0;
    if (g.style & kStyleStrikeOut) {
        // The position is measured up from the baseline, so ascent 14 and position 5 put the bar's
        // top 9 pixels below the cell's top.
        g.strikeout_top = p.ascent - p.strikeout_position;
        g.strikeout_thickness = p.strikeout_size;
    }
}

}  // namespace

TFontPixelManager::TFontPixelManager(IFontService& service, TPixelFontManager& pixel_fonts, size_t reserve)
    : service_(service), pixel_fonts_(pixel_fonts), cache_(reserve) {
    // The faces a Japanese system offers: outline faces of the Shift-JIS
    // character set, and the vertical "@" variants; sorted without regard to
    // case, each name once, the first face of a name serving.
    std::vector<FontFaceInfo> faces;
    for (FontFaceInfo& f : service_.EnumerateFaces()) {
        if (!f.outline || f.name.empty()) continue;
        // The "@" vertical variants are kept whatever their character set.
        if (f.charset != kShiftJisCharset && f.name[0] != '@') continue;
        faces.push_back(std::move(f));
    }
    // The sort is stable, so among names equal apart from case the earliest enumerated comes
    // first, and the duplicate check below keeps that one.
    std::stable_sort(faces.begin(), faces.end(), [](const FontFaceInfo& a, const FontFaceInfo& b) {
        return sjis::CompareText(a.name, b.name) < 0;
    });
    for (FontFaceInfo& f : faces) {
        if (installed_.Find(f.name)) continue;
        std::string name = f.name;
        installed_.Add(std::make_unique<TInstalledFont>(std::move(f)), std::move(name));
    }
}

TFontPixelManager::~TFontPixelManager() = default;

void TFontPixelManager::SetAntialiasLevel(int level) { antialias_level_ = std::clamp(level, 0, kMaxAntialiasLevel); }

const TInstalledFont* TFontPixelManager::FindInstalledFont(std::string_view name) {
    if (const TInstalledFont* f = installed_.Find(name)) return f;
    // Listed faces are tried first, so a listed name never reaches the service. After
    // KeepDefaultFontsOnly no other name is resolved.
    if (defaults_only_ || name.empty()) return nullptr;
    if (const TInstalledFont* f = resolved_.Find(name)) return f;
    std::string folded = sjis::LowerCase(name);
    // The negative cache is keyed by the lower-cased name, so a missing face costs one ResolveFace
    // call whatever the case of its spelling.
    if (unknown_.count(folded)) return nullptr;
    std::optional<FontFaceInfo> face = service_.ResolveFace(name);
    // Faces without scalable outlines are treated like missing ones.
    if (!face || !face->outline) {
        unknown_.insert(std::move(folded));
        return nullptr;
    }
    // The face is stored under the game's spelling, so later lookups of that exact text hit
    // resolved_.
    face->name = std::string(name);
    return &resolved_.Add(std::make_unique<TInstalledFont>(std::move(*face)), std::string(name));
}

uint8_t TFontPixelManager::GetCharset(std::string_view name) {
    const TInstalledFont* f = FindInstalledFont(name);
    return f ? f->info.charset : kDefaultCharset;
}

void TFontPixelManager::GetFontNames(std::vector<std::string>& list, bool fixed_only) {
    for (int i = 0; i < installed_.Count(); ++i) {
        const FontFaceInfo& f = installed_[i].info;
        if (fixed_only && !f.fixed_pitch) continue;
        list.push_back(f.name);
    }
    for (int i = 0; i < pixel_fonts_.Count(); ++i) {
        const ZftHeader& h = pixel_fonts_.Section(i).Header();
        if (!h.listed) continue;
        // Pixel faces ignore fixed_only. One is added only when no entry already in the list
        // matches it without regard to case, including entries the caller put there.
        if (std::none_of(list.begin(), list.end(), [&](const std::string& n) { return sjis::SameText(n, h.face); }))
            list.push_back(h.face);
    }
}

void TFontPixelManager::KeepDefaultFontsOnly() {
    installed_.RemoveIf([](const TInstalledFont& f) {
        const std::string& n = f.info.name;
        // This is a plain byte comparison, so a face whose case differs from the constants is
        // removed too.
        return n != kPGothicFace && n != kPMinchoFace && n != kGothicFace && n != kMinchoFace;
    });
    defaults_only_ = true;
    // Both name caches are emptied, since they may hold faces that are no longer allowed.
    resolved_.Clear();
    unknown_.clear();
}

const TInstalledFont& TFontPixelManager::StandardFont() {
    if (const TInstalledFont* f = FindInstalledFont(kGothicFace)) return *f;
    throw Error("標準フォントがインストールされていません");
}

IFont* TFontPixelManager::Select(std::string_view name, int32_t size, uint8_t style) {
    if (selected_.Is(name, size, style)) return selected_.font.get();
    std::unique_ptr<IFont> font = service_.CreateFont(FontRequest::From(name, size, style));
    // A font that cannot be made leaves the previous one selected.
    if (!font) return nullptr;
    selected_.font = std::move(font);
    selected_.name = std::string(name);
    selected_.size = size;
    selected_.style = style;
    return selected_.font.get();
}

bool TFontPixelManager::QueryGlyph(uint16_t code, std::string_view name, uint8_t style, int32_t size,
                                   GlyphPicture& picture) {
    IFont* font = Select(name, size, style);
    if (!font) return false;
    if (font->RenderGlyph(code, FormatOfLevel(antialias_level_), picture)) return true;
    // A service that cannot make grey pictures never will: every later
    // glyph is 1-bit.
    antialias_level_ = 0;
    // The glyph being made keeps the level it was keyed with. PictureToCoverage in MakeGlyph reads
    // the level again, now 0, and so treats the picture as 1-bit.
    return font->RenderGlyph(code, GlyphFormat::Mono, picture);
}

TFontPixel& TFontPixelManager::GetGlyph(uint16_t code, std::string_view name, uint8_t style, int32_t size) {
    if (TFontPixel* g = cache_.Find(GlyphKey{code, size, style, antialias_level_, name})) return *g;
    auto g = std::make_unique<TFontPixel>();
    g->code = code;
    g->font_name = std::string(name);
    g->size = size;
    g->style = style;
    g->level = antialias_level_;
    g->owner_ = this;
    MakeGlyph(*g);
    return cache_.Insert(std::move(g));
}

void TFontPixelManager::MakeGlyph(TFontPixel& g) {
    const TInstalledFont* font = FindInstalledFont(g.font_name);
    // A name that is not installed goes to the pixel fonts. Only when they lack the glyph does the
    // standard Gothic face draw it, and that raises when the face is missing too.
    if (!font) {
        ZftGlyphRecord rec;
        ZftMetrics m;
        if (pixel_fonts_.LoadGlyph(g.font_name, g.size, g.style, g.code, g.coverage, rec, m)) {
            Place(g, Placement{rec.origin_x, rec.origin_y, rec.advance_x, m.ascent, m.underline_size,
                               m.strikeout_position, m.strikeout_size});
            return;
        }
        font = &StandardFont();
    }
    // A failed query leaves the glyph blank, with a zero advance.
    if (!QueryGlyph(g.code, font->info.name, g.style, g.size, picture_)) return;
    if (picture_.bits.empty()) {
        // A character without ink keeps its 0 × 0 picture but advances by its text width, so
        // spaces still move the pen.
        g.right_spacing = selected_.font->TextWidth(g.code);
        return;
    }
    PictureToCoverage(picture_, antialias_level_, g.coverage);
    // The metrics come from the font that QueryGlyph just selected.
    const FontMetrics& m = selected_.font->Metrics();
    Place(g, Placement{picture_.origin_x, picture_.origin_y, picture_.advance, m.ascent, m.underline_size,
                       m.strikeout_position, m.strikeout_size});
}

GlyphMetricsInfo TFontPixelManager::GetGlyphMetrics(uint16_t code, std::string_view name, uint8_t style,
                                                    int32_t size) {
    GlyphMetricsInfo r;
    r.height = size;
    const TInstalledFont* font = FindInstalledFont(name);
    if (!font) {
        ZftGlyphRecord rec;
        ZftMetrics m;
        if (pixel_fonts_.GetGlyphInfo(name, size, style, code, rec, m)) {
            r.left_bearing = rec.origin_x;  // as stored, not clamped
            r.width = rec.width;
            // The trailing space is clamped at 0: advance 10, width 8 and bearing 3 give max(0,
            // -1) = 0.
            r.trailing_space = std::max(0, rec.advance_x - (r.width + r.left_bearing));
            return r;
        }
        font = &StandardFont();
    }
    if (!QueryGlyph(code, font->info.name, style, size, picture_)) {
        // When no picture can be made, the glyph is reported as 16 pixels wide with no bearing or
        // trailing space.
        r.width = 16;
        return r;
    }
    if (picture_.bits.empty()) {
        r.trailing_space = selected_.font->TextWidth(code);
        return r;
    }
    r.left_bearing = std::max(0, picture_.origin_x);
    r.width = picture_.width;
    r.trailing_space = std::max(0, picture_.advance - (r.width + r.left_bearing));
    return r;
}

AbcWidths TFontPixelManager::GetAbcWidths(uint16_t code, std::string_view name, uint8_t charset, uint8_t style,
                                          int32_t size) {
    // The charset is part of the key although the request does not carry it, so a change of
    // charset alone makes the font again. A font that could not be made is retried on every call,
    // because Is needs a font; until then zero widths are returned.
    if (!abc_.Is(name, size, style, charset)) {
        abc_.font = service_.CreateFont(FontRequest::From(name, size, style));
        abc_.name = std::string(name);
        abc_.size = size;
        abc_.style = style;
        abc_.charset = charset;
    }
    return abc_.font ? abc_.font->CharAbc(code) : AbcWidths{};
}

std::string FontNamesText(TFontPixelManager& fonts, bool fixed_only) {
    std::vector<std::string> names;
    fonts.GetFontNames(names, fixed_only);
    std::string text;
    for (const std::string& n : names) text += n + "\r\n";
    // Bytes up to 32 are trimmed at both ends, which drops the final CR LF; an empty list gives an
    // empty string.
    size_t first = 0, last = text.size();
    while (first < last && uint8_t(text[first]) <= 32) ++first;
    while (last > first && uint8_t(text[last - 1]) <= 32) --last;
    return text.substr(first, last - first);
}

}  // namespace mivo
