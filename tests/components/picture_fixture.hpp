/*
 * Builds layered picture files in code and serves them to a world through an image cache. Vkx
 * turns a list of FrameSpec into the bytes of a frame list, one painted layer per frame.
 * PictureHost keeps such bytes in files under the names the cache asks for, and records trace
 * lines. PictureTest builds a 160 × 120 world on that host, places images by source name with
 * Image, and reads the screen back through Pixel and Rgb. A test stores Vkx output in host.files
 * before any image loads that name.
 */
#pragma once
// Layered images made in code, and a world whose image cache reads them.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "components/pictures/images.hpp"
#include "components/pictures/vusk_collection.hpp"
#include "data/vuskframes.hpp"
#include "script/mivo_parser.hpp"
#include "text/dummy_font_service.hpp"
#include "text/font_aliases.hpp"
#include "text/fontpixels.hpp"
#include "world_fixture.hpp"

namespace mivo::testing {

struct FrameSpec {
    // Defaults give an 8 × 8 red frame shown for 100.
    int32_t width = 8, height = 8;
    int32_t colour = 0x0000FF;  // 0x00BBGGRR
    int32_t delay = 100;
    bool alpha = false;  // left half clear, right half opaque
    int32_t key = -1;    // a transparent colour, painted in the top-left quarter
};

inline std::string Vkx(const std::vector<FrameSpec>& specs) {
    TVuskFrameList list;
    for (const FrameSpec& sp : specs) {
        TVuskFrame& f = list.AddFrame();
        // delay becomes the frame's display_time.
        f.display_time = sp.delay;
        // The frame's own picture is only sized. Its pixels are painted into its single layer.
        f.picture.SetSize(sp.width, sp.height, 32);
        auto l = std::make_unique<TVuskLayer>();
        l->picture.SetSize(sp.width, sp.height, 32);
        const PixelFormat fmt = l->picture.Format();
        for (int32_t y = 0; y < sp.height; ++y)
            for (int32_t x = 0; x < sp.width; ++x) {
                // The keyed area is x < width/2 and y < height/2: 16 pixels of an 8 × 8 frame, and
                // 2 × 2 of a 5 × 5 one.
                bool keyed = sp.key >= 0 && x < sp.width / 2 && y < sp.height / 2;
                l->picture.SetPixel(x, y, uint32_t(ColorToPixel(fmt, keyed ? sp.key : sp.colour)));
            }
        // An 8-bit mask over the layer: 0 left of width/2 and 255 from there on.
        if (sp.alpha) {
            l->alpha_flag = true;
            l->alpha.emplace(sp.width, sp.height, 8);
            for (int32_t y = 0; y < sp.height; ++y)
                for (int32_t x = 0; x < sp.width; ++x)
                    l->alpha->SetPixel(x, y, x < sp.width / 2 ? 0 : 255);
        }
        if (sp.key >= 0) {
            // The key is kept both in the layer's pixel format and as the colour value.
            f.transparent_color = ColorToPixel(fmt, sp.key);
            f.transparent_rgb = sp.key;
        }
        f.layers.push_back(std::move(l));
    }
    return list.SaveToBytes();
}

// A host whose image cache reads from a map of files, whose fonts are the
// dummy service's boxes, and whose expressions give a set value.
struct PictureHost : TestHost {
    DummyFontService font_service{{{std::string(kGothicFace), kShiftJisCharset, true, true},
                                   {std::string(kPGothicFace), kShiftJisCharset, false, true}}};
    TPixelFontManager pixel_fonts;
    TFontPixelManager fonts{font_service, pixel_fonts};
    std::map<std::string, std::string> files;
    std::vector<std::string> traces;
    // Names missing from files load as nothing.
    TVuskCollection cache{[this](const std::string& name) -> std::optional<std::string> {
                              auto it = files.find(name);
                              if (it == files.end()) return std::nullopt;
                              return it->second;
                          },
                          0};
    int32_t evaluate_result = 0;
    PictureHost() {
        // The cache's traces and the host's own land in one list, in call order.
        cache.trace = [this](const std::string& l) { traces.push_back(l); };
    }
    TVuskCollection* Images() override { return &cache; }
    TFontPixelManager* FontManager() override { return &fonts; }
    // Gives evaluate_result whatever the expression is, so tests set the value before the call.
    std::optional<int32_t> Evaluate(script::TMivoParser&) override { return evaluate_result; }
    bool Tracing() const override { return true; }
    void Trace(const std::string& l) override { traces.push_back(l); }
};

class PictureTest : public ::testing::Test {
  protected:
    PictureHost host;
    // A 160 × 120 world on this host.
    std::unique_ptr<TMivoBaseList> world =
        std::make_unique<TMivoBaseList>(&host, nullptr, 160, 120);

    // Without a parent, the image goes on the world's current base.
    TMivoImages* Image(const std::string& name, const std::string& source, int32_t left = 0,
                       int32_t top = 0, TMivoControl* parent = nullptr) {
        auto* i = world->Create<TMivoImages>();
        i->SetName(name);
        i->SetParent(parent ? parent : world->CurrentBase());
        i->SetLeft(left);
        i->SetTop(top);
        i->SetSource(source);
        return i;
    }
    uint32_t Pixel(int32_t x, int32_t y) {
        // Draws and clears the dirty state first, so the pixel read is the drawn screen.
        world->Draw();
        world->ClearDirty();
        return world->Screen().GetPixel(x, y);
    }
    // The colour in the screen's pixel format, to compare with Pixel.
    uint32_t Rgb(int32_t colour) { return uint32_t(world->Screen().ColorToPixel(colour)); }
};

}  // namespace mivo::testing
