// Glyphs: 2,000 distinct kanji rasterised into an empty glyph cache, beside
// FreeType rendering the same characters at the same size alone; lookups of
// glyphs already made (a page of text, and a set larger than the recent
// part of the cache); pixel-font glyphs; and drawing with a border.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/freetype_fonts.hpp"
#include "core/text_encoding.hpp"
#include "text/font_aliases.hpp"
#include "text/fontpixels.hpp"
#include "text/pixel_font_builder.hpp"

namespace {

using namespace mivo;

constexpr int32_t kSize = 24;
constexpr int kKanji = 2000;

struct Fonts {
    std::unique_ptr<IFontService> service;
    TPixelFontManager pixels;
    std::unique_ptr<TFontPixelManager> glyphs;
    std::vector<uint16_t> kanji;     // game codes
    std::vector<char32_t> unicode;  // the same characters

    Fonts() {
        FontServiceOptions o;
        o.system_fonts = false;
        o.font_files = IpaFontFiles();
        service = CreateFreeTypeFontService(o);
        glyphs = std::make_unique<TFontPixelManager>(*service, pixels);
        std::unique_ptr<IFont> font = service->CreateFont(FontRequest::From(kGothicFace, kSize, 0));
        for (uint16_t code : DefaultPixelFontCodes()) {
            if (code < 0x889F || !font->HasGlyph(code)) continue;
            kanji.push_back(code);
            const std::string utf8 = SjisToUtf8(std::string{char(code >> 8), char(code & 0xFF)});
            const auto* p = reinterpret_cast<const uint8_t*>(utf8.data());
            unicode.push_back(char32_t(p[0] & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F));
            if (int(kanji.size()) == kKanji) break;
        }
        // A pixel font of the same characters.
        const ZftFont built = BuildPixelFont(*service, FontRequest::From(kGothicFace, kSize, 0), kanji, "Pixel");
        pixels.AddFontStream(std::make_unique<TMemoryStream>(WriteZft(built)), "pixel.zft");
    }
};

Fonts& Shared() {
    static Fonts f;
    return f;
}

// Every kanji of the face into an empty glyph cache.
void MakeAllGlyphs(benchmark::State& state, std::string_view face) {
    Fonts& f = Shared();
    for (auto _ : state) {
        state.PauseTiming();
        f.glyphs->ClearGlyphCache();
        state.ResumeTiming();
        for (uint16_t code : f.kanji) benchmark::DoNotOptimize(&f.glyphs->GetGlyph(code, face, 0, kSize));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(f.kanji.size()));
}

void BM_GlyphCacheCold(benchmark::State& state) { MakeAllGlyphs(state, kGothicFace); }
BENCHMARK(BM_GlyphCacheCold)->Unit(benchmark::kMillisecond);

// The peer: FreeType loading and rendering the same characters with the
// same size and hinting, into its own glyph slot, nothing kept.
void BM_FreeTypeAlone(benchmark::State& state) {
    Fonts& f = Shared();
    FT_Library lib;
    FT_Init_FreeType(&lib);
    FT_Face face;
    if (FT_New_Face(lib, IpaFontFiles()[0].c_str(), 0, &face) != 0) {
        state.SkipWithError("IPA Gothic is missing");
        return;
    }
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const int64_t cell = int64_t(os2->usWinAscent) + os2->usWinDescent;
    FT_Size_RequestRec request{};
    request.type = FT_SIZE_REQUEST_TYPE_NOMINAL;
    request.height = FT_Long((int64_t(kSize) * face->units_per_EM * 64 + cell / 2) / cell);
    FT_Request_Size(face, &request);
    for (auto _ : state) {
        for (char32_t ch : f.unicode) {
            FT_Load_Glyph(face, FT_Get_Char_Index(face, ch), FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL);
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
            benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(f.unicode.size()));
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}
BENCHMARK(BM_FreeTypeAlone)->Unit(benchmark::kMillisecond);

// A page of 400 characters using 200 distinct ones, drawn again.
void BM_GlyphCacheHitPage(benchmark::State& state) {
    Fonts& f = Shared();
    std::vector<uint16_t> page;
    for (int i = 0; i < 400; ++i) page.push_back(f.kanji[size_t((i * 7) % 200)]);
    for (uint16_t code : page) f.glyphs->GetGlyph(code, kGothicFace, 0, kSize);
    for (auto _ : state)
        for (uint16_t code : page) benchmark::DoNotOptimize(&f.glyphs->GetGlyph(code, kGothicFace, 0, kSize));
    state.SetItemsProcessed(state.iterations() * int64_t(page.size()));
}
BENCHMARK(BM_GlyphCacheHitPage);

// 2,000 glyphs in turn: every lookup comes from the reserve behind the 256
// recent ones.
void BM_GlyphCacheHitReserve(benchmark::State& state) {
    Fonts& f = Shared();
    for (uint16_t code : f.kanji) f.glyphs->GetGlyph(code, kGothicFace, 0, kSize);
    for (auto _ : state)
        for (uint16_t code : f.kanji) benchmark::DoNotOptimize(&f.glyphs->GetGlyph(code, kGothicFace, 0, kSize));
    state.SetItemsProcessed(state.iterations() * int64_t(f.kanji.size()));
}
BENCHMARK(BM_GlyphCacheHitReserve);

void BM_PixelFontCold(benchmark::State& state) { MakeAllGlyphs(state, "Pixel"); }
BENCHMARK(BM_PixelFontCold)->Unit(benchmark::kMillisecond);

// Drawing a 24-pixel kanji with border n into 32-bit colour and alpha surfaces.
void BM_DrawGlyph(benchmark::State& state) {
    Fonts& f = Shared();
    const int border = int(state.range(0));
    TDIBX colour(64, 64, 32), alpha(64, 64, 8);
    TFontPixel& g = f.glyphs->GetGlyph(f.kanji[10], kGothicFace, 0, kSize);
    for (auto _ : state)
        benchmark::DoNotOptimize(g.DrawGlyph(colour, alpha, TRect{4, 4, 4 + kSize + 2 * border, 4 + kSize + 2 * border},
                                             0xFFFFFF, 0x0000FF, 0x404040, border, 0, true, true));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawGlyph)->Arg(0)->Arg(1)->Arg(2);

}  // namespace

BENCHMARK_MAIN();
