// Pixel-font files from arbitrary bytes: the header and index are read and
// checked, then the first glyphs are loaded and drawn through the glyph
// cache (with a font service that has no faces, so only the file serves).
#include <cstdint>
#include <memory>
#include <string>

#include "core/error.hpp"
#include "text/dummy_font_service.hpp"
#include "text/fontpixels.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace mivo;
    TPixelFontManager pixels;
    TPixelFontSection* section = nullptr;
    try {
        section = pixels.AddFontStream(
            std::make_unique<TMemoryStream>(std::string(reinterpret_cast<const char*>(data), size)), "fuzz.zft");
    } catch (const Error&) {
        return 0;
    }
    if (!section) return 0;
    DummyFontService none;
    TFontPixelManager fonts(none, pixels);
    const ZftHeader& h = section->Header();
    const uint8_t style = h.style & 3;
    TDIBX colour(64, 64, 32), alpha(64, 64, 8);
    size_t drawn = 0;
    for (uint16_t code : section->Codes()) {
        if (++drawn > 64) break;
        try {
            TFontPixel& g = fonts.GetGlyph(code, h.face, style | kStyleUnderline | kStyleStrikeOut, h.size);
            g.DrawGlyph(colour, alpha, TRect{2, 2, 40, 40}, 0xFFFFFF, 0x0000FF, 0x808080, int(code % 3), int(code % 2),
                        true, true);
        } catch (const Error&) {
        }
    }
    return 0;
}
