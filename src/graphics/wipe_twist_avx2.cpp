// The vertical twist's band turning on AVX2: sixteen pixels as two vectors
// of eight.
#include <immintrin.h>

#include <climits>

#include "graphics/blend_row.hpp"
#include "graphics/wipe_twist_cards.inl"

namespace mivo {
namespace {

struct Avx2Part {
    using T = __m256i;
    static constexpr int kLanes = 8;
    static T Load(const int32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const T*>(p)); }
    static void Store(int32_t* p, T v) { _mm256_storeu_si256(reinterpret_cast<T*>(p), v); }
    static T Set1(int32_t v) { return _mm256_set1_epi32(v); }
    static T Add(T a, T b) { return _mm256_add_epi32(a, b); }
    static T Sub(T a, T b) { return _mm256_sub_epi32(a, b); }
    // since < len unsigned, as signed with both moved down by 2^31.
    static T KeepOnCard(T v, T since, T len) {
        const T bias = _mm256_set1_epi32(INT32_MIN);
        const T on = _mm256_cmpgt_epi32(_mm256_xor_si256(len, bias), _mm256_xor_si256(since, bias));
        return _mm256_and_si256(on, v);
    }
    // The second row through the load port, not the shuffle unit.
    static T LoadRows(const int32_t* p, ptrdiff_t stride) {
        const auto* q = reinterpret_cast<const __m128i*>(p);
        const auto* below = reinterpret_cast<const __m128i*>(p + 4 * stride);
        return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(q)),
                                       _mm_loadu_si128(below), 1);
    }
    static T UnpackLo32(T a, T b) { return _mm256_unpacklo_epi32(a, b); }
    static T UnpackHi32(T a, T b) { return _mm256_unpackhi_epi32(a, b); }
    static T UnpackLo64(T a, T b) { return _mm256_unpacklo_epi64(a, b); }
    static T UnpackHi64(T a, T b) { return _mm256_unpackhi_epi64(a, b); }
};

struct Avx2Cards : SplitCards<Avx2Part> {
    static constexpr auto Stretch = StretchRow32Avx2;
};

}  // namespace

int32_t TurnBlocksAvx2(TwistCards& cards, const TwistFrame& f, int32_t begin, int32_t end) {
    return TurnCards<Avx2Cards>(cards, f).Blocks(begin, end);
}

}  // namespace mivo
