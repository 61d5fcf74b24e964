// The packed row loops on AVX2; this file alone is compiled with
// -mavx2 and is only called after the processor said it has AVX2.
#include <immintrin.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "graphics/blend_packed.inl"
#include "graphics/blend_packed16.inl"

namespace mivo {
namespace {

struct Avx2 {
    using T = __m256i;
    using Mask = T;  // all ones in the pixels that are set
    static constexpr int kPixels = 8;
    static T Load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
    static void Store(void* p, T v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
    // Each of eight mask bytes in both 16-bit halves of its pixel's lane:
    // both 128-bit halves hold the eight bytes and each picks its own four.
    static T Weights16(const uint8_t* m) { return Spread(m, false); }
    // The same with each byte in the high byte of its 16-bit half (m << 8).
    static T WeightsHigh16(const uint8_t* m) { return Spread(m, true); }
    static T Spread(const uint8_t* m, bool high) {
        const T b = _mm256_broadcastq_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(m)));
        const T low = _mm256_setr_epi8(0, -1, 0, -1, 1, -1, 1, -1, 2, -1, 2, -1, 3, -1, 3, -1,  //
                                       4, -1, 4, -1, 5, -1, 5, -1, 6, -1, 6, -1, 7, -1, 7, -1);
        const T high_picks = _mm256_setr_epi8(-1, 0, -1, 0, -1, 1, -1, 1, -1, 2, -1, 2, -1, 3, -1, 3,  //
                                              -1, 4, -1, 4, -1, 5, -1, 5, -1, 6, -1, 6, -1, 7, -1, 7);
        return _mm256_shuffle_epi8(b, high ? high_picks : low);
    }
    static T MulHiU16(T a, T b) { return _mm256_mulhi_epu16(a, b); }
    static T Zero() { return _mm256_setzero_si256(); }
    // The pixels whose mask byte is v, tested on the bytes as Weights16
    // spread them (for 0, as either spread puts them).
    static T WeightIs(const uint8_t*, T w, uint32_t v) {
        return _mm256_cmpeq_epi32(w, _mm256_set1_epi32(int32_t(v * 0x10001)));
    }
    static T Set32(uint32_t v) { return _mm256_set1_epi32(int32_t(v)); }
    static T Set16(uint32_t v) { return _mm256_set1_epi16(int16_t(v)); }
    static T And(T a, T b) { return _mm256_and_si256(a, b); }
    static T Or(T a, T b) { return _mm256_or_si256(a, b); }
    static T Xor(T a, T b) { return _mm256_xor_si256(a, b); }
    static T CmpEq32(T a, T b) { return _mm256_cmpeq_epi32(a, b); }
    static T TestZero32(T a, T b) { return _mm256_cmpeq_epi32(_mm256_and_si256(a, b), _mm256_setzero_si256()); }
    static T MaskOr(T a, T b) { return _mm256_or_si256(a, b); }
    static T Select(T m, T a, T b) { return _mm256_blendv_epi8(b, a, m); }
    static bool AllSet(T m) { return _mm256_movemask_epi8(m) == -1; }
    static bool NoneSet(T m) { return _mm256_movemask_epi8(m) == 0; }
    static T Mul16(T a, T b) { return _mm256_mullo_epi16(a, b); }
    static T Add16(T a, T b) { return _mm256_add_epi16(a, b); }
    static T Sub16(T a, T b) { return _mm256_sub_epi16(a, b); }
    static T Shr16By8(T a) { return _mm256_srli_epi16(a, 8); }
    static T OrAnd(T a, T b, T c) { return _mm256_or_si256(a, _mm256_and_si256(b, c)); }
    static T CmpEq16(T a, T b) { return _mm256_cmpeq_epi16(a, b); }
    static T Min16(T a, T b) { return _mm256_min_epi16(a, b); }
    static T SubSatU16(T a, T b) { return _mm256_subs_epu16(a, b); }
    template <int K>
    static T Shr16(T a) { return _mm256_srli_epi16(a, K); }
    template <int K>
    static T Shl16(T a) { return _mm256_slli_epi16(a, K); }
    static T LoadMask16(const uint8_t* m) {
        return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m)));
    }
    static T AddSatU8(T a, T b) { return _mm256_adds_epu8(a, b); }
    static T SubSatU8(T a, T b) { return _mm256_subs_epu8(a, b); }

    // Byte pairs (d, s) weighed by one multiply-add, as on AVX-512.
    static constexpr bool kBytePairs = true;
    static T PairsLo(T d, T s) { return _mm256_unpacklo_epi8(d, s); }
    static T PairsHi(T d, T s) { return _mm256_unpackhi_epi8(d, s); }
    static T MulAddPairs(T pairs, T weights) { return _mm256_maddubs_epi16(pairs, weights); }
    // The high bytes of the 16-bit sums of PairsLo and PairsHi, back in pixel
    // order (each 128-bit half packs its own), added to base; the fourth byte
    // of each pixel is 0.
    static T AddHighBytes(T base, T lo, T hi) {
        const T high = _mm256_packus_epi16(_mm256_srli_epi16(lo, 8), _mm256_srli_epi16(hi, 8));
        return _mm256_and_si256(_mm256_add_epi8(base, high), _mm256_set1_epi32(0x00FFFFFF));
    }
    // Each of eight mask bytes (the low eight of m) in all four bytes of its pixel.
    static T Spread4(const uint8_t* m) { return Spread4(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(m))); }
    static T Spread4(__m128i m) {
        const T b = _mm256_broadcastq_epi64(m);
        return _mm256_shuffle_epi8(b, _mm256_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3,  //
                                                       4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7));
    }
    // The pixels whose mask byte is above 127.
    static Mask Above127(const uint8_t* m) { return _mm256_srai_epi32(Spread4(m), 31); }
};

