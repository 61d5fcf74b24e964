#pragma once
// The value model of the controls that show a value between a minimum and a
// maximum along a track: sliders, scroll bars, gauges and the thumb of a
// list's scroll bar. Values become pixel offsets and offsets values with
// exact arithmetic (the nearest integer, ties to the even one), so the thumb
// never jitters between two positions whatever the lengths.
#include <algorithm>
#include <cstdint>

namespace mivo {

// A sum of positions and lengths, made in 64 bits, brought back within 32.
inline int32_t Clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// num ÷ den rounded to the nearest integer, ties to even; 0 when den is 0.
int64_t RoundedQuotient(int64_t num, int64_t den);

// A value as the controls read it: Min when below Min, else at most Max.
int32_t ClampToRange(int64_t value, int32_t min, int32_t max);

// The offset of a value along a track `length` pixels long:
// Round((value − min) ÷ (max − min) × length); 0 for an empty range.
int32_t ValueToOffset(int64_t value, int32_t min, int32_t max, int64_t length);

// The value at an offset along the track: min + Round((max − min) ÷ length
// × offset); min when the track has no length. Not clamped.
int64_t OffsetToValue(int64_t offset, int32_t min, int32_t max, int64_t length);

}  // namespace mivo
