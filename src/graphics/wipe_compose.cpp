/*
 * Builds the row rules a wipe uses and runs them over whole frames. ComposeRows fills each target
 * row from the base and applies a RowOp with optional rows from another picture and a mask.
 * ComposeLevels picks A or B per pixel and lightens or darkens it by a grey derived from a level
 * of 0…511. Each locks every surface it reads or writes and returns without drawing if a lock
 * fails. Vector loops are used for 32-bit 8-8-8 targets, and scalar loops finish whatever pixels
 * they leave.
 */
#include "graphics/wipe_compose.hpp"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "graphics/blit.hpp"

namespace mivo {

uint32_t Grey(const TCustomDIBX& target, int v) {
    v = std::clamp(v, 0, 255);
    // v | v << 8 | v << 16 is RGB(v, v, v) in 0x00BBGGRR; e.g. 300 clamps to 255, which is white.
    return uint32_t(target.ColorToPixel(v | v << 8 | v << 16));
}

RowOp AlphaRowOp(const TCustomDIBX& target, int alpha) {
    RowOp op = MakeRowOp(target, RowKind::Alpha, uint32_t(std::clamp(alpha, 0, 255)));
    op.skip_equal = true;
    return op;
}

RowOp GreyRowOp(const TCustomDIBX& target, int v, bool subtract) {
    RowOp op = MakeRowOp(target, subtract ? RowKind::SubColor : RowKind::AddColor);
    op.colour = Grey(target, v);
    return op;
}

RowOp MaskRowOp(const TCustomDIBX& target) {
    return MakeRowOp(target, RowKind::Mask);
}

void ComposeRows(TCustomDIBX& target, TCustomDIBX& base, const RowOp* op, TCustomDIBX* over,
                 TCustomDIBX* mask) {
    // Without a mask surface the other overload runs with an empty mask function, so no mask row
    // is read.
    if (!mask) return ComposeRows(target, base, op, over, MaskRowFn());
    SurfaceLock ml(mask);
    const int32_t mh = mask->GetHeight();
    // A failed lock, a mask narrower than the target or one with no rows leaves the target
    // untouched; rows repeat through y % mh, so with a 4-row mask target row 5 uses mask row 1.
    if (!ml.Ok() || mask->GetWidth() < target.GetWidth() || mh < 1) return;
    ComposeRows(target, base, op, over, [&](int32_t y) { return ml.Row(y % mh); });
}

void ComposeRows(TCustomDIBX& target, TCustomDIBX& base, const RowOp* op, TCustomDIBX* over,
                 const MaskRowFn& mask_row) {
    if (target.IsEmpty()) return;
    // Targets under 8 bits get only the base copied; the row rule is not applied to them.
    if (target.GetBitCount() < 8) {
        if (&base != &target) target.DrawAll(base);
        return;
    }
    SurfaceLock tl(&target), bl(&base), ol(over);
    if (!tl.Ok() || !bl.Ok() || !ol.Ok()) return;
    const int32_t w = target.GetWidth();
    const size_t row_bytes = size_t(w) * size_t(tl.Bytes());
    const RowFn fn = op ? PickRowFn(*op) : nullptr;
    // One pass per row where the pixels have a loop that reads the base row
    // itself; otherwise the base row is copied first and blended in place.
    const ComposeFn one_pass = op && &base != &target ? PickComposeFn(*op) : nullptr;
    for (int32_t y = 0; y < target.GetHeight(); ++y) {
        uint8_t* row = tl.Row(y);
        const uint8_t* m = mask_row ? mask_row(y) : nullptr;
        const uint8_t* o = over ? ol.Row(y) : nullptr;
        if (one_pass) {
            one_pass(*op, row, bl.Row(y), o, m, w);
            continue;
        }
        // When base is the target the row already holds the base, so only the rule runs, in place.
        if (&base != &target) std::memcpy(row, bl.Row(y), row_bytes);
        if (fn) fn(*op, row, o, m, w);
    }
}

namespace {

// Eight 16-bit levels to eight flags and eight greys.
inline void SplitEight(__m128i level, uint8_t* use_b, uint8_t* v) {
    // Levels are clamped to 0…511; the grey is min(L, 511 − L) and the flag marks L > 255. E.g. L
    // = 300 sets the flag with grey 211.
    level = _mm_min_epi16(_mm_max_epi16(level, _mm_setzero_si128()), _mm_set1_epi16(511));
    const __m128i grey = _mm_min_epi16(level, _mm_sub_epi16(_mm_set1_epi16(511), level));
    const __m128i flag = _mm_cmpgt_epi16(level, _mm_set1_epi16(255));
    // packs narrows the 0 / −1 flags to bytes 0x00 / 0xFF and packus the greys to unsigned bytes;
    // only the low eight bytes of each are stored.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(use_b), _mm_packs_epi16(flag, flag));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(v), _mm_packus_epi16(grey, grey));
}

inline void SplitOne(int32_t level, uint8_t* use_b, uint8_t* v) {
    level = std::clamp(level, 0, 511);
    *use_b = uint8_t(level > 255);
    *v = uint8_t(std::min(level, 511 - level));
}

void SplitDistanceLevels(uint8_t* use_b, uint8_t* v, const uint16_t* n, int32_t w, int16_t b) {
    int32_t x = 0;
    for (; x + 8 <= w; x += 8)
        SplitEight(_mm_sub_epi16(_mm_set1_epi16(b),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(n + x))),
                   use_b + x, v + x);
    // Tail pixels follow the same rule; k − d is cut to 16 bits as the vector lanes' subtraction
    // is.
    for (; x < w; ++x) SplitOne(int16_t(b - int16_t(n[x])), use_b + x, v + x);
}

void SplitGreyLevels(uint8_t* use_b, uint8_t* v, const uint8_t* g, int32_t w, int16_t k) {
    int32_t x = 0;
    for (; x + 8 <= w; x += 8) {
        const __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(g + x));
        // The eight grey bytes are widened to 16-bit lanes before k is added, so the sum is not
        // cut to a byte.
        SplitEight(_mm_add_epi16(_mm_unpacklo_epi8(eight, _mm_setzero_si128()), _mm_set1_epi16(k)),
                   use_b + x, v + x);
    }
    for (; x < w; ++x) SplitOne(g[x] + k, use_b + x, v + x);
}

