// The vector operations of the packed 32-bit row loop on AVX-512 (F, BW and
// VL): sixteen pixels a step, per-pixel choices in mask registers and joins in
// one ternary-logic instruction. Included by the files compiled for AVX-512;
// where the byte-permute instructions (VBMI) are enabled, gathering bytes
// from two registers takes one instruction instead of three.
#include "graphics/avx512_intrinsics.hpp"

#include <array>

#include "graphics/blend_packed.inl"

namespace mivo {
namespace {

struct Avx512 {
    using T = __m512i;
    using Mask = __mmask16;  // one bit per pixel
    static constexpr int kPixels = 16;
    static T Load(const void* p) { return _mm512_loadu_si512(p); }
    static void Store(void* p, T v) { _mm512_storeu_si512(p, v); }
    // Each of sixteen mask bytes in both 16-bit halves of its pixel's lane:
    // every 128-bit quarter holds the sixteen bytes and picks its own four.
    static T Weights16(const uint8_t* m) { return Spread(m, 0); }
    // The same with each byte in the high byte of its 16-bit half (m << 8).
    static T WeightsHigh16(const uint8_t* m) { return Spread(m, 8); }
    static T Spread(const uint8_t* m, int shift) {
        // (The zero-masked form: the plain one trips a false warning in GCC 12.)
        const T b = _mm512_maskz_broadcast_i32x4(0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(m)));
        // Byte 4p + 2h + (shift / 8) of the result is mask byte p; the others are 0.
        alignas(64) static constexpr auto kPicks = [] {
            std::array<std::array<int8_t, 64>, 2> t{};
            for (int k = 0; k < 2; ++k)
                for (int i = 0; i < 64; ++i) t[size_t(k)][size_t(i)] = (i & 1) == k ? int8_t(i / 4) : int8_t(-1);
            return t;
        }();
        return _mm512_shuffle_epi8(b, _mm512_load_si512(kPicks[shift ? 1 : 0].data()));
    }
    // Each of sixteen mask bytes in all four bytes of its pixel.
    static T Spread4(const uint8_t* m) { return Spread4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m))); }
    static T Spread4(__m128i m) {
        const T b = _mm512_maskz_broadcast_i32x4(0xFFFF, m);
        alignas(64) static constexpr auto kPicks = [] {
            std::array<int8_t, 64> t{};
            for (int i = 0; i < 64; ++i) t[size_t(i)] = int8_t(i / 4);
            return t;
        }();
        return _mm512_shuffle_epi8(b, _mm512_load_si512(kPicks.data()));
    }
    // The pixels whose mask byte is above 127.
    static Mask Above127(const uint8_t* m) { return Above127(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m))); }
    static Mask Above127(__m128i m) { return _mm_movepi8_mask(m); }
    static T MulHiU16(T a, T b) { return _mm512_mulhi_epu16(a, b); }
    // The pixels whose mask byte is v, tested on the sixteen bytes themselves.
    static Mask WeightIs(const uint8_t* m, T, uint32_t v) {
        return _mm_cmpeq_epi8_mask(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m)), _mm_set1_epi8(char(v)));
    }
    static T Set32(uint32_t v) { return _mm512_set1_epi32(int32_t(v)); }
    static T Set16(uint32_t v) { return _mm512_set1_epi16(int16_t(v)); }
    static T And(T a, T b) { return _mm512_and_si512(a, b); }
    static T Xor(T a, T b) { return _mm512_xor_si512(a, b); }
    static T OrAnd(T a, T b, T c) { return _mm512_ternarylogic_epi32(a, b, c, 0xF8); }  // a | (b & c)
    static Mask CmpEq32(T a, T b) { return _mm512_cmpeq_epi32_mask(a, b); }
    static Mask TestZero32(T a, T b) { return _mm512_testn_epi32_mask(a, b); }
    static Mask MaskOr(Mask a, Mask b) { return Mask(a | b); }
    static bool AllSet(Mask m) { return m == Mask(0xFFFF); }
    static T Select(Mask m, T a, T b) { return _mm512_mask_blend_epi32(m, b, a); }
    static T Mul16(T a, T b) { return _mm512_mullo_epi16(a, b); }
    static T Add16(T a, T b) { return _mm512_add_epi16(a, b); }
    static T Shr16By8(T a) { return _mm512_srli_epi16(a, 8); }
    static T AddSatU8(T a, T b) { return _mm512_adds_epu8(a, b); }
    static T SubSatU8(T a, T b) { return _mm512_subs_epu8(a, b); }

    // Byte pairs (d, s) of each channel, multiplied by a signed weight pair
    // and summed into 16 bits.
    static constexpr bool kBytePairs = true;
    static T PairsLo(T d, T s) { return _mm512_unpacklo_epi8(d, s); }
    static T PairsHi(T d, T s) { return _mm512_unpackhi_epi8(d, s); }
    static T MulAddPairs(T pairs, T weights) { return _mm512_maddubs_epi16(pairs, weights); }
    // The high bytes of the 16-bit sums of PairsLo and PairsHi, back in pixel
    // order, added to base; the fourth byte of each pixel is 0.
    static T AddHighBytes(T base, T lo, T hi) {
        constexpr __mmask64 kColourBytes = 0x7777777777777777ull;
#ifdef __AVX512VBMI__
        alignas(64) static constexpr auto kHigh = [] {
            // Byte j of 128-bit lane q: byte 2k + 1 of lo (k = j < 8) or of hi (k = j − 8), same lane.
            std::array<uint8_t, 64> t{};
            for (int j = 0; j < 64; ++j) {
                const int q = j / 16, k = j % 16;
                t[size_t(j)] = uint8_t((k < 8 ? 0 : 64) + q * 16 + (k % 8) * 2 + 1);
            }
            return t;
        }();
        const T high = _mm512_permutex2var_epi8(lo, _mm512_load_si512(kHigh.data()), hi);
#else
        const T high = _mm512_packus_epi16(_mm512_srli_epi16(lo, 8), _mm512_srli_epi16(hi, 8));
#endif
        return _mm512_maskz_add_epi8(kColourBytes, base, high);
    }
};

}  // namespace
}  // namespace mivo
