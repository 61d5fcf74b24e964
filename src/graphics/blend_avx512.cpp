// The packed 32-bit row loop on AVX-512 (F, BW and VL). This file alone is
// compiled for AVX-512 and is only called after the processor said it has it.
#include <algorithm>
#include <cstdlib>

#include "graphics/blend_avx512_mask_grey.inl"

namespace mivo {

namespace {

// Lane i: at[rel[i]] for rel within 0 … 63, from four loads and two permutes.
inline __m512i FromSixtyFour(const int32_t* at, __m512i rel) {
    const __m512i low = _mm512_permutex2var_epi32(_mm512_loadu_si512(at), rel, _mm512_loadu_si512(at + 16));
    const __m512i high = _mm512_permutex2var_epi32(_mm512_loadu_si512(at + 32), rel, _mm512_loadu_si512(at + 48));
    return _mm512_mask_blend_epi32(_mm512_test_epi32_mask(rel, _mm512_set1_epi32(32)), low, high);
}

// Lane i: at[rel[i]] for rel within 0 … kWindow − 1 (16, 32, 64 or 128),
// from loads and permutes.
template <int kWindow>
inline __m512i FromWindow(const int32_t* at, __m512i rel) {
    if constexpr (kWindow == 16) return _mm512_permutexvar_epi32(rel, _mm512_loadu_si512(at));
    if constexpr (kWindow == 32)
        return _mm512_permutex2var_epi32(_mm512_loadu_si512(at), rel, _mm512_loadu_si512(at + 16));
    if constexpr (kWindow == 64) return FromSixtyFour(at, rel);
    if constexpr (kWindow == 128)
        return _mm512_mask_blend_epi32(_mm512_test_epi32_mask(rel, _mm512_set1_epi32(64)), FromSixtyFour(at, rel),
                                       FromSixtyFour(at + 64, rel));
}

// The pixels of a row at sixteen column indexes lying within lo … lo + span:
// loads and permutes when they lie within 16, 32, 64 or 128 pixels the row
// holds from lo (eight loads and four permutes still cost less than a
// gather), otherwise one gather of the lanes in `count`.
inline __m512i FetchSixteen(const int32_t* pixels, __m512i idx, int32_t lo, int32_t span, int32_t limit,
                            __mmask16 count) {
    const __m512i rel = _mm512_sub_epi32(idx, _mm512_set1_epi32(lo));
    const int32_t* at = pixels + lo;
    if (span < 16 && lo + 16 <= limit) return FromWindow<16>(at, rel);
    if (span < 32 && lo + 32 <= limit) return FromWindow<32>(at, rel);
    if (span < 64 && lo + 64 <= limit) return FromWindow<64>(at, rel);
    if (span < 128 && lo + 128 <= limit) return FromWindow<128>(at, rel);
    return _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), count, idx, pixels, 4);
}

// Sixteen 16-bit levels (clamped to 0 … 511) to A or B brightened or
// darkened by min(L, 511 − L); `count` pixels, the rest untouched. Whole
// groups load and store plainly (masked stores are slow on some processors).
template <bool kSubtract, bool kWhole>
inline void ShiftSixteen(uint8_t* out, const uint8_t* a, const uint8_t* b, __m256i level, __mmask16 count) {
    level = _mm256_min_epi16(_mm256_max_epi16(level, _mm256_setzero_si256()), _mm256_set1_epi16(511));
    const __mmask16 use_b = _mm256_cmpgt_epi16_mask(level, _mm256_set1_epi16(255));
    const __m128i v = _mm256_cvtepi16_epi8(_mm256_min_epi16(level, _mm256_sub_epi16(_mm256_set1_epi16(511), level)));
    // Each grey in the three colour bytes of its pixel; the fourth comes out 0.
    alignas(64) static constexpr auto kPicks = [] {
        std::array<int8_t, 64> t{};
        for (int i = 0; i < 64; ++i) t[size_t(i)] = i % 4 == 3 ? int8_t(-1) : int8_t(i / 4);
        return t;
    }();
    const __m512i grey = _mm512_shuffle_epi8(_mm512_broadcast_i32x4(v), _mm512_load_si512(kPicks.data()));
    // A group all from one picture reads only that one: over the wide areas
    // that are A or B alone the other picture stays out of the cache.
    auto load = [&](const uint8_t* p) {
        return kWhole ? _mm512_loadu_si512(p) : _mm512_maskz_loadu_epi32(count, p);
    };
    const __mmask16 from_b = use_b & count;
    const __m512i s = from_b == 0       ? load(a)
                      : from_b == count ? load(b)
                                        : _mm512_mask_blend_epi32(use_b, load(a), load(b));
    constexpr __mmask64 kColourBytes = 0x7777777777777777ull;
    const __m512i r = kSubtract ? _mm512_maskz_subs_epu8(kColourBytes, s, grey) : _mm512_maskz_adds_epu8(kColourBytes, s, grey);
    if constexpr (kWhole)
        _mm512_storeu_si512(out, r);
    else
        _mm512_mask_storeu_epi32(out, count, r);
}

