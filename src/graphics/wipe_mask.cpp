/*
 * Shared machinery for the mask wipes. DoPrepare sizes and clears the mask, then lets the kind
 * build its tables. Each render asks the kind to redraw the mask and draws nothing when the level
 * is unchanged. Otherwise it composes A and B either through the kind's direct path or through
 * MaskRowAt row by row.
 */
#include "graphics/wipe_mask.hpp"

#include <algorithm>
#include <cstring>

#include "graphics/blend_row.hpp"
#include "graphics/blit.hpp"
#include "graphics/wipe_compose.hpp"

namespace mivo {

void TWipeMask::SetParam(int index, int32_t value) {
    TCustomWipe::SetParam(index, index == 0   ? std::max(value, 2)
                                 : index == 1 ? std::max(value, 1)
                                              : value);
}

void TWipeOrderMask::SetParam(int index, int32_t value) {
    TCustomWipe::SetParam(index, index <= 1 ? std::max(value, 1) : value);
}

std::string TWipeMask::DoPrepare() {
    mask_.SetSize(W(), std::clamp(MaskHeight(), 1, H()), 8);
    ClearMask(0);
    // Reset so SetLevel reports a change on the first render for any level but -1.
    level_ = -1;
    return PrepareMask();
}

void TWipeMask::DoRender() {
    // A kind with a direct path has already drawn the frame inside ComposeDirect.
    if (!UpdateMask() || ComposeDirect()) return;
    const RowOp op = MaskRowOp(target_);
    ComposeRows(target_, a_, &op, &b_, [this](int32_t y) { return MaskRowAt(y); });
}

bool TWipeMask::ComposeRows32(const DirectRow& row) {
    if (!target_.Format().IsRgb32()) return false;
    SurfaceLock tl(&target_), al(&a_), bl(&b_);
    // A failed lock still returns true, so DoRender does not fall back to mask rows.
    if (!tl.Ok() || !al.Ok() || !bl.Ok()) return true;
    for (int32_t y = 0; y < H(); ++y) row(tl.Row(y), al.Row(y), bl.Row(y), y);
    return true;
}

bool TWipeMask::SetLevel(int64_t level) {
    if (level == level_) return false;
    level_ = level;
    return true;
}

void TWipeMask::ClearMask(uint8_t value) {
    TDIBSurface& m = mask_.Bitmap();
    std::memset(m.Bits(), value, m.ByteSize());
}

void TWipeMask::FillMask(int64_t left, int64_t top, int64_t right, int64_t bottom, uint8_t value) {
    const int64_t l = std::max<int64_t>(left, 0), r = std::min<int64_t>(right, mask_.GetWidth());
    const int64_t t = std::max<int64_t>(top, 0), b = std::min<int64_t>(bottom, MaskH());
    // Left -5 and right 3 on a width of 10 fills columns 0 to 2; an empty row range just skips the
    // loop.
    if (l >= r) return;
    for (int64_t y = t; y < b; ++y) std::memset(MaskRow(int32_t(y)) + l, value, size_t(r - l));
}

}  // namespace mivo
