// The band turning of the vertical twist, included by the file of each
// vector set after its traits K, which give:
//   V                         sixteen 32-bit lanes
//   Load, Store               sixteen pixels from and to memory
//   Zero, Set1, Add           the lanes' arithmetic
//   KeepOnCard(v, since, len) v where since < len (unsigned), else 0
//   LoadTransposed16(p, stride, out)
//                             out[c] = column c of the 16 × 16 block at p
//   Stretch                   the stretched-row loop of the vector set
#include <xmmintrin.h>

#include <algorithm>
#include <cstring>

#include "graphics/wipe_twist_cards.hpp"

namespace mivo {
namespace {

// Asks for the cache line at p, to be written soon.
inline void PrefetchForWrite(const void* p) {
    _mm_prefetch(reinterpret_cast<const char*>(p), _MM_HINT_ET0);
}

// Traits K for vector sets narrower than sixteen lanes: each V is 16 /
// P::kLanes vectors of P, the first holding lanes 0 … P::kLanes − 1. P gives
//   T, kLanes                 its vector and lanes
//   Load, Store, Set1, Add, Sub
//   KeepOnCard(v, since, len) as K's, on one vector
//   LoadRows(p, stride)       the four pixels at p, and where the vector is
//                             wider than four, those of the rows 4, 8, …
//                             below in its further 128-bit lanes
//   UnpackLo32/Hi32/Lo64/Hi64 the unpacks inside 128-bit lanes
template <class P>
struct SplitCards {
    using T = typename P::T;
    static constexpr int kParts = 16 / P::kLanes;
    struct V {
        T part[kParts];
    };
    template <class F>
    [[gnu::always_inline]] static V Each(F&& f) {
        V v;
        for (int i = 0; i < kParts; ++i) v.part[i] = f(i);
        return v;
    }
    static V Load(const int32_t* p) {
        return Each([&](int i) { return P::Load(p + P::kLanes * i); });
    }
    static void Store(int32_t* p, V v) {
        for (int i = 0; i < kParts; ++i) P::Store(p + P::kLanes * i, v.part[i]);
    }
    static V Zero() { return Set1(0); }
    static V Set1(int32_t v) {
        return Each([&](int) { return P::Set1(v); });
    }
    static V Add(V a, V b) {
        return Each([&](int i) { return P::Add(a.part[i], b.part[i]); });
    }
    static V Sub(V a, V b) {
        return Each([&](int i) { return P::Sub(a.part[i], b.part[i]); });
    }
    static V KeepOnCard(V v, V since, V len) {
        return Each([&](int i) { return P::KeepOnCard(v.part[i], since.part[i], len.part[i]); });
    }

    // Per part and per four columns: four loads of rows (each with the rows
    // that go to the vector's further 128-bit lanes) and one 4 × 4
    // transpose inside the 128-bit lanes make four columns of the part's rows.
    [[gnu::always_inline]] static void LoadTransposed16(const int32_t* p, ptrdiff_t stride,
                                                        V out[16]) {
#pragma GCC unroll 4
        for (int32_t part = 0; part < kParts; ++part)
#pragma GCC unroll 4
            for (int32_t b = 0; b < 4; ++b) {
                T x[4];
#pragma GCC unroll 4
                for (int32_t r = 0; r < 4; ++r)
                    x[r] = P::LoadRows(p + (part * P::kLanes + r) * stride + 4 * b, stride);
                const T t0 = P::UnpackLo32(x[0], x[1]), t1 = P::UnpackHi32(x[0], x[1]);
                const T t2 = P::UnpackLo32(x[2], x[3]), t3 = P::UnpackHi32(x[2], x[3]);
                out[4 * b].part[part] = P::UnpackLo64(t0, t2);
                out[4 * b + 1].part[part] = P::UnpackHi64(t0, t2);
                out[4 * b + 2].part[part] = P::UnpackLo64(t1, t3);
                out[4 * b + 3].part[part] = P::UnpackHi64(t1, t3);
            }
    }
};

template <class K>
class TurnCards {
  public:
    using V = typename K::V;

