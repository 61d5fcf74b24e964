// Mask kinds that grow shapes: the clock hand and the fans (sectors about
// the centre), the circle, and blocks in a spiral or in random order.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

#include "graphics/wipe_mask.hpp"

namespace mivo {

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

// Pixels are inside a shape when their centres are. Per row the inside of a
// disc or of a wedge of at most half a turn is one run of columns, so the
// shapes are filled as runs.
struct Span {
    double lo = -1e300, hi = 1e300;  // x offsets from the centre, inclusive
    void Cut(double l, double h) { lo = std::max(lo, l), hi = std::min(hi, h); }
};

// Where cross(u, p) ≥ 0 on the row at offset yc, u = (ux, uy) at an angle
// clockwise on the screen from the x axis.
void CutHalfPlane(Span& s, double ux, double uy, double yc) {
    // ux × yc − uy × xc ≥ 0
    if (std::fabs(uy) < 1e-12) {
        if (ux * yc < 0) s.Cut(1, -1);
    } else if (uy > 0) {
        s.Cut(-1e300, ux * yc / uy);
    } else {
        s.Cut(ux * yc / uy, 1e300);
    }
}

// A sector of the disc of radius r from `start` turning clockwise by
// `sweep` degrees (a negative sweep turns the other way), with the sines and
// cosines of its sides worked out once for all rows.
struct Sector {
    bool empty = true, whole = false, outside = false;
    double r = 0, ax = 0, ay = 0, bx = 0, by = 0;
    Sector() = default;
    Sector(double radius, double start, double sweep) : r(radius) {
        if (!std::isfinite(start) || !std::isfinite(sweep) || sweep == 0) return;
        empty = false;
        if (std::fabs(sweep) >= 360) {
            whole = true;
            return;
        }
        if (sweep < 0) start += sweep, sweep = -sweep;
        start = std::fmod(start, 360.0);
        // More than half a turn: the whole disc but the wedge left over.
        outside = sweep > 180;
        const double a = (outside ? start + sweep : start) * kDegree;
        // cross(p, u_b) ≥ 0 is cross(−u_b, p) ≥ 0.
        const double b = (outside ? start + 360 : start + sweep) * kDegree + std::numbers::pi;
        ax = std::cos(a), ay = std::sin(a), bx = std::cos(b), by = std::sin(b);
    }
};

// The mask columns of a span on a row: [first, last).
void FillSpan(uint8_t* row, int32_t w, double cx, const Span& s, uint8_t v) {
    if (s.lo > s.hi) return;
    const double first = std::ceil(s.lo + cx - 0.5), last = std::floor(s.hi + cx - 0.5);
    const int64_t l = int64_t(std::max(first, 0.0)), r = int64_t(std::min(last + 1, double(w)));
    if (l < r) std::fill(row + l, row + r, v);
}

// The shapes are drawn row by row as the target's rows are composed, so no
// mask of the target's size is cleared, filled and read again each frame.
class TWipeShapeMask : public TWipeMask {
  public:
    using TWipeMask::TWipeMask;

  protected:
    int32_t MaskHeight() const final { return 1; }
    const uint8_t* MaskRowAt(int32_t y) final {
        uint8_t* row = MaskRow(0);
        std::memset(row, background_, size_t(W()));
        DrawRow(row, y);
        return row;
    }
    // The shapes of the current level on row y of a row of the background.
    virtual void DrawRow(uint8_t* row, int32_t y) = 0;

    double Cx() const { return W() / 2; }
    double Cy() const { return H() / 2; }
    // The radius that reaches the corners.
    double Reach() const { return std::hypot(W() / 2, H() / 2); }

    // Row y of the disc of radius r about the centre.
    void FillDisc(uint8_t* row, int32_t y, double r, uint8_t v) const {
        const double yc = y + 0.5 - Cy();
        if (yc * yc > r * r) return;
        const double half = std::sqrt(r * r - yc * yc);
        Span s;
        s.Cut(-half, half);
        FillSpan(row, W(), Cx(), s, v);
    }

