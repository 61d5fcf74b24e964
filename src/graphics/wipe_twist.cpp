// The twists: each row (column) turns over like a card, showing A's side
// narrowing, then B's side widening, the turn sweeping down (across) the
// screen.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <vector>

#include "graphics/blit.hpp"
#include "graphics/wipe_kinds.hpp"

namespace mivo {

namespace {

// Where line i stands: not reached yet, turned over (B in place), or
// turning with the card `len` pixels long from `start`, showing A or B.
struct LineState {
    enum Kind : uint8_t { kWaiting, kTurned, kTurning } kind = kWaiting;
    int64_t start = 0, len = 0;
    bool shows_a = true;
};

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
        states_.resize(size_t(lines));
        for (int32_t i = 0; i < lines; ++i) {
            const int32_t r = reverse_ ? lines - 1 - i : i;
            const double theta = phi - double(r) / lines * (pi / 2);
            LineState& st = states_[size_t(i)];
            st.kind = theta < 0     ? LineState::kWaiting
                      : theta >= pi ? LineState::kTurned
                                    : LineState::kTurning;
            if (st.kind != LineState::kTurning) continue;
            const int64_t w = RoundEven(std::cos(theta) * across);
            st.len = std::llabs(w);
            st.start = (across - st.len) / 2;
            st.shows_a = w > 0;
        }
        if (vertical_)
            DrawColumns();
        else
            DrawRows();
    }

  private:
    // Each turning row: its margins cleared and the picture's row stretched
    // onto the card, the k-th pixel from column (k × Trunc(W / len × 65536))
    // >> 16 as a stretch of the row would take it.
    void DrawRows() {
        SurfaceLock tl(&target_), al(&a_), bl(&b_);
        if (!tl.Ok() || !al.Ok() || !bl.Ok()) return;
        const int bytes = tl.Bytes();
        const size_t row_bytes = size_t(W()) * size_t(bytes);
        for (int32_t y = 0; y < H(); ++y) {
            const LineState& st = states_[size_t(y)];
            uint8_t* out = tl.Row(y);
            if (st.kind == LineState::kTurned) std::memcpy(out, bl.Row(y), row_bytes);
            if (st.kind != LineState::kTurning) continue;
            std::memset(out, 0, size_t(st.start) * size_t(bytes));
            std::memset(out + size_t(st.start + st.len) * size_t(bytes), 0,
                        row_bytes - size_t(st.start + st.len) * size_t(bytes));
            if (st.len == 0) continue;
            const int64_t step = int64_t(std::trunc(double(W()) / double(st.len) * 65536.0));
            const uint8_t* from = (st.shows_a ? al : bl).Row(y);
            uint8_t* card = out + size_t(st.start) * size_t(bytes);
            for (int64_t k = 0; k < st.len; ++k) {
                const int64_t sc = std::min<int64_t>((k * step) >> 16, W() - 1);
                CopyPixel(card + size_t(k) * size_t(bytes), from + size_t(sc) * size_t(bytes),
                          bytes);
            }
        }
    }

    // The same for columns, row by row so that the target is written in
    // order. A card of len pixels shows source row
    // (k × Trunc(H / len × 65536)) >> 16 at its k-th pixel, as a stretch of
    // the column would.
    void DrawColumns() {
        SurfaceLock tl(&target_), al(&a_), bl(&b_);
        if (!tl.Ok() || !al.Ok() || !bl.Ok()) return;
        const int bytes = tl.Bytes();
        const uint8_t zero[4] = {};
        std::vector<int64_t> steps(states_.size());
        for (size_t c = 0; c < states_.size(); ++c)
            if (states_[c].kind == LineState::kTurning && states_[c].len > 0)
                steps[c] = int64_t(std::trunc(double(H()) / double(states_[c].len) * 65536.0));
        for (int32_t y = 0; y < H(); ++y) {
            uint8_t* out = tl.Row(y);
            for (int32_t c = 0; c < W(); ++c) {
                const LineState& st = states_[size_t(c)];
                uint8_t* p = out + size_t(c) * size_t(bytes);
                if (st.kind == LineState::kWaiting) continue;
                if (st.kind == LineState::kTurned) {
                    CopyPixel(p, bl.At(c, y), bytes);
                    continue;
                }
                if (y < st.start || y >= st.start + st.len) {
                    CopyPixel(p, zero, bytes);
                    continue;
                }
                const int64_t sr = ((y - st.start) * steps[size_t(c)]) >> 16;
                if (sr < H()) CopyPixel(p, (st.shows_a ? al : bl).At(c, int32_t(sr)), bytes);
            }
        }
    }

    bool vertical_;
    std::vector<LineState> states_;
};

}  // namespace

std::unique_ptr<TCustomWipe> MakeTwistWipe(int id, TCustomDIBX& t, TCustomDIBX& a, TCustomDIBX& b) {
    if (id == 27) return std::make_unique<TWipeTwist>(t, a, b, false);
    if (id == 28) return std::make_unique<TWipeTwist>(t, a, b, true);
    return nullptr;
}

}  // namespace mivo
