// Mask kinds that open the picture in stripes, cells and dots: the blinds,
// the curtains, the grids and the dither.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include "data/vuskframes.hpp"
#include "graphics/blend_row.hpp"
#include "graphics/wipe_mask.hpp"

namespace mivo {

namespace {

// A stripe or cell whose opening starts at `start` on the level scale: closed
// before it, then opening over `span` steps.
uint8_t Opening(int64_t level, int64_t start, int64_t span) {
    if (level < start) return 0;
    return uint8_t(std::min<int64_t>(255, (level - start) * 255 / span));
}

int64_t CeilDiv(int64_t a, int64_t b) {
    return (a + b - 1) / b;
}

// Columns open one after another, each over P1 steps, two steps apart.
class TWipeBlindH : public TWipeMask {
  public:
    using TWipeMask::TWipeMask;

  protected:
    int32_t MaskHeight() const override { return 1; }
    bool UpdateMask() override {
        const int64_t level = Scaled(int64_t(p1_) + 2 * int64_t(p0_) - 2);
        if (!SetLevel(level)) return false;
        uint8_t* row = MaskRow(0);
        for (int32_t x = 0; x < W(); ++x) {
            const int64_t m = x % p0_;
            row[x] = Opening(level, (reverse_ ? p0_ - m - 1 : m) * 2, p1_);
        }
        return true;
    }
};

// The same over rows. The mask holds one period of P0 rows, never more rows
// than the target has.
class TWipeBlindV : public TWipeMask {
  public:
    using TWipeMask::TWipeMask;

  protected:
    int32_t MaskHeight() const override { return std::min(std::max(p0_, 2), H()); }
    bool UpdateMask() override {
        const int64_t level = Scaled(int64_t(p1_) + 2 * int64_t(p0_) - 2);
        if (!SetLevel(level)) return false;
        for (int32_t y = 0; y < MaskH(); ++y)
            FillMask(0, y, W(), y + 1,
                     Opening(level, (reverse_ ? int64_t(p0_) - y - 1 : y) * 2, p1_));
        return true;
    }
};

// Groups of P0 columns (rows) open in a diagonal order: the start of column
// x is (x div P0 + x mod P0) × 16.
class TWipeCurtain : public TWipeOrderMask {
  public:
    TWipeCurtain(TCustomDIBX& t, TCustomDIBX& a, TCustomDIBX& b, bool vertical)
        : TWipeOrderMask(t, a, b), vertical_(vertical) {}

  protected:
    int32_t MaskHeight() const override { return 1; }
    bool UpdateMask() override {
        const int64_t n = vertical_ ? H() : W();
        const int64_t level = Scaled((CeilDiv(n, p0_) + p0_ - 2) * 16 + p1_);
        if (!SetLevel(level)) return false;
        // Across, the one mask row; down, one value per row, spread over the
        // row as it is drawn.
        if (vertical_) rows_.resize(size_t(n));
        uint8_t* values = vertical_ ? rows_.data() : MaskRow(0);
        for (int64_t i = 0; i < n; ++i) {
            const int64_t k = reverse_ ? n - i - 1 : i;
            values[i] = Opening(level, (k / p0_ + k % p0_) * 16, p1_);
        }
        return true;
    }
    const uint8_t* MaskRowAt(int32_t y) override {
        if (!vertical_) return MaskRow(0);
        std::memset(MaskRow(0), rows_[size_t(y)], size_t(W()));
        return MaskRow(0);
    }

  private:
    bool vertical_;
    std::vector<uint8_t> rows_;  // down: each row's value
};

// Cells of P0 × P0 grow from their middle, in an order by column (GridH), by
// row (GridV) or by distance from the top-left corner (Grid). Each render
// works out the cells' squares; the mask row is made from them as rows are
// drawn, changed only where a square begins or ends, so no plane of the
// screen's size is cleared, filled and read again on every frame.
class TWipeGrid : public TWipeMask {
  public:
    enum Order { kDistance, kColumns, kRows };
    TWipeGrid(TCustomDIBX& t, TCustomDIBX& a, TCustomDIBX& b, Order order)
        : TWipeMask(t, a, b), order_(order) {}

