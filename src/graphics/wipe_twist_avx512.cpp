// The vertical twist's band turning on AVX-512: sixteen pixels a vector.
#include "graphics/avx512_intrinsics.hpp"

#include "graphics/blend_row.hpp"
#include "graphics/wipe_twist_cards.inl"

namespace mivo {
namespace {

struct Avx512Cards {
    using V = __m512i;
    static V Load(const int32_t* p) { return _mm512_loadu_si512(p); }
    static void Store(int32_t* p, V v) { _mm512_storeu_si512(p, v); }
    static V Zero() { return _mm512_setzero_si512(); }
    static V Set1(int32_t v) { return _mm512_set1_epi32(v); }
    static V Add(V a, V b) { return _mm512_add_epi32(a, b); }
    static V Sub(V a, V b) { return _mm512_sub_epi32(a, b); }
    static V KeepOnCard(V v, V since, V len) {
        return _mm512_maskz_mov_epi32(_mm512_cmplt_epu32_mask(since, len), v);
    }
    static constexpr auto Stretch = StretchRow32Avx512;

    // The block is read in quarter rows, each broadcast into the quarter of
    // the vector its row group goes to, so only the 4 × 4 transposes inside
    // the quarters are left to shuffles.
    [[gnu::always_inline]] static void LoadTransposed16(const int32_t* p, ptrdiff_t stride,
                                                        V out[16]) {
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
};

}  // namespace

int32_t TurnBlocksAvx512(TwistCards& cards, const TwistFrame& f, int32_t begin, int32_t end) {
    return TurnCards<Avx512Cards>(cards, f).Blocks(begin, end);
}

}  // namespace mivo
