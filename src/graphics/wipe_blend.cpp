// Kinds that blend whole frames: the fade (optionally sliding in), through
// white or black, the flash and the blurred changes.
#include <algorithm>
#include <climits>
#include <vector>

#include "graphics/blit.hpp"
#include "graphics/wipe_compose.hpp"
#include "graphics/wipe_kinds.hpp"

namespace mivo {

namespace {

// A over B with a constant alpha; alpha 0 leaves the base alone as DrawAlpha does.
void BlendOver(TCustomDIBX& target, TCustomDIBX& base, TCustomDIBX& over, int64_t alpha) {
    if (alpha <= 0) return ComposeRows(target, base);
    const RowOp op = AlphaRowOp(target, int(alpha));
    ComposeRows(target, base, &op, &over);
}

void WithGrey(TCustomDIBX& target, TCustomDIBX& base, int64_t v, bool subtract) {
    const RowOp op = GreyRowOp(target, int(v), subtract);
    ComposeRows(target, base, &op);
}

// B fades in over A; P0, P1 offset it at the start so that it slides into place.
class TWipeFade : public TCustomWipe {
  public:
    using TCustomWipe::TCustomWipe;

  protected:
    void DoRender() override {
        const int64_t alpha = Scaled(256);
        const double r = double(T() - P() - 1) / double(T());
        const int64_t x = RoundEven(r * p0_), y = RoundEven(r * p1_);
        if (x == 0 && y == 0) return BlendOver(target_, a_, b_, alpha);
        target_.DrawAll(a_);
        auto to32 = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
        target_.DrawAlpha(to32(x), to32(y), int(alpha), false, false, false, Bounds(b_), b_);
    }
};

// A brightens to white (darkens to black), then B comes out of it.
class TWipeWhite : public TCustomWipe {
  public:
    TWipeWhite(TCustomDIBX& t, TCustomDIBX& a, TCustomDIBX& b, bool black)
        : TCustomWipe(t, a, b), black_(black) {}

  protected:
    void DoRender() override {
        const int64_t a = Scaled(511);
        if (a < 256)
            WithGrey(target_, a_, a, black_);
        else
            WithGrey(target_, b_, 511 - a, black_);
    }

  private:
    bool black_;
};

// B appears at once, lit up white, and the light fades.
class TWipeFlash : public TCustomWipe {
  public:
    using TCustomWipe::TCustomWipe;

  protected:
    void DoRender() override { WithGrey(target_, b_, 255 - Scaled(255), false); }
};

// A blurs, turns white (black), and B comes out of it blurred and sharpens.
class TWipeBlur : public TCustomWipe {
  public:
    TWipeBlur(TCustomDIBX& t, TCustomDIBX& a, TCustomDIBX& b, bool black)
        : TCustomWipe(t, a, b), black_(black) {}

  protected:
    std::string DoPrepare() override {
        const int radius = std::min(W(), H()) / 20;
        BoxBlur(a_, blur_a_, radius);
        BoxBlur(b_, blur_b_, radius);
        return {};
    }
    void DoRender() override {
        const int64_t b = Scaled(639);
        if (b < 256)
            BlendOver(target_, a_, blur_a_, b);
        else if (b < 320)
            WithGrey(target_, blur_a_, (b - 256) * 4, black_);
        else if (b < 384)
            WithGrey(target_, blur_b_, (383 - b) * 4, black_);
        else
            BlendOver(target_, b_, blur_b_, 639 - b);
    }

  private:
    // A box blur of the given radius, each channel on its own, rows then
    // columns, edges repeated; pictures without channels are copied.
    static void BoxBlur(TCustomDIBX& src, TDIBX& out, int radius) {
        const int32_t w = src.GetWidth(), h = src.GetHeight();
        out.SetSize(w, h, src.GetBitCount());
        out.DrawAll(src);
        const PixelFormat f = src.Format();
        if (radius <= 0 || !f.HasMasks()) return;
        const Channels ch = f.GetChannels();
        const size_t n = size_t(w) * size_t(h);
        std::vector<uint32_t> planes(2 * n + size_t(std::max(w, h)), 0);
        uint32_t* plane = planes.data();
        uint32_t* result = planes.data() + n;
        uint32_t* line = planes.data() + 2 * n;
        for (int i = 0; i < ch.count; ++i) {
            const uint32_t mask = ch.mask[size_t(i)];
            const int shift = MaskShift(mask);
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    plane[size_t(y) * size_t(w) + size_t(x)] = (src.GetPixel(x, y) & mask) >> shift;
            BlurLines(plane, w, h, 1, size_t(w), radius, line);
            BlurLines(plane, h, w, size_t(w), 1, radius, line);
            for (size_t k = 0; k < n; ++k) result[k] |= (plane[k] << shift) & mask;
        }
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                out.SetPixel(x, y, result[size_t(y) * size_t(w) + size_t(x)]);
    }

    // `count` lines of n values (step apart, lines `stride` apart), each
    // replaced by the rounded mean of the 2 × radius + 1 values about it.
    static void BlurLines(uint32_t* v, int32_t n, int32_t count, size_t step, size_t stride,
                          int radius, uint32_t* line) {
        const int64_t span = 2 * int64_t(radius) + 1;
        for (int32_t l = 0; l < count; ++l) {
            uint32_t* p = v + size_t(l) * stride;
            for (int32_t k = 0; k < n; ++k) line[size_t(k)] = p[size_t(k) * step];
            auto at = [&](int64_t k) {
                return uint64_t(line[size_t(std::clamp<int64_t>(k, 0, n - 1))]);
            };
            uint64_t sum = 0;
            for (int64_t k = -radius; k <= radius; ++k) sum += at(k);
            for (int32_t k = 0; k < n; ++k) {
                p[size_t(k) * step] = uint32_t((sum + uint64_t(span / 2)) / uint64_t(span));
                sum += at(int64_t(k) + radius + 1);
                sum -= at(int64_t(k) - radius);
            }
        }
    }

    bool black_;
    TDIBX blur_a_, blur_b_;
};

}  // namespace

std::unique_ptr<TCustomWipe> MakeBlendWipe(int id, TCustomDIBX& t, TCustomDIBX& a, TCustomDIBX& b) {
    switch (id) {
        case 1:
            return std::make_unique<TWipeFade>(t, a, b);
        case 12:
            return std::make_unique<TWipeWhite>(t, a, b, false);
        case 13:
            return std::make_unique<TWipeWhite>(t, a, b, true);
        case 14:
            return std::make_unique<TWipeFlash>(t, a, b);
        case 25:
            return std::make_unique<TWipeBlur>(t, a, b, false);
        case 26:
            return std::make_unique<TWipeBlur>(t, a, b, true);
        default:
            return nullptr;
    }
}

}  // namespace mivo
