#pragma once
// The row loops come in one form per vector set. A processor runs only its
// newest, so tests cap the sets to run each older one here too.
#include <vector>

#include "graphics/blend_row.hpp"

namespace mivo::testing {

// The sets this processor can run, oldest first.
inline std::vector<VectorSet> VectorSetsHere() {
    std::vector<VectorSet> sets;
    for (int s = 0; s <= int(CpuVectorSet()); ++s) sets.push_back(VectorSet(s));
    return sets;
}

inline const char* VectorSetName(VectorSet s) {
    switch (s) {
        case VectorSet::kSse2:
            return "SSE2";
        case VectorSet::kAvx2:
            return "AVX2";
        case VectorSet::kAvx512:
            return "AVX-512";
        case VectorSet::kAvx512Vbmi:
            return "AVX-512 VBMI";
    }
    return "?";
}

// The loops capped at a set while it lives; uncapped after.
class VectorCap {
  public:
    explicit VectorCap(VectorSet newest) { CapVectorSet(newest); }
    ~VectorCap() { CapVectorSet(VectorSet::kAvx512Vbmi); }
    VectorCap(const VectorCap&) = delete;
    VectorCap& operator=(const VectorCap&) = delete;
};

}  // namespace mivo::testing
