/*
 * Turns the game's 16-bit character codes (one byte, or a Shift-JIS lead and trail byte) into
 * Unicode, finds faces through fontconfig, and measures and renders glyphs with FreeType.
 * FreeTypeService owns the FreeType library, the fontconfig configuration and every opened face
 * file, cached by path and index. It also caches code conversions and the fallback face per
 * character. Each FreeTypeFont holds references to the service and to one face file, so the
 * service must outlive its fonts. A font scales the face's Windows cell to the requested height,
 * keeps one FT_Size per face it draws from, and applies synthesised bold and slant to each loaded
 * outline before measuring or rendering it.
 */
#include "platform/freetype_fonts.hpp"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

#include "core/error.hpp"
#include "core/sjis.hpp"
#include "core/text_encoding.hpp"

namespace mivo {

namespace {

// Marks unicode_ entries not yet converted; the value lies above Unicode's range, so no real
// character equals it.
constexpr char32_t kUnconverted = 0xFFFFFFFF;
// Larger requests make no font: one glyph picture would take megabytes.
constexpr int32_t kMaxFontHeight = 2048;
// The slant of synthesised italics (about 12 degrees), 16.16.
constexpr FT_Fixed kObliqueShear = 0x0366A;

// The pointer is valid only while s lives and is unchanged.
const FcChar8* Fc(const std::string& s) { return reinterpret_cast<const FcChar8*>(s.c_str()); }

// round(units × cell / cell_units), halves away from zero.
int32_t Scaled(int64_t units, int32_t cell, int64_t cell_units) {
    // Example: units 1638, cell 16, cell_units 2048: n = 26208, (26208 + 1024) / 2048 = 13. For
    // units −205: n = −3280, and (3280 + 1024) / 2048 = 2, giving −2.
    const int64_t n = units * cell;
    return int32_t(n >= 0 ? (n + cell_units / 2) / cell_units : -((-n + cell_units / 2) / cell_units));
}

// One font file as FreeType opened it, with the numbers its fonts are sized by.
struct FaceFile {
    // Owned by FreeTypeService and closed in its destructor.
    FT_Face face = nullptr;
    std::string family;        // UTF-8
    // Never zero after ReadWindowsMetrics; Scaled and SizeFor divide by it.
    int64_t cell_units = 0;    // Windows ascent + descent, in font units
    int64_t win_ascent = 0;
    int64_t strike_size = 0, strike_position = 0;
    int64_t underline_size = 0, underline_position = 0;
    bool fixed_pitch = false;
    bool japanese = false;
    bool bold = false, italic = false;  // the face's own style
};

// Windows sizes fonts by the OS/2 table's ascent and descent; faces without
// one fall back to the general ascender and descender.
void ReadWindowsMetrics(FaceFile& f) {
    const FT_Face face = f.face;
    // A face reporting no units per em is treated as 1000.
    const int64_t em = face->units_per_EM > 0 ? face->units_per_EM : 1000;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    int64_t ascent = 0, descent = 0;
    if (os2 && os2->version != 0xFFFF) {
        ascent = os2->usWinAscent;
        descent = os2->usWinDescent;
        f.strike_size = os2->yStrikeoutSize;
        f.strike_position = os2->yStrikeoutPosition;
    }
    if (ascent + descent <= 0) {
        ascent = face->ascender;
        descent = -int64_t(face->descender);
    }
    if (ascent + descent <= 0) {
        // Last resort: the em is split 4 : 1, so em 1000 gives ascent 800 and descent 200.
        ascent = em * 4 / 5;
        descent = em - ascent;
    }
    f.win_ascent = ascent;
    f.cell_units = ascent + descent;
    f.underline_size = face->underline_thickness > 0 ? face->underline_thickness : em / 20;
    f.underline_position = face->underline_position;
    // A missing strikeout takes the underline's thickness and a quarter em above the baseline.
    if (f.strike_size <= 0) f.strike_size = f.underline_size;
    if (f.strike_position <= 0) f.strike_position = em / 4;
}

// Family names compare as fontconfig compares them: without regard to
// blanks or the case of ASCII letters ("IPA Gothic" is "ipagothic").
bool SameFamily(std::string_view a, std::string_view b) {
    // Skips blanks and lowercases ASCII, giving '\0' at the end, so two names are equal only when
    // both run out together: "Foo Bar" matches "foobar" but not "foobars".
    auto next = [](std::string_view s, size_t& i) {
        while (i < s.size() && s[i] == ' ') ++i;
        return i < s.size() ? sjis::AsciiLower(s[i++]) : '\0';
    };
    size_t i = 0, j = 0;
    while (true) {
        const char x = next(a, i), y = next(b, j);
        if (x != y) return false;
        if (x == '\0') return true;
    }
}

bool PatternHasFamily(FcPattern* p, const std::string& name) {
    FcChar8* s = nullptr;
    // A pattern may list several family names (index 0, 1, …); each is tried until fontconfig has
    // no more.
    for (int i = 0; FcPatternGetString(p, FC_FAMILY, i, &s) == FcResultMatch; ++i)
        if (SameFamily(reinterpret_cast<const char*>(s), name)) return true;
    return false;
}

bool PatternIsOutline(FcPattern* p) {
    FcBool outline = FcFalse;
    // A pattern without the property counts as not an outline.
    return FcPatternGetBool(p, FC_OUTLINE, 0, &outline) == FcResultMatch && outline;
}

// The family name a Japanese system shows: the Japanese one when the font
// has it.
std::string ShownFamily(FcPattern* p) {
    FcChar8* family = nullptr;
    FcChar8* lang = nullptr;
    std::string first;
    // FC_FAMILY and FC_FAMILYLANG are parallel lists, so one index gives a name and its language.
    // Without a Japanese name the first is returned, or an empty string when there is none.
    for (int i = 0; FcPatternGetString(p, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
        if (i == 0) first = reinterpret_cast<const char*>(family);
        if (FcPatternGetString(p, FC_FAMILYLANG, i, &lang) == FcResultMatch &&
            std::strcmp(reinterpret_cast<const char*>(lang), "ja") == 0)
            return reinterpret_cast<const char*>(family);
    }
    return first;
}

class FreeTypeService;

class FreeTypeFont final : public IFont {
public:
    FreeTypeFont(FreeTypeService& service, FaceFile& file, const FontRequest& request);
    ~FreeTypeFont() override;

    const FontMetrics& Metrics() const override { return metrics_; }
    bool RenderGlyph(uint16_t code, GlyphFormat format, GlyphPicture& out) override;
    bool HasGlyph(uint16_t code) override;
    int32_t TextWidth(uint16_t code) override;
    AbcWidths CharAbc(uint16_t code) override;

private:
    // Loads the character's outline (from this face, or the face fontconfig
    // falls back to), hinted for the format, styled as requested. Null for
    // a character no face has; `failed` when FreeType refuses.
    FT_GlyphSlot Load(char32_t ch, bool mono, bool& failed);
    // Gives the FT_Size for a face at this font's height, created once and kept in sizes_.
    FT_Size SizeFor(FaceFile& f);

    FreeTypeService& service_;
    FaceFile& file_;
    int32_t height_;
    bool embolden_, oblique_;
    FT_Pos bold_strength_;
    FontMetrics metrics_;
    // Searched linearly; one entry for each face the font has drawn from.
    std::vector<std::pair<FaceFile*, FT_Size>> sizes_;
};

class FreeTypeService final : public IFontService {
public:
    explicit FreeTypeService(const FontServiceOptions& options) : aliases_(options.aliases) {
        // FreeType starts first, so it is released by hand if fontconfig fails, because a throwing
        // constructor runs no destructor.
        if (FT_Init_FreeType(&library_) != 0) throw Error("FreeType cannot be started");
        // Without system fonts the configuration is empty, and only font_files are offered.
        config_ = options.system_fonts ? FcInitLoadConfigAndFonts() : FcConfigCreate();
        if (!config_) {
            FT_Done_FreeType(library_);
            throw Error("fontconfig cannot be started");
        }
        for (const std::string& f : options.font_files) {
            // Errors are swallowed: a path that cannot be examined is added as a file, and the add
            // calls' results are not checked.
            std::error_code ec;
            if (std::filesystem::is_directory(f, ec))
                FcConfigAppFontAddDir(config_, Fc(f));
            else
                FcConfigAppFontAddFile(config_, Fc(f));
        }
        // One entry for each possible 16-bit code, filled lazily by ToUnicode.
        unicode_.assign(0x10000, kUnconverted);
    }

    ~FreeTypeService() override {
        // files_ keeps null entries for files that did not open, hence the check.
        for (auto& [key, f] : files_)
            if (f) FT_Done_Face(f->face);
        FcConfigDestroy(config_);
        FT_Done_FreeType(library_);
    }

    std::vector<FontFaceInfo> EnumerateFaces() override {
        std::vector<FontFaceInfo> out;
        // Alias names come first and are always reported as Shift-JIS; then come the outline
        // families fontconfig lists.
        for (const FontAlias& a : aliases_.Entries())
            if (FaceFile* f = AliasFile(a, false, false)) out.push_back(FontFaceInfo{a.face, kShiftJisCharset, f->fixed_pitch, true});
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
        FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_SPACING, FC_LANG, FC_OUTLINE, nullptr);
        FcFontSet* set = FcFontList(config_, pattern, objects);
        for (int i = 0; set && i < set->nfont; ++i) {
            FcPattern* font = set->fonts[i];
            const std::string shown = ShownFamily(font);
            const std::string name = Utf8ToSjis(shown);
            // A name the game's code page cannot spell cannot be asked for.
            if (shown.empty() || SjisToUtf8(name) != shown) continue;
            out.push_back(FontFaceInfo{name, IsJapanese(font) ? kShiftJisCharset : kAnsiCharset, IsFixed(font), true});
        }
        if (set) FcFontSetDestroy(set);
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
        return out;
    }

    std::optional<FontFaceInfo> ResolveFace(std::string_view name) override {
        FaceFile* f = nullptr;
        // Aliases win over fontconfig families of the same name; an empty name matches nothing.
        if (const FontAlias* a = aliases_.Find(name))
            f = AliasFile(*a, false, false);
        else if (!name.empty())
            f = FindFile(SjisToUtf8(name), false, false, true);
        if (!f) return std::nullopt;
        // Reports the name asked for, not the file's own family.
        return FontFaceInfo{std::string(name), f->japanese ? kShiftJisCharset : kAnsiCharset, f->fixed_pitch, true};
    }

    std::unique_ptr<IFont> CreateFont(const FontRequest& r) override {
        // The height is checked before any lookup, so a refused size opens no file.
        if (r.height <= 0 || r.height > kMaxFontHeight) return nullptr;
        FaceFile* f = nullptr;
        if (const FontAlias* a = aliases_.Find(r.face))
            f = AliasFile(*a, r.bold, r.italic);
        else if (!r.face.empty())
            f = FindFile(SjisToUtf8(r.face), r.bold, r.italic, true);
        // A face the system lacks is replaced as a system's font mapper
        // would: by the standard Gothic face, or the best Japanese face.
        if (!f) {
            if (const FontAlias* a = aliases_.Find(kGothicFace)) f = AliasFile(*a, r.bold, r.italic);
            // Not exact: fontconfig may return any outline font, preferring Japanese ones.
            if (!f) f = FindFile("sans-serif", r.bold, r.italic, false);
        }
        if (!f) return nullptr;
        return std::make_unique<FreeTypeFont>(*this, *f, r);
    }

    // The character of a game code, 0 when the code is none.
    char32_t ToUnicode(uint16_t code) {
        // A reference into the cache, so the result is stored in place; a code that fails to
        // convert is cached as 0 too.
        char32_t& u = unicode_[code];
        if (u != kUnconverted) return u;
        u = 0;
        if (code < 0x80) return u = code;
        std::string bytes;
        // A two-byte code needs a lead byte on top; codes 0x80–0xFF are taken as one byte.
        if (code >= 0x100) {
            if (!sjis::IsLead(char(code >> 8))) return u;
            bytes = {char(code >> 8), char(code & 0xFF)};
        } else {
            bytes = std::string(1, char(code));
        }
        if (!IsValidSjis(bytes)) return u;
        const std::string s = SjisToUtf8(bytes);
        const auto* p = reinterpret_cast<const uint8_t*>(s.data());
        // One UTF-8 character.
        size_t n = s.size();
        // The UTF-8 is decoded by hand; a four-byte result stays 0. Example: bytes 0xC3 0xA9 give
        // (0x03 << 6) | 0x29 = 0xE9.
        if (n == 2 && (p[0] & 0xE0) == 0xC0) u = char32_t(p[0] & 0x1F) << 6 | (p[1] & 0x3F);
        else if (n == 3 && (p[0] & 0xF0) == 0xE0) u = char32_t(p[0] & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
        else if (n == 1) u = p[0];
        return u;
    }

    // A face that has the character when `primary` lacks it, as fontconfig
    // orders the fonts for the primary's family; null when none has it.
    FaceFile* Fallback(FaceFile& primary, char32_t ch) {
        // Null results are cached too, so fontconfig is asked once per face and character.
        const auto key = std::make_pair(&primary, ch);
        if (auto it = fallbacks_.find(key); it != fallbacks_.end()) return it->second;
        FaceFile* found = nullptr;
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, Fc(primary.family));
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
        FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
        FcCharSet* wanted = FcCharSetCreate();
        FcCharSetAddChar(wanted, ch);
        FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
        FcCharSetDestroy(wanted);
        FcConfigSubstitute(config_, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result;
        // With trim off, the sort returns every font in fontconfig's order of preference.
        FcFontSet* set = FcFontSort(config_, pattern, FcFalse, nullptr, &result);
        for (int i = 0; set && i < set->nfont && !found; ++i) {
            FcPattern* font = set->fonts[i];
            FcCharSet* has = nullptr;
            // The pattern's charset is checked first, then the opened face's own character map;
            // the primary face itself is never chosen.
            if (!PatternIsOutline(font) || FcPatternGetCharSet(font, FC_CHARSET, 0, &has) != FcResultMatch ||
                !FcCharSetHasChar(has, ch))
                continue;
            FaceFile* f = FromPattern(font);
            if (f && f != &primary && FT_Get_Char_Index(f->face, ch) != 0) found = f;
        }
        if (set) FcFontSetDestroy(set);
        FcPatternDestroy(pattern);
        fallbacks_.emplace(key, found);
        return found;
    }

private:
    static bool IsJapanese(FcPattern* p) {
        FcLangSet* langs = nullptr;
        // True only when "ja" is in the font's language set exactly.
        return FcPatternGetLangSet(p, FC_LANG, 0, &langs) == FcResultMatch &&
               FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) == FcLangEqual;
    }
    static bool IsFixed(FcPattern* p) {
        int spacing = FC_PROPORTIONAL;
        // Fontconfig's spacing values rise from proportional through dual and mono to charcell, so
        // dual, mono and charcell all count as fixed.
        return FcPatternGetInteger(p, FC_SPACING, 0, &spacing) == FcResultMatch && spacing >= FC_DUAL;
    }

    // The first target of an alias that is present.
    FaceFile* AliasFile(const FontAlias& a, bool bold, bool italic) {
        for (const std::string& t : a.targets)
            if (FaceFile* f = FindFile(t, bold, italic, true)) return f;
        return nullptr;
    }

    // The file of a family (or a font file named by its path) in the closest
    // style; with `exact`, only a font of exactly that family.
    FaceFile* FindFile(const std::string& target, bool bold, bool italic, bool exact) {
        if (target.empty()) return nullptr;
        // An absolute path bypasses fontconfig and takes face 0, ignoring the style; FreeTypeFont
        // then synthesises any bold or italic the face lacks.
        if (target[0] == '/') return Open(target, 0, nullptr);
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, Fc(target));
        FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
        if (!exact) FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
        FcConfigSubstitute(config_, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result;
        // Fontconfig returns its best font even when the family differs, so exact mode checks the
        // family afterwards with PatternHasFamily.
        FcPattern* match = FcFontMatch(config_, pattern, &result);
        FcPatternDestroy(pattern);
        if (!match) return nullptr;
        FaceFile* f = nullptr;
        // A non-outline match is refused in both modes.
        if (PatternIsOutline(match) && (!exact || PatternHasFamily(match, target))) f = FromPattern(match);
        FcPatternDestroy(match);
        return f;
    }

    FaceFile* FromPattern(FcPattern* p) {
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch) return nullptr;
        // The index stays 0 when the pattern has none.
        FcPatternGetInteger(p, FC_INDEX, 0, &index);
        return Open(reinterpret_cast<const char*>(file), index, p);
    }