// Eight 16-bit levels (clamped to 0 … 511) to A or B brightened or
// darkened by min(L, 511 − L), the fourth byte 0. A group all from one
// picture reads only that one.
template <bool kSubtract>
inline void ShiftEight(uint8_t* out, const uint8_t* a, const uint8_t* b, __m128i level) {
    level = _mm_min_epi16(_mm_max_epi16(level, _mm_setzero_si128()), _mm_set1_epi16(511));
    const __m128i use_b = _mm_cmpgt_epi16(level, _mm_set1_epi16(255));
    const __m128i v = _mm_min_epi16(level, _mm_sub_epi16(_mm_set1_epi16(511), level));
    // Each grey in the three colour bytes of its pixel: the eight bytes in
    // both halves, each half picking its own four.
    const __m256i bytes = _mm256_broadcastq_epi64(_mm_packus_epi16(v, v));
    const __m256i grey = _mm256_shuffle_epi8(
        bytes, _mm256_setr_epi8(0, 0, 0, -1, 1, 1, 1, -1, 2, 2, 2, -1, 3, 3, 3, -1,  //
                                4, 4, 4, -1, 5, 5, 5, -1, 6, 6, 6, -1, 7, 7, 7, -1));
    const int from_b = _mm_movemask_epi8(use_b);
    const auto* pa = reinterpret_cast<const __m256i*>(a);
    const auto* pb = reinterpret_cast<const __m256i*>(b);
    const __m256i s = from_b == 0        ? _mm256_loadu_si256(pa)
                      : from_b == 0xFFFF ? _mm256_loadu_si256(pb)
                                         : _mm256_blendv_epi8(_mm256_loadu_si256(pa), _mm256_loadu_si256(pb),
                                                              _mm256_cvtepi16_epi32(use_b));
    const __m256i r = kSubtract ? _mm256_subs_epu8(s, grey) : _mm256_adds_epu8(s, grey);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_and_si256(r, _mm256_set1_epi32(0x00FFFFFF)));
}

// A whole row of ShiftEight from levels(i), eight levels from pixel i on;
// the last few pixels go through one more step on padded copies.
template <bool kSubtract, class Levels>
void ShiftRowOf(uint8_t* out, const uint8_t* a, const uint8_t* b, int n, Levels&& levels) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const size_t at = size_t(i) * 4;
        ShiftEight<kSubtract>(out + at, a + at, b + at, levels(i, 8));
    }
    if (i == n) return;
    const size_t at = size_t(i) * 4, bytes = size_t(n - i) * 4;
    alignas(32) uint8_t a_buf[32] = {}, b_buf[32] = {}, o_buf[32];
    std::memcpy(a_buf, a + at, bytes);
    std::memcpy(b_buf, b + at, bytes);
    ShiftEight<kSubtract>(o_buf, a_buf, b_buf, levels(i, n - i));
    std::memcpy(out + at, o_buf, bytes);
}

