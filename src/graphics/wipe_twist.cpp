// The twists: each row (column) turns over like a card, showing A's side
// narrowing, then B's side widening, the turn sweeping down (across) the
// screen.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "graphics/wipe_kinds.hpp"

namespace mivo {

namespace {

class TWipeTwist : public TCustomWipe {
  public:
    TWipeTwist(TCustomDIBX& t, TCustomDIBX& a, TCustomDIBX& b, bool vertical)
        : TCustomWipe(t, a, b), vertical_(vertical) {}

  protected:
    void DoRender() override {
        constexpr double pi = std::numbers::pi;
        const double phi = Fraction() * 1.5 * pi;
        // Lines are rows (TwistH) or columns (TwistV); `across` is their length.
        const int32_t lines = vertical_ ? W() : H(), across = vertical_ ? H() : W();
        for (int32_t i = 0; i < lines; ++i) {
            const int32_t r = reverse_ ? lines - 1 - i : i;
            const double theta = phi - double(r) / lines * (pi / 2);
            if (theta < 0) continue;
            if (theta >= pi) {
                const TRect line = Cut(i, 0, across);
                target_.Draw(line.left, line.top, false, false, false, line, b_);
                continue;
            }
            const int64_t w = RoundEven(std::cos(theta) * across);
            const int64_t len = std::llabs(w), start = (across - len) / 2;
            // The margins beside the turning card are cleared.
            target_.FillRect(Cut(i, 0, start), 0);
            target_.FillRect(Cut(i, start + len, across), 0);
            if (len == 0) continue;
            target_.StretchDraw(Cut(i, start, start + len), w > 0 ? a_ : b_, 255, false, false,
                                false, Cut(i, 0, across));
        }
    }

  private:
    // Line i from `from` to `to` along it.
    TRect Cut(int32_t i, int64_t from, int64_t to) const {
        return vertical_ ? TRect{i, int32_t(from), i + 1, int32_t(to)}
                         : TRect{int32_t(from), i, int32_t(to), i + 1};
    }

    bool vertical_;
};

}  // namespace

std::unique_ptr<TCustomWipe> MakeTwistWipe(int id, TCustomDIBX& t, TCustomDIBX& a, TCustomDIBX& b) {
    if (id == 27) return std::make_unique<TWipeTwist>(t, a, b, false);
    if (id == 28) return std::make_unique<TWipeTwist>(t, a, b, true);
    return nullptr;
}

}  // namespace mivo
