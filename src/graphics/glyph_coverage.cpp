#include "graphics/glyph_coverage.hpp"

#include "graphics/blit.hpp"

namespace mivo {

namespace {

bool IsCoverage(const TCustomDIBX& s) { return !s.IsEmpty() && s.GetBitCount() == 8; }

// Calls fn(x, y, coverage) for every pixel of the picture placed at (x, y)
// that falls inside `area`; zero coverage only when `with_zero` is set.
template <class Fn>
void ForEachCovered(const TRect& area, int32_t x, int32_t y, TCustomDIBX& cov, bool with_zero, const Fn& fn) {
    const TRect r = Intersect(area, MakeRect(x, y, cov.GetWidth(), cov.GetHeight()));
    if (r.IsEmpty()) return;
    SurfaceLock cl(&cov);
    if (!cl.Ok()) return;
    for (int32_t ty = r.top; ty < r.bottom; ++ty) {
        const uint8_t* row = cl.Row(ty - y);
        for (int32_t tx = r.left; tx < r.right; ++tx) {
            const uint8_t c = row[tx - x];
            if (c != 0 || with_zero) fn(tx, ty, c);
        }
    }
}

// Writes of an alpha-only operation.
template <class Rule>
void PaintAlpha(TCustomDIBX& alpha, int32_t x, int32_t y, TCustomDIBX& cov, bool with_zero, const Rule& rule) {
    if (!IsCoverage(alpha) || !IsCoverage(cov)) return;
    SurfaceLock al(&alpha);
    if (!al.Ok()) return;
    ForEachCovered(alpha.DrawingArea(), x, y, cov, with_zero, [&](int32_t tx, int32_t ty, uint8_t c) {
        uint8_t& a = al.Row(ty)[tx];
        a = rule(a, c);
    });
}

// Writes of a colour-only operation: rule(old pixel, coverage) → new pixel.
template <class Rule>
void PaintColour(TCustomDIBX& colour, int32_t x, int32_t y, TCustomDIBX& cov, const Rule& rule) {
    if (!TakesGlyphColour(colour) || !IsCoverage(cov)) return;
    SurfaceLock dl(&colour);
    if (!dl.Ok()) return;
    const int bits = colour.GetStoredBitCount();
    ForEachCovered(colour.DrawingArea(), x, y, cov, false, [&](int32_t tx, int32_t ty, uint8_t c) {
        uint8_t* row = dl.Row(ty);
        StorePixel(row, tx, bits, rule(LoadPixel(row, tx, bits), c));
    });
}

// The surfaces an Over writes, locked once: the drawing area of the colour
// surface, cut to the alpha surface so both pixels exist.
class OverTarget {
public:
    OverTarget(TCustomDIBX& colour, TCustomDIBX& alpha)
        : cl_(&colour), al_(&alpha), bits_(colour.GetStoredBitCount()), ch_(colour.Format().GetChannels()) {
        if (TakesGlyphColour(colour) && IsCoverage(alpha) && cl_.Ok() && al_.Ok())
            area_ = Intersect(colour.DrawingArea(), TRect{0, 0, alpha.GetWidth(), alpha.GetHeight()});
    }
    const TRect& Area() const { return area_; }
    bool Inside(int64_t x, int64_t y) const {
        return x >= area_.left && x < area_.right && y >= area_.top && y < area_.bottom;
    }
    void Put(int32_t x, int32_t y, uint32_t cov, uint32_t k) {
        uint8_t* crow = cl_.Row(y);
        uint8_t& a = al_.Row(y)[x];
        if (cov == 255) {
            StorePixel(crow, x, bits_, k);
            a = 255;
            return;
        }
        const uint32_t grown = a + cov * (255u - a) / 255u;
        a = uint8_t(grown);
        const uint32_t weight = grown == 0 ? 255u : cov * 255u / grown;
        StorePixel(crow, x, bits_, ChannelAlpha(ch_, LoadPixel(crow, x, bits_), k, weight));
    }

private:
    SurfaceLock cl_, al_;
    int bits_;
    Channels ch_;
    TRect area_{};
};

}  // namespace

bool TakesGlyphColour(const TCustomDIBX& colour) {
    const int bits = colour.GetBitCount();
    return !colour.IsEmpty() && (bits == 15 || bits == 16 || bits == 32);
}

void CoverageInk(TCustomDIBX& colour, int32_t x, int32_t y, TCustomDIBX& cov, uint32_t k) {
    PaintColour(colour, x, y, cov, [k](uint32_t, uint8_t) { return k; });
}

void CoverageMaxAlpha(TCustomDIBX& alpha, int32_t x, int32_t y, TCustomDIBX& cov) {
    PaintAlpha(alpha, x, y, cov, false, [](uint8_t a, uint8_t c) { return a > c ? a : c; });
}

void CoverageSolidAlpha(TCustomDIBX& alpha, int32_t x, int32_t y, TCustomDIBX& cov) {
    PaintAlpha(alpha, x, y, cov, false, [](uint8_t, uint8_t) { return uint8_t(255); });
}

void CoverageCopyAlpha(TCustomDIBX& alpha, int32_t x, int32_t y, TCustomDIBX& cov) {
    PaintAlpha(alpha, x, y, cov, true, [](uint8_t, uint8_t c) { return c; });
}

void CoverageBlend(TCustomDIBX& colour, int32_t x, int32_t y, TCustomDIBX& cov, uint32_t text, uint32_t border) {
    const Channels ch = colour.Format().GetChannels();
    PaintColour(colour, x, y, cov, [&](uint32_t, uint8_t c) {
        return c == 255 ? text : ChannelAlpha(ch, border, text, c);
    });
}

void CoverageOver(TCustomDIBX& colour, TCustomDIBX& alpha, int32_t x, int32_t y, TCustomDIBX& cov, uint32_t k) {
    if (!IsCoverage(cov)) return;
    OverTarget t(colour, alpha);
    ForEachCovered(t.Area(), x, y, cov, false, [&](int32_t tx, int32_t ty, uint8_t c) { t.Put(tx, ty, c, k); });
}

void CoverageSpread(TCustomDIBX& colour, TCustomDIBX& alpha, int32_t x, int32_t y, TCustomDIBX& cov, uint32_t k,
                    int radius) {
    if (!IsCoverage(cov) || radius < 0) return;
    OverTarget t(colour, alpha);
    if (t.Area().IsEmpty()) return;
    SurfaceLock cl(&cov);
    if (!cl.Ok()) return;
    for (int32_t gy = 0; gy < cov.GetHeight(); ++gy) {
        const uint8_t* row = cl.Row(gy);
        for (int32_t gx = 0; gx < cov.GetWidth(); ++gx) {
            const uint8_t c = row[gx];
            if (c == 0) continue;
            const int64_t px = int64_t(x) + gx, py = int64_t(y) + gy;
            for (int dy = -radius; dy <= radius; ++dy)
                for (int dx = -radius; dx <= radius; ++dx) {
                    if ((dx == 0 && dy == 0) || !t.Inside(px + dx, py + dy)) continue;
                    t.Put(int32_t(px + dx), int32_t(py + dy), c, k);
                }
        }
    }
}

}  // namespace mivo
