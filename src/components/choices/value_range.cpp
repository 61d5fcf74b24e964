/*
 * Converts values to pixel offsets and offsets back, rounding to the nearest integer with ties to
 * even. The arithmetic is done in 128 bits, so the product of a 32-bit range and a 64-bit length
 * or offset cannot overflow before the division. Results are clamped back into 32 or 64 bits.
 */
#include "components/choices/value_range.hpp"

#include <algorithm>

namespace mivo {

namespace {

int32_t ClampWide(__int128 v) {
    return static_cast<int32_t>(std::clamp<__int128>(v, INT32_MIN, INT32_MAX));
}

// Ties go to the even quotient: 5 / 2 gives 2, 7 / 2 gives 4, and -5 / 2 floors to -3 with a
// remainder of 1, then rounds to -2.
__int128 RoundedQuotient128(__int128 num, __int128 den) {
    if (den == 0) return 0;
    // The sign moves to the numerator, so the remainder test below works against a positive
    // divisor.
    if (den < 0) num = -num, den = -den;
    __int128 q = num / den, r = num % den;
    if (r < 0) r += den, --q;  // floor division: 0 <= r < den
    const __int128 twice = 2 * r;
    if (twice > den || (twice == den && (q & 1) != 0)) ++q;
    return q;
}

}  // namespace

int64_t RoundedQuotient(int64_t num, int64_t den) {
    return static_cast<int64_t>(RoundedQuotient128(num, den));
}

int32_t ClampToRange(int64_t value, int32_t min, int32_t max) {
    if (value < min) return min;
    return value > max ? max : static_cast<int32_t>(value);
}

int32_t ValueToOffset(int64_t value, int32_t min, int32_t max, int64_t length) {
    const __int128 range = __int128(max) - min;
    if (range <= 0) return 0;
    return ClampWide(RoundedQuotient128((__int128(value) - min) * length, range));
}

int64_t OffsetToValue(int64_t offset, int32_t min, int32_t max, int64_t length) {
    if (length <= 0) return min;
    const __int128 v = __int128(min) + RoundedQuotient128((__int128(max) - min) * offset, length);
    return static_cast<int64_t>(std::clamp<__int128>(v, INT64_MIN, INT64_MAX));
}

}  // namespace mivo
