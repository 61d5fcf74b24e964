// The twists: each row (column) turns over like a card, showing A's side
// narrowing, then B's side widening, the turn sweeping down (across) the
// screen.
// GCC 12 reports "may be used uninitialized" and "is used uninitialized"
// inside its own AVX-512 intrinsics (the undefined vectors the unmasked
// forms start from) when they are inlined here; the warnings are false, so
// they are off for this file.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <utility>
#include <vector>

#include "graphics/blend_row.hpp"
#include "graphics/blit.hpp"
#include "graphics/wipe_kinds.hpp"

namespace mivo {

namespace {

// Where line i stands: not reached yet, turned over (B in place), or
// turning with the card `len` pixels long from `start`, showing A or B; its
// k-th pixel is the picture's pixel (k × step) >> 16 along the line, as a
// stretch of the line would take it (step = Trunc(across / len × 65536)).
struct LineState {
    enum Kind : uint8_t { kWaiting, kTurned, kTurning } kind = kWaiting;
    int64_t start = 0, len = 0, step = 0;
    bool shows_a = true;
};

// cols[k] = min((k × step) >> 16, limit − 1) for k < n, four at a time by
// adding 4 × step. A card is never longer than its line, so n × step stays
// below across × 65536, within 32 bits for any picture size we accept.
void StretchColumns(int32_t* cols, int32_t n, int64_t step, int32_t limit) {
    const uint32_t s = uint32_t(step);
    const __m128i last = _mm_set1_epi32(limit - 1), by = _mm_set1_epi32(int32_t(4 * s));
    __m128i acc = _mm_setr_epi32(0, int32_t(s), int32_t(2 * s), int32_t(3 * s));
    int32_t k = 0;
    for (; k + 4 <= n; k += 4, acc = _mm_add_epi32(acc, by)) {
        const __m128i c = _mm_srli_epi32(acc, 16);
        const __m128i over = _mm_cmpgt_epi32(c, last);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cols + k),
                         _mm_or_si128(_mm_and_si128(over, last), _mm_andnot_si128(over, c)));
    }
    for (; k < n; ++k) cols[k] = int32_t(std::min<int64_t>((int64_t(k) * step) >> 16, limit - 1));
}

// The sixteen columns of the 16 × 16 block of 32-bit pixels at p (rows
// `stride` pixels apart): out[c] holds column c, top to bottom. The block
// is read in quarter rows, each broadcast into the quarter of the vector
// its row group goes to, so only the 4 × 4 transposes inside the quarters
// are left to shuffles.
[[gnu::target("avx512f,avx512bw,avx512vl"), gnu::always_inline]] inline void LoadTransposed16(
    const int32_t* p, ptrdiff_t stride, __m512i out[16]) {
    auto piece = [&](int32_t row, int32_t b) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + row * stride + 4 * b));
    };
#pragma GCC unroll 4
    for (int32_t b = 0; b < 4; ++b) {
        // x[r], quarter q: row 4q + r, columns 4b … 4b + 3.
        __m512i x[4];
#pragma GCC unroll 4
        for (int32_t r = 0; r < 4; ++r) {
            __m512i v = _mm512_broadcast_i32x4(piece(r, b));
            v = _mm512_mask_broadcast_i32x4(v, 0x00F0, piece(4 + r, b));
            v = _mm512_mask_broadcast_i32x4(v, 0x0F00, piece(8 + r, b));
            x[r] = _mm512_mask_broadcast_i32x4(v, 0xF000, piece(12 + r, b));
        }
        const __m512i t0 = _mm512_unpacklo_epi32(x[0], x[1]),
                      t1 = _mm512_unpackhi_epi32(x[0], x[1]);
        const __m512i t2 = _mm512_unpacklo_epi32(x[2], x[3]),
                      t3 = _mm512_unpackhi_epi32(x[2], x[3]);
        out[4 * b] = _mm512_unpacklo_epi64(t0, t2);
        out[4 * b + 1] = _mm512_unpackhi_epi64(t0, t2);
        out[4 * b + 2] = _mm512_unpacklo_epi64(t1, t3);
        out[4 * b + 3] = _mm512_unpackhi_epi64(t1, t3);
    }
}

