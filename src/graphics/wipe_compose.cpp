#include "graphics/wipe_compose.hpp"

#include <algorithm>
#include <cstring>

#include "graphics/blit.hpp"
#include "graphics/wipe_kinds.hpp"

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
    if (target.IsEmpty()) return;
    if (target.GetBitCount() < 8) {
        if (&base != &target) target.DrawAll(base);
        return;
    }
    SurfaceLock tl(&target), bl(&base), ol(over), ml(mask);
    if (!tl.Ok() || !bl.Ok() || !ol.Ok() || !ml.Ok()) return;
    const int32_t w = target.GetWidth(), mh = mask ? mask->GetHeight() : 1;
    if (mask && (mask->GetWidth() < w || mh < 1)) return;
    const size_t row_bytes = size_t(w) * size_t(tl.Bytes());
    const RowFn fn = op ? PickRowFn(*op) : nullptr;
    for (int32_t y = 0; y < target.GetHeight(); ++y) {
        uint8_t* row = tl.Row(y);
        if (&base != &target) std::memcpy(row, bl.Row(y), row_bytes);
        if (fn) fn(*op, row, over ? ol.Row(y) : nullptr, mask ? ml.Row(y % mh) : nullptr, w);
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

// Per byte of the three colour bytes: s + g saturating at 255 (the fourth
// byte comes out 0). Carries are kept inside each byte, so plain 32-bit
// operations do it and the compiler can run it on vectors.
inline uint32_t AddBytesSaturating(uint32_t s, uint32_t g) {
    constexpr uint32_t kHigh = 0x808080, kLow = 0x7F7F7F;
    s &= 0xFFFFFF;
    const uint32_t low = (s & kLow) + (g & kLow);
    const uint32_t sum = low ^ ((s ^ g) & kHigh);
    const uint32_t carry = ((s & g) | ((s | g) & ~sum)) & kHigh;
    return sum | ((carry << 1) - (carry >> 7));
}

}  // namespace

void ComposeShiftedRow(const TCustomDIBX& target, uint8_t* __restrict out,
                       const uint8_t* __restrict a, const uint8_t* __restrict b,
                       const uint8_t* __restrict use_b, const uint8_t* __restrict v, int32_t w,
                       bool subtract, const std::vector<uint32_t>& greys) {
    const PixelFormat f = target.Format();
    const int bytes = f.BytesPerPixel();
    if (bytes == 4 && f.red_mask == 0xFF0000 && f.green_mask == 0xFF00 && f.blue_mask == 0xFF) {
        // A grey of 8-8-8 channels is the same byte in each. Subtracting is
        // adding to the complement: max(s − g, 0) = 255 − min(255 − s + g, 255).
        const uint32_t flip = subtract ? 0xFFFFFF : 0;
        using Pixel = uint32_t __attribute__((may_alias));
        const Pixel* pa = reinterpret_cast<const Pixel*>(a);
        const Pixel* pb = reinterpret_cast<const Pixel*>(b);
        Pixel* po = reinterpret_cast<Pixel*>(out);
        ForEachPixel(w, [&](int32_t x) {
            const uint32_t pick = 0u - uint32_t(use_b[x] != 0);  // all ones for B
            const uint32_t s = ((pb[x] & pick) | (pa[x] & ~pick)) ^ flip;
            po[x] = (AddBytesSaturating(s, uint32_t(v[x]) * 0x010101u) ^ flip) & 0xFFFFFF;
        });
        return;
    }
    const Channels ch = f.GetChannels();
    for (int32_t x = 0; x < w; ++x) {
        const uint32_t s = LoadPixel(use_b[x] ? b : a, x, f.stored_bit_count);
        const uint32_t g = greys[v[x]];
        StorePixel(out, x, f.stored_bit_count,
                   subtract ? ChannelSub(ch, s, g) : ChannelAdd(ch, s, g, 256));
    }
}

}  // namespace mivo
