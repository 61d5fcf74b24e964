// Kinds drawn pixel by pixel from tables made once: the spotlight (a ring
// of light that runs out from the centre, turning A into B behind it) and
// the ripple (a wave that runs out from the centre, bending B behind it).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "graphics/blit.hpp"
#include "graphics/wipe_compose.hpp"
#include "graphics/wipe_kinds.hpp"

namespace mivo {

namespace {

class TWipeSpot : public TCustomWipe {
  public:
    using TCustomWipe::TCustomWipe;

  protected:
    std::string DoPrepare() override {
        MakeTable();
        return {};
    }
    void DoRender() override {
        if (table_reverse_ != reverse_) MakeTable();
        const int64_t b = Scaled(Reach() + 512);
        const int32_t w = W();
        // b ≤ the largest distance + 512 and distances stay below 12000, so
        // b − n fits 16 bits and vectors hold many.
        const int16_t bb = int16_t(b);
        // With k = b − n[x]: B from 256 on; the light rises over 256 steps
        // and falls over the next 256 (0 outside).
        ComposeLevels(target_, a_, b_, false, [&](int32_t y) {
            return LevelRow{nullptr, distance_.data() + size_t(y) * size_t(w), bb};
        });
    }

  private:
    int64_t Reach() const { return RoundEven(std::hypot(H() / 2, W() / 2)); }
    // Each pixel's distance from the centre, or, reversed, from the edge of
    // the circle through the corners.
    void MakeTable() {
        table_reverse_ = reverse_;
        distance_.resize(size_t(W()) * size_t(H()));
        const int64_t reach = Reach();
        for (int32_t y = 0; y < H(); ++y)
            for (int32_t x = 0; x < W(); ++x) {
                const int64_t d =
                    RoundEven(std::hypot(std::abs(y - H() / 2), std::abs(x - W() / 2)));
                distance_[size_t(y) * size_t(W()) + size_t(x)] =
                    uint16_t(reverse_ ? std::max<int64_t>(reach - d, 0) : d);
            }
    }

    bool table_reverse_ = false;
    std::vector<uint16_t> distance_;
};

// Tables over the top-left quarter, mirrored to the other three; for odd
// sizes the quarter takes the middle row and column too, so no pixel is left
// out.
class TWipeRipple : public TCustomWipe {
  public:
    using TCustomWipe::TCustomWipe;

  protected:
    std::string DoPrepare() override {
        qw_ = (W() + 1) / 2;
        qh_ = (H() + 1) / 2;
        quarter_.resize(size_t(qw_) * size_t(qh_));
        for (int32_t y = 0; y < qh_; ++y)
            for (int32_t x = 0; x < qw_; ++x) {
                const double dx = x - W() / 2, dy = y - H() / 2, len = std::hypot(dx, dy);
                Point& p = quarter_[size_t(y) * size_t(qw_) + size_t(x)];
                p.distance = int32_t(RoundEven(len));
                p.cos = len > 0 ? int32_t(RoundEven(dx / len * 65536)) : 0;
                p.sin = len > 0 ? int32_t(RoundEven(dy / len * 65536)) : 0;
            }
        length_ = std::min(W() / 2, H() / 2) * 2 / 3;
        wave_made_ = false;  // at the first render, and again when P0 changes
        return {};
    }
    void DoRender() override {
        if (!wave_made_ || wave_p0_ != p0_) MakeWave();
        const int64_t radius = Scaled(RoundEven(std::hypot(H() / 2, W() / 2)) + length_);
        SurfaceLock tl(&target_), al(&a_), bl(&b_);
        if (!tl.Ok() || !al.Ok() || !bl.Ok()) return;
        switch (tl.Bytes()) {
            case 1:
                return Run<1>(tl, al, bl, radius);
            case 2:
                return Run<2>(tl, al, bl, radius);
            case 3:
                return Run<3>(tl, al, bl, radius);
            default:
                return Run<4>(tl, al, bl, radius);
        }
    }

  private:
    struct Point {
        int32_t distance, cos, sin;  // direction ×65536 from the centre
    };

    // Entry i: (i mod (L div 4)) × P0 / (L div 4); flat for tiny screens.
    void MakeWave() {
        wave_p0_ = p0_;
        wave_made_ = true;
        wave_.assign(size_t(std::max(length_, 0)), 0);
        const int64_t q = length_ / 4;
        if (q > 0)
            for (size_t i = 0; i < wave_.size(); ++i) wave_[i] = int64_t(i) % q * p0_ / q;
    }

    // Along a quarter row the distance falls towards the middle column, so
    // the row is a run not reached yet (A), a run in the wave and a run
    // passed (B); the first and last are copied whole, mirrors included.
    template <int B>
    void Run(const SurfaceLock& tl, const SurfaceLock& al, const SurfaceLock& bl, int64_t radius) {
        const int32_t w = W(), h = H();
        const int64_t last = length_ - 1;
        for (int32_t y = 0; y < qh_; ++y) {
            const Point* row = quarter_.data() + size_t(y) * size_t(qw_);
            auto k_at = [&](int32_t x) { return row[x].distance + last - radius; };
            int32_t wave_from = 0, passed_from;
            while (wave_from < qw_ && k_at(wave_from) > last) ++wave_from;
            passed_from = wave_from;
            while (passed_from < qw_ && k_at(passed_from) >= 0) ++passed_from;
            for (const int32_t ry : {y, h - 1 - y}) {
                CopyRun<B>(tl, al, ry, 0, wave_from);
                CopyRun<B>(tl, al, ry, w - wave_from, w);
                CopyRun<B>(tl, bl, ry, passed_from, qw_);
                CopyRun<B>(tl, bl, ry, w - qw_, w - passed_from);
            }
            for (int32_t x = wave_from; x < passed_from; ++x) {
                const Point& p = row[x];
                const int64_t m = p.distance + wave_[size_t(k_at(x))];
                int64_t sx = w / 2 + ((m * p.cos + 32768) >> 16),
                        sy = h / 2 + ((m * p.sin + 32768) >> 16);
                if (sx < 0 || sy < 0 || sx >= w || sy >= h) sx = x, sy = y;  // plain B
                // The pixel and its three mirrors, each read from the mirrored point.
                for (int i = 0; i < 2; ++i)
                    for (int j = 0; j < 2; ++j)
                        std::memcpy(
                            tl.At(i ? w - 1 - x : x, j ? h - 1 - y : y),
                            bl.At(int32_t(i ? w - 1 - sx : sx), int32_t(j ? h - 1 - sy : sy)), B);
            }
        }
    }

    template <int B>
    static void CopyRun(const SurfaceLock& to, const SurfaceLock& from, int32_t y, int32_t x0,
                        int32_t x1) {
        if (x1 > x0) std::memcpy(to.At(x0, y), from.At(x0, y), size_t(x1 - x0) * B);
    }

    int32_t qw_ = 0, qh_ = 0, length_ = 0, wave_p0_ = 0;
    bool wave_made_ = false;
    std::vector<Point> quarter_;
    std::vector<int64_t> wave_;
};

}  // namespace

std::unique_ptr<TCustomWipe> MakeLightWipe(int id, TCustomDIBX& t, TCustomDIBX& a, TCustomDIBX& b) {
    if (id == 18) return std::make_unique<TWipeSpot>(t, a, b);
    if (id == 24) return std::make_unique<TWipeRipple>(t, a, b);
    return nullptr;
}

}  // namespace mivo