// Asks for the cache line at p, to be written soon.
inline void PrefetchForWrite(const void* p) {
    _mm_prefetch(reinterpret_cast<const char*>(p), _MM_HINT_ET0);
}

class TWipeTwist : public TCustomWipe {
  public:
    TWipeTwist(TCustomDIBX& t, TCustomDIBX& a, TCustomDIBX& b, bool vertical)
        : TCustomWipe(t, a, b), vertical_(vertical) {}

    // The rows of `where` in the blocks of the copies of A and B on their
    // sides that hold a column of it are made again when next needed.
    void PicturesChanged(const TRect& where) override {
        const int32_t top = std::max(where.top, 0), bottom = std::min(where.bottom, H());
        if (top >= bottom) return;
        for (int side = 0; side < 2; ++side)
            for (size_t block = 0; block < on_side_stale_[side].size(); ++block) {
                const int32_t from = BlockStart(int32_t(block));
                if (from >= where.right || where.left >= from + 16) continue;
                Rows& stale = on_side_stale_[side][block];
                stale = stale.top < stale.bottom
                            ? Rows{std::min(stale.top, top), std::max(stale.bottom, bottom)}
                            : Rows{top, bottom};
            }
    }

  protected:
    void DoRender() override {
        constexpr double pi = std::numbers::pi;
        const double phi = Fraction() * 1.5 * pi;
        // Lines are rows (TwistH) or columns (TwistV); `across` is their length.
        const int32_t lines = vertical_ ? W() : H(), across = vertical_ ? H() : W();
        states_.resize(size_t(lines));
        // cos θ from line to line by turning the line before's angle by
        // the step between lines, the library's cosine only for the first
        // turning line and where cos θ × across comes within a hair of a
        // rounding point. Each turn adds a few units of the last place, so
        // over any screen the sum stays far below that hair, and every
        // length rounds as the library's cosine would have it.
        const double delta = (reverse_ ? pi / 2 : -pi / 2) / lines;
        const double turn_cos = std::cos(delta), turn_sin = std::sin(delta);
        constexpr double kHair = 1e-4;
        double c = 0, s = 0;
        bool anchored = false;
        for (int32_t i = 0; i < lines; ++i) {
            const int32_t r = reverse_ ? lines - 1 - i : i;
            const double theta = phi - double(r) / lines * (pi / 2);
            LineState& st = states_[size_t(i)];
            st.kind = theta < 0     ? LineState::kWaiting
                      : theta >= pi ? LineState::kTurned
                                    : LineState::kTurning;
            if (st.kind != LineState::kTurning) continue;
            if (anchored) {
                const double next_c = c * turn_cos - s * turn_sin;
                s = s * turn_cos + c * turn_sin;
                c = next_c;
            } else {
                c = std::cos(theta);
                s = std::sin(theta);
                anchored = true;
            }
            const double v = c * across, nearest = std::floor(v + 0.5);
            int64_t w = int64_t(nearest);
            if (std::abs(std::abs(v - nearest) - 0.5) < kHair) {
                c = std::cos(theta);
                s = std::sin(theta);
                w = RoundEven(c * across);
            }
            st.len = std::llabs(w);
            st.start = (across - st.len) / 2;
            st.step =
                st.len > 0 ? int64_t(std::trunc(double(across) / double(st.len) * 65536.0)) : 0;
            st.shows_a = w > 0;
        }
        if (vertical_)
            DrawColumns();
        else
            DrawRows();
    }

  private:
    // Columns begin … end − 1, all in one state.
    struct Run {
        int32_t begin, end;
        LineState::Kind kind;
    };
    // Rows top … bottom − 1.
    struct Rows {
        int32_t top = 0, bottom = 0;
    };

