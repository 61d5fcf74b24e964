#pragma once
// How a film's values move between their keyframes. For a track active at
// frame f, i = f - the track's start and n = its length (plus one when
// another track continues it, so that a chain reaches each end value on the
// first frame of the track that follows). Frame 0 gives the start value and
// frame n - 1 the end value; in between the motion type decides: linear,
// accelerating (slow, then fast) or decelerating (fast, then slow).
#include <cstdint>

namespace mivo {

// Integer values: linear in 32-bit integers (the division truncating toward
// zero), the curved types rounded to the nearest integer, ties to even.
int32_t FilmInterp(int type, int32_t i, int32_t n, int32_t start, int32_t end);
// Angles and particle parameters: the same without rounding, except that the
// linear motion divides by n, not n - 1.
long double FilmInterpFloat(int type, int32_t i, int32_t n, long double start, long double end);
// An angle in 1/256 of a turn from degrees: 0 when both ends are 0;
// negative turns count down from 255.
int32_t FilmAngle(int type, int32_t i, int32_t n, int32_t start_degrees, int32_t end_degrees);
// A value as an integer, truncated, with the absurd (NaN, out of range)
// held to the int32 range.
int32_t FilmTrunc(long double v);
// To the nearest integer, ties to even, held to the int32 range.
int32_t FilmRound(long double v);

}  // namespace mivo