    // Opens a font file once; the pattern (when it came from fontconfig)
    // says whether it is fixed pitch and Japanese.
    FaceFile* Open(const std::string& path, int index, FcPattern* pattern) {
        const auto key = std::make_pair(path, index);
        // Failures are cached as null too, so a bad file is tried only once.
        if (auto it = files_.find(key); it != files_.end()) return it->second.get();
        std::unique_ptr<FaceFile> f;
        FT_Face face = nullptr;
        if (FT_New_Face(library_, path.c_str(), index, &face) == 0) {
            // Bitmap-only faces are closed and cached as null.
            if (FT_IS_SCALABLE(face)) {
                f = std::make_unique<FaceFile>();
                f->face = face;
                f->family = face->family_name ? face->family_name : "";
                f->bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
                f->italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
                ReadWindowsMetrics(*f);
                if (pattern) {
                    f->fixed_pitch = IsFixed(pattern);
                    f->japanese = IsJapanese(pattern);
                } else {
                    // Without a pattern, the face counts as fixed pitch when FreeType says so or
                    // when 'i' and 'M' have equal advances in font units. It counts as Japanese
                    // when it maps both characters tested.
                    FT_Fixed narrow = 0, wide = 0;
                    const FT_UInt i = FT_Get_Char_Index(face, 'i'), m = FT_Get_Char_Index(face, 'M');
                    FT_Get_Advance(face, i, FT_LOAD_NO_SCALE, &narrow);
                    FT_Get_Advance(face, m, FT_LOAD_NO_SCALE, &wide);
                    f->fixed_pitch = FT_IS_FIXED_WIDTH(face) || (i && m && narrow == wide);
                    f->japanese = FT_Get_Char_Index(face, 0x3042) != 0 && FT_Get_Char_Index(face, 0x65E5) != 0;
                }
            } else {
                FT_Done_Face(face);
            }
        }
        FaceFile* raw = f.get();
        files_.emplace(key, std::move(f));
        return raw;
    }