    // Each turning row: its margins cleared and the picture's row stretched
    // onto the card.
    void DrawRows() {
        SurfaceLock tl(&target_), al(&a_), bl(&b_);
        if (!tl.Ok() || !al.Ok() || !bl.Ok()) return;
        const int bytes = tl.Bytes();
        const size_t row_bytes = size_t(W()) * size_t(bytes);
        const StretchFn stretch = PickStretchRow32();
        for (int32_t y = 0; y < H(); ++y) {
            const LineState& st = states_[size_t(y)];
            uint8_t* out = tl.Row(y);
            if (st.kind == LineState::kTurned) std::memcpy(out, bl.Row(y), row_bytes);
            if (st.kind != LineState::kTurning) continue;
            std::memset(out, 0, size_t(st.start) * size_t(bytes));
            std::memset(out + size_t(st.start + st.len) * size_t(bytes), 0,
                        row_bytes - size_t(st.start + st.len) * size_t(bytes));
            if (st.len == 0) continue;
            if (bytes == 4 && stretch) {
                stretch(out + size_t(st.start) * 4, (st.shows_a ? al : bl).Row(y),
                        uint32_t(st.step), int32_t(st.len), W());
                continue;
            }
            cols_.resize(size_t(st.len));
            StretchColumns(cols_.data(), int32_t(st.len), st.step, W());
            GatherRow(out + size_t(st.start) * size_t(bytes), (st.shows_a ? al : bl).Row(y),
                      cols_.data(), int32_t(st.len), bytes, W());
        }
    }

    // The same for columns, row by row so that the target is written in
    // order. Columns of one state lie side by side: turned columns are
    // copied from B a row at a time, waiting ones are left alone and only
    // the turning ones are read pixel by pixel.
    void DrawColumns() {
        SurfaceLock tl(&target_), al(&a_), bl(&b_);
        if (!tl.Ok() || !al.Ok() || !bl.Ok()) return;
        runs_.clear();
        for (int32_t c = 0; c < W();) {
            const LineState::Kind kind = states_[size_t(c)].kind;
            int32_t e = c + 1;
            while (e < W() && states_[size_t(e)].kind == kind) ++e;
            runs_.push_back({c, e, kind});
            c = e;
        }
        switch (tl.Bytes()) {
            case 1:
                return DrawColumnsOf<1>(tl, al, bl);
            case 2:
                return DrawColumnsOf<2>(tl, al, bl);
            case 3:
                return DrawColumnsOf<3>(tl, al, bl);
            default:
                return DrawColumnsOf<4>(tl, al, bl);
        }
    }

    template <int B>
    void DrawColumnsOf(const SurfaceLock& tl, const SurfaceLock& al, const SurfaceLock& bl) {
        for (const Run& run : runs_) {
            if (run.kind == LineState::kTurned)
                for (int32_t y = 0; y < H(); ++y)
                    std::memcpy(tl.Row(y) + size_t(run.begin) * B,
                                bl.Row(y) + size_t(run.begin) * B, size_t(run.end - run.begin) * B);
            if (run.kind != LineState::kTurning) continue;
            // Turning columns in bands a cache line wide: the source rows a
            // card reads are scattered, but each line they fetch serves the
            // whole band before it is dropped.
            constexpr int32_t kBand = 64 / B;
            int32_t c0 = run.begin;
            if constexpr (B == 4) {
                if (FastRowsEnabled() && CpuHasAvx512() && H() > 1) {
                    c0 = TurnBlocks(tl, al, bl, run.begin, run.end);
                    c0 = TurnBands(tl, al, bl, c0, run.end);
                } else if (FastRowsEnabled() && CpuHasAvx2() && H() > 1 &&
                           al.Row(1) - al.Row(0) == bl.Row(1) - bl.Row(0)) {
                    c0 = GatherBands(tl, al, bl, run.begin, run.end);
                }
            }
            for (; c0 < run.end; c0 += kBand) {
                const int32_t c1 = std::min(c0 + kBand, run.end);
                for (int32_t y = 0; y < H(); ++y) {
                    uint8_t* out = tl.Row(y);
                    for (int32_t c = c0; c < c1; ++c) {
                        const LineState& st = states_[size_t(c)];
                        uint8_t* p = out + size_t(c) * B;
                        if (y < st.start || y >= st.start + st.len) {
                            std::memset(p, 0, B);
                            continue;
                        }
                        const int64_t sr = ((y - st.start) * st.step) >> 16;
                        if (sr < H())
                            std::memcpy(p, (st.shows_a ? al : bl).Row(int32_t(sr)) + size_t(c) * B,
                                        B);
                    }
                }
            }
        }
    }