    TurnCards(TwistCards& cards, const TwistFrame& f) : c_(cards), f_(f) {}

    // Whole bands of sixteen turning columns from begin on: each card is
    // stretched from its column of A or B as kept on its side, then the
    // band's cards are turned back into the target. Returns where the whole
    // bands end.
    int32_t Blocks(int32_t begin, int32_t end) {
        const int32_t h = f_.h, bands = (end - begin) / 16;
        ClearAroundCards(begin, bands);
        for (int32_t k = 0; k < bands; ++k) {
            const int32_t c0 = begin + k * 16;
            // The sides shown, the rows every card covers, and each card's
            // start and length.
            uint32_t from_a = 0;
            int64_t inner_top = 0, inner_bottom = h;
            alignas(64) int32_t starts[16], lengths[16];
            for (int32_t i = 0; i < 16; ++i) {
                const LineState& st = f_.states[c0 + i];
                if (st.shows_a) from_a |= 1u << i;
                inner_top = std::max(inner_top, st.start);
                inner_bottom = std::min(inner_bottom, st.start + st.len);
                starts[i] = int32_t(st.start);
                lengths[i] = int32_t(st.len);
            }
            if (from_a != 0) MakeOnSide(0, f_.a, f_.a_pitch, c0);
            if (from_a != 0xFFFF) MakeOnSide(1, f_.b, f_.b_pitch, c0);
            for (int32_t i = 0; i < 16; ++i) {
                const LineState& st = f_.states[c0 + i];
                if (st.len == 0) continue;
                const int32_t* source =
                    c_.on_side[from_a >> i & 1 ? 0 : 1].data() + size_t(c0 + i) * size_t(c_.along);
                K::Stretch(reinterpret_cast<uint8_t*>(c_.cards.data() + size_t(i) * c_.card_along +
                                                      size_t(st.start)),
                           reinterpret_cast<const uint8_t*>(source), uint32_t(st.step),
                           int32_t(st.len), h);
            }
            TurnBack(c0, c_.band_blocks[size_t(k)], inner_top, inner_bottom, K::Load(starts),
                     K::Load(lengths));
        }
        return begin + bands * 16;
    }

  private:
    // Rows y0 … y0 + 15 of the sixteen columns from `column` (rows `pitch`
    // pixels apart) as out[c], top to bottom; rows past the picture come
    // out 0.
    void LoadColumns(const int32_t* column, ptrdiff_t pitch, int32_t y0, V out[16]) {
        const int32_t n = std::min(16, f_.h - y0);
        if (n == 16) return K::LoadTransposed16(column + y0 * pitch, pitch, out);
        alignas(64) int32_t block[256] = {};
        for (int32_t i = 0; i < n; ++i) std::memcpy(block + 16 * i, column + (y0 + i) * pitch, 64);
        K::LoadTransposed16(block, 16, out);
    }

    // Makes the columns c0 … c0 + 15 of picture `side` (0 A, 1 B) on their
    // side where they are not there yet.
    void MakeOnSide(int side, const int32_t* picture, ptrdiff_t pitch, int32_t c0) {
        for (int32_t block = c0 / 16; block <= (c0 + 15) / 16; ++block) {
            TwistRows& stale = c_.stale[side][size_t(block)];
            if (stale.top >= stale.bottom) continue;
            const int32_t from = TwistCards::BlockStart(block, f_.w);
            int32_t* out = c_.on_side[side].data() + size_t(from) * size_t(c_.along);
            for (int32_t y0 = stale.top & ~15; y0 < stale.bottom; y0 += 16) {
                V r[16];
                LoadColumns(picture + from, pitch, y0, r);
                for (int32_t i = 0; i < 16; ++i)
                    K::Store(out + size_t(i) * size_t(c_.along) + size_t(y0), r[i]);
            }
            stale = {};
        }
    }

