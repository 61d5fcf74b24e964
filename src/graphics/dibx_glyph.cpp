// Glyph and indexed sources: supersampled 1-bit and multi-colour glyphs,
// 4-bit and 8-bit indices through colour tables.
#include <algorithm>
#include <array>
#include <memory>

#include "graphics/blit.hpp"
#include "graphics/dibx.hpp"

namespace mivo {

namespace {

// Calls fn(dest row pointer, dest x, source x, source y) for every pixel of a
// clipped copy-type operation from `source` (any bit count) onto dst (8 bits
// or more).
template <class Fn>
void ForEachPixel(TCustomDIBX& dst, TCustomDIBX& source, int32_t x, int32_t y, const TRect& src_rect, bool flip_v,
                  bool flip_h, const Fn& fn) {
    // Destinations under 8 bits are left alone, so fn always gets whole-byte pixels. ClipCopy fits
    // the copy to the drawing area and the source bounds and fills g with the destination origin,
    // size and row/column mapping, flips included. False means nothing is left to draw.
    if (dst.IsEmpty() || source.IsEmpty() || dst.GetBitCount() < 8) return;
    BlitGeometry g;
    if (!ClipCopy(dst.DrawingArea(), x, y, src_rect, Bounds(source), flip_h, flip_v, g)) return;
    // Both surfaces stay locked for the whole pass. If either lock fails, nothing is drawn.
    SurfaceLock dl(&dst), sl(&source);
    if (!dl.Ok() || !sl.Ok()) return;
    for (int32_t r = 0; r < g.h; ++r) {
        uint8_t* drow = dl.Row(g.dy + r);
        const uint8_t* srow = sl.Row(g.SourceRow(r));
        for (int32_t c = 0; c < g.w; ++c) fn(drow, g.dx + c, srow, g.SourceCol(c));
    }
}

// Supersampled sources: one destination pixel per factor × factor block of
// the source rectangle. count(block column, block row, counts) fills the ink
// count per colour; the pixel mixes the inks over the destination by their
// share of the block.
template <class Count>
void DrawSupersampled(TCustomDIBX& dst, TCustomDIBX& source, int32_t x, int32_t y, int factor, int alpha,
                      bool flip_v, bool flip_h, const TRect& src_rect, const std::vector<uint32_t>& colours,
                      const Count& count) {
    // factor is capped at 16, so a block holds at most 256 source pixels and every count stays
    // within area. An alpha of 0 or less draws nothing.
    if (factor < 1 || factor > 16 || alpha <= 0 || dst.IsEmpty() || source.IsEmpty() || dst.GetBitCount() < 8)
        return;
    const TRect s = Intersect(src_rect, Bounds(source));
    if (s.IsEmpty()) return;
    // Only whole blocks count: a source 10 pixels wide at factor 3 gives 3 destination pixels, and
    // its last column is never read. The grid is 0-based, so clipping and flipping work in block
    // units, and s.left and s.top are added back when reading.
    const TRect blocks{0, 0, int32_t(s.Width() / factor), int32_t(s.Height() / factor)};
    BlitGeometry g;
    if (!ClipCopy(dst.DrawingArea(), x, y, blocks, blocks, flip_h, flip_v, g)) return;
    SurfaceLock dl(&dst), sl(&source);
    if (!dl.Ok() || !sl.Ok()) return;
    const Channels ch = dst.Format().GetChannels();
    const int bits = dst.GetStoredBitCount();
    // The ink counts of one block never add up to more than area, so area − inked below never goes
    // negative.
    const uint32_t area = uint32_t(factor * factor);
    std::vector<uint32_t> counts(colours.size());
    for (int32_t r = 0; r < g.h; ++r) {
        uint8_t* drow = dl.Row(g.dy + r);
        const int32_t sy0 = s.top + g.SourceRow(r) * factor;
        for (int32_t c = 0; c < g.w; ++c) {
            const int32_t sx0 = s.left + g.SourceCol(c) * factor;
            std::fill(counts.begin(), counts.end(), 0u);
            count(sl, sx0, sy0, counts);
            uint32_t inked = 0;
            for (uint32_t& n : counts) {
                // Below 255 each count is scaled by alpha/256. With factor 4 (area 16), 12 inked
                // pixels at alpha 128 become 6. At 255 and above the counts are used as they are.
                if (alpha < 255) n = (uint32_t(alpha) * n) >> 8;
                inked += n;
            }
            // A block with no ink leaves its destination pixel untouched.
            if (inked == 0) continue;
            const uint32_t d = LoadPixel(drow, g.dx + c, bits);
            uint32_t out = 0;
            // Each channel, still in place, is a weighted mean: the destination keeps the uninked
            // share and each colour gets its count. With area 16, 6 pixels inked by red 255 over
            // red 0 give 255·6/16 = 95. The sums are 64-bit because a high channel times 256 does
            // not fit in 32 bits.
            for (int i = 0; i < ch.count; ++i) {
                const uint64_t m = ch.mask[i];
                uint64_t sum = (d & m) * (area - inked);
                for (size_t k = 0; k < colours.size(); ++k) sum += (colours[k] & m) * counts[k];
                out |= uint32_t((sum / area) & m);
            }
            StorePixel(drow, g.dx + c, bits, out);
        }
    }
}

}  // namespace

void TCustomDIBX::DrawMono(int32_t x, int32_t y, int factor, int alpha, bool flip_v, bool flip_h, uint32_t colour,
                           const TRect& src_rect, TCustomDIBX& source) {
    // Only 1-bit sources are drawn.
    if (source.GetBitCount() != 1) return;
    DrawSupersampled(*this, source, x, y, factor, alpha, flip_v, flip_h, src_rect, {colour},
                     [factor](const SurfaceLock& sl, int32_t sx0, int32_t sy0, std::vector<uint32_t>& counts) {
                         // The 0 bits in the factor × factor block from (sx0, sy0) are counted
                         // against the single colour.
                         uint32_t zeros = 0;
                         for (int32_t v = 0; v < factor; ++v) {
                             const uint8_t* row = sl.Row(sy0 + v);
                             for (int32_t u = 0; u < factor; ++u) zeros += LoadPixel(row, sx0 + u, 1) == 0;
                         }
                         counts[0] = zeros;
                     });
}

void TCustomDIBX::DrawMonoColors(int32_t x, int32_t y, int factor, int alpha, bool flip_v, bool flip_h,
                                 const std::vector<uint32_t>& colours, const TRect& src_rect, TCustomDIBX& source) {
    // Needs an 8-bit source and at least one colour.
    if (source.GetBitCount() != 8 || colours.empty()) return;
    DrawSupersampled(*this, source, x, y, factor, alpha, flip_v, flip_h, src_rect, colours,
                     [factor](const SurfaceLock& sl, int32_t sx0, int32_t sy0, std::vector<uint32_t>& counts) {
                         for (int32_t v = 0; v < factor; ++v) {
                             // Index i counts toward colours[i − 1]. Indices beyond the list are
                             // ignored like 0, so the destination shows through there.
                             const uint8_t* row = sl.Row(sy0 + v) + sx0;
                             for (int32_t u = 0; u < factor; ++u)
                                 if (row[u] != 0 && row[u] <= counts.size()) ++counts[row[u] - 1u];
                         }
                     });
}

void TCustomDIBX::DrawNibbles(int32_t x, int32_t y, const uint32_t* table16, int blend, bool flip_v, bool flip_h,
                              const TRect& src_rect, TCustomDIBX& source) {
    if (blend <= 0 || !table16 || source.GetBitCount() != 4) return;
    // Only the channel layout of this row op is used.
    const RowOp base = MakeRowOp(*this, RowKind::Copy);
    const Channels ch = base.channels;
    const int bits = GetStoredBitCount();
    const int32_t key = source.TransparentColor;
    ForEachPixel(*this, source, x, y, src_rect, flip_v, flip_h,
                 [&](uint8_t* drow, int32_t dx, const uint8_t* srow, int32_t sx) {
                     const uint32_t index = LoadPixel(srow, sx, 4);
                     // The index equal to the source's TransparentColor is skipped. A key of −1
                     // matches no index, since indices run 0 to 15.
                     if (int32_t(index) == key) return;
                     const uint32_t colour = table16[index];
                     const uint32_t d = LoadPixel(drow, dx, bits);
                     uint32_t r;
                     // blend 255 stores the table colour. 256 and above add (blend & 255) of it,
                     // so 384 adds at 128. 1 to 254 blend at that alpha.
                     if (blend == 255) {
                         r = colour;
                     } else if (blend >= 256) {
                         // Adding black, or adding onto a pixel whose channels are all full,
                         // changes nothing, so the write is skipped.
                         if ((colour & ch.all) == 0 || (d & ch.all) == ch.all) return;
                         r = ChannelAdd(ch, d, colour, uint32_t(blend & 255));
                     } else {
                         // A colour equal to the destination would blend to itself, so it is
                         // skipped.
                         if (((colour ^ d) & ch.all) == 0) return;
                         r = ChannelAlpha(ch, d, colour, uint32_t(blend));
                     }
                     StorePixel(drow, dx, bits, r);
                 });
}

void TCustomDIBX::DrawIndexedAdd(int32_t x, int32_t y, const uint32_t* table256, int amount, bool flip_v,
                                 bool flip_h, const TRect& src_rect, TCustomDIBX& source) {
    if (amount <= 0 || !table256 || source.GetBitCount() != 8) return;
    const Channels ch = Format().GetChannels();
    const int bits = GetStoredBitCount();
    const int32_t key = source.TransparentColor;
    // Amounts above 255 add at full strength.
    const uint32_t w = uint32_t(std::min(amount, 255));
    ForEachPixel(*this, source, x, y, src_rect, flip_v, flip_h,
                 [&](uint8_t* drow, int32_t dx, const uint8_t* srow, int32_t sx) {
                     const uint32_t index = srow[sx];
                     // Every index up to the key is skipped, not only the equal one. With key 3,
                     // indices 0–3 are not drawn; with key −1, all are drawn.
                     if (int32_t(index) <= key) return;
                     StorePixel(drow, dx, bits, ChannelAdd(ch, LoadPixel(drow, dx, bits), table256[index], w));
                 });
}

void TCustomDIBX::StretchIndexed(const TRect& dest, TCustomDIBX& source, const uint32_t* table256, int amount,
                                 bool flip_v, bool flip_h, const TRect& src_rect) {
    if (amount <= 0 || !table256 || source.GetBitCount() != 8 || GetBitCount() < 8) return;
    const TRect s = Intersect(src_rect, Bounds(source));
    if (s.IsEmpty()) return;
    // The indices become colours of this surface's format (0 where an index
    // is not drawn: adding 0 changes nothing), then scale additively. The
    // colours are made row by row into a surface kept for the next call (a
    // fire draws every frame).
    static thread_local std::unique_ptr<TDIBX> kept;
    // The kept surface is reused only while its size and bit count match this call. Otherwise it
    // is rebuilt, and each thread keeps its own.
    const int32_t w = int32_t(s.Width()), h = int32_t(s.Height());
    if (!kept || kept->GetWidth() != w || kept->GetHeight() != h ||
        kept->GetBitCount() != GetBitCount())
        kept = std::make_unique<TDIBX>(w, h, GetBitCount());
    TDIBX& colours = *kept;
    uint32_t table[256];
    // The same rule as DrawIndexedAdd: indices up to TransparentColor become 0 and so add nothing.
    for (int i = 0; i < 256; ++i) table[i] = i > source.TransparentColor ? table256[i] : 0;
    const int bits = colours.GetStoredBitCount();
    for (int32_t v = 0; v < h; ++v) {
        const uint8_t* in = source.Lock(s.left, s.top + v);
        uint8_t* out = colours.Lock(0, v);
        // A row whose lock fails keeps what the kept surface held before.
        if (!in || !out) continue;
        // 32-bit and 16-bit stored pixels are written directly. Other formats go through SetPixel.
        if (bits == 32) {
            auto* o = reinterpret_cast<uint32_t*>(out);
            for (int32_t u = 0; u < w; ++u) o[u] = table[in[u]];
        } else if (bits == 16) {
            auto* o = reinterpret_cast<uint16_t*>(out);
            for (int32_t u = 0; u < w; ++u) o[u] = uint16_t(table[in[u]]);
        } else {
            for (int32_t u = 0; u < w; ++u) colours.SetPixel(u, v, table[in[u]]);
        }
    }
    // The whole kept surface is the source, and no key is needed because undrawn indices are 0.
    StretchDrawAdd(dest, colours, amount, flip_v, flip_h, false, Bounds(colours));
}

}  // namespace mivo