    // Whole bands of sixteen turning columns from begin on, for 32-bit
    // pictures with AVX2, down the band a row at a time as the plain loop
    // below goes: each row's sixteen sources are worked out in two vectors
    // and gathered from A or B. Returns where the whole bands end.
    [[gnu::target("avx2")]] int32_t GatherBands(const SurfaceLock& tl, const SurfaceLock& al,
                                                const SurfaceLock& bl, int32_t begin, int32_t end) {
        const int32_t h = H();
        const auto* a = reinterpret_cast<const int*>(al.Row(0));
        const auto* b = reinterpret_cast<const int*>(bl.Row(0));
        const int32_t pitch = int32_t((al.Row(1) - al.Row(0)) / 4);
        const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        const __m256i hv = _mm256_set1_epi32(h);
        int32_t c0 = begin;
        for (; c0 + 16 <= end; c0 += 16) {
            // Per half: the cards' first rows, the rows past them, the steps,
            // the lanes that show A, and each column's offset in a row.
            __m256i start[2], stop[2], step[2], shows_a[2], column[2];
            // Whether some lanes of a half show A, and some B: a gather costs
            // as much with its lanes masked off, so one not needed is not made.
            bool any_a[2], any_b[2];
            // The rows some card of a half covers; the rest are 0.
            int32_t top[2] = {h, h}, bottom[2] = {0, 0};
            for (int half = 0; half < 2; ++half) {
                alignas(32) int32_t s[8], e[8], k[8], fa[8];
                for (int i = 0; i < 8; ++i) {
                    const LineState& st = states_[size_t(c0 + half * 8 + i)];
                    s[i] = int32_t(st.start);
                    e[i] = int32_t(st.start + st.len);
                    k[i] = int32_t(uint32_t(st.step));
                    fa[i] = st.shows_a ? -1 : 0;
                    if (st.len > 0) {
                        top[half] = std::min(top[half], s[i]);
                        bottom[half] = std::max(bottom[half], e[i]);
                    }
                }
                start[half] = _mm256_load_si256(reinterpret_cast<const __m256i*>(s));
                stop[half] = _mm256_load_si256(reinterpret_cast<const __m256i*>(e));
                step[half] = _mm256_load_si256(reinterpret_cast<const __m256i*>(k));
                shows_a[half] = _mm256_load_si256(reinterpret_cast<const __m256i*>(fa));
                column[half] = _mm256_add_epi32(_mm256_set1_epi32(c0 + half * 8), lanes);
                const int flags = _mm256_movemask_ps(_mm256_castsi256_ps(shows_a[half]));
                any_a[half] = flags != 0;
                any_b[half] = flags != 0xFF;
            }
            for (int32_t y = 0; y < h; ++y) {
                const __m256i yv = _mm256_set1_epi32(y);
                auto* out = reinterpret_cast<__m256i*>(tl.Row(y) + size_t(c0) * 4);
                for (int half = 0; half < 2; ++half) {
                    if (y < top[half] || y >= bottom[half]) {
                        _mm256_storeu_si256(out + half, _mm256_setzero_si256());
                        continue;
                    }
                    // Inside the card: start ≤ y < start + len. Its row
                    // ((y − start) × step) >> 16 fits 32 bits (a card is
                    // never longer than the column).
                    const __m256i inside = _mm256_andnot_si256(
                        _mm256_cmpgt_epi32(start[half], yv), _mm256_cmpgt_epi32(stop[half], yv));
                    const __m256i row = _mm256_srli_epi32(
                        _mm256_mullo_epi32(_mm256_sub_epi32(yv, start[half]), step[half]), 16);
                    const __m256i read = _mm256_and_si256(inside, _mm256_cmpgt_epi32(hv, row));
                    const __m256i at = _mm256_add_epi32(
                        _mm256_mullo_epi32(row, _mm256_set1_epi32(pitch)), column[half]);
                    // Outside the card 0; rows past the picture keep what is there.
                    __m256i v = _mm256_and_si256(_mm256_loadu_si256(out + half), inside);
                    if (any_a[half])
                        v = _mm256_mask_i32gather_epi32(v, a, at,
                                                        _mm256_and_si256(read, shows_a[half]), 4);
                    if (any_b[half])
                        v = _mm256_mask_i32gather_epi32(
                            v, b, at, _mm256_andnot_si256(shows_a[half], read), 4);
                    _mm256_storeu_si256(out + half, v);
                }
            }
        }
        return c0;
    }

