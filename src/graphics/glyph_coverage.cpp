#include "graphics/glyph_coverage.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "graphics/blit.hpp"

namespace mivo {

namespace {

bool IsCoverage(const TCustomDIBX& s) { return !s.IsEmpty() && s.GetBitCount() == 8; }

// Calls row_fn(y, left, coverage, n) for every row of the picture placed at
// (x, y) that falls inside `area`: the n coverage values from column `left`.
template <class RowFn>
void ForEachCoveredRow(const TRect& area, int32_t x, int32_t y, TCustomDIBX& cov,
                       const RowFn& row_fn) {
    const TRect r = Intersect(area, MakeRect(x, y, cov.GetWidth(), cov.GetHeight()));
    if (r.IsEmpty()) return;
    SurfaceLock cl(&cov);
    if (!cl.Ok()) return;
    for (int32_t ty = r.top; ty < r.bottom; ++ty)
        row_fn(ty, r.left, cl.Row(ty - y) + (r.left - x), int32_t(r.Width()));
}

// Writes of an alpha-only operation: rule(old alpha, coverage) → new alpha
// for every pixel of the picture's rectangle. The rules leave an alpha
// under no coverage as it was unless they mean to, so whole rows go
// through them and the compiler can run them many pixels at a time.
template <class Rule>
void PaintAlpha(TCustomDIBX& alpha, int32_t x, int32_t y, TCustomDIBX& cov, const Rule& rule) {
    if (!IsCoverage(alpha) || !IsCoverage(cov)) return;
    SurfaceLock al(&alpha);
    if (!al.Ok()) return;
    ForEachCoveredRow(alpha.DrawingArea(), x, y, cov,
                      [&](int32_t ty, int32_t left, const uint8_t* c, int32_t n) {
                          uint8_t* a = al.Row(ty) + left;
                          for (int32_t i = 0; i < n; ++i) a[i] = rule(a[i], c[i]);
                      });
}

// Writes of a colour-only operation where coverage is not 0: pixel(coverage)
// → new pixel (what was there does not matter).
template <class Pixel>
void PaintColour(TCustomDIBX& colour, int32_t x, int32_t y, TCustomDIBX& cov, const Pixel& pixel) {
    if (!TakesGlyphColour(colour) || !IsCoverage(cov)) return;
    SurfaceLock dl(&colour);
    if (!dl.Ok()) return;
    const int bits = colour.GetStoredBitCount();
    ForEachCoveredRow(colour.DrawingArea(), x, y, cov,
                      [&](int32_t ty, int32_t left, const uint8_t* c, int32_t n) {
                          uint8_t* row = dl.Row(ty);
                          if (bits == 32) {
                              // Whole words, every one written (the old one again where there
                              // is no coverage), so the loop runs many pixels at a time; a
                              // stored 32-bit pixel's top byte is 0.
                              uint8_t* at = row + 4 * size_t(left);
                              for (int32_t i = 0; i < n; ++i) {
                                  uint32_t v;
                                  std::memcpy(&v, at + 4 * size_t(i), 4);
                                  v = c[i] != 0 ? pixel(c[i]) & 0x00FFFFFFu : v;
                                  std::memcpy(at + 4 * size_t(i), &v, 4);
                              }
                              return;
                          }
                          for (int32_t i = 0; i < n; ++i)
                              if (c[i] != 0) StorePixel(row, left + i, bits, pixel(c[i]));
                      });
}

// n / 255 for 0 <= n <= 255 * 255, without a division.
inline uint32_t Div255(uint32_t n) {
    return (n + 1 + (n >> 8)) >> 8;
}

// n / g for 0 <= n <= 255 * 255 and 1 <= g <= 255, by a multiplication with
// a reciprocal rounded up (exact over that whole range).
struct Reciprocals {
    std::array<uint32_t, 256> r{};
    constexpr Reciprocals() {
        for (uint32_t g = 1; g < 256; ++g) r[g] = ((1u << 24) + g - 1) / g;
    }
    uint32_t Div(uint32_t n, uint32_t g) const { return uint32_t((uint64_t(n) * r[g]) >> 24); }
};
constexpr Reciprocals kReciprocals;

// The surfaces an Over writes, locked once: the drawing area of the colour
// surface, cut to the alpha surface so both pixels exist. Pixels of 8-8-8
// channels in 32 bits (what the screen's text surfaces are) take a path of
// whole-word loads and stores and no divisions; every other format goes
// channel by channel. Both give the same values.
class OverTarget {
public:
  OverTarget(TCustomDIBX& colour, TCustomDIBX& alpha)
      : cl_(&colour),
        al_(&alpha),
        bits_(colour.GetStoredBitCount()),
        ch_(colour.Format().GetChannels()),
        rgb32_(colour.Format().IsRgb32()) {
      if (TakesGlyphColour(colour) && IsCoverage(alpha) && cl_.Ok() && al_.Ok())
          area_ = Intersect(colour.DrawingArea(), TRect{0, 0, alpha.GetWidth(), alpha.GetHeight()});
  }
    const TRect& Area() const { return area_; }
    uint8_t* ColourRow(int32_t y) { return cl_.Row(y); }
    uint8_t* AlphaRow(int32_t y) { return al_.Row(y); }
    // Lays ink k of coverage cov over pixel x of these rows.
    void PutAt(uint8_t* crow, uint8_t* arow, int32_t x, uint32_t cov, uint32_t k) {
        uint8_t& a = arow[x];
        if (cov == 255) {
            StorePixel(crow, x, bits_, k);
            a = 255;
            return;
        }
        const uint32_t grown = a + Div255(cov * (255u - a));
        a = uint8_t(grown);
        const uint32_t weight = grown == 0 ? 255u : kReciprocals.Div(cov * 255u, grown);
        if (rgb32_) {
            uint8_t* at = crow + 4 * size_t(x);
            uint32_t d;
            std::memcpy(&d, at, 4);
            const uint32_t keep = 255u - weight;
            // Red and blue side by side in 16-bit lanes, green alone: no
            // lane's sum passes 255 × 255, so none spills into the next.
            const uint32_t rb =
                ((keep * (d & 0xFF00FFu) + weight * (k & 0xFF00FFu)) >> 8) & 0xFF00FFu;
            const uint32_t g = ((keep * (d & 0xFF00u) + weight * (k & 0xFF00u)) >> 8) & 0xFF00u;
            const uint32_t v = rb | g;
            std::memcpy(at, &v, 4);
            return;
        }
        StorePixel(crow, x, bits_, ChannelAlpha(ch_, LoadPixel(crow, x, bits_), k, weight));
    }

private:
    SurfaceLock cl_, al_;
    int bits_;
    Channels ch_;
    bool rgb32_;
    TRect area_{};
};

}  // namespace

bool TakesGlyphColour(const TCustomDIBX& colour) {
    const int bits = colour.GetBitCount();
    return !colour.IsEmpty() && (bits == 15 || bits == 16 || bits == 32);
}

void CoverageInk(TCustomDIBX& colour, int32_t x, int32_t y, TCustomDIBX& cov, uint32_t k) {
    PaintColour(colour, x, y, cov, [k](uint8_t) { return k; });
}

void CoverageMaxAlpha(TCustomDIBX& alpha, int32_t x, int32_t y, TCustomDIBX& cov) {
    PaintAlpha(alpha, x, y, cov, [](uint8_t a, uint8_t c) { return a > c ? a : c; });
}

void CoverageSolidAlpha(TCustomDIBX& alpha, int32_t x, int32_t y, TCustomDIBX& cov) {
    PaintAlpha(alpha, x, y, cov, [](uint8_t a, uint8_t c) { return c != 0 ? uint8_t(255) : a; });
}

void CoverageCopyAlpha(TCustomDIBX& alpha, int32_t x, int32_t y, TCustomDIBX& cov) {
    PaintAlpha(alpha, x, y, cov, [](uint8_t, uint8_t c) { return c; });
}

void CoverageBlend(TCustomDIBX& colour, int32_t x, int32_t y, TCustomDIBX& cov, uint32_t text, uint32_t border) {
    const Channels ch = colour.Format().GetChannels();
    PaintColour(colour, x, y, cov,
                [&](uint8_t c) { return c == 255 ? text : ChannelAlpha(ch, border, text, c); });
}

void CoverageOver(TCustomDIBX& colour, TCustomDIBX& alpha, int32_t x, int32_t y, TCustomDIBX& cov, uint32_t k) {
    if (!IsCoverage(cov)) return;
    OverTarget t(colour, alpha);
    ForEachCoveredRow(t.Area(), x, y, cov,
                      [&](int32_t ty, int32_t left, const uint8_t* c, int32_t n) {
                          uint8_t* crow = t.ColourRow(ty);
                          uint8_t* arow = t.AlphaRow(ty);
                          for (int32_t i = 0; i < n; ++i)
                              if (c[i] != 0) t.PutAt(crow, arow, left + i, c[i], k);
                      });
}

void CoverageSpread(TCustomDIBX& colour, TCustomDIBX& alpha, int32_t x, int32_t y, TCustomDIBX& cov, uint32_t k,
                    int radius) {
    if (!IsCoverage(cov) || radius < 0) return;
    OverTarget t(colour, alpha);
    if (t.Area().IsEmpty()) return;
    SurfaceLock cl(&cov);
    if (!cl.Ok()) return;
    const TRect& area = t.Area();
    for (int32_t gy = 0; gy < cov.GetHeight(); ++gy) {
        const uint8_t* row = cl.Row(gy);
        const int64_t py = int64_t(y) + gy;
        // The offsets' rows that exist, found once for the glyph's row.
        const int dy0 = int(std::max<int64_t>(-radius, area.top - py));
        const int dy1 = int(std::min<int64_t>(radius, area.bottom - 1 - py));
        if (dy0 > dy1) continue;
        for (int32_t gx = 0; gx < cov.GetWidth(); ++gx) {
            const uint8_t c = row[gx];
            if (c == 0) continue;
            const int64_t px = int64_t(x) + gx;
            const int dx0 = int(std::max<int64_t>(-radius, area.left - px));
            const int dx1 = int(std::min<int64_t>(radius, area.right - 1 - px));
            for (int dy = dy0; dy <= dy1; ++dy) {
                uint8_t* crow = t.ColourRow(int32_t(py + dy));
                uint8_t* arow = t.AlphaRow(int32_t(py + dy));
                for (int dx = dx0; dx <= dx1; ++dx)
                    if (dx != 0 || dy != 0) t.PutAt(crow, arow, int32_t(px + dx), c, k);
            }
        }
    }
}

}  // namespace mivo