    // The rows some card of band k (sixteen columns from `begin` + 16k)
    // crosses, widened to whole blocks of sixteen rows: TurnBack writes
    // these, and the rows outside are 0 in every lane.
    TwistRows BandBlocks(int32_t begin, int32_t k) const {
        int64_t top = f_.h, bottom = 0;
        for (int32_t i = 0; i < 16; ++i) {
            const LineState& st = f_.states[begin + 16 * k + i];
            top = std::min(top, st.start);
            bottom = std::max(bottom, st.start + st.len);
        }
        if (top >= bottom) return {};
        return {int32_t(top & ~15), int32_t(std::min<int64_t>((bottom + 15) & ~15, f_.h))};
    }

    // Clears the blocks of rows that no card of their band crosses, row by
    // row across the bands, so that most of the blank target is written in
    // order instead of a band's width at a time down the screen.
    void ClearAroundCards(int32_t begin, int32_t bands) {
        for (int32_t k = 0; k < bands; ++k) c_.band_blocks[size_t(k)] = BandBlocks(begin, k);
        for (int32_t y0 = 0; y0 < f_.h; y0 += 16) {
            // The runs of bands whose cards miss this block of rows.
            size_t runs = 0;
            for (int32_t k = 0; k < bands;) {
                const auto misses = [&](int32_t band) {
                    const TwistRows& r = c_.band_blocks[size_t(band)];
                    return y0 < r.top || y0 >= r.bottom;
                };
                if (!misses(k)) {
                    ++k;
                    continue;
                }
                int32_t e = k + 1;
                while (e < bands && misses(e)) ++e;
                c_.clear_runs[runs++] = {begin + 16 * k, begin + 16 * e};
                k = e;
            }
            for (int32_t y = y0; y < std::min(y0 + 16, f_.h); ++y)
                for (size_t r = 0; r < runs; ++r) {
                    const auto [from, to] = c_.clear_runs[r];
                    int32_t* out = f_.target + y * f_.target_pitch + from;
                    for (int32_t c = from; c < to; c += 16, out += 16) K::Store(out, K::Zero());
                }
        }
    }

    // The band's cards back on their feet, into the target at column c0,
    // over the blocks of rows some card crosses (the rest is cleared
    // before): lanes off their cards where some card begins or ends are 0
    // (start and len in the lanes).
    void TurnBack(int32_t c0, TwistRows blocks, int64_t inner_top, int64_t inner_bottom, V start,
                  V len) {
        const int32_t h = f_.h;
        // Each target line is asked for this many rows before it is written.
        constexpr int32_t kWriteAhead = 32;
        int32_t* const column = f_.target + c0;
        const ptrdiff_t pitch = f_.target_pitch;
        const int32_t stop = blocks.bottom;
        for (int32_t y0 = blocks.top; y0 < stop; y0 += 16) {
            const int32_t n = std::min(16, h - y0);
            int32_t* out = column + y0 * pitch;
            V r[16];
            K::LoadTransposed16(c_.cards.data() + size_t(y0), ptrdiff_t(c_.card_along), r);
            if (y0 < inner_top || y0 + 16 > inner_bottom) {
                V since = K::Sub(K::Set1(y0), start);
                for (int32_t i = 0; i < 16; ++i) {
                    r[i] = K::KeepOnCard(r[i], since, len);
                    since = K::Add(since, K::Set1(1));
                }
            }
            const int32_t ahead = std::clamp(stop - kWriteAhead - y0, 0, n);
            for (int32_t i = 0; i < n; ++i, out += pitch) {
                if (i < ahead) PrefetchForWrite(out + kWriteAhead * pitch);
                K::Store(out, r[i]);
            }
        }
    }

    TwistCards& c_;
    const TwistFrame& f_;
};

}  // namespace
}  // namespace mivo