template <bool kSubtract, class Levels>
void ShiftRowOf(uint8_t* out, const uint8_t* a, const uint8_t* b, int n, Levels&& levels) {
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const size_t at = size_t(i) * 4;
        ShiftSixteen<kSubtract, true>(out + at, a + at, b + at, levels(i, __mmask16(0xFFFF)), 0xFFFF);
    }
    if (i == n) return;
    const __mmask16 count = __mmask16((1u << (n - i)) - 1);
    const size_t at = size_t(i) * 4;
    ShiftSixteen<kSubtract, false>(out + at, a + at, b + at, levels(i, count), count);
}

template <class Levels>
void ShiftRow(uint8_t* out, const uint8_t* a, const uint8_t* b, int n, bool subtract, Levels&& levels) {
    if (subtract)
        ShiftRowOf<true>(out, a, b, n, levels);
    else
        ShiftRowOf<false>(out, a, b, n, levels);
}

}  // namespace

void BlendRow32Avx512(const RowOp& op, uint8_t* dst, const uint8_t* src, const uint8_t* mask, int n) {
    Packed<Avx512>::Run(op, dst, src, mask, n);
}

void ComposeRow32Avx512(const RowOp& op, uint8_t* dst, const uint8_t* base, const uint8_t* src,
                        const uint8_t* mask, int n) {
    Packed<Avx512>::Compose(op, dst, base, src, mask, n);
}

// Sixteen destination pixels whose sources lie within 64 neighbours (any
// enlargement, and reductions down to about a quarter of the size, mirrored
// or not) are loads and permutes; the rest are one gather.
void GatherRow32Avx512(uint8_t* out, const uint8_t* row, const int32_t* cols, int32_t w, int32_t limit) {
    const auto* pixels = reinterpret_cast<const int32_t*>(row);
    int32_t c = 0;
    for (; c + 16 <= w; c += 16) {
        const int32_t first = cols[c], last = cols[c + 15];
        const __m512i r = FetchSixteen(pixels, _mm512_loadu_si512(cols + c), std::min(first, last),
                                       std::abs(last - first), limit, 0xFFFF);
        _mm512_storeu_si512(out + size_t(c) * 4, r);
    }
    GatherRow32Reference(out + size_t(c) * 4, row, cols + c, w - c, limit);
}

