// The falling chips: A breaks into square chips that fall away one after
// another, tumbling sideways, uncovering B.
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "graphics/blend_row.hpp"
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
        // Each cell shows A while its chip has not started to fall, else B.
        still_.assign(size_t(cols_ * rows_), 0);
        for (const TWipeCrackDraw& c : chips_)
            if (c.start > b) still_[size_t(c.row * cols_ + c.col)] = 1;
        // The chips in the air, clipped to the screen, in the order they are
        // drawn: those that fell first last, over the others.
        flying_.clear();
        for (auto it = chips_.rbegin(); it != chips_.rend(); ++it) {
            if (it->start > b) continue;
            const int64_t t = b - it->start;
            if (t >= fall_time_) continue;
            const int64_t y = it->row * size_ + Fall(t);
            if (y >= H()) continue;
            const int64_t x = it->col * size_ + t * it->vx / 100;
            // The chip's cell, cut at the picture's right and bottom edges.
            const int64_t w = std::min(size_, W() - it->col * size_),
                          h = std::min(size_, H() - it->row * size_);
            const int64_t x0 = std::max<int64_t>(x, 0), x1 = std::min<int64_t>(x + w, W());
            const int64_t y0 = std::max<int64_t>(y, 0), y1 = std::min<int64_t>(y + h, H());
            if (x0 >= x1 || y0 >= y1) continue;
            flying_.push_back({int32_t(x0), int32_t(x1), int32_t(y0), int32_t(y1),
                               int32_t(it->col * size_ + x0 - x),
                               int32_t(it->row * size_ + y0 - y)});
        }
        DrawRows();
    }

  private:
    // One chip in the air: the screen's columns x0 … x1 − 1 and rows y0 …
    // y1 − 1 show A from (sx, sy) on.
    struct Flying {
        int32_t x0, x1, y0, y1, sx, sy;
    };

    // Each row of the screen is made once, as a list of copies: the runs of
    // cells alike from A or B, then the chips crossing the row. A row is
    // finished in the cache before the next is begun, and the chips are
    // read from A row by row as they are drawn.
    void DrawRows() {
        SurfaceLock tl(&target_), al(&a_), bl(&b_);
        if (!tl.Ok() || !al.Ok() || !bl.Ok()) return;
        const auto copy = FastRowsEnabled() && CpuHasAvx512() ? CopyPiecesAvx512 : CopyPiecesPlain;
        const int32_t bytes = tl.Bytes();
        for (int64_t row = 0; row < rows_; ++row) {
            // Runs of cells alike, found once per row of cells.
            const uint8_t* cells = still_.data() + size_t(row * cols_);
            runs_.clear();
            for (int64_t c = 0; c < cols_;) {
                int64_t e = c + 1;
                while (e < cols_ && cells[e] == cells[c]) ++e;
                runs_.push_back({int32_t(c * size_), int32_t(std::min<int64_t>(e * size_, W())),
                                 cells[c] != 0});
                c = e;
            }
            const int32_t y0 = int32_t(row * size_),
                          y1 = int32_t(std::min<int64_t>((row + 1) * size_, H()));
            crossing_.clear();
            for (const Flying& f : flying_)
                if (f.y0 < y1 && f.y1 > y0) crossing_.push_back(f);
            for (int32_t y = y0; y < y1; ++y) {
                pieces_.clear();
                for (const Run& r : runs_)
                    pieces_.push_back(
                        {r.x0 * bytes, (r.x1 - r.x0) * bytes, (r.from_a ? al : bl).At(r.x0, y)});
                for (const Flying& f : crossing_)
                    if (y >= f.y0 && y < f.y1)
                        pieces_.push_back(
                            {f.x0 * bytes, (f.x1 - f.x0) * bytes, al.At(f.sx, f.sy + y - f.y0)});
                copy(tl.Row(y), pieces_.data(), int(pieces_.size()));
            }
        }
    }

    int64_t size_ = 16, fall_time_ = 0, total_ = 0, cols_ = 0, rows_ = 0;
    std::vector<TWipeCrackDraw> chips_;
    std::vector<uint8_t> still_;  // per cell: its chip has not started to fall
    struct Run {
        int32_t x0, x1;
        bool from_a;
    };
    std::vector<Run> runs_;         // a row of cells' runs alike
    std::vector<Flying> flying_;    // the chips in the air this frame
    std::vector<Flying> crossing_;  // those crossing a row of cells
    std::vector<RowPiece> pieces_;  // one screen row's copies
};

}  // namespace

std::unique_ptr<TCustomWipe> MakeCrackWipe(int id, TCustomDIBX& t, TCustomDIBX& a, TCustomDIBX& b) {
    return id == 29 ? std::make_unique<TWipeCrack>(t, a, b) : nullptr;
}

}  // namespace mivo