// One row of ComposeLevels from its flags and greys.
void ShiftedRow(const PixelFormat& f, uint8_t* __restrict out, const uint8_t* __restrict a,
                const uint8_t* __restrict b, const uint8_t* __restrict use_b,
                const uint8_t* __restrict v, int32_t w, bool subtract,
                const std::vector<uint32_t>& greys) {
    int32_t x = 0;
    // A vector row routine, when one is offered, returns how many pixels it finished, and the
    // scalar loop carries on from that pixel.
    if (f.IsRgb32())
        if (const ShiftedFn fn = PickShiftedRow32()) x = fn(out, a, b, use_b, v, w, subtract);
    const Channels ch = f.GetChannels();
    for (; x < w; ++x) {
        const uint32_t s = LoadPixel(use_b[x] ? b : a, x, f.stored_bit_count);
        const uint32_t g = greys[v[x]];
        // Each pixel takes A or B by its flag and adds or subtracts the native value of its grey
        // channel by channel.
        StorePixel(out, x, f.stored_bit_count,
                   subtract ? ChannelSub(ch, s, g) : ChannelAdd(ch, s, g, 256));
    }
}

}  // namespace

void ComposeLevels(TCustomDIBX& target, TCustomDIBX& a, TCustomDIBX& b, bool subtract,
                   const std::function<LevelRow(int32_t y)>& levels) {
    const int32_t w = target.GetWidth();
    // Targets under 8 bits are left as they are.
    if (target.GetBitCount() < 8) return;
    SurfaceLock tl(&target), al(&a), bl(&b);
    if (!tl.Ok() || !al.Ok() || !bl.Ok()) return;
    const PixelFormat f = target.Format();
    // Sixteen or eight pixels a step straight from the levels where the
    // processor can; otherwise each row's flags and greys are split out first.
    if (f.IsRgb32() && FastRowsEnabled() && CpuHasAvx2()) {
        const bool wide = CpuHasAvx512();
        const ShiftedGreyLevelsFn from_greys =
            wide ? ShiftedGreyLevels32Avx512 : ShiftedGreyLevels32Avx2;
        const ShiftedDistanceLevelsFn from_distances =
            wide ? ShiftedDistanceLevels32Avx512 : ShiftedDistanceLevels32Avx2;
        for (int32_t y = 0; y < target.GetHeight(); ++y) {
            const LevelRow row = levels(y);
            if (row.grey)
                from_greys(tl.Row(y), al.Row(y), bl.Row(y), row.grey, row.k, w, subtract);
            else
                from_distances(tl.Row(y), al.Row(y), bl.Row(y), row.distance, row.k, w, subtract);
        }
        return;
    }
    // The 256 greys are converted to the target's native values once per call, indexed by the grey
    // level.
    std::vector<uint32_t> greys(256);
    for (int v = 0; v < 256; ++v) greys[size_t(v)] = Grey(target, v);
    // The flag and grey buffers are sized to the width and reused for every row.
    std::vector<uint8_t> use_b(static_cast<size_t>(w)), v(static_cast<size_t>(w));
    for (int32_t y = 0; y < target.GetHeight(); ++y) {
        const LevelRow row = levels(y);
        // A row with a grey pointer gives levels g[x] + k; otherwise its distances give k − d[x].
        if (row.grey)
            SplitGreyLevels(use_b.data(), v.data(), row.grey, w, row.k);
        else
            SplitDistanceLevels(use_b.data(), v.data(), row.distance, w, row.k);
        ShiftedRow(f, tl.Row(y), al.Row(y), bl.Row(y), use_b.data(), v.data(), w, subtract, greys);
    }
}

}  // namespace mivo