// Sixteen columns a step, worked out in the vector, then fetched as a
// gathered row's are. The columns and the first and last of each step are
// carried from step to step by adding, not multiplied out.
void StretchRow32Avx512(uint8_t* out, const uint8_t* row, uint32_t step, int32_t n, int32_t limit) {
    const auto* pixels = reinterpret_cast<const int32_t*>(row);
    const __m512i by = _mm512_set1_epi32(int32_t(16 * step));
    __m512i acc = _mm512_mullo_epi32(_mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                                     _mm512_set1_epi32(int32_t(step)));
    const __m512i last_column = _mm512_set1_epi32(limit - 1);
    const int64_t end = limit - 1;
    int64_t k = 0, at = 0;
    // The sixteen sources of a whole step spread over at most this many
    // pixels past the first, whatever the step's start: the window a step
    // reads through is chosen once for the stretch, and whole steps whose
    // window the row holds go without the tests of the general loop below.
    const int64_t spread = ((int64_t(15) * step) >> 16) + 1;
    auto whole_steps = [&]<int kWindow>() {
        for (; k + 16 <= n; k += 16, at += 16 * int64_t(step), acc = _mm512_add_epi32(acc, by)) {
            const int64_t first = at >> 16;
            if (first + kWindow > limit) return;
            const __m512i rel = _mm512_sub_epi32(_mm512_srli_epi32(acc, 16), _mm512_set1_epi32(int32_t(first)));
            _mm512_storeu_si512(out + size_t(k) * 4, FromWindow<kWindow>(pixels + first, rel));
        }
    };
    if (spread < 16)
        whole_steps.template operator()<16>();
    else if (spread < 32)
        whole_steps.template operator()<32>();
    else if (spread < 64)
        whole_steps.template operator()<64>();
    else if (spread < 128)
        whole_steps.template operator()<128>();
    for (; k < n; k += 16, at += 16 * int64_t(step), acc = _mm512_add_epi32(acc, by)) {
        const int32_t valid = int32_t(std::min<int64_t>(16, n - k));
        const __mmask16 count = __mmask16((1u << valid) - 1);
        const __m512i idx = _mm512_min_epu32(_mm512_srli_epi32(acc, 16), last_column);
        const int32_t first = int32_t(std::min(at >> 16, end));
        const int32_t last = int32_t(std::min((at + (valid - 1) * int64_t(step)) >> 16, end));
        const __m512i r = FetchSixteen(pixels, idx, first, last - first, limit, count);
        if (valid == 16)
            _mm512_storeu_si512(out + size_t(k) * 4, r);
        else
            _mm512_mask_storeu_epi32(out + size_t(k) * 4, count, r);
    }
}

void ShiftedGreyLevels32Avx512(uint8_t* out, const uint8_t* a, const uint8_t* b, const uint8_t* g, int16_t k,
                               int n, bool subtract) {
    ShiftRow(out, a, b, n, subtract, [&](int i, __mmask16 count) {
        const __m256i g16 = _mm256_cvtepu8_epi16(_mm_maskz_loadu_epi8(count, g + i));
        return _mm256_add_epi16(g16, _mm256_set1_epi16(k));
    });
}

void ShiftedDistanceLevels32Avx512(uint8_t* out, const uint8_t* a, const uint8_t* b, const uint16_t* d,
                                   int16_t k, int n, bool subtract) {
    ShiftRow(out, a, b, n, subtract, [&](int i, __mmask16 count) {
        return _mm256_sub_epi16(_mm256_set1_epi16(k), _mm256_maskz_loadu_epi16(count, d + i));
    });
}

void CopyPiecesAvx512(uint8_t* row, const RowPiece* pieces, int count) {
    for (const RowPiece* p = pieces; p != pieces + count; ++p) {
        uint8_t* out = row + p->at;
        const uint8_t* src = p->src;
        int32_t i = 0;
        for (; i + 64 <= p->bytes; i += 64) _mm512_storeu_si512(out + i, _mm512_loadu_si512(src + i));
        if (i < p->bytes) {
            const __mmask64 rest = (uint64_t(1) << (p->bytes - i)) - 1;
            _mm512_mask_storeu_epi8(out + i, rest, _mm512_maskz_loadu_epi8(rest, src + i));
        }
    }
}

void SelectRow32Avx512(uint8_t* out, const uint8_t* a, const uint8_t* b, const uint8_t* m, int n) {
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i mv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + i));
        const __m512i pa = _mm512_loadu_si512(a + 4 * i), pb = _mm512_loadu_si512(b + 4 * i);
        _mm512_storeu_si512(out + 4 * i, _mm512_mask_blend_epi32(_mm_test_epi8_mask(mv, mv), pa, pb));
    }
    if (i < n) {
        const __mmask16 count = __mmask16((1u << (n - i)) - 1);
        const __m128i mv = _mm_maskz_loadu_epi8(count, m + i);
        const __m512i pa = _mm512_maskz_loadu_epi32(count, a + 4 * i);
        const __m512i pb = _mm512_maskz_loadu_epi32(count, b + 4 * i);
        _mm512_mask_storeu_epi32(out + 4 * i, count, _mm512_mask_blend_epi32(_mm_test_epi8_mask(mv, mv), pa, pb));
    }
}

void MaskGreyRow32Avx512(uint8_t* out, const uint8_t* a, const uint8_t* b, const uint8_t* g, int32_t k, int n) {
    MaskGreyRow(out, a, b, g, k, n);
}

}  // namespace mivo
