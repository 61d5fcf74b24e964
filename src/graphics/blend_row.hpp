#pragma once
// One row of a drawing operation: the per-pixel rules of every copy, blend,
// mask and colour operation, applied to n pixels that are already clipped and
// mirrored. The plain reference loop defines the result; the SSE2 and AVX2
// loops for 32-bit rows give the same bytes.
#include <cstdint>

#include "graphics/pixel_format.hpp"

namespace mivo {

enum class RowKind : uint8_t {
    Copy,        // key; copy
    Alpha,       // key; skip equal (optional); alpha blend with weight
    Add,         // key; additive with weight
    Mask,        // m 0 skip, 255 copy, equal skipped, else alpha blend with m
    MaskAlpha,   // m 0 skip; w = (weight × m) >> 8; alpha blend
    MaskAdd,     // m 0 skip; w = (weight × m) >> 8; additive
    FillAlpha,   // colour; destination equal to colour skipped; alpha blend
    AddColor,    // colour added whole, saturating
    SubColor,    // colour subtracted, saturating at 0
    ColorMask,   // colour through mask m: m 0 skip, equal skipped, w = m or (weight × m) >> 8
};

struct RowOp {
    RowKind kind = RowKind::Copy;
    uint32_t weight = 255;    // alpha or amount, 0..255
    bool use_key = false;     // skip source pixels equal to key
    bool skip_equal = false;  // Alpha: skip pixels whose source equals the destination
    uint32_t key = 0;
    uint32_t colour = 0;      // native value for the colour kinds
    Channels channels;
    int bytes = 4;            // bytes per pixel: 1, 2, 3 or 4
    bool add8_plain = false;  // 8-bit Add: the two values are added whole
};

// Rows of bytes: dst and src hold n pixels of op.bytes each, mask n bytes
// (when the kind uses one). src is unused by the colour kinds.
using RowFn = void (*)(const RowOp& op, uint8_t* dst, const uint8_t* src, const uint8_t* mask, int n);

// The reference for every pixel size.
void BlendRowReference(const RowOp& op, uint8_t* dst, const uint8_t* src, const uint8_t* mask, int n);
// Packed loops for 32-bit rows with 8-8-8 channels (same results as the reference).
void BlendRow32Sse2(const RowOp& op, uint8_t* dst, const uint8_t* src, const uint8_t* mask, int n);
void BlendRow32Avx2(const RowOp& op, uint8_t* dst, const uint8_t* src, const uint8_t* mask, int n);
void BlendRow32Avx512(const RowOp& op, uint8_t* dst, const uint8_t* src, const uint8_t* mask, int n);
void BlendRow32Avx512Vbmi(const RowOp& op, uint8_t* dst, const uint8_t* src, const uint8_t* mask,
                          int n);
// The same loops with the destination read from `base` and every result
// written to `dst`: dst = base, then the rule, in one pass. base may be dst.
using ComposeFn = void (*)(const RowOp& op, uint8_t* dst, const uint8_t* base, const uint8_t* src,
                           const uint8_t* mask, int n);
void ComposeRow32Sse2(const RowOp& op, uint8_t* dst, const uint8_t* base, const uint8_t* src,
                      const uint8_t* mask, int n);
void ComposeRow32Avx2(const RowOp& op, uint8_t* dst, const uint8_t* base, const uint8_t* src,
                      const uint8_t* mask, int n);
void ComposeRow32Avx512(const RowOp& op, uint8_t* dst, const uint8_t* base, const uint8_t* src,
                        const uint8_t* mask, int n);
void ComposeRow32Avx512Vbmi(const RowOp& op, uint8_t* dst, const uint8_t* base, const uint8_t* src,
                            const uint8_t* mask, int n);
// out = (use_b[x] ? b : a) with the grey v[x] added (or subtracted) in each
// channel, saturating, the fourth byte 0, for 32-bit 8-8-8 rows; returns how
// many pixels were done from the start (the rest are the caller's). With
// AVX-512 the rows are made straight from levels instead (below).
using ShiftedFn = int (*)(uint8_t* out, const uint8_t* a, const uint8_t* b, const uint8_t* use_b,
                          const uint8_t* v, int n, bool subtract);
int ShiftedRow32Sse2(uint8_t* out, const uint8_t* a, const uint8_t* b, const uint8_t* use_b,
                     const uint8_t* v, int n, bool subtract);
int ShiftedRow32Avx2(uint8_t* out, const uint8_t* a, const uint8_t* b, const uint8_t* use_b,
                     const uint8_t* v, int n, bool subtract);
ShiftedFn PickShiftedRow32();
// The same with the flag and the grey made from a level L per pixel, clamped
// to 0 … 511: B beyond 255, grey min(L, 511 − L); L = g[x] + k from greys or
// L = k − d[x] from distances. Whole rows, AVX2 or AVX-512.
using ShiftedGreyLevelsFn = void (*)(uint8_t* out, const uint8_t* a, const uint8_t* b, const uint8_t* g,
                                     int16_t k, int n, bool subtract);
using ShiftedDistanceLevelsFn = void (*)(uint8_t* out, const uint8_t* a, const uint8_t* b, const uint16_t* d,
                                         int16_t k, int n, bool subtract);
void ShiftedGreyLevels32Avx2(uint8_t* out, const uint8_t* a, const uint8_t* b, const uint8_t* g, int16_t k,
                             int n, bool subtract);
void ShiftedDistanceLevels32Avx2(uint8_t* out, const uint8_t* a, const uint8_t* b, const uint16_t* d,
                                 int16_t k, int n, bool subtract);
void ShiftedGreyLevels32Avx512(uint8_t* out, const uint8_t* a, const uint8_t* b, const uint8_t* g, int16_t k,
                               int n, bool subtract);
void ShiftedDistanceLevels32Avx512(uint8_t* out, const uint8_t* a, const uint8_t* b, const uint16_t* d,
                                   int16_t k, int n, bool subtract);
// A row of B drawn over a row of A through the mask m = clamp(g[x] + k, 0,
// 255) by the Mask rule (0 keeps A, 255 takes B, equal pixels keep A, the
// rest blend), written whole to out; −256 ≤ k ≤ 256.
using MaskGreyFn = void (*)(uint8_t* out, const uint8_t* a, const uint8_t* b, const uint8_t* g, int32_t k, int n);
// The loop for this processor, or null with the reference loops forced.
MaskGreyFn PickMaskGreyRow32();
void MaskGreyRow32Sse2(uint8_t* out, const uint8_t* a, const uint8_t* b, const uint8_t* g, int32_t k, int n);
void MaskGreyRow32Avx2(uint8_t* out, const uint8_t* a, const uint8_t* b, const uint8_t* g, int32_t k, int n);
void MaskGreyRow32Avx512(uint8_t* out, const uint8_t* a, const uint8_t* b, const uint8_t* g, int32_t k, int n);
void MaskGreyRow32Avx512Vbmi(uint8_t* out, const uint8_t* a, const uint8_t* b, const uint8_t* g, int32_t k,
                              int n);
// Packed loops for 16-bit rows with 5-6-5 or 5-5-5 channels.
void BlendRow16Sse2(const RowOp& op, uint8_t* dst, const uint8_t* src, const uint8_t* mask, int n);
void BlendRow16Avx2(const RowOp& op, uint8_t* dst, const uint8_t* src, const uint8_t* mask, int n);

// out[c] = row[cols[c]] for 32-bit pixels, cols monotonic (a stretched
// row); no column reaches `limit`, and the row holds `limit` pixels.
using GatherFn = void (*)(uint8_t* out, const uint8_t* row, const int32_t* cols, int32_t w, int32_t limit);
void GatherRow32Reference(uint8_t* out, const uint8_t* row, const int32_t* cols, int32_t w, int32_t limit);
void GatherRow32Avx2(uint8_t* out, const uint8_t* row, const int32_t* cols, int32_t w, int32_t limit);
void GatherRow32Avx512(uint8_t* out, const uint8_t* row, const int32_t* cols, int32_t w, int32_t limit);
GatherFn PickGatherRow32();
// out[k] = row[min((k × step) >> 16, limit − 1)] for k < n, 32-bit pixels; n ×
// step must stay below 2^32 (a row shrunk onto n pixels).
using StretchFn = void (*)(uint8_t* out, const uint8_t* row, uint32_t step, int32_t n, int32_t limit);
// The loop for this processor, or null without AVX2 (or with the reference loops forced).
StretchFn PickStretchRow32();
void StretchRow32Reference(uint8_t* out, const uint8_t* row, uint32_t step, int32_t n, int32_t limit);
void StretchRow32Avx2(uint8_t* out, const uint8_t* row, uint32_t step, int32_t n, int32_t limit);
void StretchRow32Avx512(uint8_t* out, const uint8_t* row, uint32_t step, int32_t n, int32_t limit);

// A row put together from copies: each piece copies `bytes` bytes from src
// to byte `at` of the row, in order, so later pieces cover earlier ones.
struct RowPiece {
    int32_t at, bytes;
    const uint8_t* src;
};
void CopyPiecesPlain(uint8_t* row, const RowPiece* pieces, int count);
// The same without a call per piece: short pieces are the rule. AVX-512 only.
void CopyPiecesAvx512(uint8_t* row, const RowPiece* pieces, int count);
// out[x] = b[x] where the mask byte m[x] is not 0, else a[x], for 32-bit
// pixels: a choice in vectors with no test per group of pixels, for masks
// whose two levels alternate within most groups. AVX2 or AVX-512.
using SelectFn = void (*)(uint8_t* out, const uint8_t* a, const uint8_t* b, const uint8_t* m, int n);
// The loop for this processor, or null without AVX2 (or with the reference loops forced).
SelectFn PickSelectRow32();
void SelectRow32Avx2(uint8_t* out, const uint8_t* a, const uint8_t* b, const uint8_t* m, int n);
void SelectRow32Avx512(uint8_t* out, const uint8_t* a, const uint8_t* b, const uint8_t* m, int n);

// The vector sets the row loops come in, oldest first.
enum class VectorSet { kSse2, kAvx2, kAvx512, kAvx512Vbmi };
// The newest set this processor has.
VectorSet CpuVectorSet();
// Makes the loops stop at `newest` (or the processor's own newest, if older):
// the loops older processors run are then tested and measured on this one.
void CapVectorSet(VectorSet newest);

// What the processor has, within the cap.
bool CpuHasAvx2();
bool CpuHasAvx512();      // F, BW and VL
bool CpuHasAvx512Vbmi();  // those and VBMI
// The fastest row function for the op's pixel size on this processor.
RowFn PickRowFn(const RowOp& op);
// The one-pass loop for the op on this processor, or null when the op's
// pixels have none (copy the base row, then run PickRowFn's loop).
ComposeFn PickComposeFn(const RowOp& op);
// Forces the reference loops everywhere (tests of the fast paths use it to
// make golden pictures both ways).
void SetFastRowsEnabled(bool enabled);
bool FastRowsEnabled();

// Per-pixel channel rules, shared by the reference loop and the tails of the
// packed loops.
inline uint32_t ChannelAlpha(const Channels& ch, uint32_t d, uint32_t s, uint32_t w) {
    uint32_t r = 0;
    for (int i = 0; i < ch.count; ++i) {
        const uint64_t m = ch.mask[i];
        r |= uint32_t((((255 - w) * (d & m) + uint64_t(w) * (s & m)) >> 8) & m);
    }
    return r;
}

// w may be 256: the colour channel is added whole.
inline uint32_t ChannelAdd(const Channels& ch, uint32_t d, uint32_t s, uint32_t w) {
    uint32_t r = 0;
    for (int i = 0; i < ch.count; ++i) {
        const uint64_t m = ch.mask[i];
        const uint64_t v = (d & m) + (((uint64_t(w) * (s & m)) >> 8) & m);
        r |= uint32_t(v > m ? m : v);
    }
    return r;
}

inline uint32_t ChannelSub(const Channels& ch, uint32_t d, uint32_t s) {
    uint32_t r = 0;
    for (int i = 0; i < ch.count; ++i) {
        const uint32_t m = ch.mask[i];
        const uint32_t a = d & m, b = s & m;
        r |= a > b ? a - b : 0;
    }
    return r;
}

// The result of one pixel under op (src and m as the kind needs).
uint32_t BlendPixel(const RowOp& op, uint32_t d, uint32_t s, uint32_t m);

}  // namespace mivo