    FT_Library library_ = nullptr;
    FcConfig* config_ = nullptr;
    FontAliasTable aliases_;
    std::map<std::pair<std::string, int>, std::unique_ptr<FaceFile>> files_;
    std::vector<char32_t> unicode_;
    // Keyed by the primary face and character; a null value means no face has it.
    std::map<std::pair<FaceFile*, char32_t>, FaceFile*> fallbacks_;
};

// --- FreeTypeFont ---------------------------------------------------------------------

FreeTypeFont::FreeTypeFont(FreeTypeService& service, FaceFile& file, const FontRequest& request)
    : service_(service),
      file_(file),
      height_(request.height),
      embolden_(request.bold && !file.bold),
      oblique_(request.italic && !file.italic),
      // Synthesised bold thickens the strokes by whole pixels, about a
      // 24th of the height, and widens the advance as much.
      bold_strength_(FT_Pos(std::max(1, request.height / 24)) * 64) {
    // Example: win_ascent 1802, cell_units 2257, height 16 give ascent (28832 + 1128) / 2257 = 13
    // and descent 3.
    metrics_.height = height_;
    metrics_.ascent = Scaled(file.win_ascent, height_, file.cell_units);
    metrics_.descent = height_ - metrics_.ascent;
    metrics_.em_square = file.face->units_per_EM;
    // Lines are at least one pixel thick, however small the height.
    metrics_.strikeout_size = std::max(1, Scaled(file.strike_size, height_, file.cell_units));
    metrics_.strikeout_position = Scaled(file.strike_position, height_, file.cell_units);
    metrics_.underline_size = std::max(1, Scaled(file.underline_size, height_, file.cell_units));
    metrics_.underline_position = Scaled(file.underline_position, height_, file.cell_units);
    metrics_.fixed_pitch = file.fixed_pitch;
    metrics_.charset = file.japanese ? kShiftJisCharset : kAnsiCharset;
}

FreeTypeFont::~FreeTypeFont() {
    // Only the sizes are freed; the faces belong to the service.
    for (auto& [f, size] : sizes_) FT_Done_Size(size);
}

FT_Size FreeTypeFont::SizeFor(FaceFile& f) {
    for (auto& [file, size] : sizes_)
        if (file == &f) return size;
    FT_Size size = nullptr;
    if (FT_New_Size(f.face, &size) != 0) return nullptr;
    // FT_Request_Size acts on the face's active size, so the new size is activated first to
    // receive the request.
    FT_Activate_Size(size);
    // The cell (Windows ascent + descent) becomes the requested height.
    FT_Size_RequestRec request{};
    request.type = FT_SIZE_REQUEST_TYPE_NOMINAL;
    // The em in 26.6 pixels, chosen so the cell spans height_. Example: height 16, em 2048, cell
    // 2257 give (2097152 + 1128) / 2257 = 929, about 14.5 pixels.
    request.height = FT_Long((int64_t(height_) * f.face->units_per_EM * 64 + f.cell_units / 2) / f.cell_units);
    if (FT_Request_Size(f.face, &request) != 0) {
        FT_Done_Size(size);
        return nullptr;
    }
    sizes_.emplace_back(&f, size);
    return size;
}

FT_GlyphSlot FreeTypeFont::Load(char32_t ch, bool mono, bool& failed) {
    failed = false;
    FaceFile* f = &file_;
    FT_UInt glyph = FT_Get_Char_Index(f->face, ch);
    if (glyph == 0) {
        f = service_.Fallback(file_, ch);
        if (!f) return nullptr;
        glyph = FT_Get_Char_Index(f->face, ch);
    }
    FT_Size size = SizeFor(*f);
    const FT_Int32 flags = FT_LOAD_NO_BITMAP | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
    // Several fonts and heights share one FT_Face, whose active size is shared state, so it is set
    // again before every load.
    if (!size || FT_Activate_Size(size) != 0 || FT_Load_Glyph(f->face, glyph, flags) != 0) {
        failed = true;
        return nullptr;
    }
    FT_GlyphSlot slot = f->face->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        if (embolden_) {
            // Widens only horizontally; the advance grows by the same amount, so the next glyph
            // does not overlap.
            FT_Outline_EmboldenXY(&slot->outline, bold_strength_, 0);
            slot->advance.x += bold_strength_;
        }
        if (oblique_) {
            // x' = x + shear · y, so points above the baseline move right and points below it move
            // left.
            FT_Matrix shear{0x10000, kObliqueShear, 0, 0x10000};
            FT_Outline_Transform(&slot->outline, &shear);
        }
    }
    return slot;
}

