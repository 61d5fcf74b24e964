// The vertical twist's band turning on SSE2: sixteen pixels as four vectors
// of four; the cards are stretched by the reference loop.
#include <emmintrin.h>
#include <xmmintrin.h>

#include <climits>

#include "graphics/blend_row.hpp"
#include "graphics/wipe_twist_cards.inl"

namespace mivo {
namespace {

struct Sse2Part {
    using T = __m128i;
    static constexpr int kLanes = 4;
    static T Load(const int32_t* p) { return _mm_loadu_si128(reinterpret_cast<const T*>(p)); }
    static void Store(int32_t* p, T v) { _mm_storeu_si128(reinterpret_cast<T*>(p), v); }
    static T Set1(int32_t v) { return _mm_set1_epi32(v); }
    static T Add(T a, T b) { return _mm_add_epi32(a, b); }
    static T Sub(T a, T b) { return _mm_sub_epi32(a, b); }
    // since < len unsigned, as signed with both moved down by 2^31.
    static T KeepOnCard(T v, T since, T len) {
        const T bias = _mm_set1_epi32(INT32_MIN);
        const T on = _mm_cmpgt_epi32(_mm_xor_si128(len, bias), _mm_xor_si128(since, bias));
        return _mm_and_si128(on, v);
    }
    static T LoadRows(const int32_t* p, ptrdiff_t) { return Load(p); }
    static T UnpackLo32(T a, T b) { return _mm_unpacklo_epi32(a, b); }
    static T UnpackHi32(T a, T b) { return _mm_unpackhi_epi32(a, b); }
    static T UnpackLo64(T a, T b) { return _mm_unpacklo_epi64(a, b); }
    static T UnpackHi64(T a, T b) { return _mm_unpackhi_epi64(a, b); }
};

struct Sse2Cards : SplitCards<Sse2Part> {
    static constexpr auto Stretch = StretchRow32Reference;
};

}  // namespace

int32_t TurnBlocksSse2(TwistCards& cards, const TwistFrame& f, int32_t begin, int32_t end) {
    return TurnCards<Sse2Cards>(cards, f).Blocks(begin, end);
}

}  // namespace mivo
