// Rotation and zoom about a pivot, by inverse mapping in 16.16 fixed point.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "graphics/blit.hpp"
#include "graphics/dibx.hpp"

namespace mivo {

namespace {

// Draws the base once and clears the pointer, so any later call does nothing.
void CopyBaseFirst(TCustomDIBX& dst, TCustomDIBX*& base) {
    if (base) dst.DrawAll(*base);
    base = nullptr;
}

// With a base, the target becomes the base first: in the same pass as the
// drawing when the turn-free row loop can read the base rows itself, else by
// copying it whole before anything is drawn.
void RunRotate(TCustomDIBX& dst, int32_t x, int32_t y, int blend, TCustomDIBX* mask, bool flip_v, bool flip_h,
               bool use_key, int angle, int32_t pivot_y, int32_t pivot_x, const TRect& src_rect,
               TCustomDIBX& source, int zoom_y, int zoom_x, TCustomDIBX* base = nullptr) {
    // Every way out before the drawing leaves the base copied.
    struct BaseGuard {
        TCustomDIBX& dst;
        TCustomDIBX*& base;
        // Runs on every return, which copies the base on any early exit. The paths that have
        // already produced the base clear the pointer first, so it is not copied twice.
        ~BaseGuard() { CopyBaseFirst(dst, base); }
    } guard{dst, base};
    // Zooms must be positive, and both surfaces must share a bit count of 8 or more.
    if (zoom_x <= 0 || zoom_y <= 0 || dst.IsEmpty() || source.IsEmpty()) return;
    if (dst.GetBitCount() < 8 || source.GetBitCount() != dst.GetBitCount()) return;
    // A mask must be an 8-bit surface.
    if (mask && (mask->GetBitCount() != 8 || mask->IsEmpty())) return;
    RowOp op;
    if (!RowOpForBlend(dst, blend, mask != nullptr, op)) return;
    TRect bounds = Bounds(source);
    // With a mask, only the area covered by both source and mask can be drawn.
    if (mask) bounds = Intersect(bounds, Bounds(*mask));
    const TRect s = Intersect(src_rect, bounds);
    if (s.IsEmpty()) return;
    const int64_t sw = s.Width(), sh = s.Height();

    // angle wraps at 256: 64 is a quarter turn, π/2.
    const double theta = double(angle & 255) * 2.0 * std::numbers::pi / 256.0;
    const double c = std::cos(theta), sn = std::sin(theta);
    // zoom 256 is 1.0 and 512 is 2.0.
    const double zx = zoom_x / 256.0, zy = zoom_y / 256.0;
    // Bounding box of the four transformed corners of the scaled source.
    double min_x = 1e300, min_y = 1e300, max_x = -1e300, max_y = -1e300;
    // The corners of the scaled source, shifted so the pivot is the origin: the pivot pixel lands
    // on (x, y).
    for (double cx : {0.0, sw * zx - 1.0})
        for (double cy : {0.0, sh * zy - 1.0}) {
            const double rx = cx - pivot_x * zx, ry = cy - pivot_y * zy;
            const double tx = x + rx * c - ry * sn, ty = y + rx * sn + ry * c;
            min_x = std::min(min_x, tx), max_x = std::max(max_x, tx);
            min_y = std::min(min_y, ty), max_y = std::max(max_y, ty);
        }
    const TRect area = dst.DrawingArea();
    auto clamp_to = [](double v, int32_t lo, int32_t hi) {
        return int32_t(std::clamp(std::trunc(v), double(lo), double(hi)));
    };
    // The max side gets +1 because the box end is exclusive. Everything is truncated and clamped
    // to the drawing area, so no pixel outside it is visited.
    const TRect box{clamp_to(min_x, area.left, area.right), clamp_to(min_y, area.top, area.bottom),
                    clamp_to(max_x + 1, area.left, area.right), clamp_to(max_y + 1, area.top, area.bottom)};
    if (box.IsEmpty()) return;

    // These are the inverse steps in 16.16: one destination pixel to the right moves the source by
    // (dux, dvx), one row down by (duy, dvy). With angle 0 and zoom_x 512, dux is 32768, half a
    // source pixel per destination pixel.
    const int64_t dux = int64_t(std::trunc(c / zx * 65536.0)), dvx = int64_t(std::trunc(-sn / zy * 65536.0));
    const int64_t duy = int64_t(std::trunc(sn / zx * 65536.0)), dvy = int64_t(std::trunc(c / zy * 65536.0));
    // The source position, in 16.16, of the box's top-left pixel: the pivot plus the box corner's
    // offset from (x, y) mapped back.
    int64_t row_u = int64_t(pivot_x) * 65536 + (int64_t(box.left) - x) * dux + (int64_t(box.top) - y) * duy;
    int64_t row_v = int64_t(pivot_y) * 65536 + (int64_t(box.left) - x) * dvx + (int64_t(box.top) - y) * dvy;

    SurfaceLock dl(&dst), sl(&source), ml(mask);
    if (!dl.Ok() || !sl.Ok() || !ml.Ok()) return;
    const int bits = dst.GetStoredBitCount();
    // The colour key applies only without a mask and compares channel bits only.
    const bool keyed = use_key && source.TransparentColor != -1 && !mask;
    const uint32_t key = uint32_t(source.TransparentColor) & op.channels.all;
    // No turn: a row reads one source row, left to right.
    const bool turn_free = duy == 0 && dvx == 0 && dux > 0 && FastRowsEnabled();
    const ComposeFn one_pass = base ? PickComposeFn(op) : nullptr;
    // One pass needs a compose function, the turn-free path, no key or mask, a separate base of
    // identical size and depth, and no clip. Otherwise the base is copied whole first.
    if (base && (!one_pass || !turn_free || keyed || mask || base == &dst || base->GetWidth() != dst.GetWidth() ||
                 base->GetHeight() != dst.GetHeight() || base->GetBitCount() != dst.GetBitCount() ||
                 !(dst.DrawingArea() == Bounds(dst))))
        CopyBaseFirst(dst, base);
    if (turn_free) {
        // Each row reads its source row at the same columns as every other
        // row, so the columns are found once and each row is gathered and
        // handed to the row loop in one piece.
        RowOp row_op = op;
        row_op.use_key = keyed;
        row_op.key = key;
        const RowFn fn = PickRowFn(row_op);
        const int b = dl.Bytes();
        std::vector<int32_t> cols;
        cols.reserve(size_t(box.right - box.left));
        int32_t first = box.right;
        int64_t u = row_u;
        // Since u only grows, the columns found form one run starting at destination column first.
        // Columns left of the source are skipped, and the loop stops at the first column past its
        // width.
        for (int32_t px = box.left; px < box.right; ++px, u += dux) {
            if (u < 0) continue;
            const int64_t iu = u >> 16;
            if (iu >= sw) break;
            if (cols.empty()) first = px;
            cols.push_back(int32_t(flip_h ? s.right - 1 - iu : s.left + iu));
        }
        const int32_t n = int32_t(cols.size());
        if (n == 0) return;
        // 4-byte pixels use the gather routine; other sizes are copied pixel by pixel.
        const GatherFn gather = b == 4 ? PickGatherRow32() : nullptr;
        std::vector<uint8_t> src_row(size_t(n) * size_t(b)), mask_row(static_cast<size_t>(n));
        SurfaceLock bl(base);
        if (!bl.Ok()) return;
        const size_t row_bytes = size_t(dst.GetWidth()) * size_t(b);
        // Rows the picture does not reach are the base's rows.
        auto base_rows = [&](int32_t from, int32_t to) {
            for (int32_t py = from; base && py < to; ++py) std::memcpy(dl.Row(py), bl.Row(py), row_bytes);
        };
        base_rows(0, box.top);
        base_rows(box.bottom, dst.GetHeight());
        for (int32_t py = box.top; py < box.bottom; ++py, row_v += dvy) {
            // Rows above or below the source keep the base row.
            if (row_v < 0 || (row_v >> 16) >= sh) {
                base_rows(py, py + 1);
                continue;
            }
            const int64_t iv = row_v >> 16;
            const int32_t sr = int32_t(flip_v ? s.bottom - 1 - iv : s.top + iv);
            if (gather)
                gather(src_row.data(), sl.Row(sr), cols.data(), n, source.GetWidth());
            else
                for (int32_t k = 0; k < n; ++k)
                    CopyPixel(src_row.data() + size_t(k) * size_t(b), sl.At(cols[size_t(k)], sr), b);
            if (mask)
                for (int32_t k = 0; k < n; ++k) mask_row[size_t(k)] = ml.Row(sr)[cols[size_t(k)]];
            if (!base) {
                fn(row_op, dl.At(first, py), src_row.data(), mask ? mask_row.data() : nullptr, n);
                continue;
            }
            // The base's row either side of the picture, and under it in one pass.
            std::memcpy(dl.Row(py), bl.Row(py), size_t(first) * size_t(b));
            one_pass(row_op, dl.At(first, py), bl.At(first, py), src_row.data(), nullptr, n);
            const size_t end = size_t(first + n) * size_t(b);
            std::memcpy(dl.Row(py) + end, bl.Row(py) + end, row_bytes - end);
        }
        // The base has been fully produced, so the guard must not copy it again.
        base = nullptr;
        return;
    }
    // The general path maps every box pixel back to the source and skips those that fall outside
    // it.
    for (int32_t py = box.top; py < box.bottom; ++py, row_u += duy, row_v += dvy) {
        int64_t u = row_u, v = row_v;
        uint8_t* drow = dl.Row(py);
        for (int32_t px = box.left; px < box.right; ++px, u += dux, v += dvx) {
            if (u < 0 || v < 0) continue;
            const int64_t iu = u >> 16, iv = v >> 16;
            if (iu >= sw || iv >= sh) continue;
            const int32_t sc = int32_t(flip_h ? s.right - 1 - iu : s.left + iu);
            const int32_t sr = int32_t(flip_v ? s.bottom - 1 - iv : s.top + iv);
            const uint32_t sp = LoadPixel(sl.Row(sr), sc, bits);
            if (keyed && (sp & op.channels.all) == key) continue;
            const uint32_t m = mask ? ml.Row(sr)[sc] : 0;
            const uint32_t d = LoadPixel(drow, px, bits);
            const uint32_t r = BlendPixel(op, d, sp, m);
            // Unchanged pixels are not stored.
            if (r != d) StorePixel(drow, px, bits, r);
        }
    }
}

}  // namespace

void TCustomDIBX::DrawRotate(int32_t x, int32_t y, int blend, bool flip_v, bool flip_h, bool use_key, int angle,
                             int32_t pivot_y, int32_t pivot_x, const TRect& src_rect, TCustomDIBX& source,
                             int zoom_y, int zoom_x) {
    RunRotate(*this, x, y, blend, nullptr, flip_v, flip_h, use_key, angle, pivot_y, pivot_x, src_rect, source,
              zoom_y, zoom_x);
}

void TCustomDIBX::DrawRotateOver(TCustomDIBX& base, int32_t x, int32_t y, int blend, bool flip_v, bool flip_h,
                                 bool use_key, int angle, int32_t pivot_y, int32_t pivot_x, const TRect& src_rect,
                                 TCustomDIBX& source, int zoom_y, int zoom_x) {
    RunRotate(*this, x, y, blend, nullptr, flip_v, flip_h, use_key, angle, pivot_y, pivot_x, src_rect, source,
              zoom_y, zoom_x, &base);
}

void TCustomDIBX::DrawRotateMask(int32_t x, int32_t y, int blend, TCustomDIBX& mask, bool flip_v, bool flip_h,
                                 int angle, int32_t pivot_y, int32_t pivot_x, const TRect& src_rect,
                                 TCustomDIBX& source, int zoom_y, int zoom_x) {
    // Masked drawing never uses the colour key.
    RunRotate(*this, x, y, blend, &mask, flip_v, flip_h, false, angle, pivot_y, pivot_x, src_rect, source, zoom_y,
              zoom_x);
}

}  // namespace mivo