bool FreeTypeFont::RenderGlyph(uint16_t code, GlyphFormat format, GlyphPicture& out) {
    out.width = out.height = out.origin_x = out.origin_y = out.advance = 0;
    out.bits.clear();
    const char32_t ch = service_.ToUnicode(code);
    // A code with no character gives an empty picture and success.
    if (ch == 0) return true;
    const bool mono = format == GlyphFormat::Mono;
    bool failed = false;
    FT_GlyphSlot slot = Load(ch, mono, failed);
    if (failed) return false;
    if (!slot) {
        // A character no face has gets no picture, only the advance of the missing-glyph box.
        out.advance = TextWidth(code);
        return true;
    }
    if (FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return false;
    const FT_Bitmap& bm = slot->bitmap;
    out.advance = int32_t((slot->advance.x + 32) >> 6);
    // An empty bitmap, as for a blank, still reports its advance.
    if (bm.width == 0 || bm.rows == 0) return true;
    if (bm.pixel_mode != (mono ? FT_PIXEL_MODE_MONO : FT_PIXEL_MODE_GRAY)) return false;
    out.width = int32_t(bm.width);
    out.height = int32_t(bm.rows);
    out.origin_x = slot->bitmap_left;
    out.origin_y = slot->bitmap_top;
    // Mono rows are padded to 32 bits and grey rows to 4 bytes: width 10 gives 4 and 12 bytes.
    const size_t stride = mono ? (size_t(bm.width) + 31) / 32 * 4 : (size_t(bm.width) + 3) / 4 * 4;
    out.bits.assign(stride * bm.rows, 0);
    const ptrdiff_t pitch = bm.pitch;
    // A negative pitch means rows run bottom-up, so the top row lies at the end of the buffer.
    const uint8_t* top = pitch >= 0 ? bm.buffer : bm.buffer - pitch * ptrdiff_t(bm.rows - 1);
    // FreeType's 256 levels to the format's steps, rounded.
    static const std::array<std::array<uint8_t, 256>, 4> steps = [] {
        std::array<std::array<uint8_t, 256>, 4> t{};
        const int most[4] = {1, 4, 16, 64};
        for (size_t f = 0; f < 4; ++f)
            for (int g = 0; g < 256; ++g) t[f][size_t(g)] = uint8_t((g * most[f] + 127) / 255);
        return t;
    }();
    const std::array<uint8_t, 256>& quantise = steps[size_t(format)];
    for (unsigned y = 0; y < bm.rows; ++y) {
        const uint8_t* src = top + pitch * ptrdiff_t(y);
        uint8_t* dst = out.bits.data() + stride * y;
        if (mono) {
            // Mono bits are copied as FreeType packed them, one bit a pixel.
            std::memcpy(dst, src, (size_t(bm.width) + 7) / 8);
        } else {
            for (unsigned x = 0; x < bm.width; ++x) dst[x] = quantise[src[x]];
        }
    }
    return true;
}

bool FreeTypeFont::HasGlyph(uint16_t code) {
    const char32_t ch = service_.ToUnicode(code);
    if (ch == 0) return false;
    // The primary face's own map is checked before the cached fallback.
    return FT_Get_Char_Index(file_.face, ch) != 0 || service_.Fallback(file_, ch) != nullptr;
}

int32_t FreeTypeFont::TextWidth(uint16_t code) {
    const char32_t ch = service_.ToUnicode(code);
    if (ch == 0) return 0;
    bool failed = false;
    FT_GlyphSlot slot = Load(ch, false, failed);
    if (!slot && !failed) {
        // A character no face has: the width of the face's missing-glyph box.
        FT_Size size = SizeFor(file_);
        // Glyph index 0 is the face's missing-glyph box.
        if (!size || FT_Activate_Size(size) != 0 || FT_Load_Glyph(file_.face, 0, FT_LOAD_NO_BITMAP) != 0) return 0;
        slot = file_.face->glyph;
    }
    return slot ? int32_t((slot->advance.x + 32) >> 6) : 0;
}

AbcWidths FreeTypeFont::CharAbc(uint16_t code) {
    AbcWidths abc;
    const char32_t ch = service_.ToUnicode(code);
    bool failed = false;
    // Code 0 or a character no face has gives the default widths.
    FT_GlyphSlot slot = ch ? Load(ch, false, failed) : nullptr;
    if (!slot) return abc;
    const int32_t advance = int32_t((slot->advance.x + 32) >> 6);
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE && slot->outline.n_points > 0) {
        FT_BBox box;
        FT_Outline_Get_CBox(&slot->outline, &box);
        // The box is rounded outward to whole pixels (26.6). Example: xMin 70 and xMax 600 give
        // left 64 and right 640, so a = 1, b = 9, and an advance of 11 leaves c = 1.
        const FT_Pos left = box.xMin & ~63, right = (box.xMax + 63) & ~63;
        abc.a = int32_t(left >> 6);
        abc.b = int32_t((right - left) >> 6);
    }
    // A glyph without outline points, such as a blank, keeps a and b at 0, so c is its whole
    // advance.
    abc.c = advance - abc.a - abc.b;
    return abc;
}

}  // namespace

std::unique_ptr<IFontService> CreateFreeTypeFontService(const FontServiceOptions& options) {
    return std::make_unique<FreeTypeService>(options);
}

std::vector<std::string> IpaFontFiles() {
    // Fixed absolute paths; whether they exist is not checked here.
    return {"/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf",
            "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf", "/usr/share/fonts/opentype/ipafont-mincho/ipamp.ttf"};
}

}  // namespace mivo
