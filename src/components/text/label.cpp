/*
 * Shows one or more lines of Shift-JIS text as a picture-like control. Render measures every
 * character through the host's font manager, keeps each character's advance and each line's width,
 * and sizes the control by its zoom, where 256 means one to one. Paint then draws the glyphs into
 * a colour surface and an 8-bit coverage surface and records one rect per inked line. Draw picks
 * one of three paths: a colour mask at unzoomed size, a stretched mask when zoomed, or a turned
 * mask when Angle is non-zero. Paint indexes the advances Render stored, so it relies on Render
 * having measured the current Lines.
 */
#include "components/text/label.hpp"

#include <algorithm>

#include "components/world/base_list.hpp"
#include "components/pictures/images.hpp"
#include "components/pictures/turning.hpp"
#include "core/sjis.hpp"
#include "core/text_lines.hpp"
#include "data/streams.hpp"
#include "graphics/dibsurface.hpp"
#include "core/text_encoding.hpp"
#include "text/font_aliases.hpp"
#include "text/fontpixels.hpp"

namespace mivo {

namespace {

// A caption larger than this is not painted: a runaway script or a damaged
// record must not allocate a giant surface.
constexpr int64_t kMaxCaptionPixels = int64_t(1) << 24;

}  // namespace

// The caption starts with the PGothic face; Render and Paint fall back to the plain Gothic face
// only when FontName is emptied.
TMivoLabel::TMivoLabel(TMivoBaseList* owner) : TMivoControl(owner), FontName(kPGothicFace) {}

// Without an owner there is no font manager: Render then measures every advance as zero, and Paint
// leaves both surfaces empty.
TFontPixelManager* TMivoLabel::Fonts() const {
    return Owner ? Owner->Host().FontManager() : nullptr;
}

// ---- properties ----------------------------------------------------------------------------

std::string TMivoLabel::GetText() const {
    return JoinLines(Lines);
}

void TMivoLabel::SetText(const std::string& v) {
    // Compared with the joined text, so setting the same text again neither resplits nor
    // re-renders.
    if (v == GetText()) return;
    Lines = SplitLines(v);
    // An empty last line is dropped so it adds no line height to TextHeight.
    if (!Lines.empty() && Lines.back().empty()) Lines.pop_back();
    Render();
}

void TMivoLabel::SetFontName(const std::string& v) {
    if (v == FontName) return;
    FontName = v;
    Render();
}

void TMivoLabel::SetFontStyle(int32_t v) {
    // Only the bits in kFontStyleMask are kept, so two values that differ only outside the mask
    // compare equal and cause no re-render.
    const auto style = static_cast<uint8_t>(v & kFontStyleMask);
    if (style == FontStyle) return;
    FontStyle = style;
    Render();
}

void TMivoLabel::SetFontColor(int32_t v) {
    if (v == FontColor) return;
    FontColor = v;
    Render();
}

void TMivoLabel::SetHAlign(int32_t v) {
    // Narrowed to a byte; Paint draws any value other than centre or right as left-aligned.
    const auto a = static_cast<uint8_t>(v);
    if (a == HAlign) return;
    HAlign = a;
    Render();
}

void TMivoLabel::SetAntiAlias(bool v) {
    if (v == AntiAlias) return;
    AntiAlias = v;
    Render();
}

void TMivoLabel::SetZoomX(int32_t v) {
    // Zoom is in 1/256 steps with a floor of 1; for example, TextWidth 100 at zoom 384 gives a
    // width of 150. Invalidating before and after the change redraws both the old area and the new
    // one.
    v = std::max(v, 1);
    Invalidate();
    ZoomX = v;
    SetWidth(int32_t(int64_t(TextWidth) * ZoomX / 256));
    Invalidate();
}

void TMivoLabel::SetZoomY(int32_t v) {
    v = std::max(v, 1);
    Invalidate();
    ZoomY = v;
    SetHeight(int32_t(int64_t(TextHeight) * ZoomY / 256));
    Invalidate();
}

void TMivoLabel::SetSource(const std::string& v) {
    if (v == Source) return;
    // The old source's motion is always detached; only a film source loads a new one, so any other
    // kind leaves the caption without a motion.
    AttachMotion(nullptr);
    Source = v;
    // A film moves the caption.
    if (KindOfSource(v) == SourceKind::Film) LoadMotion(v);
}

void TMivoLabel::SetRepeat(bool v) {
    Repeat = v;
    // Turning Repeat on restarts a motion that has already finished; turning it off leaves a
    // running motion alone.
    if (v && GetMotion() && GetMotion()->Finished()) RestartMotion();
}

// ---- rendering -----------------------------------------------------------------------------

void TMivoLabel::Render() {
    TFontPixelManager* fonts = Fonts();
    const std::string face = FontName.empty() ? std::string(kGothicFace) : FontName;
    // Reset to one entry per line so that Paint can index advances_[l][k] for every character of
    // every line.
    advances_.assign(Lines.size(), {});
    line_widths_.assign(Lines.size(), 0);
    int64_t widest = 0;
    for (size_t l = 0; l < Lines.size(); ++l) {
        const std::string& line = Lines[l];
        int64_t width = 0;
        // Steps by Shift-JIS character length, so a double-byte character gets a single advance.
        // Paint walks each line the same way and must stay in step with this loop.
        for (size_t i = 0; i < line.size(); i += sjis::CharLen(line, i)) {
            int32_t advance = 0;
            if (fonts) {
                const GlyphMetricsInfo m =
                    fonts->GetGlyphMetrics(sjis::CodeAt(line, i), face, FontStyle, FontHeight);
                // For example, a left bearing of 1, a glyph width of 10 and trailing space of 1
                // give an advance of 12.
                advance = m.left_bearing + m.width + m.trailing_space;
            }
            advances_[l].push_back(advance);
            width += advance;
        }
        // Summed in 64 bits and clamped so that a very long line cannot overflow the 32-bit width.
        line_widths_[l] = int32_t(std::min<int64_t>(width, INT32_MAX));
        widest = std::max(widest, width);
    }
    TextWidth = int32_t(std::min<int64_t>(widest, INT32_MAX));
    // Every line, including the last, takes FontHeight plus LineSpace: three lines at 12 + 2 give
    // 42. The result is clamped both ways because LineSpace may be negative.
    TextHeight = int32_t(std::clamp<int64_t>(
        (int64_t(FontHeight) + LineSpace) * int64_t(Lines.size()), INT32_MIN, INT32_MAX));
    SetBounds(Left, Top, int32_t(int64_t(ZoomX) * TextWidth / 256),
              int32_t(int64_t(ZoomY) * TextHeight / 256));
    // Paints at the owner's surface bit count, or at 32 bits when there is no owner.
    Paint(Owner ? Owner->SurfaceBitCount() : 32);
    Invalidate();
}

void TMivoLabel::Paint(int bit_count) {
    DrawRects.clear();
    TFontPixelManager* fonts = Fonts();
    const int32_t w = TextWidth, h = TextHeight;
    // Each side must be within kMaxSurfaceSide and the area within 2^24 pixels; 4096 x 4096 just
    // fits.
    const bool fits =
        w <= kMaxSurfaceSide && h <= kMaxSurfaceSide && int64_t(w) * h <= kMaxCaptionPixels;
    // The trace is written only when there is real text that is too large, not for empty text.
    if (w > 0 && h > 0 && !fits && Owner && Owner->Host().Tracing())
        Owner->Host().Trace("  (caption " + SjisToUtf8(Name) + ": " + std::to_string(w) + " x " +
                            std::to_string(h) + " pixels of text is too large to draw)");
    // Both surfaces are emptied, so DrawText returns early on the empty coverage surface.
    if (!fonts || w <= 0 || h <= 0 || !fits) {
        ColourSurface.SetSize(0, 0, bit_count);
        AlphaSurface.SetSize(0, 0, 8);
        return;
    }
    // Surfaces are reallocated only when the size or bit count changes; the coverage is cleared on
    // every paint because glyphs draw into it.
    if (ColourSurface.GetWidth() != w || ColourSurface.GetHeight() != h ||
        ColourSurface.GetBitCount() != bit_count)
        ColourSurface.SetSize(w, h, bit_count);
    if (AlphaSurface.GetWidth() != w || AlphaSurface.GetHeight() != h)
        AlphaSurface.SetSize(w, h, 8);
    AlphaSurface.Fill(0);
    // Level 3 with antialiasing and 0 without, the same levels the message box uses.
    fonts->SetAntialiasLevel(AntiAlias ? 3 : 0);
    const std::string face = FontName.empty() ? std::string(kGothicFace) : FontName;
    // The colour is converted once to this surface's pixel format for every glyph.
    const uint32_t ink = uint32_t(ColourSurface.ColorToPixel(FontColor));
    int64_t y = 0;
    // Lines starting below the surface are skipped, which can happen when LineSpace is negative.
    for (size_t l = 0; l < Lines.size() && y < h; ++l) {
        const std::string& line = Lines[l];
        int64_t x = HAlign == HA_CENTER  ? (w - line_widths_[l]) / 2
                    : HAlign == HA_RIGHT ? w - line_widths_[l]
                                         : 0;
        TRect changed{};
        size_t k = 0;
        for (size_t i = 0; i < line.size(); i += sjis::CharLen(line, i), ++k) {
            const int32_t advance = advances_[l][k];
            TFontPixel& g = fonts->GetGlyph(sjis::CodeAt(line, i), face, FontStyle, FontHeight);
            // Each glyph is drawn into a cell of its own advance by FontHeight; the last two
            // arguments say whether it is the line's first and last character.
            const TRect r = g.DrawGlyph(
                ColourSurface, AlphaSurface, MakeRect(int32_t(x), int32_t(y), advance, FontHeight),
                ink, 0, 0, 0, 0, k == 0, i + sjis::CharLen(line, i) >= line.size());
            changed = Cover(changed, r);
            x += advance;
        }
        // The union of a line's glyph areas is clipped to the surface, and a line without ink adds
        // no rect, so DrawRects can hold fewer entries than Lines.
        changed = Intersect(changed, TRect{0, 0, w, h});
        if (!changed.IsEmpty()) DrawRects.push_back(changed);
        y += int64_t(FontHeight) + LineSpace;
    }
}

// After surfaces are lost, they are repainted from the stored advances without measuring the text
// again.
void TMivoLabel::RestoreSurfaces() {
    Paint(Owner ? Owner->SurfaceBitCount() : 32);
    Invalidate();
    TMivoControl::RestoreSurfaces();
}

// ---- drawing and hit testing ---------------------------------------------------------------

TRect TMivoLabel::GetScreenRect() const {
    // Unturned or empty text uses the control's own rect; otherwise the result is the box around
    // the turned and zoomed text.
    if (Angle == 0 || TextWidth <= 0 || TextHeight <= 0) return TMivoControl::GetScreenRect();
    TTurn t;
    t.ref = GetScreenPos();
    t.width = TextWidth, t.height = TextHeight;
    // The pivot is mirrored when the text is flipped: TextWidth 100 and OffsetX 10 with FlipH give
    // 89.
    t.pivot_x = FlipH ? TextWidth - OffsetX - 1 : OffsetX;
    t.pivot_y = FlipV ? TextHeight - OffsetY - 1 : OffsetY;
    t.zoom_x = ZoomX, t.zoom_y = ZoomY, t.angle = Angle;
    return TurnedBox(t);
}

TMivoControl* TMivoLabel::HitTest(int32_t x, int32_t y, uint32_t mask) {
    if (Angle == 0) return TMivoControl::HitTest(x, y, mask);
    if (!Visible) return nullptr;
    const TRect box = GetScreenRect();
    if (x < box.left || x >= box.right || y < box.top || y >= box.bottom) return nullptr;
    // Children are tested from the last one back, so the topmost child takes the hit.
    for (auto it = Children.rbegin(); it != Children.rend(); ++it)
        if (TMivoControl* hit = (*it)->HitTest(x, y, mask)) return hit;
    // The point turned back lies on the unturned text.
    const TPoint p = TurnBack(GetScreenPos(), Angle, x, y);
    // The turned-back point is tested against the unturned rect, so the corners of the turned box
    // outside the text do not hit.
    const TRect r = TMivoControl::GetScreenRect();
    if (p.x < r.left || p.x >= r.right || p.y < r.top || p.y >= r.bottom) return nullptr;
    // IgnoreMouse picks a bit of mask; a value of 8 or more never hits.
    return IgnoreMouse < 8 && ((mask >> IgnoreMouse) & 1) ? this : nullptr;
}

void TMivoLabel::Draw(TCustomDIBX& surface) {
    if (Lines.empty() || Alpha == 0) return;
    DrawText(surface);
    DrawChildren(surface);
}

void TMivoLabel::DrawText(TCustomDIBX& s) {
    if (TextWidth <= 0 || TextHeight <= 0) return;
    // Rendered for another bit count (the screen's changed): paint again.
    if (ColourSurface.GetBitCount() != s.GetBitCount()) Paint(s.GetBitCount());
    if (AlphaSurface.IsEmpty()) return;
    // Alpha is capped at 511. Above 255 only the stretched path draws, and it draws additively
    // with blend − 256.
    const int blend = std::min(Alpha, 511);
    const TRect src{0, 0, TextWidth, TextHeight};
    if (Angle != 0) {
        const int32_t px = FlipH ? TextWidth - OffsetX - 1 : OffsetX;
        const int32_t py = FlipV ? TextHeight - OffsetY - 1 : OffsetY;
        const TPoint ref = GetScreenPos();
        // The turned path takes the vertical flip and pivot before the horizontal ones.
        s.DrawRotateMask(ref.x, ref.y, blend, AlphaSurface, FlipV, FlipH, Angle, py, px, src,
                         ColourSurface, ZoomY, ZoomX);
        return;
    }
    const int32_t x = GetScreenLeft(), y = GetScreenTop();
    // At its own size the coverage is painted in the colour directly, line
    // by line; flipped, each line's area is mirrored within the text (the
    // flips hold at every zoom).
    if (Width == TextWidth && Height == TextHeight) {
        const uint32_t ink = uint32_t(s.ColorToPixel(FontColor));
        // A flipped rect is mirrored within the text: with TextWidth 100 and a rect from 10 to 30,
        // FlipH draws it at x + 70.
        for (const TRect& r : DrawRects)
            s.DrawColorMask(x + (FlipH ? TextWidth - r.right : r.left),
                            y + (FlipV ? TextHeight - r.bottom : r.top), blend, ink, FlipV, FlipH,
                            r, AlphaSurface);
        return;
    }
    // A caption zoomed down to no size draws nothing.
    if (Width <= 0 || Height <= 0) return;
    const TRect dest = MakeRect(x, y, Width, Height);
    if (blend > 255)
        s.StretchDrawMaskAdd(dest, ColourSurface, blend - 256, AlphaSurface, FlipV, FlipH, src);
    else
        s.StretchDrawMask(dest, ColourSurface, blend, AlphaSurface, FlipV, FlipH, src);
}

// ---- record --------------------------------------------------------------------------------

void TMivoLabel::SaveOwnFields(TStream& s) const {
    // The order here must match LoadOwnFields field for field, with ZoomY last.
    WriteStr(s, FontName);
    WriteInt32(s, FontHeight);
    WriteInt32(s, LineSpace);
    WriteByte(s, FontStyle);
    WriteInt32(s, Alpha);
    WriteInt32(s, FontColor);
    WriteByte(s, HAlign);
    WriteBool(s, AntiAlias);
    WriteBool(s, FlipH);
    WriteBool(s, FlipV);
    WriteInt32(s, Angle);
    WriteInt32(s, ZoomX);
    WriteStr(s, GetText());
    WriteStr(s, OnIdle);
    WriteStr(s, Source);
    WriteBool(s, Repeat);
    WriteBool(s, AutoScrap);
    WriteStr(s, OnPlayEnd);
    WriteBool(s, Paused);
    WriteInt32(s, ZoomY);
}

void TMivoLabel::LoadOwnFields(TStream& s, int32_t version) {
    FontName = ReadStr(s);
    FontHeight = ReadInt32(s);
    LineSpace = ReadInt32(s);
    // Masked as in SetFontStyle so that a damaged byte cannot carry unknown style bits.
    FontStyle = ReadByte(s) & kFontStyleMask;
    Alpha = ReadInt32(s);
    FontColor = ReadInt32(s);
    HAlign = ReadByte(s);
    AntiAlias = ReadBool(s);
    FlipH = ReadBool(s);
    FlipV = ReadBool(s);
    Angle = ReadInt32(s);
    // Same floor of 1 as the zoom setters.
    ZoomX = std::max(ReadInt32(s), 1);
    Lines = SplitLines(ReadStr(s));
    // Before the vertical zoom was kept apart, one zoom served both ways.
    ZoomY = ZoomX;
    // Records of version 103 and below end after the text; the fields that follow keep the values
    // they already had.
    if (version > 103) {
        OnIdle = ReadStr(s);
        std::string source = ReadStr(s);
        Repeat = ReadBool(s);
        AutoScrap = ReadBool(s);
        OnPlayEnd = ReadStr(s);
        Paused = ReadBool(s);
        ZoomY = std::max(ReadInt32(s), 1);
        // Source is cleared so that SetSource's equality check does not skip the call and the film
        // is loaded again.
        Source.clear();
        SetSource(source);
    }
    // Measures and paints from the loaded fields, which also sets the bounds from both zooms.
    Render();
}

}  // namespace mivo
