#pragma once
// Whole frames composed from pictures A and B (both of the target's size and
// format) row by row with the surfaces' row loops: each target row takes a
// picture's row and has the blend applied over it while it is still in the
// cache, which costs one pass over memory instead of a copy and a blend.
#include <cstdint>
#include <functional>
#include <vector>

#include "graphics/blend_row.hpp"
#include "graphics/dibx.hpp"

namespace mivo {

// The native value of the grey RGB(v, v, v) on the target.
uint32_t Grey(const TCustomDIBX& target, int v);

// The row rules of the drawing operations a wipe combines.
RowOp AlphaRowOp(const TCustomDIBX& target, int alpha);            // DrawAlpha
RowOp GreyRowOp(const TCustomDIBX& target, int v, bool subtract);  // AddRect / SubRect of grey(v)
RowOp MaskRowOp(const TCustomDIBX& target);                        // DrawMask

// Every row of the target becomes the base picture's row, then, with op, the
// row rule over it with the row of `over` (and the mask row y mod the mask's
// height). The same pixels as DrawAll(base) followed by the drawing operation.
void ComposeRows(TCustomDIBX& target, TCustomDIBX& base, const RowOp* op = nullptr,
                 TCustomDIBX* over = nullptr, TCustomDIBX* mask = nullptr);
// The same with the mask row of y given by mask_row(y) (at least the
// target's width of bytes), made just before the row is drawn.
using MaskRowFn = std::function<const uint8_t*(int32_t y)>;
void ComposeRows(TCustomDIBX& target, TCustomDIBX& base, const RowOp* op, TCustomDIBX* over,
                 const MaskRowFn& mask_row);

// Every pixel becomes A or B brightened (or darkened) by a grey, both chosen
// per pixel: for row y, pick(y, use_b, v) fills use_b[x] (0 or 1) and v[x]
// (0..255) for the row's W pixels (the arrays never overlap anything else).
template <class Pick>
void ComposeShifted(TCustomDIBX& target, TCustomDIBX& a, TCustomDIBX& b, bool subtract,
                    Pick&& pick);

// The flags and greys of ComposeShifted from a level L per pixel, clamped
// to 0 … 511: B beyond 255, and the grey rising to 255 and falling back
// (v = min(L, 511 − L)). From distances, L = b − n[x]; from greys, L = g[x] + k.
void SplitDistanceLevels(uint8_t* use_b, uint8_t* v, const uint16_t* n, int32_t w, int16_t b);
void SplitGreyLevels(uint8_t* use_b, uint8_t* v, const uint8_t* g, int32_t w, int16_t k);

// ---- implementation
void ComposeShiftedRow(const TCustomDIBX& target, uint8_t* __restrict out,
                       const uint8_t* __restrict a, const uint8_t* __restrict b,
                       const uint8_t* __restrict use_b, const uint8_t* __restrict v, int32_t w,
                       bool subtract, const std::vector<uint32_t>& greys);
bool LockThree(TCustomDIBX& target, TCustomDIBX& a, TCustomDIBX& b, uint8_t*& t0, uint8_t*& a0,
               uint8_t*& b0);
void UnlockThree(TCustomDIBX& target, TCustomDIBX& a, TCustomDIBX& b);

template <class Pick>
void ComposeShifted(TCustomDIBX& target, TCustomDIBX& a, TCustomDIBX& b, bool subtract,
                    Pick&& pick) {
    const int32_t w = target.GetWidth();
    if (target.GetBitCount() < 8) return;
    std::vector<uint32_t> greys(256);
    for (int v = 0; v < 256; ++v) greys[size_t(v)] = Grey(target, v);
    uint8_t *t0, *a0, *b0;
    if (!LockThree(target, a, b, t0, a0, b0)) return;
    std::vector<uint8_t> use_b(static_cast<size_t>(w)), v(static_cast<size_t>(w));
    for (int32_t y = 0; y < target.GetHeight(); ++y) {
        pick(y, use_b.data(), v.data());
        ComposeShiftedRow(target, t0 + target.GetPitch() * y, a0 + a.GetPitch() * y,
                          b0 + b.GetPitch() * y, use_b.data(), v.data(), w, subtract, greys);
    }
    UnlockThree(target, a, b);
}

}  // namespace mivo
