// The vertical twist's band turning on AVX2: sixteen pixels as two vectors
// of eight, the rows 0 … 7 of a block's column in the first.
#include <immintrin.h>

#include "graphics/blend_row.hpp"
#include "graphics/wipe_twist_cards.inl"

namespace mivo {
namespace {

struct Avx2Cards {
    struct V {
        __m256i h[2];
    };
    template <class F>
    static V Each(F&& f) {
        return {{f(0), f(1)}};
    }
    static V Load(const int32_t* p) {
        return Each(
            [&](int i) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 8 * i)); });
    }
    static void Store(int32_t* p, V v) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v.h[0]);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 8), v.h[1]);
    }
    static V Zero() { return Set1(0); }
    static V Set1(int32_t v) {
        return Each([&](int) { return _mm256_set1_epi32(v); });
    }
    static V Add(V a, V b) {
        return Each([&](int i) { return _mm256_add_epi32(a.h[i], b.h[i]); });
    }
    static V Sub(V a, V b) {
        return Each([&](int i) { return _mm256_sub_epi32(a.h[i], b.h[i]); });
    }
    // since < len unsigned, as signed with both moved down by 2^31.
    static V KeepOnCard(V v, V since, V len) {
        const __m256i bias = _mm256_set1_epi32(INT32_MIN);
        return Each([&](int i) {
            const __m256i on = _mm256_cmpgt_epi32(_mm256_xor_si256(len.h[i], bias),
                                                  _mm256_xor_si256(since.h[i], bias));
            return _mm256_and_si256(on, v.h[i]);
        });
    }
    static constexpr auto Stretch = StretchRow32Avx2;

    // Four 8 × 4 pieces a half: each row's four pixels and those four rows
    // down, loaded into the two halves of a vector (the second through the
    // load port), so that one 4 × 4 transpose inside the halves makes four
    // columns of eight rows.
    [[gnu::always_inline]] static void LoadTransposed16(const int32_t* p, ptrdiff_t stride,
                                                        V out[16]) {
        auto piece = [&](int32_t row, int32_t column) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + row * stride + column));
        };
#pragma GCC unroll 2
        for (int32_t half = 0; half < 2; ++half)
#pragma GCC unroll 4
            for (int32_t b = 0; b < 4; ++b) {
                __m256i x[4];
#pragma GCC unroll 4
                for (int32_t r = 0; r < 4; ++r) {
                    const int32_t row = 8 * half + r;
                    x[r] = _mm256_inserti128_si256(_mm256_castsi128_si256(piece(row, 4 * b)),
                                                   piece(row + 4, 4 * b), 1);
                }
                const __m256i t0 = _mm256_unpacklo_epi32(x[0], x[1]),
                              t1 = _mm256_unpackhi_epi32(x[0], x[1]);
                const __m256i t2 = _mm256_unpacklo_epi32(x[2], x[3]),
                              t3 = _mm256_unpackhi_epi32(x[2], x[3]);
                out[4 * b].h[half] = _mm256_unpacklo_epi64(t0, t2);
                out[4 * b + 1].h[half] = _mm256_unpackhi_epi64(t0, t2);
                out[4 * b + 2].h[half] = _mm256_unpacklo_epi64(t1, t3);
                out[4 * b + 3].h[half] = _mm256_unpackhi_epi64(t1, t3);
            }
    }
};

}  // namespace

int32_t TurnBlocksAvx2(TwistCards& cards, const TwistFrame& f, int32_t begin, int32_t end) {
    return TurnCards<Avx2Cards>(cards, f).Blocks(begin, end);
}

}  // namespace mivo
