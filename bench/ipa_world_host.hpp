#pragma once
// The host of a benchmark's world with text: the IPA fonts (no system
// configuration, so every machine measures the same text) over game files
// made in code.
#include <cstdint>
#include <memory>
#include <string>

#include "data/vuskframes.hpp"
#include "files_world_host.hpp"
#include "platform/freetype_fonts.hpp"
#include "text/fontpixels.hpp"

namespace mivo {

// The IPA fonts alone, for a host of any kind.
struct IpaFonts {
    std::unique_ptr<IFontService> service;
    TPixelFontManager pixels;
    std::unique_ptr<TFontPixelManager> fonts;
    IpaFonts() {
        FontServiceOptions o;
        o.system_fonts = false;
        o.font_files = IpaFontFiles();
        service = CreateFreeTypeFontService(o);
        fonts = std::make_unique<TFontPixelManager>(*service, pixels);
    }
};

struct IpaWorldHost : FilesWorldHost {
    IpaFonts ipa;
    TFontPixelManager* FontManager() override { return ipa.fonts.get(); }
};

// A picture of one frame with an alpha plane, its colour and alpha given
// pixel by pixel.
template <class Colour, class Alpha>
std::string MadePicture(int32_t w, int32_t h, Colour colour, Alpha alpha) {
    TVuskFrameList list;
    TVuskFrame& f = list.AddFrame();
    f.picture.SetSize(w, h, 32);
    auto l = std::make_unique<TVuskLayer>();
    l->picture.SetSize(w, h, 32);
    l->alpha_flag = true;
    l->alpha.emplace(w, h, 8);
    const PixelFormat fmt = l->picture.Format();
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            l->picture.SetPixel(x, y, uint32_t(ColorToPixel(fmt, colour(x, y))));
            l->alpha->SetPixel(x, y, uint32_t(alpha(x, y)));
        }
    f.layers.push_back(std::move(l));
    return list.SaveToBytes();
}

}  // namespace mivo
