/*
 * Keeps a list of text labels that share one font name, style, size, colours, border, shadow and
 * alpha, and turns each label into a cached colour-and-alpha picture when needed. A serial number
 * changes when the font manager, font name or style changes, or when settings are loaded. Each
 * label remembers the serial it was measured and rendered at, so Width, Height, Render and Paint
 * redo only stale work. Measuring splits the Shift-JIS text into codes and records each
 * character's advance; rendering draws each glyph at the running sum of those advances.
 */
#include "text/tplabels.hpp"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <unordered_map>

#include "core/sjis.hpp"
#include "data/streams.hpp"
#include "graphics/dibsurface.hpp"
#include "text/font_aliases.hpp"
#include "text/fontpixels.hpp"

namespace mivo {

namespace {

// A label larger than this is not rendered: a caption of absurd size (a
// damaged record, a runaway script) must not allocate a giant surface.
constexpr int64_t kMaxLabelPixels = int64_t(1) << 24;

// A border or shadow is drawn at most this wide: a width read from a damaged
// record must not overflow the sizes it is added to.
constexpr int32_t kMaxDecoration = 1024;

// Negative widths draw nothing and large ones stop at the limit: -5 gives 0, 5000 gives 1024.
int32_t Decoration(int32_t v) {
    return std::clamp(v, 0, kMaxDecoration);
}

// Sizes are summed in 64 bits and kept within 32.
int32_t Saturated(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// A character is never wider than a picture may be.
int32_t Advance(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, -kMaxSurfaceSide, kMaxSurfaceSide));
}

}  // namespace

// fonts may be null; labels then measure to zero width and are never drawn.
TTpLabelList::TTpLabelList(TFontPixelManager* fonts) : fonts_(fonts), font_name_(kPGothicFace) {}

TTpLabelList::~TTpLabelList() = default;

void TTpLabelList::SetFonts(TFontPixelManager* fonts) {
    if (fonts_ == fonts) return;
    fonts_ = fonts;
    // Bumping the serial marks every label stale at once; each is measured again on its next use.
    ++serial_;
}

void TTpLabelList::SetFontName(const std::string& v) {
    if (font_name_ == v) return;
    font_name_ = v;
    ++serial_;
}

void TTpLabelList::SetStyle(uint8_t v) {
    if (style_ == v) return;
    style_ = v;
    ++serial_;
}

size_t TTpLabelList::Index(int i) const {
    // Every call that takes a label index goes through this one range check, which throws
    // std::out_of_range.
    if (i < 0 || i >= Count()) throw std::out_of_range("label index");
    return static_cast<size_t>(i);
}

int TTpLabelList::Add(const std::string& text) {
    labels_.push_back(std::make_unique<TTpLabelDIB>());
    labels_.back()->text_ = text;
    // The new label's index is the last position.
    return Count() - 1;
}

void TTpLabelList::SetText(int i, const std::string& text) {
    TTpLabelDIB& l = *labels_[Index(i)];
    if (l.text_ == text) return;
    l.text_ = text;
    // Only this label is marked for measuring and drawing again; the others keep their cache.
    l.measured_ = l.rendered_ = 0;
}

void TTpLabelList::Delete(int i) {
    // Erasing shifts later labels down by one, so any index a caller holds above i changes.
    labels_.erase(labels_.begin() + static_cast<ptrdiff_t>(Index(i)));
}

void TTpLabelList::Clear() {
    labels_.clear();
}

void TTpLabelList::Measure(TTpLabelDIB& l, std::unordered_map<uint16_t, int32_t>& known) {
    // The border counts on both sides and the shadow once: size 16, border 2 and shadow 1 give
    // height 21, and 5 is added to each advance.
    const int32_t extra = 2 * Decoration(border_width_) + Decoration(shadow_width_);
    l.codes_.clear();
    l.advances_.clear();
    // CharLen steps one or two bytes, so codes_ holds one entry per character.
    for (size_t i = 0; i < l.text_.size(); i += sjis::CharLen(l.text_, i))
        l.codes_.push_back(sjis::CodeAt(l.text_, i));
    int64_t width = 0;
    l.height_ = Saturated(int64_t(font_size_) + extra);
    for (size_t k = 0; k < l.codes_.size(); ++k) {
        const uint16_t code = l.codes_[k];
        // Without fonts every advance is 0.
        int32_t advance = 0;
        if (fonts_) {
            // The last character ends at its ink: its trailing space would
            // only widen the label.
            if (k + 1 == l.codes_.size()) {
                const GlyphMetricsInfo m =
                    fonts_->GetGlyphMetrics(code, font_name_, style_, font_size_);
                advance = Advance(int64_t(m.left_bearing) + m.width + extra);
            } else if (auto it = known.find(code); it != known.end()) {
                advance = it->second;
            } else {
                const GlyphMetricsInfo m =
                    fonts_->GetGlyphMetrics(code, font_name_, style_, font_size_);
                advance = known[code] =
                    Advance(int64_t(m.left_bearing) + m.width + m.trailing_space + extra);
            }
        }
        l.advances_.push_back(advance);
        width += advance;
    }
    l.width_ = Saturated(width);
    l.measured_ = serial_;
    // The advances may have changed, so the picture must be drawn again.
    l.rendered_ = 0;
}

