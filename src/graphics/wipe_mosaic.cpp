// The mosaic: A breaks into ever larger blocks, B fades in among them, and
// the blocks shrink again over B.
#include <algorithm>

#include "graphics/blit.hpp"
#include "graphics/wipe_kinds.hpp"

namespace mivo {

namespace {

class TWipeMosaic : public TCustomWipe {
  public:
    using TCustomWipe::TCustomWipe;

  protected:
    std::string DoPrepare() override {
        work_.SetSize(W(), H(), target_.GetBitCount());
        return {};
    }
    void DoRender() override {
        const int64_t b = Scaled(1023);
        int64_t f;
        if (b <= 255)
            f = 263 - (b / 2) * 15 / 16;
        else if (b <= 511)
            f = 263 - (((b >> 1) * 15) >> 4);
        else
            f = ((((b - 512) >> 1) * 15) >> 4) + 24;
        // The picture shrunk to f / 256 of a quarter of the screen.
        const int32_t w = int32_t(std::max<int64_t>(1, ((W() / 4) * f) >> 8));
        const int32_t h = int32_t(std::max<int64_t>(1, ((H() / 4) * f) >> 8));
        const TRect small{0, 0, w, h};
        if (b <= 767) work_.StretchDraw(small, a_, 255, false, false, false, Bounds(a_));
        if (b >= 256) {
            const int64_t alpha = b > 767 ? 255 : b >= 512 ? (b - 256) / 2 : (b - 256) / 4;
            work_.StretchDraw(small, b_, int(alpha), false, false, false, Bounds(b_));
        }
        target_.StretchDraw(TRect{0, 0, W(), H()}, work_, 255, false, false, false, small);
    }

  private:
    TDIBX work_;
};

}  // namespace

std::unique_ptr<TCustomWipe> MakeMosaicWipe(int id, TCustomDIBX& t, TCustomDIBX& a,
                                            TCustomDIBX& b) {
    return id == 15 ? std::make_unique<TWipeMosaic>(t, a, b) : nullptr;
}

}  // namespace mivo
