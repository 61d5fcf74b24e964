// The packed 32-bit row loop on SSE2 (always present on x86-64).
#include <emmintrin.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "graphics/blend_packed.inl"
#include "graphics/blend_packed16.inl"

namespace mivo {
namespace {

struct Sse2 {
    using T = __m128i;
    using Mask = T;  // all ones in the pixels that are set
    static constexpr int kPixels = 4;
    static T Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
    static void Store(void* p, T v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
    // Each of four mask bytes in both 16-bit halves of its pixel's lane.
    static T Weights16(const uint8_t* m) { return Spread(m, false); }
    // The same with each byte in the high byte of its 16-bit half (m << 8).
    static T WeightsHigh16(const uint8_t* m) { return Spread(m, true); }
    static T Spread(const uint8_t* m, bool high) {
        int32_t v;
        std::memcpy(&v, m, 4);
        const T bytes = _mm_cvtsi32_si128(v), z = _mm_setzero_si128();
        const T w = high ? _mm_unpacklo_epi8(z, bytes) : _mm_unpacklo_epi8(bytes, z);
        return _mm_unpacklo_epi16(w, w);
    }
    static T MulHiU16(T a, T b) { return _mm_mulhi_epu16(a, b); }
    static T Zero() { return _mm_setzero_si128(); }
    // The pixels whose mask byte is v, tested on the bytes as Weights16
    // spread them (for 0, as either spread puts them).
    static T WeightIs(const uint8_t*, T w, uint32_t v) { return _mm_cmpeq_epi32(w, _mm_set1_epi32(int32_t(v * 0x10001))); }
    static T Set32(uint32_t v) { return _mm_set1_epi32(int32_t(v)); }
    static T Set16(uint32_t v) { return _mm_set1_epi16(int16_t(v)); }
    static T And(T a, T b) { return _mm_and_si128(a, b); }
    static T Or(T a, T b) { return _mm_or_si128(a, b); }
    static T Xor(T a, T b) { return _mm_xor_si128(a, b); }
    static T CmpEq32(T a, T b) { return _mm_cmpeq_epi32(a, b); }
    static T TestZero32(T a, T b) { return _mm_cmpeq_epi32(_mm_and_si128(a, b), _mm_setzero_si128()); }
    static T MaskOr(T a, T b) { return _mm_or_si128(a, b); }
    static T Select(T m, T a, T b) { return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b)); }
    static bool AllSet(T m) { return _mm_movemask_epi8(m) == 0xFFFF; }
    static bool NoneSet(T m) { return _mm_movemask_epi8(m) == 0; }
    static T Mul16(T a, T b) { return _mm_mullo_epi16(a, b); }
    static T Add16(T a, T b) { return _mm_add_epi16(a, b); }
    static T Sub16(T a, T b) { return _mm_sub_epi16(a, b); }
    static T Shr16By8(T a) { return _mm_srli_epi16(a, 8); }
    static T OrAnd(T a, T b, T c) { return _mm_or_si128(a, _mm_and_si128(b, c)); }
    static T CmpEq16(T a, T b) { return _mm_cmpeq_epi16(a, b); }
    static T Min16(T a, T b) { return _mm_min_epi16(a, b); }  // values stay below 32768
    static T SubSatU16(T a, T b) { return _mm_subs_epu16(a, b); }
    template <int K>
    static T Shr16(T a) { return _mm_srli_epi16(a, K); }
    template <int K>
    static T Shl16(T a) { return _mm_slli_epi16(a, K); }
    static T LoadMask16(const uint8_t* m) {
        return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(m)), _mm_setzero_si128());
    }
    static T AddSatU8(T a, T b) { return _mm_adds_epu8(a, b); }
    static T SubSatU8(T a, T b) { return _mm_subs_epu8(a, b); }
};

}  // namespace

void BlendRow16Sse2(const RowOp& op, uint8_t* dst, const uint8_t* src, const uint8_t* mask, int n) {
    RunPacked16<Sse2>(op, dst, src, mask, n);
}

void BlendRow32Sse2(const RowOp& op, uint8_t* dst, const uint8_t* src, const uint8_t* mask, int n) {
    Packed<Sse2>::Run(op, dst, src, mask, n);
}

void ComposeRow32Sse2(const RowOp& op, uint8_t* dst, const uint8_t* base, const uint8_t* src,
                      const uint8_t* mask, int n) {
    Packed<Sse2>::Compose(op, dst, base, src, mask, n);
}

int ShiftedRow32Sse2(uint8_t* out, const uint8_t* a, const uint8_t* b, const uint8_t* use_b,
                     const uint8_t* v, int n, bool subtract) {
    return Packed<Sse2>::Shifted(out, a, b, use_b, v, n, subtract);
}

// B over A through the mask clamp(g + k, 0, 255), eight pixels a step with
// the mask made and spread in registers: one test of the eight mask bytes
// copies whole groups of A or of B, and the mixed groups blend four pixels
// a vector by the Mask rule.
void MaskGreyRow32Sse2(uint8_t* out, const uint8_t* a, const uint8_t* b, const uint8_t* g,
                       int32_t k, int n) {
    using P = Packed<Sse2>;
    const __m128i by = _mm_set1_epi8(char(std::min(std::abs(k), 255)));
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi32(0x00FF00FF);  // 255 as Weights16 spreads it
    auto eight = [&](uint8_t* o, const uint8_t* pa, const uint8_t* pb, const uint8_t* pg) {
        const __m128i grey = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pg));
        const __m128i m = k >= 0 ? _mm_adds_epu8(grey, by) : _mm_subs_epu8(grey, by);
        const uint64_t word = uint64_t(_mm_cvtsi128_si64(m));
        if (word == 0 || word == ~uint64_t(0))
            return std::memcpy(o, word == 0 ? pa : pb, 32), void();
        const __m128i m16 = _mm_unpacklo_epi8(m, zero);
        for (int half = 0; half < 2; ++half) {
            const __m128i w = half ? _mm_unpackhi_epi16(m16, m16) : _mm_unpacklo_epi16(m16, m16);
            const __m128i d = Sse2::Load(pa + 16 * half), s = Sse2::Load(pb + 16 * half);
            const __m128i r = P::Mix(d, P::EvenLanes(s), P::OddLanes(s), w, P::Invert(w));
            Sse2::Store(o + 16 * half,
                        P::ByMaskRule(d, s, r, _mm_cmpeq_epi32(w, zero), _mm_cmpeq_epi32(w, full)));
        }
    };
    EightsOfMaskGreyRow(out, a, b, g, n, eight);
}

}  // namespace mivo