void TTpLabelList::Layout() {
    // Each character is measured once in a layout, whichever labels share it.
    std::unordered_map<uint16_t, int32_t> known;
    for (auto& l : labels_)
        if (l->measured_ != serial_) Measure(*l, known);
}

int32_t TTpLabelList::Width(int i) {
    // One stale label starts a Layout, which measures every stale label together so they share the
    // advance cache.
    if (labels_[Index(i)]->measured_ != serial_) Layout();
    return labels_[Index(i)]->width_;
}

int32_t TTpLabelList::Height(int i) {
    if (labels_[Index(i)]->measured_ != serial_) Layout();
    return labels_[Index(i)]->height_;
}

void TTpLabelList::Render(int i, int bit_count) {
    TTpLabelDIB& l = *labels_[Index(i)];
    if (l.measured_ != serial_) Layout();
    // The cached picture is reused only if it was drawn at this serial and at the bit depth asked
    // for.
    if (l.rendered_ == serial_ && l.colour_.GetBitCount() == bit_count) return;
    l.rendered_ = serial_;
    const int32_t w = l.width_, h = l.height_;
    // Labels that are empty, have no fonts, exceed a surface side or exceed kMaxLabelPixels keep
    // 0x0 surfaces, and Paint then draws nothing.
    const bool drawable = fonts_ && w > 0 && h > 0 && w <= kMaxSurfaceSide &&
                          h <= kMaxSurfaceSide && int64_t(w) * h <= kMaxLabelPixels;
    l.colour_.SetSize(drawable ? w : 0, drawable ? h : 0, bit_count);
    l.alpha_.SetSize(drawable ? w : 0, drawable ? h : 0, 8);
    if (!drawable) return;
    l.alpha_.Fill(0);
    fonts_->SetAntialiasLevel(antialias_);
    const uint32_t text = uint32_t(l.colour_.ColorToPixel(text_color_));
    const uint32_t border = uint32_t(l.colour_.ColorToPixel(border_color_));
    const uint32_t shadow = uint32_t(l.colour_.ColorToPixel(shadow_color_));
    int64_t x = 0;
    // Stops once the pen leaves the drawable span, since negative advances can move it left.
    for (size_t k = 0; k < l.codes_.size() && x >= -kMaxSurfaceSide && x <= kMaxSurfaceSide; ++k) {
        TFontPixel& g = fonts_->GetGlyph(l.codes_[k], font_name_, style_, font_size_);
        // Each glyph gets its measured advance as cell width and font_size_ as cell height; the
        // last two flags mark the first and the last character.
        g.DrawGlyph(l.colour_, l.alpha_, MakeRect(int32_t(x), 0, l.advances_[k], font_size_), text,
                    border, shadow, Decoration(border_width_), Decoration(shadow_width_), k == 0,
                    k + 1 == l.codes_.size());
        x += l.advances_[k];
    }
}

void TTpLabelList::Paint(int i, TCustomDIBX& target, int32_t x, int32_t y) {
    Render(i, target.GetBitCount());
    TTpLabelDIB& l = *labels_[Index(i)];
    if (l.alpha_.IsEmpty()) return;
    const TRect src{0, 0, l.alpha_.GetWidth(), l.alpha_.GetHeight()};
    // Without border or shadow, the colour picture is unused and the mask is filled with the text
    // colour. Otherwise the rendered colour is copied through the mask, blended with the list's
    // alpha only when that is below 255.
    if (border_width_ <= 0 && shadow_width_ <= 0)
        target.DrawColorMask(x, y, alpha_, uint32_t(target.ColorToPixel(text_color_)), false, false,
                             src, l.alpha_);
    else if (alpha_ < 255)
        target.DrawMaskAlpha(x, y, alpha_, l.alpha_, false, false, src, l.colour_);
    else
        target.DrawMask(x, y, l.alpha_, false, false, src, l.colour_);
}

void TTpLabelList::SaveToStream(TStream& s) const {
    // Field order here must match LoadFromStream.
    WriteInt32(s, antialias_);
    WriteInt32(s, border_width_);
    WriteInt32(s, alpha_);
    WriteInt32(s, font_size_);
    WriteStr(s, font_name_);
    WriteInt32(s, text_color_);
    WriteInt32(s, border_color_);
    WriteByte(s, style_);
    // The reserved bytes are written back exactly as they were loaded.
    s.WriteBuffer(reserved_.data(), kReservedBytes);
    WriteInt32(s, shadow_width_);
    WriteInt32(s, shadow_color_);
}

void TTpLabelList::LoadFromStream(TStream& s, int32_t version) {
    antialias_ = ReadInt32(s);
    // Older records kept only "smooth or not".
    if (version < 109) antialias_ = antialias_ > 1 ? 3 : 0;
    border_width_ = ReadInt32(s);
    alpha_ = ReadInt32(s);
    font_size_ = ReadInt32(s);
    font_name_ = ReadStr(s);
    text_color_ = ReadInt32(s);
    border_color_ = ReadInt32(s);
    style_ = ReadByte(s);
    s.ReadBuffer(reserved_.data(), kReservedBytes);
    // Shadow fields exist from version 122; older records load with no shadow.
    if (version >= 122) {
        shadow_width_ = ReadInt32(s);
        shadow_color_ = ReadInt32(s);
    } else {
        shadow_width_ = shadow_color_ = 0;
    }
    // Loaded settings may change the font or the look, so every label becomes stale.
    ++serial_;
}

}  // namespace mivo
