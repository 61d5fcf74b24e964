#pragma once
// Internal to the wipes: the helpers every kind shares and one factory per
// file of kinds, used by the kind table.
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "graphics/wipes.hpp"

namespace mivo {

// a × b / c without overflow for any 64-bit a and b, truncated toward 0;
// the caller keeps the result within 64 bits (|b| ≤ |c| here).
inline int64_t MulDiv(int64_t a, int64_t b, int64_t c) {
    return int64_t(static_cast<__int128>(a) * b / c);
}

// Nearest integer, ties to even, kept within ±2^62 so later sums cannot
// overflow whatever parameter a scenario passes.
inline int64_t RoundEven(double v) {
    if (!(v == v)) return 0;
    constexpr double kLimit = 4611686018427387904.0;
    return int64_t(std::nearbyint(std::fmax(-kLimit, std::fmin(kLimit, v))));
}

inline bool SameShape(const TCustomDIBX& a, const TCustomDIBX& b) {
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() &&
           a.GetBitCount() == b.GetBitCount();
}

// f(x) for x = 0 … n − 1, in blocks of 16 and then one by one: a loop of a
// fixed count is one the compiler turns into vector code at any level of
// optimisation, as long as it knows the arrays do not overlap (restrict
// pointers in a function that is not inlined into its caller).
template <class F>
inline void ForEachPixel(int32_t n, F&& f) {
    int32_t x = 0;
    for (; x + 16 <= n; x += 16)
        for (int32_t i = 0; i < 16; ++i) f(x + i);
    for (; x < n; ++x) f(x);
}

// 0 … n − 1 shuffled by the generator.
std::vector<int64_t> RandomOrder(int64_t n, std::mt19937& rng);

using WipeFactory = std::unique_ptr<TCustomWipe> (*)(TCustomDIBX& target, TCustomDIBX& a,
                                                     TCustomDIBX& b);

// Each file of kinds hands out its classes by id (null for ids it does not hold).
std::unique_ptr<TCustomWipe> MakeBlendWipe(int id, TCustomDIBX& target, TCustomDIBX& a,
                                           TCustomDIBX& b);
std::unique_ptr<TCustomWipe> MakeStripeWipe(int id, TCustomDIBX& target, TCustomDIBX& a,
                                            TCustomDIBX& b);
std::unique_ptr<TCustomWipe> MakeShapeWipe(int id, TCustomDIBX& target, TCustomDIBX& a,
                                           TCustomDIBX& b);
std::unique_ptr<TCustomWipe> MakeMoveWipe(int id, TCustomDIBX& target, TCustomDIBX& a,
                                          TCustomDIBX& b);
std::unique_ptr<TCustomWipe> MakeTwistWipe(int id, TCustomDIBX& target, TCustomDIBX& a,
                                           TCustomDIBX& b);
std::unique_ptr<TCustomWipe> MakeMosaicWipe(int id, TCustomDIBX& target, TCustomDIBX& a,
                                            TCustomDIBX& b);
std::unique_ptr<TCustomWipe> MakeLightWipe(int id, TCustomDIBX& target, TCustomDIBX& a,
                                           TCustomDIBX& b);
std::unique_ptr<TCustomWipe> MakeShadowWipe(int id, TCustomDIBX& target, TCustomDIBX& a,
                                            TCustomDIBX& b);
std::unique_ptr<TCustomWipe> MakeCrackWipe(int id, TCustomDIBX& target, TCustomDIBX& a,
                                           TCustomDIBX& b);

}  // namespace mivo
