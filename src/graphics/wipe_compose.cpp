#include "graphics/wipe_compose.hpp"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "graphics/blit.hpp"

namespace mivo {

uint32_t Grey(const TCustomDIBX& target, int v) {
    v = std::clamp(v, 0, 255);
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
    if (!mask) return ComposeRows(target, base, op, over, MaskRowFn());
    SurfaceLock ml(mask);
    const int32_t mh = mask->GetHeight();
    if (!ml.Ok() || mask->GetWidth() < target.GetWidth() || mh < 1) return;
    ComposeRows(target, base, op, over, [&](int32_t y) { return ml.Row(y % mh); });
}

void ComposeRows(TCustomDIBX& target, TCustomDIBX& base, const RowOp* op, TCustomDIBX* over,
                 const MaskRowFn& mask_row) {
    if (target.IsEmpty()) return;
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
        if (&base != &target) std::memcpy(row, bl.Row(y), row_bytes);
        if (fn) fn(*op, row, o, m, w);
    }
}

bool LockThree(TCustomDIBX& target, TCustomDIBX& a, TCustomDIBX& b, uint8_t*& t0, uint8_t*& a0,
               uint8_t*& b0) {
    t0 = target.Lock(0, 0);
    a0 = a.Lock(0, 0);
    b0 = b.Lock(0, 0);
    if (t0 && a0 && b0) return true;
    UnlockThree(target, a, b);
    return false;
}

void UnlockThree(TCustomDIBX& target, TCustomDIBX& a, TCustomDIBX& b) {
    target.Unlock();
    a.Unlock();
    b.Unlock();
}

namespace {

// Four 32-bit pixels of 8-8-8 channels: A or B by four flags, then a grey
// added or subtracted with the byte-saturating instructions (each channel
// of a grey is the same byte). The fourth byte comes out 0.
int32_t ShiftedRow32(uint8_t* out, const uint8_t* a, const uint8_t* b, const uint8_t* use_b,
                     const uint8_t* v, int32_t w, bool subtract) {
    const __m128i zero = _mm_setzero_si128(), colour = _mm_set1_epi32(0x00FFFFFF);
    // Each of four bytes in all four bytes of its pixel's lane.
    auto spread = [](const uint8_t* p) {
        int32_t four;
        std::memcpy(&four, p, 4);
        const __m128i x = _mm_cvtsi32_si128(four);
        const __m128i pairs = _mm_unpacklo_epi8(x, x);
        return _mm_unpacklo_epi16(pairs, pairs);
    };
    int32_t x = 0;
    for (; x + 4 <= w; x += 4) {
        const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + size_t(x) * 4));
        const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + size_t(x) * 4));
        const __m128i keep_a = _mm_cmpeq_epi32(spread(use_b + x), zero);
        const __m128i s = _mm_or_si128(_mm_and_si128(keep_a, pa), _mm_andnot_si128(keep_a, pb));
        const __m128i g = _mm_and_si128(spread(v + x), colour);
        const __m128i r = subtract ? _mm_subs_epu8(s, g) : _mm_adds_epu8(s, g);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(x) * 4), _mm_and_si128(r, colour));
    }
    return x;
}

}  // namespace

void ComposeShiftedRow(const TCustomDIBX& target, uint8_t* __restrict out,
                       const uint8_t* __restrict a, const uint8_t* __restrict b,
                       const uint8_t* __restrict use_b, const uint8_t* __restrict v, int32_t w,
                       bool subtract, const std::vector<uint32_t>& greys) {
    const PixelFormat f = target.Format();
    const int bytes = f.BytesPerPixel();
    int32_t x = 0;
    if (bytes == 4 && f.red_mask == 0xFF0000 && f.green_mask == 0xFF00 && f.blue_mask == 0xFF &&
        FastRowsEnabled())
        x = ShiftedRow32(out, a, b, use_b, v, w, subtract);
    const Channels ch = f.GetChannels();
    for (; x < w; ++x) {
        const uint32_t s = LoadPixel(use_b[x] ? b : a, x, f.stored_bit_count);
        const uint32_t g = greys[v[x]];
        StorePixel(out, x, f.stored_bit_count,
                   subtract ? ChannelSub(ch, s, g) : ChannelAdd(ch, s, g, 256));
    }
}

}  // namespace mivo
