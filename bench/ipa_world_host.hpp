#pragma once
// The host of a benchmark's world: the IPA fonts (no system configuration,
// so every machine measures the same text), and an image cache that reads
// pictures made in code from a map of files.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "components/pictures/vusk_collection.hpp"
#include "components/world/world_host.hpp"
#include "platform/freetype_fonts.hpp"
#include "text/fontpixels.hpp"

namespace mivo {

struct IpaWorldHost : TWorldHost {
    std::unique_ptr<IFontService> service;
    TPixelFontManager pixels;
    std::unique_ptr<TFontPixelManager> fonts;
    std::map<std::string, std::string> files;
    TVuskCollection cache{[this](const std::string& name) -> std::optional<std::string> {
                              auto it = files.find(name);
                              if (it == files.end()) return std::nullopt;
                              return it->second;
                          },
                          0};
    IpaWorldHost() {
        FontServiceOptions o;
        o.system_fonts = false;
        o.font_files = IpaFontFiles();
        service = CreateFreeTypeFontService(o);
        fonts = std::make_unique<TFontPixelManager>(*service, pixels);
    }
    TFontPixelManager* FontManager() override { return fonts.get(); }
    TVuskCollection* Images() override { return &cache; }
    bool GameFileExists(const std::string& name) override { return files.count(name) != 0; }
};

}  // namespace mivo