// Lane i: at[rel[i]] for rel within 0 … kWindow − 1 (8, 16 or 32), from
// loads and permutes; a bit of rel above the permute's three chooses
// between two halves through the sign bit it is shifted into.
template <int kWindow>
inline __m256i FromWindow(const int32_t* at, __m256i rel) {
    if constexpr (kWindow == 8) {
        return _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), rel);
    } else {
        constexpr int kHalf = kWindow / 2;
        const __m256 low = _mm256_castsi256_ps(FromWindow<kHalf>(at, rel));
        const __m256 high = _mm256_castsi256_ps(FromWindow<kHalf>(at + kHalf, rel));
        constexpr int kShift = kHalf == 8 ? 28 : 27;  // bit 3 or bit 4 to bit 31
        return _mm256_castps_si256(_mm256_blendv_ps(low, high, _mm256_castsi256_ps(_mm256_slli_epi32(rel, kShift))));
    }
}

// B over A through the mask clamp(g + k, 0, 255), eight pixels, by the
// Mask rule, with the blend on byte pairs.
inline void MaskGreyEight(uint8_t* out, const uint8_t* a, const uint8_t* b, const uint8_t* g, __m128i by,
                          bool add) {
    const __m128i grey = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(g));
    const __m128i m = add ? _mm_adds_epu8(grey, by) : _mm_subs_epu8(grey, by);
    const uint64_t word = uint64_t(_mm_cvtsi128_si64(m));
    const auto* pa = reinterpret_cast<const __m256i*>(a);
    const auto* pb = reinterpret_cast<const __m256i*>(b);
    auto* o = reinterpret_cast<__m256i*>(out);
    // Whole groups of A or of B are copies.
    if (word == 0) return _mm256_storeu_si256(o, _mm256_loadu_si256(pa));
    if (word == ~uint64_t(0)) return _mm256_storeu_si256(o, _mm256_loadu_si256(pb));
    const __m256i d = _mm256_loadu_si256(pa), s = _mm256_loadu_si256(pb);
    const __m256i m4 = Avx2::Spread4(m);
    const __m256i r = Packed<Avx2>::MaskMixPairs(d, s, m4, _mm256_srai_epi32(m4, 31));
    _mm256_storeu_si256(o, Packed<Avx2>::ByMaskRule(d, s, r, _mm256_cmpeq_epi32(m4, _mm256_setzero_si256()),
                                                    _mm256_cmpeq_epi32(m4, _mm256_set1_epi32(-1))));
}

}  // namespace

void MaskGreyRow32Avx2(uint8_t* out, const uint8_t* a, const uint8_t* b, const uint8_t* g,
                       int32_t k, int n) {
    const __m128i by = _mm_set1_epi8(char(std::min(std::abs(k), 255)));
    EightsOfMaskGreyRow(out, a, b, g, n,
                        [&](uint8_t* o, const uint8_t* pa, const uint8_t* pb, const uint8_t* pg) {
                            MaskGreyEight(o, pa, pb, pg, by, k >= 0);
                        });
}

// Eight columns a step, worked out in the vector by adding. Whole steps
// whose sources lie within a window of 8, 16 or 32 pixels (chosen once for
// the stretch from the step, as the AVX-512 loop does) that the row holds
// are loads and permutes; steps spread wider are gathered, and the last
// few pixels taken one by one.
void StretchRow32Avx2(uint8_t* out, const uint8_t* row, uint32_t step, int32_t n, int32_t limit) {
    const auto* pixels = reinterpret_cast<const int32_t*>(row);
    auto* to = reinterpret_cast<int32_t*>(out);
    const __m256i by = _mm256_set1_epi32(int32_t(8 * step));
    __m256i acc = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(int32_t(step)));
    int64_t k = 0, at = 0;
    auto advance = [&] {
        k += 8;
        at += 8 * int64_t(step);
        acc = _mm256_add_epi32(acc, by);
    };
    auto store = [&](__m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + k), v); };
    // The eight sources of a whole step spread over at most this many
    // pixels past the first.
    const int64_t spread = ((int64_t(7) * step) >> 16) + 1;
    auto whole_steps = [&]<int kWindow>() {
        for (; k + 8 <= n; advance()) {
            const int64_t first = at >> 16;
            if (first + kWindow > limit) return;
            store(FromWindow<kWindow>(pixels + first,
                                      _mm256_sub_epi32(_mm256_srli_epi32(acc, 16), _mm256_set1_epi32(int32_t(first)))));
        }
    };
    if (spread < 8)
        whole_steps.template operator()<8>();
    else if (spread < 16)
        whole_steps.template operator()<16>();
    else if (spread < 32)
        whole_steps.template operator()<32>();
    const __m256i last_column = _mm256_set1_epi32(limit - 1);
    for (; k + 8 <= n; advance())
        store(_mm256_i32gather_epi32(pixels, _mm256_min_epu32(_mm256_srli_epi32(acc, 16), last_column), 4));
    for (; k < n; ++k) to[k] = pixels[std::min<int64_t>((k * int64_t(step)) >> 16, limit - 1)];
}