    // Rows y0 … y0 + 15 of the sixteen columns of a 32-bit picture from
    // `column` (rows `pitch` pixels apart) as out[c], top to bottom; rows
    // past the picture come out 0.
    [[gnu::target("avx512f,avx512bw,avx512vl"), gnu::always_inline]] void LoadColumns(
        const int32_t* column, ptrdiff_t pitch, int32_t y0, __m512i out[16]) {
        const int32_t n = std::min(16, H() - y0);
        if (n == 16) return LoadTransposed16(column + y0 * pitch, pitch, out);
        alignas(64) int32_t block[256] = {};
        for (int32_t i = 0; i < n; ++i) std::memcpy(block + 16 * i, column + (y0 + i) * pitch, 64);
        LoadTransposed16(block, 16, out);
    }

    // Whole bands of sixteen turning columns from begin on, for 32-bit
    // pictures: a column turns as a row would once the band is turned on
    // its side. Each card is stretched from its column of A or B as kept on
    // its side, then the band's cards are turned back into the target
    // sixteen by sixteen pixels at a time. Returns where the whole bands
    // end; none are done when the pictures are too large to keep twice.
    [[gnu::target("avx512f,avx512bw,avx512vl")]] int32_t TurnBlocks(const SurfaceLock& tl,
                                                                    const SurfaceLock& al,
                                                                    const SurfaceLock& bl,
                                                                    int32_t begin, int32_t end) {
        const int32_t h = H(), bands = (end - begin) / 16;
        if (!KeepOnSide()) return begin;
        // A card's row: the column's length padded to whole blocks, and
        // sixteen more that a stretch's last store may write into.
        const size_t along = size_t((h + 15) & ~15) + 16;
        cards_.resize(along * 16);
        ClearAroundCards(tl, begin, bands);
        for (int32_t k = 0; k < bands; ++k) {
            const int32_t c0 = begin + k * 16;
            // The sides shown, the rows every card covers, and each card's
            // start and length.
            uint32_t from_a = 0;
            int64_t inner_top = 0, inner_bottom = h;
            alignas(64) int32_t starts[16], lengths[16];
            for (int32_t i = 0; i < 16; ++i) {
                const LineState& st = states_[size_t(c0 + i)];
                if (st.shows_a) from_a |= 1u << i;
                inner_top = std::max(inner_top, st.start);
                inner_bottom = std::min(inner_bottom, st.start + st.len);
                starts[i] = int32_t(st.start);
                lengths[i] = int32_t(st.len);
            }
            if (from_a != 0) MakeOnSide(0, al, c0);
            if (from_a != 0xFFFF) MakeOnSide(1, bl, c0);
            for (int32_t i = 0; i < 16; ++i) {
                const LineState& st = states_[size_t(c0 + i)];
                if (st.len == 0) continue;
                const int32_t* source = on_side_[from_a >> i & 1 ? 0 : 1].data() +
                                        size_t(c0 + i) * size_t(on_side_along_);
                StretchRow32Avx512(reinterpret_cast<uint8_t*>(cards_.data() + size_t(i) * along +
                                                              size_t(st.start)),
                                   reinterpret_cast<const uint8_t*>(source), uint32_t(st.step),
                                   int32_t(st.len), h);
            }
            TurnBack(tl, c0, along, band_blocks_[size_t(k)], inner_top, inner_bottom,
                     _mm512_load_si512(starts), _mm512_load_si512(lengths));
        }
        return begin + bands * 16;
    }

