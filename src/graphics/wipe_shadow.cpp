// Kinds driven by a grey picture the wipe names: light areas change first.
// The picture's first frame is tiled from the top-left corner over a grey
// plane of the target's size (its negative when reversed); without a picture
// the plane is white and the change is uniform.
#include <emmintrin.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <vector>

#include "data/vuskframes.hpp"
#include "graphics/blend_row.hpp"
#include "graphics/wipe_compose.hpp"
#include "graphics/wipe_mask.hpp"

namespace mivo {

namespace {

// The nearest of the 256 greys to each pixel of the named picture, tiled
// over w × h; white everywhere, and a trace line, when there is no such
// picture. Rows repeat every picture height, so only the first of them are
// kept, each as wide as the target: a picture smaller than the screen then
// costs a plane that stays in the cache instead of one the screen's size.
class TGreyPlane {
  public:
    TGreyPlane() = default;
    TGreyPlane(const WipeContext* ctx, const std::string& name, int32_t w, int32_t h,
               bool negative);
    const uint8_t* Row(int32_t y) const {
        return rows_.data() + size_t(y % count_) * size_t(width_);
    }

  private:
    std::vector<uint8_t> rows_;
    int32_t width_ = 0, count_ = 1;
};

TGreyPlane::TGreyPlane(const WipeContext* ctx, const std::string& name, int32_t w, int32_t h,
                       bool negative)
    : rows_(size_t(w), 255), width_(w) {
    if (name.empty()) return;
    std::string problem;
    std::unique_ptr<TVuskFrameList> list;
    try {
        if (ctx && ctx->load_picture) list = ctx->load_picture(name);
    } catch (const std::exception& e) {
        problem = e.what();
    }
    if (!list || list->Count() == 0 || list->GetFrame(0).picture.IsEmpty()) {
        if (problem.empty()) problem = "the game has no picture " + name;
        if (ctx && ctx->trace)
            ctx->trace("wipe mask picture: " + problem + "; the change is uniform");
        return;
    }
    const TDIBSurface& pic = list->GetFrame(0).picture;
    const int32_t pw = pic.Width();
    count_ = std::max(std::min(pic.Height(), h), 1);
    rows_.resize(size_t(w) * size_t(count_));
    std::vector<uint8_t> tile(static_cast<size_t>(pw));
    for (int32_t y = 0; y < count_; ++y) {
        for (int32_t x = 0; x < pw; ++x) {
            const int32_t rgb = PixelToColor(pic.Format(), pic.GetPixel(x, y), pic.Palette().data(),
                                             pic.PaletteSize());
            const int sum = (rgb & 0xFF) + ((rgb >> 8) & 0xFF) + ((rgb >> 16) & 0xFF);
            const uint8_t g = uint8_t((sum + 1) / 3);  // the nearest grey in RGB space
            tile[size_t(x)] = negative ? uint8_t(255 - g) : g;
        }
        uint8_t* row = rows_.data() + size_t(y) * size_t(w);
        for (int32_t x = 0; x < w; ++x) row[x] = tile[size_t(x % pw)];
    }
}

// m[x] = clamp(g[x] + k, 0, 255) for −256 ≤ k ≤ 256: the grey with k added
// or taken away, saturating, sixteen bytes at a time.
void ShiftGreys(uint8_t* __restrict m, const uint8_t* __restrict g, int32_t n, int32_t k) {
    const uint8_t amount = uint8_t(std::min(std::abs(k), 255));
    const __m128i by = _mm_set1_epi8(char(amount));
    int32_t x = 0;
    for (; x + 16 <= n; x += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(m + x),
                         k >= 0 ? _mm_adds_epu8(v, by) : _mm_subs_epu8(v, by));
    }
    for (; x < n; ++x) m[x] = uint8_t(std::clamp(g[x] + k, 0, 255));
}

// The mask follows the grey plane: m = clamp(p × 512 / T + g − 256, 0, 255),
// made row by row as the rows are drawn.
class TWipeShadow : public TWipeMask {
  public:
    using TWipeMask::TWipeMask;

  protected:
    int32_t MaskHeight() const override { return 1; }
    std::string PrepareMask() override {
        grey_ = TGreyPlane(ctx_, name_, W(), H(), reverse_);
        return {};
    }
    bool UpdateMask() override {
        const int64_t level = Scaled(512);
        shift_ = int32_t(level - 256);
        return SetLevel(level);
    }
    const uint8_t* MaskRowAt(int32_t y) override {
        ShiftGreys(MaskRow(0), grey_.Row(y), W(), shift_);
        return MaskRow(0);
    }
    // Sixteen (AVX-512) or eight pixels a step with the mask made in the
    // same vector.
    bool ComposeDirect() override {
        const MaskGreyFn fn = PickMaskGreyRow32();
        return fn && ComposeRows32([&](uint8_t* out, const uint8_t* a, const uint8_t* b,
                                       int32_t y) { fn(out, a, b, grey_.Row(y), shift_, W()); });
    }

  private:
    TGreyPlane grey_;
    int32_t shift_ = 0;
};

// Through white (black) by the grey plane: v = clamp(p × 768 / T + g − 256,
// 0, 511); A brightened by v up to 255, then B brightened by 511 − v.
class TWipeShadowWhite : public TCustomWipe {
  public:
    TWipeShadowWhite(TCustomDIBX& t, TCustomDIBX& a, TCustomDIBX& b, bool black)
        : TCustomWipe(t, a, b), black_(black) {}

  protected:
    std::string DoPrepare() override {
        grey_ = TGreyPlane(ctx_, name_, W(), H(), reverse_);
        return {};
    }
    void DoRender() override {
        const int16_t k = int16_t(Scaled(768) - 256);  // −256 … 511: 16 bits are enough
        ComposeLevels(target_, a_, b_, black_, [&](int32_t y) {
            return LevelRow{grey_.Row(y), nullptr, k};
        });
    }

  private:
    bool black_;
    TGreyPlane grey_;
};

}  // namespace

std::unique_ptr<TCustomWipe> MakeShadowWipe(int id, TCustomDIBX& t, TCustomDIBX& a,
                                            TCustomDIBX& b) {
    switch (id) {
        case 19:
            return std::make_unique<TWipeShadow>(t, a, b);
        case 20:
            return std::make_unique<TWipeShadowWhite>(t, a, b, false);
        case 21:
            return std::make_unique<TWipeShadowWhite>(t, a, b, true);
        default:
            return nullptr;
    }
}

}  // namespace mivo
