// The mask fade's row loop on AVX-512, included by the files compiled for
// it: the mask made from greys in the same vector that blends through it.
#include <algorithm>
#include <cstdlib>

#include "graphics/blend_avx512_traits.inl"

namespace mivo {
namespace {

// B over A through the mask clamp(g + k, 0, 255), sixteen pixels a step;
// compiled once per AVX-512 file, each with its own byte gathering.
void MaskGreyRow(uint8_t* out, const uint8_t* a, const uint8_t* b, const uint8_t* g, int32_t k, int n) {
    using V = Avx512;
    const __m128i by = _mm_set1_epi8(char(std::min(std::abs(k), 255)));
    // Whole groups load and store plainly (masked stores are slow on some
    // processors); the last group is masked.
    auto group = [&]<bool kWhole>(int i, __mmask16 count) {
        auto load = [&](const uint8_t* p) {
            if constexpr (kWhole) return _mm512_loadu_si512(p);
            else return _mm512_maskz_loadu_epi32(count, p);
        };
        auto store = [&](uint8_t* p, __m512i v) {
            if constexpr (kWhole) _mm512_storeu_si512(p, v);
            else _mm512_mask_storeu_epi32(p, count, v);
        };
        const __m128i grey = kWhole ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(g + i))
                                    : _mm_maskz_loadu_epi8(count, g + i);
        const __m128i m = k >= 0 ? _mm_adds_epu8(grey, by) : _mm_subs_epu8(grey, by);
        const __mmask16 none = __mmask16(_mm_cmpeq_epi8_mask(m, _mm_setzero_si128()) & count);
        const __mmask16 whole = __mmask16(_mm_cmpeq_epi8_mask(m, _mm_set1_epi8(-1)) & count);
        uint8_t* o = out + size_t(i) * 4;
        // Whole groups of A or of B are copies. Groups of both but nothing
        // between (rare but for masks with hard edges) go the mixing way,
        // which keeps its lanes of 0 and 255 as they are: one test fewer on
        // every mixing group is worth more.
        if (none == count) return store(o, load(a + size_t(i) * 4));
        if (whole == count) return store(o, load(b + size_t(i) * 4));
        const __m512i pa = load(a + size_t(i) * 4), pb = load(b + size_t(i) * 4);
        store(o, Packed<V>::ByMaskRule(pa, pb, Packed<V>::MaskMixPairs(pa, pb, V::Spread4(m), V::Above127(m)),
                                       none, whole));
    };
    int i = 0;
    for (; i + 16 <= n; i += 16) group.template operator()<true>(i, __mmask16(0xFFFF));
    if (i < n) group.template operator()<false>(i, __mmask16((1u << (n - i)) - 1));
}

}  // namespace
}  // namespace mivo