    // Whether A and B can be kept on their sides: column c of a picture as
    // row c of its copy, so that a card reads its column in order, as a
    // stretched row does. The copies are made a band at a time, the first
    // time the band shows that picture, and the rows the owner says were
    // drawn on again. Pictures of more than 64 MB are not copied.
    bool KeepOnSide() {
        const int64_t along = (int64_t(H()) + 15) & ~int64_t(15);
        if (int64_t(W()) * along * 4 > (int64_t(64) << 20)) return false;
        if (on_side_along_ != along || on_side_[0].size() != size_t(W()) * size_t(along)) {
            on_side_along_ = int32_t(along);
            for (int side = 0; side < 2; ++side) {
                on_side_[side].resize(size_t(W()) * size_t(along));
                on_side_stale_[side].assign(size_t((W() + 15) / 16), Rows{0, H()});
            }
        }
        return true;
    }

    // The first column of a block of the copies on their sides.
    int32_t BlockStart(int32_t block) const { return std::min(block * 16, W() - 16); }

    // Makes the columns c0 … c0 + 15 of picture `side` (0 A, 1 B) on their
    // side where they are not there yet. The copy is made in blocks of
    // sixteen columns from column 0 (the last one ending at the picture's
    // edge), so that the bands, which begin wherever the turning columns do,
    // find the blocks made in the frames before.
    [[gnu::target("avx512f,avx512bw,avx512vl")]] void MakeOnSide(int side, const SurfaceLock& pl,
                                                                 int32_t c0) {
        for (int32_t block = c0 / 16; block <= (c0 + 15) / 16; ++block) {
            Rows& stale = on_side_stale_[side][size_t(block)];
            if (stale.top >= stale.bottom) continue;
            const int32_t from = BlockStart(block);
            const auto* column = reinterpret_cast<const int32_t*>(pl.At(from, 0));
            const ptrdiff_t pitch = (pl.Row(1) - pl.Row(0)) / 4;
            int32_t* out = on_side_[side].data() + size_t(from) * size_t(on_side_along_);
            for (int32_t y0 = stale.top & ~15; y0 < stale.bottom; y0 += 16) {
                __m512i r[16];
                LoadColumns(column, pitch, y0, r);
                for (int32_t i = 0; i < 16; ++i)
                    _mm512_storeu_si512(out + size_t(i) * size_t(on_side_along_) + size_t(y0),
                                        r[i]);
            }
            stale = {};
        }
    }

    // The rows some card of band k (sixteen columns from `begin` + 16k)
    // crosses, widened to whole blocks of sixteen rows: TurnBack writes
    // these, and the rows outside are 0 in every lane.
    Rows BandBlocks(int32_t begin, int32_t k) const {
        int64_t top = H(), bottom = 0;
        for (int32_t i = 0; i < 16; ++i) {
            const LineState& st = states_[size_t(begin + 16 * k + i)];
            top = std::min(top, st.start);
            bottom = std::max(bottom, st.start + st.len);
        }
        if (top >= bottom) return {};
        return {int32_t(top & ~15), int32_t(std::min<int64_t>((bottom + 15) & ~15, H()))};
    }

    // Clears the blocks of rows that no card of their band crosses, row by
    // row across the bands, so that most of the blank target is written in
    // order instead of a band's width at a time down the screen.
    [[gnu::target("avx512f,avx512bw,avx512vl")]] void ClearAroundCards(const SurfaceLock& tl,
                                                                       int32_t begin,
                                                                       int32_t bands) {
        band_blocks_.resize(size_t(bands));
        for (int32_t k = 0; k < bands; ++k) band_blocks_[size_t(k)] = BandBlocks(begin, k);
        for (int32_t y0 = 0; y0 < H(); y0 += 16) {
            // The runs of bands whose cards miss this block of rows.
            clear_runs_.clear();
            for (int32_t k = 0; k < bands;) {
                const auto misses = [&](int32_t band) {
                    const Rows& r = band_blocks_[size_t(band)];
                    return y0 < r.top || y0 >= r.bottom;
                };
                if (!misses(k)) {
                    ++k;
                    continue;
                }
                int32_t e = k + 1;
                while (e < bands && misses(e)) ++e;
                clear_runs_.push_back({begin + 16 * k, begin + 16 * e});
                k = e;
            }
            for (int32_t y = y0; y < std::min(y0 + 16, H()); ++y)
                for (const auto& [from, to] : clear_runs_) {
                    auto* out = reinterpret_cast<int32_t*>(tl.At(from, y));
                    for (int32_t c = from; c < to; c += 16, out += 16)
                        _mm512_storeu_si512(out, _mm512_setzero_si512());
                }
        }
    }

