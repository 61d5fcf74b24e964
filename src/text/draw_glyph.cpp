// Painting one glyph: ink, border, shadow, underline and strike-out into a
// colour surface and an alpha surface.
#include <algorithm>
#include <cstdlib>

#include "graphics/glyph_coverage.hpp"
#include "text/fontpixels.hpp"

namespace mivo {

namespace {

// num / den rounded to the nearest integer, ties to the even one.
int32_t DivideRoundingEven(int64_t num, int64_t den) {
    int64_t q = num / den;
    const int64_t r = num % den;
    const int64_t twice = 2 * std::llabs(r), whole = std::llabs(den);
    const int64_t away = (num < 0) != (den < 0) ? -1 : 1;
    if (twice > whole || (twice == whole && (q & 1) != 0)) q += away;
    return int32_t(q);
}

}  // namespace

TRect TFontPixel::DrawGlyph(TCustomDIBX& colour, TCustomDIBX& alpha, const TRect& cell, uint32_t text, uint32_t border,
                            uint32_t shadow, int border_width, int shadow_width, bool first, bool last) {
    if (IsBlank()) return TRect{};
    const int32_t b = std::max(0, border_width), s = std::max(0, shadow_width);
    const int32_t L = cell.left, T = cell.top;
    const int32_t cw = int32_t(cell.Width()), ch = int32_t(cell.Height());
    const int32_t w = coverage.GetWidth(), h = coverage.GetHeight();
    const int32_t U = underline_thickness, strike = strikeout_thickness;

    // A picture narrower than its cell (and its own spacing) is centred by
    // where its ink sits within its ABC widths.
    // (In 64 bits: a size asked for may be any number.)
    int32_t c = 0;
    const int64_t free = std::min<int64_t>(cw, size) - w;
    if (int64_t(left_offset) + right_spacing < free) {
        if (!abc_known_ && owner_)
            abc_ =
                owner_->GetAbcWidths(code, font_name, owner_->GetCharset(font_name), style, size);
        abc_known_ = true;
        const AbcWidths abc = abc_;
        const int64_t total = int64_t(abc.a) + abc.b + abc.c;
        // A font whose widths add up to nothing is centred plainly.
        if (abc.a + abc.c != 0 && total != 0)
            c = DivideRoundingEven((int64_t(abc.a) + abc.b / 2) * free, total);
        else
            c = int32_t(free / 2);
        c = std::max(0, c - left_offset);
    }

    TRect result = MakeRect(L + left_offset + c, T + top_offset, w + 2 * b + s, h + 2 * b + s);
    auto bar = [&](int32_t x, int32_t y, int32_t bw, int32_t bh, uint32_t k, bool with_colour) {
        const TRect r = MakeRect(x, y, bw, bh);
        if (r.IsEmpty()) return;
        if (with_colour) colour.FillRect(r, k);
        alpha.FillRect(r, 255);
        result = Union(result, r);
    };
    // Bars of the shadow start late at a run's start; the main bars end
    // early at its end, so the shadow shows below and right of the run.
    const int32_t late = first ? s : 0, early = last ? s : 0;

    if (b == 0 && s == 0) {
        const int32_t px = L + left_offset + c, py = T + top_offset;
        CoverageInk(colour, px, py, coverage, text);
        CoverageMaxAlpha(alpha, px, py, coverage);
        if (U > 0) bar(L, T + ch - U, cw, U, 0, false);
        if (strike > 0) bar(L, T + strikeout_top, cw, strike, 0, false);
        return result;
    }

    if (s > 0) {
        if (U > 0) bar(L + late, T + ch - 2 * b - U, cw - late, 2 * b + U, shadow, true);
        if (b > 0) {
            const int32_t qx = L + b + left_offset + s + c, qy = T + b + top_offset + s;
            CoverageSpread(colour, alpha, qx, qy, coverage, shadow, b);
            result = Union(result, MakeRect(qx - b, qy - b, w + 2 * b, h + 2 * b));
        } else {
            const int32_t qx = L + left_offset + s + c, qy = T + top_offset + s;
            CoverageCopyAlpha(alpha, qx, qy, coverage);
            CoverageInk(colour, qx, qy, coverage, shadow);
        }
        if (strike > 0) bar(L + late, T + s + strikeout_top, cw - late, 2 * b + strike, shadow, true);
    }

    const int32_t px = L + b + left_offset + c, py = T + b + top_offset;
    if (U > 0) {
        bar(L, T + ch - s - b - U, cw - early, U, text, true);
        if (b > 0) {
            bar(L, T + ch - s - 2 * b - U, cw - early, b, border, true);
            bar(L, T + ch - s - b, cw - early, b, border, true);
        }
    }
    if (b > 0) {
        CoverageSpread(colour, alpha, px, py, coverage, border, b);
        CoverageSolidAlpha(alpha, px, py, coverage);
        CoverageBlend(colour, px, py, coverage, text, border);
    } else {
        CoverageOver(colour, alpha, px, py, coverage, text);
    }
    if (strike > 0) {
        bar(L, T + b + strikeout_top, cw - early, strike, text, true);
        if (b > 0) {
            bar(L, T + strikeout_top, cw - early, b, border, true);
            bar(L, T + strikeout_top + b + strike, cw - early, b, border, true);
        }
    }
    return result;
}

}  // namespace mivo
