#pragma once
// MIVO_VECTORS=sse2, avx2 or avx512 in the environment caps the row loops at
// that vector set, so that what older processors run is measured here too.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "graphics/blend_row.hpp"

namespace mivo::bench {

inline const bool kVectorsCapped = [] {
    const char* v = std::getenv("MIVO_VECTORS");
    if (!v) return false;
    const std::string_view name(v);
    if (name != "sse2" && name != "avx2" && name != "avx512") {
        std::fprintf(stderr, "MIVO_VECTORS=%s is not sse2, avx2 or avx512: row loops not capped\n",
                     v);
        return false;
    }
    CapVectorSet(name == "sse2"   ? VectorSet::kSse2
                 : name == "avx2" ? VectorSet::kAvx2
                                  : VectorSet::kAvx512);
    std::fprintf(stderr, "row loops capped at %s\n", v);
    return true;
}();

}  // namespace mivo::bench