    // The band's cards back on their feet, into the target at column c0,
    // over the blocks of rows some card crosses (the rest is cleared
    // before): lanes off their cards where some card begins or ends are 0
    // (start and len in the lanes).
    [[gnu::target("avx512f,avx512bw,avx512vl")]] void TurnBack(const SurfaceLock& tl, int32_t c0,
                                                               size_t along, Rows blocks,
                                                               int64_t inner_top,
                                                               int64_t inner_bottom, __m512i start,
                                                               __m512i len) {
        const int32_t h = H();
        // Each target line is asked for this many rows before it is written.
        constexpr int32_t kWriteAhead = 32;
        auto* const column = reinterpret_cast<int32_t*>(tl.At(c0, 0));
        const ptrdiff_t pitch = (tl.Row(1) - tl.Row(0)) / 4;
        const int32_t stop = blocks.bottom;
        for (int32_t y0 = blocks.top; y0 < stop; y0 += 16) {
            const int32_t n = std::min(16, h - y0);
            int32_t* out = column + y0 * pitch;
            __m512i r[16];
            LoadTransposed16(cards_.data() + size_t(y0), ptrdiff_t(along), r);
            if (y0 < inner_top || y0 + 16 > inner_bottom) {
                __m512i since = _mm512_sub_epi32(_mm512_set1_epi32(y0), start);
                for (int32_t i = 0; i < 16; ++i) {
                    r[i] = _mm512_maskz_mov_epi32(_mm512_cmplt_epu32_mask(since, len), r[i]);
                    since = _mm512_add_epi32(since, _mm512_set1_epi32(1));
                }
            }
            const int32_t ahead = std::clamp(stop - kWriteAhead - y0, 0, n);
            for (int32_t i = 0; i < n; ++i, out += pitch) {
                if (i < ahead) PrefetchForWrite(out + kWriteAhead * pitch);
                _mm512_storeu_si512(out, r[i]);
            }
        }
    }

