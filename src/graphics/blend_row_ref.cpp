// The plain per-pixel loop: the definition of every blend result.
#include "graphics/blend_row.hpp"

#include <algorithm>
#include <cstring>

namespace mivo {

// Returns the pixel's new value, where returning d means the pixel stays as it is. Keys and
// equality are compared only on the channel bits in `all`, so other bits never matter: with all =
// 0x00FFFFFF, a key of 0xFF000000 matches a source of 0.
uint32_t BlendPixel(const RowOp& op, uint32_t d, uint32_t s, uint32_t m) {
    const Channels& ch = op.channels;
    const uint32_t all = ch.all;
    switch (op.kind) {
        case RowKind::Copy:
            if (op.use_key && (s & all) == (op.key & all)) return d;
            return s;
        case RowKind::Alpha:
            if (op.use_key && (s & all) == (op.key & all)) return d;
            if (op.skip_equal && ((s ^ d) & all) == 0) return d;
            return ChannelAlpha(ch, d, s, op.weight);
        case RowKind::Add:
            if (op.use_key && (s & all) == (op.key & all)) return d;
            // The low bytes are added and capped at 255, ignoring weight and channels: 200 + 100
            // gives 255.
            if (op.add8_plain) return std::min<uint32_t>((d & 0xFF) + (s & 0xFF), 255);
            return ChannelAdd(ch, d, s, op.weight);
        case RowKind::Mask:
            if (m == 0) return d;
            if (m == 255) return s;
            if (((s ^ d) & all) == 0) return d;
            return ChannelAlpha(ch, d, s, m);
        case RowKind::MaskAlpha:
            if (m == 0) return d;
            // The weight is scaled by the mask: weight 255 and m 255 give (255 × 255) >> 8 = 254,
            // not full strength.
            return ChannelAlpha(ch, d, s, (op.weight * m) >> 8);
        case RowKind::MaskAdd:
            if (m == 0) return d;
            return ChannelAdd(ch, d, s, (op.weight * m) >> 8);
        case RowKind::FillAlpha:
            if (((op.colour ^ d) & all) == 0) return d;
            return ChannelAlpha(ch, d, op.colour, op.weight);
        // A weight of 256 makes (256 × s) >> 8 equal s, so each colour channel is added whole,
        // then capped at its mask.
        case RowKind::AddColor: return ChannelAdd(ch, d, op.colour, 256);
        case RowKind::SubColor: return ChannelSub(ch, d, op.colour);
        case RowKind::ColorMask: {
            if (m == 0) return d;
            if (((op.colour ^ d) & all) == 0) return d;
            // Full weight uses m directly, so m 255 copies the colour exactly; a lower weight is
            // scaled as MaskAlpha's is.
            const uint32_t w = op.weight >= 255 ? m : (op.weight * m) >> 8;
            return ChannelAlpha(ch, d, op.colour, w);
        }
    }
    // A kind outside the enum leaves the pixel unchanged.
    return d;
}

namespace {

// Puts B bytes into the low bits, first byte lowest; the bytes above B stay 0.
template <int B>
inline uint32_t Load(const uint8_t* p) {
    uint32_t v = 0;
    for (int i = 0; i < B; ++i) v |= uint32_t(p[i]) << (8 * i);
    return v;
}

template <int B>
inline void Store(uint8_t* p, uint32_t v) {
    for (int i = 0; i < B; ++i) p[i] = uint8_t(v >> (8 * i));
}

template <int B>
void RowLoop(const RowOp& op, uint8_t* dst, const uint8_t* src, const uint8_t* mask, int n) {
    // This relies on the enum's order: the kinds up to MaskAdd read src, while the colour kinds
    // after it never read it.
    const bool has_src = op.kind <= RowKind::MaskAdd;
    const bool has_mask = op.kind == RowKind::Mask || op.kind == RowKind::MaskAlpha ||
                          op.kind == RowKind::MaskAdd || op.kind == RowKind::ColorMask;
    for (int i = 0; i < n; ++i) {
        const uint32_t d = Load<B>(dst + size_t(i) * B);
        const uint32_t s = has_src ? Load<B>(src + size_t(i) * B) : 0;
        const uint32_t m = has_mask ? mask[i] : 0;
        const uint32_t r = BlendPixel(op, d, s, m);
        // Pixels the rule leaves unchanged are never written back.
        if (r != d) Store<B>(dst + size_t(i) * B, r);
    }
}

}  // namespace

void BlendRowReference(const RowOp& op, uint8_t* dst, const uint8_t* src, const uint8_t* mask, int n) {
    switch (op.bytes) {
        case 1: RowLoop<1>(op, dst, src, mask, n); break;
        case 2: RowLoop<2>(op, dst, src, mask, n); break;
        case 3: RowLoop<3>(op, dst, src, mask, n); break;
        // Any other size, 4 included, runs as 4 bytes.
        default: RowLoop<4>(op, dst, src, mask, n); break;
    }
}

// Every cols[c] must lie inside the row; `limit` is not read here.
void GatherRow32Reference(uint8_t* out, const uint8_t* row, const int32_t* cols, int32_t w, int32_t) {
    for (int32_t c = 0; c < w; ++c) std::memcpy(out + size_t(c) * 4, row + size_t(cols[c]) * 4, 4);
}

void StretchRow32Reference(uint8_t* out, const uint8_t* row, uint32_t step, int32_t n,
                           int32_t limit) {
    // `at` holds a 16.16 position. With step 0x18000 (1.5), k = 0, 1, 2 read pixels 0, 1 and 3,
    // and every index is capped at limit − 1.
    uint64_t at = 0;
    for (int32_t k = 0; k < n; ++k, at += step)
        std::memcpy(out + size_t(k) * 4,
                    row + std::min<uint64_t>(at >> 16, uint64_t(limit - 1)) * 4, 4);
}

void CopyPiecesPlain(uint8_t* row, const RowPiece* pieces, int count) {
    // Pieces are copied in order, so where they overlap the later one wins.
    for (int i = 0; i < count; ++i) std::memcpy(row + pieces[i].at, pieces[i].src, size_t(pieces[i].bytes));
}

}  // namespace mivo