  protected:
    int32_t MaskHeight() const override { return 1; }
    std::string PrepareMask() override {
        cols_ = CeilDiv(W(), p0_);
        rows_ = CeilDiv(H(), p0_);
        // One row of cells, repeated, is enough when cells open by column.
        mask_rows_ = order_ == kColumns ? 1 : rows_;
        starts_.assign(size_t(cols_ * mask_rows_), 0);
        for (int64_t r = 0; r < mask_rows_; ++r)
            for (int64_t c = 0; c < cols_; ++c) {
                const int64_t rr = reverse_ ? rows_ - 1 - r : r, cc = reverse_ ? cols_ - 1 - c : c;
                const int64_t h = order_ == kColumns ? cc
                                  : order_ == kRows  ? rr
                                                     : RoundEven(std::hypot(rr, cc));
                starts_[size_t(r * cols_ + c)] = int32_t(h * 4);
            }
        squares_.assign(starts_.size(), Square{});
        return {};
    }
    bool UpdateMask() override {
        const int64_t span = order_ == kColumns ? 4 * cols_
                             : order_ == kRows  ? 4 * rows_
                                                : RoundEven(std::hypot(rows_ - 1, cols_ - 1)) * 4;
        const int64_t level = Scaled(p1_ + span - 4);
        if (!SetLevel(level)) return false;
        for (size_t i = 0; i < squares_.size(); ++i) {
            const int64_t h = starts_[i];
            Square& sq = squares_[i];
            sq = Square{};
            if (level < h) continue;
            const int64_t side = level - h >= p1_ ? p0_ : MulDiv(p0_, level - h, p1_);
            if (side <= 0) continue;
            // Within the cell: rows from, to − 1; columns likewise from the cell's left.
            sq.from = int32_t((p0_ - side) / 2);
            sq.to = int32_t(sq.from + side);
            sq.value = Opening(level, h, p1_);
        }
        row_cells_ = -1;
        return true;
    }
    const uint8_t* MaskRowAt(int32_t y) override {
        const int64_t cells = order_ == kColumns ? 0 : y / p0_;
        const int32_t j = int32_t(y % p0_);
        uint8_t* row = MaskRow(0);
        if (cells != row_cells_) {
            std::memset(row, 0, size_t(W()));
            row_cells_ = cells;
            row_j_ = -1;
            next_change_ = -1;
        }
        // The row as it stands holds line row_j_ of the cells; nothing
        // changes before line next_change_.
        if (j != row_j_ && (j >= next_change_ || j < row_j_)) {
            next_change_ = int32_t(p0_);
            const Square* sq = squares_.data() + size_t(cells * cols_);
            for (int64_t c = 0; c < cols_; ++c) {
                const bool was = row_j_ >= sq[c].from && row_j_ < sq[c].to;
                const bool is = j >= sq[c].from && j < sq[c].to;
                if (was != is) {
                    const int64_t left = c * p0_ + sq[c].from;
                    const int64_t right = std::min<int64_t>(c * p0_ + sq[c].to, W());
                    if (left < right)
                        std::memset(row + left, is ? sq[c].value : 0, size_t(right - left));
                }
                if (sq[c].from > j)
                    next_change_ = std::min(next_change_, sq[c].from);
                else if (sq[c].to > j)
                    next_change_ = std::min(next_change_, sq[c].to);
            }
        }
        row_j_ = j;
        return row;
    }

  private:
    struct Square {
        int32_t from = 0, to = 0;
        uint8_t value = 0;
    };
    Order order_;
    int64_t cols_ = 0, rows_ = 0, mask_rows_ = 0;
    std::vector<int32_t> starts_;  // h × 4 of each cell
    std::vector<Square> squares_;  // each cell's square at the current level
    // The cells' row the mask row was made for, and the line of it.
    int64_t row_cells_ = -1;
    int32_t row_j_ = -1, next_change_ = -1;
};

// The dots of a 64 × 64 tile turn to B one by one in the order of the
// layered-image generator seeded with 12341.
class TWipeDither : public TWipeMask {
  public:
    using TWipeMask::TWipeMask;

  protected:
    static constexpr int32_t kTile = 64;
    int32_t MaskHeight() const override { return kTile; }
    std::string PrepareMask() override {
        order_ = VuskPermutation(kTile * kTile, 12341);
        return {};
    }
    bool UpdateMask() override {
        const int64_t n = Scaled(kTile * kTile);
        if (!SetLevel(n)) return false;
        // The tile's dots first, then each of its rows repeated across the mask.
        std::fill(std::begin(tile_), std::end(tile_), uint8_t(0));
        for (int64_t i = 0; i < n; ++i) tile_[order_[size_t(i)]] = 255;
        for (int32_t y = 0; y < MaskH(); ++y) {
            uint8_t* line = MaskRow(y);
            for (int32_t x = 0; x < W(); x += kTile)
                std::memcpy(line + x, tile_ + size_t(y) * kTile, size_t(std::min(kTile, W() - x)));
        }
        return true;
    }

    // Dots of A and B alternate at random within most groups of pixels,
    // which the general loop would test and then mix: each pixel is chosen
    // from both pictures in vectors instead, on 32-bit targets.
    bool ComposeDirect() override {
        const SelectFn fn = PickSelectRow32();
        return fn && ComposeRows32([&](uint8_t* out, const uint8_t* a, const uint8_t* b,
                                       int32_t y) { fn(out, a, b, MaskRowAt(y), W()); });
    }

  private:
    std::vector<uint32_t> order_;
    uint8_t tile_[kTile * kTile];
};

}  // namespace

std::unique_ptr<TCustomWipe> MakeStripeWipe(int id, TCustomDIBX& t, TCustomDIBX& a,
                                            TCustomDIBX& b) {
    switch (id) {
        case 2:
            return std::make_unique<TWipeBlindH>(t, a, b);
        case 3:
            return std::make_unique<TWipeBlindV>(t, a, b);
        case 4:
            return std::make_unique<TWipeCurtain>(t, a, b, false);
        case 5:
            return std::make_unique<TWipeCurtain>(t, a, b, true);
        case 8:
            return std::make_unique<TWipeGrid>(t, a, b, TWipeGrid::kDistance);
        case 9:
            return std::make_unique<TWipeGrid>(t, a, b, TWipeGrid::kColumns);
        case 10:
            return std::make_unique<TWipeGrid>(t, a, b, TWipeGrid::kRows);
        case 11:
            return std::make_unique<TWipeDither>(t, a, b);
        default:
            return nullptr;
    }
}

}  // namespace mivo
