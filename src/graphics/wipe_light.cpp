// Kinds drawn pixel by pixel from tables made once: the spotlight (a ring
// of light that runs out from the centre, turning A into B behind it) and
// the ripple (a wave that runs out from the centre, bending B behind it).
#include "graphics/avx512_intrinsics.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "graphics/blend_row.hpp"
#include "graphics/blit.hpp"
#include "graphics/dibsurface.hpp"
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
            return LevelRow{nullptr, distance_.data() + size_t(std::abs(y - H() / 2)) * size_t(w),
                            bb};
        });
    }

  private:
    int64_t Reach() const { return RoundEven(std::hypot(H() / 2, W() / 2)); }
    // Each pixel's distance from the centre, or, reversed, from the edge of
    // the circle through the corners. Row y of the picture lies |y − H / 2|
    // rows from the centre, as row H − y does: the table holds a row for
    // each of those distances, half the picture's.
    void MakeTable() {
        table_reverse_ = reverse_;
        const int32_t rows = H() / 2 + 1;
        distance_.resize(size_t(W()) * size_t(rows));
        const int64_t reach = Reach();
        for (int32_t y = 0; y < rows; ++y)
            for (int32_t x = 0; x < W(); ++x) {
                const int64_t d = RoundEven(std::hypot(y, std::abs(x - W() / 2)));
                distance_[size_t(y) * size_t(W()) + size_t(x)] =
                    uint16_t(reverse_ ? std::max<int64_t>(reach - d, 0) : d);
            }
    }

    bool table_reverse_ = false;
    std::vector<uint16_t> distance_;
};

