// The falling chips: A breaks into square chips that fall away one after
// another, tumbling sideways, uncovering B.
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "graphics/blit.hpp"
#include "graphics/wipe_kinds.hpp"

namespace mivo {

namespace {

// One chip: its place in the grid, when it starts to fall and its sideways speed.
struct TWipeCrackDraw {
    int64_t col = 0, row = 0;
    int64_t start = 0;
    int64_t vx = 0;  // hundredths of a pixel per time step
};

// Height fallen after t steps: up a little first, then ever faster down.
int64_t Fall(int64_t t) {
    return (5 * t * t - 1500 * t) / 1000;
}

class TWipeCrack : public TCustomWipe {
  public:
    using TCustomWipe::TCustomWipe;

  protected:
    std::string DoPrepare() override {
        size_ = std::max<int64_t>(p0_, 16);
        const int64_t step = std::max<int64_t>(p1_, 0);
        cols_ = (W() + size_ - 1) / size_;
        rows_ = (H() + size_ - 1) / size_;
        std::mt19937 rng(RandomSeed());
        const std::vector<int64_t> order = RandomOrder(cols_ * rows_, rng);
        chips_.clear();
        for (size_t i = 0; i < order.size(); ++i) {
            TWipeCrackDraw c;
            c.col = order[i] % cols_;
            c.row = order[i] / cols_;
            c.start = int64_t(i) * step;
            c.vx = int64_t(rng() % 200) - 100;
            chips_.push_back(c);
        }
        // The fall time: the first t with Fall(t) ≥ H (past the top of the
        // curve it only grows).
        fall_time_ = 300;
        while (Fall(fall_time_) < H()) fall_time_ += 64;
        while (fall_time_ > 300 && Fall(fall_time_ - 1) >= H()) --fall_time_;
        total_ = fall_time_ + (int64_t(chips_.size()) - 1) * step;
        return {};
    }
    void DoRender() override {
        const int64_t b = Scaled(total_);
        // B with the chips still in place over it: each cell is copied once,
        // from A while its chip has not started to fall, else from B.
        still_.assign(size_t(cols_ * rows_), 0);
        for (const TWipeCrackDraw& c : chips_)
            if (c.start > b) still_[size_t(c.row * cols_ + c.col)] = 1;
        DrawCells();
        // Chips that fell first are drawn last, over the others.
        for (auto it = chips_.rbegin(); it != chips_.rend(); ++it) {
            if (it->start > b) continue;
            const int64_t t = b - it->start;
            if (t >= fall_time_) continue;
            const int64_t y = it->row * size_ + Fall(t);
            if (y >= H()) continue;
            DrawChip(*it, it->col * size_ + t * it->vx / 100, y);
        }
    }

  private:
    // Row by row, runs of cells alike are one copy each; the runs are
    // found once per row of cells.
    void DrawCells() {
        SurfaceLock tl(&target_), al(&a_), bl(&b_);
        if (!tl.Ok() || !al.Ok() || !bl.Ok()) return;
        const size_t bytes = size_t(tl.Bytes());
        for (int64_t row = 0; row < rows_; ++row) {
            const uint8_t* cells = still_.data() + size_t(row * cols_);
            runs_.clear();
            for (int64_t c = 0; c < cols_;) {
                int64_t e = c + 1;
                while (e < cols_ && cells[e] == cells[c]) ++e;
                runs_.push_back({int32_t(c * size_), int32_t(std::min<int64_t>(e * size_, W())),
                                 cells[c] != 0});
                c = e;
            }
            const int32_t y1 = int32_t(std::min<int64_t>((row + 1) * size_, H()));
            for (int32_t y = int32_t(row * size_); y < y1; ++y)
                for (const Run& r : runs_)
                    std::memcpy(tl.At(r.x0, y), (r.from_a ? al : bl).At(r.x0, y),
                                size_t(r.x1 - r.x0) * bytes);
        }
    }

    void DrawChip(const TWipeCrackDraw& c, int64_t x, int64_t y) {
        const TRect src = MakeRect(int32_t(c.col * size_), int32_t(c.row * size_), int32_t(size_),
                                   int32_t(size_));
        target_.Draw(int32_t(x), int32_t(y), false, false, false, src, a_);
    }

    int64_t size_ = 16, fall_time_ = 0, total_ = 0, cols_ = 0, rows_ = 0;
    std::vector<TWipeCrackDraw> chips_;
    std::vector<uint8_t> still_;  // per cell: its chip has not started to fall
    struct Run {
        int32_t x0, x1;
        bool from_a;
    };
    std::vector<Run> runs_;  // a row of cells' runs alike
};

}  // namespace

std::unique_ptr<TCustomWipe> MakeCrackWipe(int id, TCustomDIBX& t, TCustomDIBX& a, TCustomDIBX& b) {
    return id == 29 ? std::make_unique<TWipeCrack>(t, a, b) : nullptr;
}

}  // namespace mivo