    // Row y of a sector.
    void FillSector(uint8_t* row, int32_t y, const Sector& sector, uint8_t v) const {
        if (sector.empty) return;
        const double r = sector.r;
        if (sector.whole) return FillDisc(row, y, r, v);
        const double yc = y + 0.5 - Cy();
        if (yc * yc > r * r) return;
        const double half = std::sqrt(r * r - yc * yc);
        Span wedge;
        CutHalfPlane(wedge, sector.ax, sector.ay, yc);
        CutHalfPlane(wedge, sector.bx, sector.by, yc);
        Span disc;
        disc.Cut(-half, half);
        if (!sector.outside) {
            wedge.Cut(disc.lo, disc.hi);
            FillSpan(row, W(), Cx(), wedge, v);
            return;
        }
        // The disc's run less the wedge's run, as up to two runs.
        Span left = disc, right = disc;
        if (wedge.lo <= wedge.hi) {
            left.Cut(-1e300, std::nextafter(wedge.lo, -1e300));
            right.Cut(std::nextafter(wedge.hi, 1e300), 1e300);
            FillSpan(row, W(), Cx(), left, v);
            FillSpan(row, W(), Cx(), right, v);
        } else {
            FillSpan(row, W(), Cx(), disc, v);
        }
    }

    uint8_t background_ = 0;
};

// P0: the starting direction in degrees, 0 at 12 o'clock.
double StartDegrees(int32_t p0) {
    return double(p0) - 90.0;
}

// The hand turns once around from its start; reversed it turns the other way.
class TWipeClockhand : public TWipeShapeMask {
  public:
    using TWipeShapeMask::TWipeShapeMask;

  protected:
    bool UpdateMask() override {
        if (!SetLevel(P())) return false;
        const double sweep = Fraction() * 360.0;
        sector_ = Sector(Reach(), StartDegrees(p0_), reverse_ ? -sweep : sweep);
        return true;
    }
    void DrawRow(uint8_t* row, int32_t y) override { FillSector(row, y, sector_, 255); }

  private:
    Sector sector_;
};

// One fan opening both ways from the start direction, or two opposite ones.
class TWipeFan : public TWipeShapeMask {
  public:
    TWipeFan(TCustomDIBX& t, TCustomDIBX& a, TCustomDIBX& b, bool twin)
        : TWipeShapeMask(t, a, b), twin_(twin) {}

  protected:
    bool UpdateMask() override {
        if (!SetLevel(P())) return false;
        const double a0 = StartDegrees(p0_), half = Fraction() * (twin_ ? 90.0 : 180.0);
        fans_[0] = Sector(Reach(), a0 - half, 2 * half);
        fans_[1] = twin_ ? Sector(Reach(), a0 + 180.0 - half, 2 * half) : Sector();
        return true;
    }
    void DrawRow(uint8_t* row, int32_t y) override {
        for (const Sector& fan : fans_) FillSector(row, y, fan, 255);
    }

  private:
    bool twin_;
    Sector fans_[2];
};

// B grows from the centre in a disc; reversed, A shrinks into it.
class TWipeCircle : public TWipeShapeMask {
  public:
    using TWipeShapeMask::TWipeShapeMask;

  protected:
    bool UpdateMask() override {
        const int64_t r =
            RoundEven(Reach() * (reverse_ ? double(T() - P()) : double(P())) / double(T()));
        if (!SetLevel(r)) return false;
        radius_ = double(r);
        background_ = reverse_ ? 255 : 0;
        return true;
    }
    void DrawRow(uint8_t* row, int32_t y) override {
        FillDisc(row, y, radius_, reverse_ ? 0 : 255);
    }

  private:
    double radius_ = 0;
};

// Square blocks of side P0 (at least 10, at most the shorter side) turn to B
// one after another in a listed order.
class TWipeBlocks : public TWipeMask {
  public:
    using TWipeMask::TWipeMask;

