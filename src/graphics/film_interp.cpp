/*
 * Computes a track's value at step i of n between its start and end keyframes, for integers,
 * floating values and angles. FilmInterp does wrapping 32-bit arithmetic through Wrap and rounds
 * its curves with FilmRound. FilmAngle runs FilmInterpFloat and then turns degrees into 1/256
 * turns.
 */
#include "graphics/film_interp.hpp"

#include <cmath>
#include <limits>

namespace mivo {

namespace {

constexpr int kLinear = 0, kAccelerating = 1;
constexpr long double kHalfPi = 1.5707963267948966192313216916397514L;

// 32-bit arithmetic that wraps as the integers of the films' makers did.
int32_t Wrap(int64_t v) {
    // Keeps only the low 32 bits, so 2147483647 + 1 comes back as -2147483648.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

}  // namespace

int32_t FilmTrunc(long double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0L) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0L) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

int32_t FilmRound(long double v) {
    if (std::isnan(v)) return 0;
    return FilmTrunc(std::nearbyint(v));
}

int32_t FilmInterp(int type, int32_t i, int32_t n, int32_t start, int32_t end) {
    if (i == 0) return start;
    if (i == n - 1) return end;
    // Keeps the divisions by n - 1 and by n below from dividing by zero.
    if (n <= 1) return end;
    const int32_t delta = Wrap(int64_t(end) - start);
    // With start 0, end 10, n 4 and i 1, 10 / 3 truncates to 3.
    if (type == kLinear) return Wrap(int64_t(start) + Wrap(int64_t(delta) * i) / (n - 1));
    if (type == kAccelerating)
        return Wrap(int64_t(end) - FilmRound(std::sin((n - i - 1) * kHalfPi / n) * delta));
    return Wrap(int64_t(start) + FilmRound(std::sin(i * kHalfPi / n) * delta));
}

long double FilmInterpFloat(int type, int32_t i, int32_t n, long double start, long double end) {
    if (i == 0) return start;
    if (i == n - 1) return end;
    if (n <= 1) return end;
    if (type == kLinear) return start + (end - start) * i / n;
    if (type == kAccelerating) return end - std::sin((n - i - 1) * kHalfPi / n) * (end - start);
    return start + std::sin(i * kHalfPi / n) * (end - start);
}

int32_t FilmAngle(int type, int32_t i, int32_t n, int32_t start_degrees, int32_t end_degrees) {
    if (start_degrees == 0 && end_degrees == 0) return 0;
    const long double a = FilmInterpFloat(type, i, n, start_degrees, end_degrees);
    // 90 degrees gives 64; -90 gives -64, which the next branch turns into 191.
    const int64_t v = FilmRound(a * 256 / 360);
    if (v >= 0) return static_cast<int32_t>(v % 256);
    return static_cast<int32_t>(255 - (-v) % 256);
}

}  // namespace mivo