// The partition point of [first, last) under p (true, then false), searched
// out from guess: a bracket around it is widened, doubling, until it holds
// the point, then halved. Costs the logarithm of how far the guess is off.
template <class T, class P>
const T* PartitionNear(const T* first, const T* last, const T* guess, P p) {
    guess = std::clamp(guess, first, last);
    const T* lo = guess;
    for (ptrdiff_t reach = 1; lo > first && !p(lo[-1]); reach *= 2)
        lo = lo - first > reach ? lo - reach : first;
    const T* hi = guess;
    for (ptrdiff_t reach = 1; hi < last && p(*hi); reach *= 2)
        hi = last - hi > reach ? hi + reach : last;
    return std::partition_point(lo, hi, p);
}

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
        const size_t cells = size_t(qw_) * size_t(qh_);
        // Half the diagonal of the largest picture, below 11586, fits the
        // distances' 16 bits.
        static_assert(kMaxSurfaceSide <= 16384);
        distance_.resize(cells);
        cos_.resize(cells);
        sin_.resize(cells);
        for (int32_t y = 0; y < qh_; ++y)
            for (int32_t x = 0; x < qw_; ++x) {
                const double dx = x - W() / 2, dy = y - H() / 2, len = std::hypot(dx, dy);
                const size_t i = size_t(y) * size_t(qw_) + size_t(x);
                distance_[i] = uint16_t(RoundEven(len));
                cos_[i] = uint16_t(len > 0 ? -RoundEven(dx / len * 65536) : 0);
                sin_[i] = uint16_t(len > 0 ? -RoundEven(dy / len * 65536) : 0);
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
    // Entry i: (i mod (L div 4)) × P0 / (L div 4); flat for tiny screens.
    void MakeWave() {
        wave_p0_ = p0_;
        wave_made_ = true;
        // Sixteen entries past the end, so that sixteen lanes can load from any entry.
        wave_.assign(size_t(std::max(length_, 0)) + 16, 0);
        const int64_t q = length_ / 4;
        if (q > 0)
            for (int32_t i = 0; i < length_; ++i)
                wave_[size_t(i)] = int32_t(int64_t(i) % q * p0_ / q);
    }

    // Along a quarter row the distance falls towards the middle column, so
    // the row is a run not reached yet (A), a run in the wave and a run
    // passed (B); the first and last are copied whole, mirrors included,
    // after the wave.
    template <int B>
    void Run(const SurfaceLock& tl, const SurfaceLock& al, const SurfaceLock& bl, int64_t radius) {
        const int32_t w = W(), h = H();
        const int64_t last = length_ - 1;
        // Sixteen pixels a step when the sums stay within 32 bits: bent
        // distances below 32768 times directions up to 65536.
        const bool in_32_bits = B == 4 && FastRowsEnabled() && h > 1 &&
                                std::abs(int64_t(p0_)) < 16384 &&
                                std::hypot(w / 2, h / 2) < 16383 &&
                                radius - last > INT32_MIN / 2 && radius - last < INT32_MAX / 2;
        const bool packed = in_32_bits && CpuHasAvx512();
        const bool gathered = in_32_bits && !packed && CpuHasAvx2();
        // Where the wave starts and ends on the quarter row before: the
        // circles move little from one row to the next.
        int32_t wave_from = qw_ / 2, passed_from = qw_ / 2;
        runs_.resize(size_t(qh_));
        for (int32_t y = 0; y < qh_; ++y) {
            const size_t at = size_t(y) * size_t(qw_);
            const uint16_t* distance = distance_.data() + at;
            auto k_at = [&](int32_t x) { return distance[x] + last - radius; };
            // Distances never grow along a quarter row, so the runs' ends are
            // found by searching out from the row before's.
            const uint16_t* row_end = distance + qw_;
            wave_from = int32_t(PartitionNear(distance, row_end, distance + wave_from,
                                              [&](int32_t d) { return d + last - radius > last; }) -
                                distance);
            passed_from =
                int32_t(PartitionNear(distance + wave_from, row_end, distance + passed_from,
                                      [&](int32_t d) { return d + last - radius >= 0; }) -
                        distance);
            runs_[size_t(y)] = {wave_from, passed_from};
            int32_t x = wave_from;
            // The windows of the next quarter row read one row of B (and its
            // mirrors) that this one does not: ask for it now, as walking
            // down rows is what the processor does not foresee.
            if (packed && y + 2 < qh_) PrefetchWindows(bl, y + 2, wave_from, passed_from);
            if (packed)
                x = BendRow(tl, bl, y, wave_from, passed_from, int32_t(last - radius), distance,
                            cos_.data() + at, sin_.data() + at);
            else if (gathered)
                x = GatherBentRow(tl, bl, y, wave_from, passed_from, int32_t(last - radius),
                                  distance, cos_.data() + at, sin_.data() + at);
            uint8_t* const top = tl.Row(y);
            uint8_t* const bottom = tl.Row(h - 1 - y);
            for (; x < passed_from; ++x) {
                const int64_t m = distance[x] + int64_t(wave_[size_t(k_at(x))]);
                int64_t sx = w / 2 +
                             ((m * Direction(cos_[at + size_t(x)], x == w / 2) + 32768) >> 16),
                        sy = h / 2 +
                             ((m * Direction(sin_[at + size_t(x)], y == h / 2) + 32768) >> 16);
                if (sx < 0 || sy < 0 || sx >= w || sy >= h) sx = x, sy = y;  // plain B
                // The pixel and its three mirrors, each read from the mirrored
                // point: the mirror below, right, and below right, in that order
                // (on the middle row and column of odd sizes they meet).
                const uint8_t* const near = bl.Row(int32_t(sy));
                const uint8_t* const far = bl.Row(int32_t(h - 1 - sy));
                const size_t to = size_t(x) * B, to_mirror = size_t(w - 1 - x) * B;
                const size_t from = size_t(sx) * B, from_mirror = size_t(w - 1 - sx) * B;
                std::memcpy(top + to, near + from, B);
                std::memcpy(bottom + to, far + from, B);
                std::memcpy(top + to_mirror, near + from_mirror, B);
                std::memcpy(bottom + to_mirror, far + from_mirror, B);
            }
        }
        // The runs not reached yet and passed, copied down the screen in
        // memory order once the wave is drawn. Made beside the wave, the
        // lower half's copies went up the screen a row at a time, and at
        // 1920 × 1080 the copies and the wave took longer together than
        // one after the other.
        for (int32_t ry = 0; ry < h; ++ry) {
            const auto [not_reached, passed] = runs_[size_t(ry < qh_ ? ry : h - 1 - ry)];
            CopyRun<B>(tl, al, ry, 0, not_reached);
            CopyRun<B>(tl, bl, ry, passed, qw_);
            CopyRun<B>(tl, bl, ry, w - qw_, w - passed);
            CopyRun<B>(tl, al, ry, w - not_reached, w);
        }
    }

    // The cache lines of row r of B, and of its three mirrors, that the
    // windows of pixels x0 … x1 − 1 read.
    void PrefetchWindows(const SurfaceLock& bl, int32_t r, int32_t x0, int32_t x1) const {
        const int32_t w = W(), h = H();
        const int32_t from = std::max(x0 - 8, 0) & ~15, to = std::min(x1 + 24, w);
        for (int32_t c = from; c < to; c += 16) {
            __builtin_prefetch(bl.At(c, r));
            __builtin_prefetch(bl.At(c, h - 1 - r));
            __builtin_prefetch(bl.At(w - 1 - c, r));
            __builtin_prefetch(bl.At(w - 1 - c, h - 1 - r));
        }
    }

    // A part of a direction ×65536 from its 16 bits as kept; on_axis: the
    // pixel lies on the centre's column (for the cos) or row (for the sin).
    static int32_t Direction(uint16_t kept, bool on_axis) {
        return kept == 0 && !on_axis ? -65536 : -int32_t(kept);
    }
    // The lanes `count` of a table row as 32-bit numbers.
    [[gnu::target("avx512f,avx512bw,avx512vl")]] static __m512i Widen(__mmask16 count,
                                                                      const uint16_t* at) {
        return _mm512_cvtepu16_epi32(_mm256_maskz_loadu_epi16(count, at));
    }
    // The size of a part of the direction in each lane of `count`: the
    // lanes `on_axis` as kept, the others with a kept 0 as 65536.
    [[gnu::target("avx512f,avx512bw,avx512vl")]] static __m512i Sizes(__mmask16 count,
                                                                      const uint16_t* at,
                                                                      __mmask16 on_axis) {
        const __m512i kept = Widen(count, at);
        const __mmask16 full =
            __mmask16(_mm512_mask_cmpeq_epi32_mask(count, kept, _mm512_setzero_si512()) & ~on_axis);
        return _mm512_mask_mov_epi32(kept, full, _mm512_set1_epi32(65536));
    }
    // centre + ((m × −size + 32768) >> 16) in each lane.
    [[gnu::target("avx512f,avx512bw,avx512vl")]] static __m512i Along(__m512i m, __m512i size,
                                                                      __m512i half,
                                                                      int32_t centre) {
        const __m512i p = _mm512_sub_epi32(half, _mm512_mullo_epi32(m, size));
        return _mm512_add_epi32(_mm512_set1_epi32(centre), _mm512_srai_epi32(p, 16));
    }
    // The gathered form: the lanes in `lanes` from src[row + col], the rest kept.
    [[gnu::target("avx512f,avx512bw,avx512vl")]] static __m512i Fetch(__m512i into,
                                                                      const int32_t* src,
                                                                      __m512i row, __m512i col,
                                                                      __mmask16 lanes) {
        return _mm512_mask_i32gather_epi32(into, lanes, _mm512_add_epi32(row, col), src, 4);
    }

    // The wave pixels x0 … x1 − 1 of quarter row y and their three mirrors,
    // for 32-bit pixels, sixteen at a time: the wave's bend and the source
    // point in vectors, the four sources fetched and the mirrored ones
    // stored reversed, in the order the pixel loop writes them. Returns x1.
    //
    // A source lies within a few pixels of its own pixel (the bend is at
    // most P0), so the sixteen sources of a step come from a few rows and
    // from 32 columns around it: each of those rows is loaded 32 pixels
    // wide, in both mirrors, and its lanes picked out by a permute. Lanes
    // left after eight rows, or steps whose sources spread wider, are
    // gathered.
    [[gnu::target("avx512f,avx512bw,avx512vl")]] int32_t BendRow(
        const SurfaceLock& tl, const SurfaceLock& bl, int32_t y, int32_t x0, int32_t x1,
        int32_t k_offset, const uint16_t* distance, const uint16_t* cos,
        const uint16_t* sin) const {
        const int32_t w = W(), h = H();
        const auto* src = reinterpret_cast<const int32_t*>(bl.Row(0));
        const int32_t pitch = int32_t((bl.Row(1) - bl.Row(0)) / 4);
        const __m512i lanes =
            _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        const __m512i reverse =
            _mm512_setr_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
        const __m512i half = _mm512_set1_epi32(32768), zero = _mm512_setzero_si512();
        const __m512i wv = _mm512_set1_epi32(w), hv = _mm512_set1_epi32(h);
        const __m512i w1 = _mm512_set1_epi32(w - 1), h1 = _mm512_set1_epi32(h - 1);
        const __m512i sixteen = _mm512_set1_epi32(16), thirty_two = _mm512_set1_epi32(32);
        const __m512i thirty_one = _mm512_set1_epi32(31);
        uint8_t* top = tl.Row(y);
        uint8_t* bottom = tl.Row(h - 1 - y);
        // Steps start eight pixels past a multiple of sixteen (the first one
        // is cut short to get there), so that the windows, which start eight
        // pixels before their step, are read a whole cache line at a time
        // where rows start on a cache line (widths a multiple of sixteen, as
        // screens' are).
        for (int32_t x = x0, n = 0; x < x1; x += n) {
            n = std::min(16 - ((x - 8) & 15), x1 - x);
            const __mmask16 count = __mmask16((1u << n) - 1);
            const __m512i d = Widen(count, distance + x);
            const __m512i k = _mm512_add_epi32(d, _mm512_set1_epi32(k_offset));
            // Distances fall by at most one a pixel, so the step's wave
            // entries lie within sixteen of the last lane's.
            const int32_t k_low = distance[x + n - 1] + k_offset;
            const __m512i k_rel = _mm512_sub_epi32(k, _mm512_set1_epi32(k_low));
            const __m512i bend =
                _mm512_mask_cmplt_epu32_mask(count, k_rel, sixteen) == count
                    ? _mm512_permutexvar_epi32(k_rel, _mm512_loadu_si512(wave_.data() + k_low))
                    : _mm512_mask_i32gather_epi32(zero, count, k, wave_.data(), 4);
            const __m512i m = _mm512_add_epi32(d, bend);
            // The centre's own column and row are where a stored 0 is a 0.
            const __mmask16 centre_column =
                w / 2 >= x && w / 2 < x + n ? __mmask16(1u << (w / 2 - x)) : 0;
            __m512i sx = Along(m, Sizes(count, cos + x, centre_column), half, w / 2);
            __m512i sy = Along(m, Sizes(count, sin + x, y == h / 2 ? count : 0), half, h / 2);
            // Points off the picture read B where the pixel itself is (below
            // 0 is far above the picture as an unsigned number).
            const __mmask16 off = _mm512_cmpge_epu32_mask(sx, wv) | _mm512_cmpge_epu32_mask(sy, hv);
            sx = _mm512_mask_blend_epi32(off, sx, _mm512_add_epi32(_mm512_set1_epi32(x), lanes));
            sy = _mm512_mask_blend_epi32(off, sy, _mm512_set1_epi32(y));
            // v: the pixel, its mirror below, right, and below right, each
            // in the quarter's lane order.
            __m512i v[4];
            __mmask16 left = count;
            // The window: 32 columns from `from`, and w − 32 − from … w − 1 − from mirrored.
            const int32_t from = std::max(std::min(x - 8, w - 32), 0);
            const __m512i rel = _mm512_sub_epi32(sx, _mm512_set1_epi32(from));
            if (w >= 32 && _mm512_mask_cmplt_epu32_mask(count, rel, thirty_two) == count) {
                const __m512i mirrored = _mm512_sub_epi32(thirty_one, rel);
                // One row at a time: a lane's row, and every lane that reads
                // it. Most steps read one or two rows, and along a step the
                // rows mostly move one way, so the first lane's row is taken
                // first, into every lane (lanes of other rows are taken over
                // after), and then the last lane's if it is left: both lanes
                // are known without waiting for the lanes taken before. The
                // few steps that read more rows take the rest one by one.
                const int32_t r = _mm_cvtsi128_si32(_mm512_castsi512_si128(sy));
                left &= __mmask16(~_mm512_mask_cmpeq_epi32_mask(count, sy, _mm512_set1_epi32(r)));
                TakeAll(v, src, pitch, w, h, from, r, rel, mirrored);
                if (left) {
                    const int32_t lane =
                        left >> (n - 1) & 1 ? n - 1 : std::countr_zero(unsigned(left));
                    const __m512i row = _mm512_permutexvar_epi32(_mm512_set1_epi32(lane), sy);
                    const __mmask16 on = _mm512_mask_cmpeq_epi32_mask(left, sy, row);
                    left &= __mmask16(~on);
                    Take(v, src, pitch, w, h, from, _mm_cvtsi128_si32(_mm512_castsi512_si128(row)),
                         on, rel, mirrored);
                    if (left) {
                        Sources rest{{v[0], v[1], v[2], v[3]}};
                        left = TakeRest(rest, src, pitch, w, h, from, left, sy, rel, mirrored);
                        for (int i = 0; i < 4; ++i) v[i] = rest.v[i];
                    }
                }
            } else {
                for (__m512i& each : v) each = zero;
            }
            if (left) {
                const __m512i near_row = _mm512_mullo_epi32(sy, _mm512_set1_epi32(pitch));
                const __m512i far_row =
                    _mm512_mullo_epi32(_mm512_sub_epi32(h1, sy), _mm512_set1_epi32(pitch));
                const __m512i mx = _mm512_sub_epi32(w1, sx);
                v[0] = Fetch(v[0], src, near_row, sx, left);
                v[1] = Fetch(v[1], src, far_row, sx, left);
                v[2] = Fetch(v[2], src, near_row, mx, left);
                v[3] = Fetch(v[3], src, far_row, mx, left);
            }
            // The mirrored columns run leftwards: reversed, they end at w − 1 − x.
            v[2] = _mm512_permutexvar_epi32(reverse, v[2]);
            v[3] = _mm512_permutexvar_epi32(reverse, v[3]);
            const ptrdiff_t mirror = ptrdiff_t(w - x - 16) * 4;
            // Whole groups store plainly: masked stores are slow on some processors.
            if (n == 16) {
                _mm512_storeu_si512(top + size_t(x) * 4, v[0]);
                _mm512_storeu_si512(bottom + size_t(x) * 4, v[1]);
                _mm512_storeu_si512(top + mirror, v[2]);
                _mm512_storeu_si512(bottom + mirror, v[3]);
            } else {
                const __mmask16 back = __mmask16(count << (16 - n));
                _mm512_mask_storeu_epi32(top + size_t(x) * 4, count, v[0]);
                _mm512_mask_storeu_epi32(bottom + size_t(x) * 4, count, v[1]);
                _mm512_mask_storeu_epi32(top + mirror, back, v[2]);
                _mm512_mask_storeu_epi32(bottom + mirror, back, v[3]);
            }
        }
        return x1;
    }

    // BendRow for processors with AVX2 but not AVX-512: eight pixels a
    // step, the bend and the source points worked out the same way, the
    // four sources gathered. Stops before the last few pixels, which the
    // pixel loop finishes; returns where it stopped.
    [[gnu::target("avx2")]] int32_t GatherBentRow(const SurfaceLock& tl, const SurfaceLock& bl,
                                                  int32_t y, int32_t x0, int32_t x1,
                                                  int32_t k_offset, const uint16_t* distance,
                                                  const uint16_t* cos, const uint16_t* sin) const {
        const int32_t w = W(), h = H();
        const auto* src = reinterpret_cast<const int*>(bl.Row(0));
        const int32_t pitch = int32_t((bl.Row(1) - bl.Row(0)) / 4);
        const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        const __m256i reverse = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
        const __m256i zero = _mm256_setzero_si256(), pitch_v = _mm256_set1_epi32(pitch);
        const __m256i w1 = _mm256_set1_epi32(w - 1), h1 = _mm256_set1_epi32(h - 1);
        // Lanes whose part of the direction lies on an axis: every lane on
        // the centre's row (the sine), the centre's column (the cosine).
        const __m256i sin_axis = _mm256_set1_epi32(y == h / 2 ? -1 : 0);
        uint8_t* top = tl.Row(y);
        uint8_t* bottom = tl.Row(h - 1 - y);
        int32_t x = x0;
        for (; x + 8 <= x1; x += 8) {
            const __m256i xs = _mm256_add_epi32(_mm256_set1_epi32(x), lanes);
            const __m256i d = WidenEight(distance + x);
            const __m256i bend = _mm256_i32gather_epi32(
                wave_.data(), _mm256_add_epi32(d, _mm256_set1_epi32(k_offset)), 4);
            const __m256i m = _mm256_add_epi32(d, bend);
            const __m256i cos_axis = _mm256_cmpeq_epi32(xs, _mm256_set1_epi32(w / 2));
            __m256i sx = AlongEight(m, SizesEight(cos + x, cos_axis), w / 2);
            __m256i sy = AlongEight(m, SizesEight(sin + x, sin_axis), h / 2);
            // Points off the picture read B where the pixel itself is.
            const __m256i off = _mm256_or_si256(
                _mm256_or_si256(_mm256_cmpgt_epi32(zero, sx), _mm256_cmpgt_epi32(sx, w1)),
                _mm256_or_si256(_mm256_cmpgt_epi32(zero, sy), _mm256_cmpgt_epi32(sy, h1)));
            sx = _mm256_blendv_epi8(sx, xs, off);
            sy = _mm256_blendv_epi8(sy, _mm256_set1_epi32(y), off);
            const __m256i near_row = _mm256_mullo_epi32(sy, pitch_v);
            const __m256i far_row = _mm256_mullo_epi32(_mm256_sub_epi32(h1, sy), pitch_v);
            const __m256i mx = _mm256_sub_epi32(w1, sx);
            const ptrdiff_t mirror = ptrdiff_t(w - x - 8) * 4;
            // The pixel, its mirror below, right (reversed, as the mirrored
            // columns run leftwards) and below right.
            const __m256i v[4] = {
                _mm256_i32gather_epi32(src, _mm256_add_epi32(near_row, sx), 4),
                _mm256_i32gather_epi32(src, _mm256_add_epi32(far_row, sx), 4),
                _mm256_permutevar8x32_epi32(
                    _mm256_i32gather_epi32(src, _mm256_add_epi32(near_row, mx), 4), reverse),
                _mm256_permutevar8x32_epi32(
                    _mm256_i32gather_epi32(src, _mm256_add_epi32(far_row, mx), 4), reverse)};
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(top + size_t(x) * 4), v[0]);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(bottom + size_t(x) * 4), v[1]);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(top + mirror), v[2]);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(bottom + mirror), v[3]);
        }
        return x;
    }

    // Eight entries of a table row as 32-bit numbers.
    [[gnu::target("avx2")]] static __m256i WidenEight(const uint16_t* at) {
        return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
    }
    // The size of a part of the direction in eight lanes: a kept 0 is 65536
    // off the axis.
    [[gnu::target("avx2")]] static __m256i SizesEight(const uint16_t* at, __m256i on_axis) {
        const __m256i kept = WidenEight(at);
        const __m256i zero = _mm256_cmpeq_epi32(kept, _mm256_setzero_si256());
        return _mm256_blendv_epi8(kept, _mm256_set1_epi32(65536), _mm256_andnot_si256(on_axis, zero));
    }
    // centre + ((m × −size + 32768) >> 16) in eight lanes.
    [[gnu::target("avx2")]] static __m256i AlongEight(__m256i m, __m256i size, int32_t centre) {
        const __m256i p = _mm256_sub_epi32(_mm256_set1_epi32(32768), _mm256_mullo_epi32(m, size));
        return _mm256_add_epi32(_mm256_set1_epi32(centre), _mm256_srai_epi32(p, 16));
    }

    // The four sources of a step, as the rows taken so far give them.
    struct Sources {
        __m512i v[4];
    };

    // Up to six more rows of a step that read more than two, one at a time
    // from the first lane left; returns the lanes still left, to be
    // gathered. Apart, so that the usual steps keep their registers.
    [[gnu::target("avx512f,avx512bw,avx512vl"), gnu::noinline]] static __mmask16 TakeRest(
        Sources& s, const int32_t* src, int32_t pitch, int32_t w, int32_t h, int32_t from,
        __mmask16 left, __m512i sy, __m512i rel, __m512i mirrored) {
        for (int taken = 2; left && taken < 8; ++taken) {
            const __m512i row =
                _mm512_permutexvar_epi32(_mm512_set1_epi32(std::countr_zero(unsigned(left))), sy);
            const __mmask16 on = _mm512_mask_cmpeq_epi32_mask(left, sy, row);
            left &= __mmask16(~on);
            Take(s.v, src, pitch, w, h, from, _mm_cvtsi128_si32(_mm512_castsi512_si128(row)), on,
                 rel, mirrored);
        }
        return left;
    }

    // All lanes of the four sources from row r and its mirror, as Take.
    [[gnu::target("avx512f,avx512bw,avx512vl"), gnu::always_inline]] static inline void TakeAll(
        __m512i v[4], const int32_t* src, int32_t pitch, int32_t w, int32_t h, int32_t from,
        int32_t r, __m512i rel, __m512i mirrored) {
        const int32_t* near = src + ptrdiff_t(r) * pitch;
        const int32_t* far = src + ptrdiff_t(h - 1 - r) * pitch;
        v[0] = Window(near + from, rel);
        v[1] = Window(far + from, rel);
        v[2] = Window(near + (w - 32 - from), mirrored);
        v[3] = Window(far + (w - 32 - from), mirrored);
    }

    // The lanes `on` of the four sources from row r and its mirror h − 1 − r,
    // through the 32-column windows at `from` and its mirror.
    [[gnu::target("avx512f,avx512bw,avx512vl"), gnu::always_inline]] static inline void Take(
        __m512i v[4], const int32_t* src, int32_t pitch, int32_t w, int32_t h, int32_t from,
        int32_t r, __mmask16 on, __m512i rel, __m512i mirrored) {
        const int32_t* near = src + ptrdiff_t(r) * pitch;
        const int32_t* far = src + ptrdiff_t(h - 1 - r) * pitch;
        v[0] = _mm512_mask_mov_epi32(v[0], on, Window(near + from, rel));
        v[1] = _mm512_mask_mov_epi32(v[1], on, Window(far + from, rel));
        v[2] = _mm512_mask_mov_epi32(v[2], on, Window(near + (w - 32 - from), mirrored));
        v[3] = _mm512_mask_mov_epi32(v[3], on, Window(far + (w - 32 - from), mirrored));
    }

    // Lane i: at[idx[i]], for idx within 0 … 31.
    [[gnu::target("avx512f,avx512bw,avx512vl")]] static __m512i Window(const int32_t* at,
                                                                       __m512i idx) {
        return _mm512_permutex2var_epi32(_mm512_loadu_si512(at), idx, _mm512_loadu_si512(at + 16));
    }

    template <int B>
    static void CopyRun(const SurfaceLock& to, const SurfaceLock& from, int32_t y, int32_t x0,
                        int32_t x1) {
        if (x1 > x0) std::memcpy(to.At(x0, y), from.At(x0, y), size_t(x1 - x0) * B);
    }

    int32_t qw_ = 0, qh_ = 0, length_ = 0, wave_p0_ = 0;
    bool wave_made_ = false;
    // Each quarter pixel's distance from the centre and direction ×65536.
    // Over the top-left quarter the direction's parts are never above 0, so
    // their sizes are kept, in 16 bits: a size of 65536 is kept as 0, which
    // a part is only on the centre's own column (cos) or row (sin). The
    // tables are then half the size, which counts where the three pictures
    // already fill the cache.
    std::vector<uint16_t> distance_, cos_, sin_;
    std::vector<int32_t> wave_;
    // Per quarter row: where the wave begins and where it is passed.
    std::vector<std::pair<int32_t, int32_t>> runs_;
};

}  // namespace

std::unique_ptr<TCustomWipe> MakeLightWipe(int id, TCustomDIBX& t, TCustomDIBX& a, TCustomDIBX& b) {
    if (id == 18) return std::make_unique<TWipeSpot>(t, a, b);
    if (id == 24) return std::make_unique<TWipeRipple>(t, a, b);
    return nullptr;
}

}  // namespace mivo
