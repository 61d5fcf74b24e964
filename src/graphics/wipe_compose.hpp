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

// Every pixel becomes A or B brightened (or darkened) by a grey, both from
// a level L per pixel, clamped to 0 … 511: B beyond 255, and the grey rising
// to 255 and falling back (v = min(L, 511 − L)). Row y's levels are
// g[x] + k from a row of greys, or k − d[x] from a row of distances.
struct LevelRow {
    const uint8_t* grey = nullptr;
    const uint16_t* distance = nullptr;
    int16_t k = 0;
};
void ComposeLevels(TCustomDIBX& target, TCustomDIBX& a, TCustomDIBX& b, bool subtract,
                   const std::function<LevelRow(int32_t y)>& levels);

}  // namespace mivo
