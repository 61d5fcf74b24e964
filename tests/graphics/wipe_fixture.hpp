#pragma once
// Pictures A and B and a grey mask picture for the wipe tests, and the
// context that hands the mask picture out by name.
#include <memory>
#include <string>
#include <vector>

#include "data/vuskframes.hpp"
#include "graphics/dibx.hpp"
#include "graphics/wipes.hpp"
#include "test_pictures_helpers.hpp"

namespace mivo::testing {

// A radial grey picture smaller than the screen, so that it is tiled.
inline std::unique_ptr<TVuskFrameList> MaskPicture() {
    auto list = std::make_unique<TVuskFrameList>();
    TVuskFrame& f = list->AddFrame();
    f.picture.SetSize(36, 28, 24);
    for (int32_t y = 0; y < 28; ++y)
        for (int32_t x = 0; x < 36; ++x) {
            const int g = std::clamp(255 - int(std::hypot(x - 18, y - 14) * 12), 0, 255);
            f.picture.SetPixel(x, y, uint32_t(g | g << 8 | g << 16));
        }
    return list;
}

struct WipeScene {
    TDIBX a, b, target;
    WipeContext ctx;
    std::vector<std::string> trace;

    explicit WipeScene(int32_t w = 80, int32_t h = 60, int bits = 32)
        : a(w, h, bits), b(w, h, bits), target(w, h, bits) {
        PaintGradient(a);
        PaintRings(b);
        ctx.random_seed = 7;
        ctx.load_picture = [](const std::string& name) -> std::unique_ptr<TVuskFrameList> {
            if (name == "mask") return MaskPicture();
            if (name == "broken") throw std::runtime_error("broken: damaged picture");
            return nullptr;
        };
        ctx.trace = [this](const std::string& line) { trace.push_back(line); };
    }

    // The frame at progress p of T.
    TDIBSurface Frame(int kind, int32_t p, int32_t t = 1000, bool reverse = false,
                      const std::string& name = "mask") {
        WipeFrameRequest r;
        r.kind = kind;
        r.progress = p;
        r.duration = t;
        r.reverse = reverse;
        r.name = name;
        RenderWipeFrame(r, target, a, b, ctx);
        return target.Bitmap();
    }
};

inline bool SamePixels(const TDIBSurface& x, const TDIBSurface& y) {
    if (x.Width() != y.Width() || x.Height() != y.Height()) return false;
    for (int32_t r = 0; r < x.Height(); ++r)
        for (int32_t c = 0; c < x.Width(); ++c)
            if ((x.GetPixel(c, r) & 0xFFFFFF) != (y.GetPixel(c, r) & 0xFFFFFF)) return false;
    return true;
}

}  // namespace mivo::testing
