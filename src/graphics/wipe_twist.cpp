// The twists: each row (column) turns over like a card, showing A's side
// narrowing, then B's side widening, the turn sweeping down (across) the
// screen.
#include "graphics/avx512_intrinsics.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <vector>

#include "graphics/blend_row.hpp"
#include "graphics/blit.hpp"
#include "graphics/wipe_kinds.hpp"
#include "graphics/wipe_twist_cards.hpp"

namespace mivo {

namespace {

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

class TWipeTwist : public TCustomWipe {
  public:
    TWipeTwist(TCustomDIBX& t, TCustomDIBX& a, TCustomDIBX& b, bool vertical)
        : TCustomWipe(t, a, b), vertical_(vertical) {}

    // What the owner draws on A or B again is copied onto their sides again.
    void PicturesChanged(const TRect& where) override { cards_.PicturesChanged(where, W(), H()); }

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

    // The 32-bit pictures as the band turning reads them.
    TwistFrame Frame(const SurfaceLock& tl, const SurfaceLock& al, const SurfaceLock& bl) const {
        auto pitch = [](const SurfaceLock& l) { return (l.Row(1) - l.Row(0)) / 4; };
        return {reinterpret_cast<int32_t*>(tl.Row(0)),
                reinterpret_cast<const int32_t*>(al.Row(0)),
                reinterpret_cast<const int32_t*>(bl.Row(0)),
                pitch(tl),
                pitch(al),
                pitch(bl),
                W(),
                H(),
                states_.data()};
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
                if (FastRowsEnabled() && H() > 1) {
                    const auto turn = CpuHasAvx512() ? TurnBlocksAvx512
                                      : CpuHasAvx2() ? TurnBlocksAvx2
                                                     : TurnBlocksSse2;
                    if (cards_.Ready(W(), H(), (run.end - run.begin) / 16))
                        c0 = turn(cards_, Frame(tl, al, bl), run.begin, run.end);
                    // The columns left: with AVX-512 or AVX2, gathered.
                    if (CpuHasAvx512())
                        c0 = TurnBands(tl, al, bl, c0, run.end);
                    else if (CpuHasAvx2() && al.Row(1) - al.Row(0) == bl.Row(1) - bl.Row(0))
                        c0 = GatherBands(tl, al, bl, c0, run.end);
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
    std::vector<int32_t> lanes_;   // per band of sixteen columns: starts, stops, steps
    std::vector<uint16_t> sides_;  // per band: the lanes showing A
    TwistCards cards_;             // A and B on their sides, and a band's cards
};

}  // namespace

std::unique_ptr<TCustomWipe> MakeTwistWipe(int id, TCustomDIBX& t, TCustomDIBX& a, TCustomDIBX& b) {
    if (id == 27) return std::make_unique<TWipeTwist>(t, a, b, false);
    if (id == 28) return std::make_unique<TWipeTwist>(t, a, b, true);
    return nullptr;
}

}  // namespace mivo
