#pragma once
// The bookkeeping of motion trails (afterimages.hpp makes the copies).
#include <cstdint>
#include <vector>

namespace mivo {

// The source's side: time since the last afterimage and the values it had.
struct TAfterimageTrail {
    int32_t Elapsed = 0;
    std::vector<int32_t> Last;
    // One frame of `ms`: true when a span is over and the tracked values
    // differ from those at the last afterimage (which they then become).
    bool Due(int32_t ms, int32_t span, std::vector<int32_t> now);
};

// The copy's side: it fades from its start alpha to nothing over its life.
struct TAfterimageLife {
    int32_t Start = 0, Lifetime = 1, Age = 0;
    // One frame of `ms`: false when the life is over, else the new alpha.
    bool Step(int32_t ms, int32_t& alpha);
};

}  // namespace mivo