    // Turning columns begin … end − 1 of 32-bit pictures, sixteen at a
    // time, row by row so that the target is written in order and the
    // source rows the cards read move down slowly: each lane's source row
    // is worked out in a vector and the pixels are gathered from A and B by
    // the lanes' sides, 0 outside the cards. Returns end.
    [[gnu::target("avx512f,avx512bw,avx512vl")]] int32_t TurnBands(const SurfaceLock& tl,
                                                                   const SurfaceLock& al,
                                                                   const SurfaceLock& bl,
                                                                   int32_t begin, int32_t end) {
        const int32_t h = H(), width = end - begin, bands = (width + 15) / 16;
        const auto* a = reinterpret_cast<const int32_t*>(al.Row(0));
        const auto* b = reinterpret_cast<const int32_t*>(bl.Row(0));
        const int32_t a_pitch = int32_t((al.Row(1) - al.Row(0)) / 4);
        const int32_t b_pitch = int32_t((bl.Row(1) - bl.Row(0)) / 4);
        // The lanes' cards, band after band; lanes past the run repeat its last column.
        lanes_.resize(size_t(bands) * 48);
        sides_.resize(size_t(bands));
        for (int32_t k = 0; k < bands; ++k) {
            int32_t* lane = lanes_.data() + size_t(k) * 48;
            uint32_t from_a = 0;
            for (int32_t i = 0; i < 16; ++i) {
                const LineState& st = states_[size_t(begin + std::min(k * 16 + i, width - 1))];
                lane[i] = int32_t(st.start);
                lane[16 + i] = int32_t(st.start + st.len);
                lane[32 + i] = int32_t(st.step);
                if (st.shows_a) from_a |= 1u << i;
            }
            sides_[size_t(k)] = uint16_t(from_a);
        }
        const __m512i lanes =
            _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        for (int32_t y = 0; y < h; ++y) {
            const __m512i vy = _mm512_set1_epi32(y);
            uint8_t* out = tl.Row(y);
            for (int32_t k = 0; k < bands; ++k) {
                const int32_t c0 = begin + k * 16, n = std::min(16, end - c0);
                const __mmask16 count = __mmask16((1u << n) - 1);
                const __mmask16 from_a = __mmask16(sides_[size_t(k)] & count);
                const __mmask16 from_b = __mmask16(count & ~from_a);
                const int32_t* lane = lanes_.data() + size_t(k) * 48;
                const __m512i start = _mm512_loadu_si512(lane);
                const __mmask16 on = _mm512_cmpge_epi32_mask(vy, start) &
                                     _mm512_cmplt_epi32_mask(vy, _mm512_loadu_si512(lane + 16));
                // (y − start) × step stays below the line's length × 65536 on the card.
                const __m512i sr = _mm512_srli_epi32(
                    _mm512_mullo_epi32(_mm512_sub_epi32(vy, start), _mm512_loadu_si512(lane + 32)),
                    16);
                const __mmask16 inside =
                    __mmask16(on & _mm512_cmplt_epi32_mask(sr, _mm512_set1_epi32(h)));
                const __m512i cols = _mm512_add_epi32(_mm512_set1_epi32(c0), lanes);
                __m512i r = _mm512_setzero_si512();
                if (inside & from_a)
                    r = _mm512_mask_i32gather_epi32(
                        r, __mmask16(inside & from_a),
                        _mm512_add_epi32(_mm512_mullo_epi32(sr, _mm512_set1_epi32(a_pitch)), cols),
                        a, 4);
                if (inside & from_b)
                    r = _mm512_mask_i32gather_epi32(
                        r, __mmask16(inside & from_b),
                        _mm512_add_epi32(_mm512_mullo_epi32(sr, _mm512_set1_epi32(b_pitch)), cols),
                        b, 4);
                // Off the card: 0; on it: the source pixel (a row past the
                // picture, which the steps never reach, leaves the target).
                const __mmask16 put = __mmask16(count & (inside | ~on));
                if (put == 0xFFFF)
                    _mm512_storeu_si512(out + size_t(c0) * 4, r);
                else
                    _mm512_mask_storeu_epi32(out + size_t(c0) * 4, put, r);
            }
        }
        return end;
    }

    bool vertical_;
    std::vector<LineState> states_;
    std::vector<int32_t> cols_;  // a stretched row's source columns
    std::vector<Run> runs_;
    std::vector<int32_t> lanes_;     // per band of sixteen columns: starts, stops, steps
    std::vector<uint16_t> sides_;    // per band: the lanes showing A
    std::vector<int32_t> cards_;     // a band's cards, turned on their side
    std::vector<Rows> band_blocks_;  // per band: the blocks of rows its cards cross
    // Per block of rows: the columns of the runs of bands cleared.
    std::vector<std::pair<int32_t, int32_t>> clear_runs_;
    // A and B on their sides, row c holding column c (rows on_side_along_
    // apart), and per block of sixteen columns the rows not made yet.
    std::vector<int32_t, AlignedAllocator<int32_t>> on_side_[2];
    std::vector<Rows> on_side_stale_[2];
    int32_t on_side_along_ = 0;
};

}  // namespace

std::unique_ptr<TCustomWipe> MakeTwistWipe(int id, TCustomDIBX& t, TCustomDIBX& a, TCustomDIBX& b) {
    if (id == 27) return std::make_unique<TWipeTwist>(t, a, b, false);
    if (id == 28) return std::make_unique<TWipeTwist>(t, a, b, true);
    return nullptr;
}

}  // namespace mivo
