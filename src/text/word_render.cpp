// Rendering a page's characters once into the engine's colour and alpha
// surfaces (ruby above its group), and painting what is shown onto the
// screen: characters from those surfaces with their fade-in alpha, pictures
// from their frames with the box's alpha.
#include <algorithm>

#include "core/sjis.hpp"
#include "graphics/dibsurface.hpp"
#include "text/fontpixels.hpp"
#include "text/tpword.hpp"

namespace mivo {

namespace {

// The surfaces are the visible box; a box beyond this many pixels renders
// nothing.
constexpr int64_t kMaxBoxPixels = int64_t(1) << 24;

// Only for glyphs already known to be characters; the cast is unchecked. RenderGlyphs checks
// IsChar before calling it.
uint16_t CodeOf(const TWdGlyph& g) {
    return static_cast<const TWdChar&>(g).code;
}

}  // namespace

// A link glyph takes HoverColor only when its link_id matches the page's hover_link, and a link_id
// of -1 never does. Any other link glyph takes LinkColor. Non-link glyphs use the decoration's
// colour when it is 0 or more, else TextColor.
int32_t TTpWord::ColorOfGlyph(const TWdReal& g, const TWdPage& page) const {
    if (!g.link.empty())
        return g.link_id >= 0 && g.link_id == page.hover_link ? HoverColor : LinkColor;
    return g.deco && g.deco->text_color >= 0 ? g.deco->text_color : TextColor;
}

// The surfaces take the box size, falling back to the layout width and the page height. For
// example, BoxWidth 0, a layout width of 600, BoxHeight 0 and page height 200 give 600x200. A
// 5000x4000 box exceeds 1<<24 pixels and becomes 0x0.
void TTpWord::RenderPage(TWdPage& page, int bit_count) {
    int32_t w = BoxWidth > 0 ? BoxWidth : layout_width_;
    int32_t h = BoxHeight > 0 ? BoxHeight : page.page_height;
    if (w <= 0 || h <= 0 || w > kMaxSurfaceSide || h > kMaxSurfaceSide ||
        int64_t(w) * h > kMaxBoxPixels)
        w = h = 0;
    if (colour_.GetWidth() != w || colour_.GetHeight() != h || colour_.GetBitCount() != bit_count) {
        colour_.SetSize(w, h, bit_count);
        alpha_.SetSize(w, h, 8);
    } else {
        // Where the alpha is 0 the colour is never read.
        alpha_.Fill(0);
    }
    // Set even when nothing gets drawn, so Paint does not render this page again on every call.
    rendered_ = &page;
    AddChanged(TRect{0, 0, w, h});
    for (auto& row : page.rows)
        for (TWdGlyph* g : row->glyphs)
            if (g->IsReal()) static_cast<TWdReal*>(g)->drawn = TRect{};
    if (w == 0 || !host_ || !host_->Fonts()) return;
    RenderGlyphs(page);
}

// Needs host_ and its Fonts() to be non-null; RenderPage checks both before calling.
void TTpWord::RenderGlyphs(TWdPage& page) {
    TFontPixelManager& fonts = *host_->Fonts();
    fonts.SetAntialiasLevel(Antialias);
    const int32_t h = colour_.GetHeight();
    // Whether two glyphs belong to one run of joined borders and shadows.
    auto joins = [&](const TWdGlyph* a, const TWdGlyph* b) {
        if (!a || !b || !a->IsChar() || !b->IsChar()) return false;
        const TDecorate *x = a->deco, *y = b->deco;
        const auto colour = [&](const TDecorate* d, bool shadow) {
            const int32_t c = d ? (shadow ? d->shadow_color : d->border_color) : -1;
            return c >= 0 ? c : (shadow ? ShadowColor : BorderColor);
        };
        return BorderOf(x) == BorderOf(y) && ShadowOf(x) == ShadowOf(y) &&
               colour(x, false) == colour(y, false) && colour(x, true) == colour(y, true);
    };
    for (auto& row : page.rows) {
        // Rows entirely outside the scrolled box are skipped. With h 200 and scroll 100, a row at
        // y 320 gives 220 ≥ 200, and a row at y 50 of height 40 ends at -10 ≤ 0.
        if (row->y - page.scroll >= h || row->y + row->height - page.scroll <= 0) continue;
        const auto& gs = row->glyphs;
        for (size_t k = 0; k < gs.size(); ++k) {
            TWdGlyph* g = gs[k];
            if (!g->IsChar()) continue;
            auto& c = static_cast<TWdReal&>(*g);
            const TDecorate* d = g->deco;
            const int32_t size = SizeOf(d);
            const bool ruby = d && !d->ruby.empty();
            // Matches the height Measure adds for ruby. The character's cell begins rh below the
            // glyph's top, leaving that band for the ruby; size 24 gives rh 12.
            const int32_t rh = ruby ? std::max(1, size / 2) : 0;
            // The group's first glyph draws the ruby above the group, and
            // paints it with itself.
            TRect ruby_drawn;
            // A group starts where the previous glyph has no decoration or a different ruby. It
            // ends at the first following glyph that differs in the same way.
            if (ruby && (k == 0 || !gs[k - 1]->deco || gs[k - 1]->deco->ruby != d->ruby)) {
                size_t e = k + 1;
                while (e < gs.size() && gs[e]->deco && gs[e]->deco->ruby == d->ruby) ++e;
                ruby_drawn = RenderRuby(*row, k, e, page.scroll);
            }
            uint8_t style = d ? d->style : 0;
            // Adds the same style bit Measure adds for links, so the drawn glyph matches its
            // measured width.
            if (!c.link.empty()) style |= 4;
            TFontPixel& glyph = fonts.GetGlyph(CodeOf(c), FaceOf(d), style, size);
            const int32_t border_colour = d && d->border_color >= 0 ? d->border_color : BorderColor;
            const int32_t shadow_colour = d && d->shadow_color >= 0 ? d->shadow_color : ShadowColor;
            const TRect cell = MakeRect(c.x, c.y - page.scroll + rh, c.width, c.height - rh);
            c.drawn = glyph.DrawGlyph(colour_, alpha_, cell,
                                      uint32_t(colour_.ColorToPixel(ColorOfGlyph(c, page))),
                                      uint32_t(colour_.ColorToPixel(border_colour)),
                                      uint32_t(colour_.ColorToPixel(shadow_colour)), BorderOf(d),
                                      ShadowOf(d), !joins(k > 0 ? gs[k - 1] : nullptr, g),
                                      !joins(g, k + 1 < gs.size() ? gs[k + 1] : nullptr));
            // The ruby's rect is merged into the group's first glyph, so painting that glyph also
            // shows its ruby.
            c.drawn = Cover(c.drawn, ruby_drawn);
        }
    }
}

// Splits the ruby string into Shift JIS codes and gives each an equal slot across the group's
// width. For example, left 100, width 96 and 3 characters give slots 100–132, 132–164 and 164–196,
// with centres 116, 148 and 180.
TRect TTpWord::RenderRuby(const TWdRow& row, size_t first, size_t end, int32_t scroll) {
    TFontPixelManager& fonts = *host_->Fonts();
    const TWdGlyph& g = *row.glyphs[first];
    const TDecorate* d = g.deco;
    const std::string& ruby = d->ruby;
    std::vector<uint16_t> codes;
    for (size_t i = 0; i < ruby.size(); i += sjis::CharLen(ruby, i))
        codes.push_back(sjis::CodeAt(ruby, i));
    const int32_t rs = std::max(1, SizeOf(d) / 2);
    const int32_t left = g.x;
    const int32_t width = row.glyphs[end - 1]->x + row.glyphs[end - 1]->width - left;
    const int32_t n = static_cast<int32_t>(codes.size());
    const int32_t top = g.y - scroll;
    const int32_t text = d->text_color >= 0 ? d->text_color : TextColor;
    const int32_t border = d->border_color >= 0 ? d->border_color : BorderColor;
    const int32_t shadow = d->shadow_color >= 0 ? d->shadow_color : ShadowColor;
    TRect drawn;
    for (int32_t m = 0; m < n; ++m) {
        // Equal slots over the group, each character centred in its own.
        const int32_t a = left + int32_t(int64_t(width) * m / n),
                      b = left + int32_t(int64_t(width) * (m + 1) / n);
        // Double-byte codes shift left by half the ruby size and single-byte codes by a quarter.
        // With rs 12, a double-byte character centred at 116 starts at 110.
        const int32_t shift = codes[size_t(m)] > 0xFF ? rs / 2 : rs / 4;
        // Keeps only style bits 1 and 2, so the link bit is not applied to ruby.
        TFontPixel& glyph = fonts.GetGlyph(codes[size_t(m)], FaceOf(d), uint8_t(d->style & 3), rs);
        const TRect r = glyph.DrawGlyph(
            colour_, alpha_, MakeRect((a + b) / 2 - shift, top, rs, rs),
            uint32_t(colour_.ColorToPixel(text)), uint32_t(colour_.ColorToPixel(border)),
            uint32_t(colour_.ColorToPixel(shadow)), std::min(BorderOf(d), 1),
            std::min(ShadowOf(d), 1), false, false);
        drawn = Cover(drawn, r);
    }
    return drawn;
}

// Renders again when another page was rendered last, or when the target's bit depth differs from a
// non-empty colour surface. An empty surface never triggers a render through a bit-depth change.
void TWdPage::Paint(TCustomDIBX& target, const TRect& clip) {
    TTpWord& w = word;
    if (w.rendered_ != this ||
        (w.colour_.GetBitCount() != target.GetBitCount() && !w.colour_.IsEmpty()))
        w.RenderPage(*this, target.GetBitCount());
    // The target's clip is restored before returning. The early return below happens before the
    // clip is changed.
    const TRect saved = target.ClipRect;
    const TRect area = Intersect(target.DrawingArea(), clip);
    if (area.IsEmpty()) return;
    target.ClipRect = area;
    const TRect box{0, 0, w.colour_.GetWidth(), w.colour_.GetHeight()};
    for (auto& line : rows) {
        if (line->y - scroll >= box.bottom || line->y + line->height - scroll <= 0) continue;
        for (TWdGlyph* g : line->glyphs)
            if (g->IsReal()) w.PaintGlyph(target, *this, static_cast<TWdReal&>(*g), box);
    }
    target.ClipRect = saved;
}

void TTpWord::PaintGlyph(TCustomDIBX& target, const TWdPage& page, TWdReal& g, const TRect& box) {
    if (g.alpha <= 0) return;
    if (g.type == WdType::Img) {
        auto& m = static_cast<TWdImg&>(g);
        if (!m.picture || m.frame >= m.picture->FrameCount()) return;
        TCustomDIBX* pic = m.picture->Frame(m.frame);
        if (!pic || pic->IsEmpty()) return;
        TCustomDIBX* mask = m.picture->Mask(m.frame);
        // The fade-in alpha weighed with the box's alpha.
        const int32_t G = GlobalAlpha, a = g.alpha;
        // The glyph's alpha is weighed with GlobalAlpha. For example, a 200 with G 128 gives 100.
        // From G 256 upward the result is additive: a 255 with G 384 gives 127 + 256 = 383, which
        // is drawn with DrawAdd at 127.
        const int32_t b = G == 255 ? a : G < 256 ? (a * G) >> 8 : a * (G - 256) / 256 + 256;
        const int32_t x = DrawX + g.x, y = DrawY + g.y - page.scroll;
        const TRect src{0, 0, pic->GetWidth(), pic->GetHeight()};
        // Colour keying applies only when the picture has a TransparentColor other than -1.
        const bool key = pic->TransparentColor != -1;
        if (mask) {
            if (b > 255)
                target.DrawMaskAdd(x, y, b - 256, *mask, false, false, src, *pic);
            else if (b == 255)
                target.DrawMask(x, y, *mask, false, false, src, *pic);
            else
                target.DrawMaskAlpha(x, y, b, *mask, false, false, src, *pic);
        } else if (b > 255) {
            target.DrawAdd(x, y, b - 256, false, false, key, src, *pic);
        } else if (b == 255) {
            target.Draw(x, y, false, false, key, src, *pic);
        } else {
            target.DrawAlpha(x, y, b, false, false, key, src, *pic);
        }
        return;
    }
    // Characters copy only their rendered rect, clipped to the surface. That rect already accounts
    // for the scroll used when the page was rendered.
    const TRect r = Intersect(g.drawn, box);
    if (r.IsEmpty()) return;
    const int32_t x = DrawX + r.left, y = DrawY + r.top;
    // Bordered glyphs copy colour_ through the alpha mask, because their border and shadow colours
    // exist only there. Plain glyphs are filled with ColorOfGlyph at paint time, so a hover change
    // recolours them without a new render.
    if (Bordered(g.deco)) {
        if (g.alpha >= 255)
            target.DrawMask(x, y, alpha_, false, false, r, colour_);
        else
            target.DrawMaskAlpha(x, y, g.alpha, alpha_, false, false, r, colour_);
    } else {
        target.DrawColorMask(x, y, g.alpha, uint32_t(target.ColorToPixel(ColorOfGlyph(g, page))),
                             false, false, r, alpha_);
    }
}

}  // namespace mivo