void SelectRow32Avx2(uint8_t* out, const uint8_t* a, const uint8_t* b, const uint8_t* m, int n) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        // Each mask byte in all four bytes of its pixel: not 0 takes B.
        const __m256i picks = _mm256_cmpeq_epi32(Avx2::Spread4(m + i), _mm256_setzero_si256());
        const __m256i pa = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + 4 * i));
        const __m256i pb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 4 * i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i), _mm256_blendv_epi8(pb, pa, picks));
    }
    for (; i < n; ++i) std::memcpy(out + 4 * i, (m[i] ? b : a) + 4 * i, 4);
}

void ShiftedGreyLevels32Avx2(uint8_t* out, const uint8_t* a, const uint8_t* b, const uint8_t* g, int16_t k, int n,
                             bool subtract) {
    const auto levels = [&](int i, int count) {
        uint64_t eight = 0;
        std::memcpy(&eight, g + i, size_t(count));
        return _mm_add_epi16(_mm_cvtepu8_epi16(_mm_cvtsi64_si128(int64_t(eight))), _mm_set1_epi16(k));
    };
    subtract ? ShiftRowOf<true>(out, a, b, n, levels) : ShiftRowOf<false>(out, a, b, n, levels);
}

void ShiftedDistanceLevels32Avx2(uint8_t* out, const uint8_t* a, const uint8_t* b, const uint16_t* d, int16_t k,
                                 int n, bool subtract) {
    const auto levels = [&](int i, int count) {
        __m128i eight = _mm_setzero_si128();
        std::memcpy(&eight, d + i, size_t(count) * 2);
        return _mm_sub_epi16(_mm_set1_epi16(k), eight);
    };
    subtract ? ShiftRowOf<true>(out, a, b, n, levels) : ShiftRowOf<false>(out, a, b, n, levels);
}

void BlendRow16Avx2(const RowOp& op, uint8_t* dst, const uint8_t* src, const uint8_t* mask, int n) {
    RunPacked16<Avx2>(op, dst, src, mask, n);
}

void BlendRow32Avx2(const RowOp& op, uint8_t* dst, const uint8_t* src, const uint8_t* mask, int n) {
    Packed<Avx2>::Run(op, dst, src, mask, n);
}

// Eight destination pixels whose sources lie within 8, 16 or 32 pixels the
// row holds (any enlargement, and reductions down to about a quarter of the
// size, mirrored or not) are loads and permutes; the rest are one gather.
void GatherRow32Avx2(uint8_t* out, const uint8_t* row, const int32_t* cols, int32_t w, int32_t limit) {
    const auto* pixels = reinterpret_cast<const int32_t*>(row);
    int32_t c = 0;
    for (; c + 8 <= w; c += 8) {
        const int32_t first = cols[c], last = cols[c + 7];
        const int32_t lo = std::min(first, last), span = std::abs(last - first);
        const __m256i idx = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cols + c));
        const __m256i rel = _mm256_sub_epi32(idx, _mm256_set1_epi32(lo));
        __m256i r;
        if (span < 8 && lo + 8 <= limit)
            r = FromWindow<8>(pixels + lo, rel);
        else if (span < 16 && lo + 16 <= limit)
            r = FromWindow<16>(pixels + lo, rel);
        else if (span < 32 && lo + 32 <= limit)
            r = FromWindow<32>(pixels + lo, rel);
        else  // every column is below the limit, so the gather reads inside the row
            r = _mm256_i32gather_epi32(pixels, idx, 4);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + size_t(c) * 4), r);
    }
    GatherRow32Reference(out + size_t(c) * 4, row, cols + c, w - c, limit);
}

void ComposeRow32Avx2(const RowOp& op, uint8_t* dst, const uint8_t* base, const uint8_t* src,
                      const uint8_t* mask, int n) {
    Packed<Avx2>::Compose(op, dst, base, src, mask, n);
}

int ShiftedRow32Avx2(uint8_t* out, const uint8_t* a, const uint8_t* b, const uint8_t* use_b,
                     const uint8_t* v, int n, bool subtract) {
    return Packed<Avx2>::Shifted(out, a, b, use_b, v, n, subtract);
}

}  // namespace mivo