  protected:
    int64_t Side() const {
        return std::max<int64_t>(1, std::min<int64_t>(std::max(p0_, 10), std::min(W(), H())));
    }
    // Every row of a row of blocks is the same: the mask holds one row for each.
    int32_t MaskHeight() const final { return int32_t((H() + Side() - 1) / Side()); }
    const uint8_t* MaskRowAt(int32_t y) final { return MaskRow(int32_t(y / Side())); }
    std::string PrepareMask() override {
        cols_ = (W() + Side() - 1) / Side();
        rows_ = (H() + Side() - 1) / Side();
        order_ = MakeOrder();
        return {};
    }
    virtual std::vector<int64_t> MakeOrder() = 0;
    // Blocks first … last of the order are B.
    bool ShowBlocks(int64_t first, int64_t last) {
        if (!SetLevel(reverse_ ? first : last)) return false;
        ClearMask(0);
        const int64_t s = Side();
        for (int64_t i = std::max<int64_t>(first, 0); i <= last && i < int64_t(order_.size());
             ++i) {
            const int64_t c = order_[size_t(i)] % cols_, r = order_[size_t(i)] / cols_;
            FillMask(c * s, r, c * s + s, r + 1, 255);
        }
        return true;
    }
    int64_t Count() const { return cols_ * rows_; }

    int64_t cols_ = 0, rows_ = 0;
    std::vector<int64_t> order_;  // block indexes, row by row numbering
};

// A clockwise spiral from the top-left corner inwards; reversed it grows
// from the middle outwards.
class TWipeBlockCoil : public TWipeBlocks {
  public:
    using TWipeBlocks::TWipeBlocks;

  protected:
    std::vector<int64_t> MakeOrder() override {
        std::vector<int64_t> order;
        order.reserve(size_t(Count()));
        int64_t top = 0, bottom = rows_ - 1, left = 0, right = cols_ - 1;
        while (top <= bottom && left <= right) {
            for (int64_t c = left; c <= right; ++c) order.push_back(top * cols_ + c);
            for (int64_t r = top + 1; r <= bottom; ++r) order.push_back(r * cols_ + right);
            if (top < bottom)
                for (int64_t c = right - 1; c >= left; --c) order.push_back(bottom * cols_ + c);
            if (left < right)
                for (int64_t r = bottom - 1; r > top; --r) order.push_back(r * cols_ + left);
            ++top, --bottom, ++left, --right;
        }
        return order;
    }
    bool UpdateMask() override {
        if (!reverse_) return ShowBlocks(0, Scaled(Count() - 1));
        return ShowBlocks(MulDiv(Count() - 1, T() - P(), T()), Count() - 1);
    }
};

// The blocks in a random order.
class TWipeBlockRandom : public TWipeBlocks {
  public:
    using TWipeBlocks::TWipeBlocks;

  protected:
    std::vector<int64_t> MakeOrder() override {
        std::mt19937 rng(RandomSeed());
        return RandomOrder(Count(), rng);
    }
    bool UpdateMask() override { return ShowBlocks(0, Scaled(Count() - 1)); }
};

}  // namespace

std::unique_ptr<TCustomWipe> MakeShapeWipe(int id, TCustomDIBX& t, TCustomDIBX& a, TCustomDIBX& b) {
    switch (id) {
        case 31:
            return std::make_unique<TWipeClockhand>(t, a, b);
        case 34:
            return std::make_unique<TWipeFan>(t, a, b, false);
        case 35:
            return std::make_unique<TWipeFan>(t, a, b, true);
        case 36:
            return std::make_unique<TWipeCircle>(t, a, b);
        case 37:
            return std::make_unique<TWipeBlockCoil>(t, a, b);
        case 38:
            return std::make_unique<TWipeBlockRandom>(t, a, b);
        default:
            return nullptr;
    }
}

}  // namespace mivo
