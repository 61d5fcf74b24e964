/*
 * Paints and records the rectangle control. Each setter stores its value and invalidates only when
 * the value changes. Update runs the control's base update and, when that returns false, offers
 * the trail a chance to leave an afterimage. DrawSelf passes the screen rectangle and the fields
 * to PaintBox, which chooses opaque, alpha or additive drawing from the blend value. The record is
 * written in a fixed field order, and older record versions skip the fields they lack.
 */
#include "components/pictures/box.hpp"

#include "components/pictures/afterimages.hpp"
#include "components/pictures/images.hpp"
#include "components/world/base_list.hpp"
#include "data/streams.hpp"
#include "graphics/dibx.hpp"

namespace mivo {

// Only the low three bytes are used: each is shifted out, multiplied by amount and shifted back
// down by 8, so the top byte of the result is always zero. Example: a channel of 200 with amount
// 128 gives 200*128>>8 = 100.
int32_t ScaleColour(int32_t colour, int32_t amount) {
    uint32_t c = static_cast<uint32_t>(colour), out = 0;
    for (int shift = 0; shift < 24; shift += 8)
        out |= ((((c >> shift) & 0xFF) * uint32_t(amount)) >> 8) << shift;
    return static_cast<int32_t>(out);
}

void TMivoBox::SetBorderWidth(int32_t v) {
    if (v == BorderWidth) return;
    BorderWidth = v;
    Invalidate();
}

void TMivoBox::SetBorderColor(int32_t v) {
    if (v == BorderColor) return;
    BorderColor = v;
    Invalidate();
}

void TMivoBox::SetAlpha(int32_t v) {
    if (v == Alpha) return;
    Alpha = v;
    Invalidate();
}

// Any motion attached for the old source is dropped before the new source is stored, so a source
// that is not a film leaves the box with no motion.
void TMivoBox::SetSource(const std::string& v) {
    if (v == Source) return;
    AttachMotion(nullptr);
    Source = v;
    // A box takes only films, which move it.
    if (KindOfSource(v) == SourceKind::Film) LoadMotion(v);
}

bool TMivoBox::Update() {
    if (TMivoControl::Update()) return true;
    // Reached only when the base update returned false; the trail decides whether an afterimage is
    // due this time.
    LeaveBoxAfterimage(*this, trail_);
    return false;
}

void PaintBox(TCustomDIBX& s, const TRect& r, int32_t border_width, int32_t border_colour,
              int32_t colour, int32_t alpha) {
    // Blend values outside 1..511 draw nothing. For 256..511 the colour is scaled by alpha-256 and
    // added, so alpha 384 adds each channel at 128/256 of its value.
    if (alpha <= 0 || alpha >= 512) return;
    const int32_t amount = alpha - 256;
    // A negative border colour means no frame, whatever the width.
    if (border_width > 0 && border_colour >= 0) {
        if (alpha >= 256)
            s.FrameRectAdd(r, border_width,
                           uint32_t(s.ColorToPixel(ScaleColour(border_colour, amount))));
        else if (alpha == 255)
            s.FrameRect(r, border_width, uint32_t(s.ColorToPixel(border_colour)));
        else
            s.FrameRectAlpha(r, border_width, alpha, uint32_t(s.ColorToPixel(border_colour)));
    }
    // With a negative fill colour only the frame is drawn.
    if (colour < 0) return;
    TRect inner = r;
    if (border_width > 0) {
        // The fill is shrunk by the frame width on each side. Example: a box 10 wide with a frame
        // of 5 leaves an empty inner rectangle, so only the frame shows.
        inner = TRect{r.left + border_width, r.top + border_width, r.right - border_width,
                      r.bottom - border_width};
        if (inner.IsEmpty()) return;
    }
    if (alpha >= 256)
        s.AddRect(inner, uint32_t(s.ColorToPixel(ScaleColour(colour, amount))));
    else if (alpha == 255)
        s.FillRect(inner, uint32_t(s.ColorToPixel(colour)));
    else
        s.FillRectAlpha(inner, uint32_t(s.ColorToPixel(colour)), alpha);
}

void TMivoBox::DrawSelf(TCustomDIBX& s) {
    if (!Visible) return;
    PaintBox(s, GetScreenRect(), BorderWidth, BorderColor, Color, Alpha);
}

void TMivoBox::SaveOwnFields(TStream& s) const {
    WriteInt32(s, BorderWidth);
    WriteInt32(s, BorderColor);
    WriteInt32(s, Alpha);
    WriteStr(s, OnIdle);
    WriteStr(s, Source);
    WriteBool(s, Repeat);
    WriteBool(s, AutoScrap);
    WriteStr(s, OnPlayEnd);
    WriteBool(s, Paused);
    WriteBool(s, AniPaused);
    WriteInt32(s, BlurSpan);
    WriteInt32(s, BlurDelay);
}

void TMivoBox::LoadOwnFields(TStream& s, int32_t version) {
    BorderWidth = ReadInt32(s);
    BorderColor = ReadInt32(s);
    Alpha = ReadInt32(s);
    // Records up to version 103 carry only the three frame fields. SetSource is called after the
    // play fields are read, so the film loads with them in place.
    if (version > 103) {
        OnIdle = ReadStr(s);
        std::string source = ReadStr(s);
        Repeat = ReadBool(s);
        AutoScrap = ReadBool(s);
        OnPlayEnd = ReadStr(s);
        Paused = ReadBool(s);
        AniPaused = ReadBool(s);
        SetSource(source);
    }
    // Afterimage span and delay exist only in records newer than version 139; older ones keep the
    // current values.
    if (version > 139) {
        BlurSpan = ReadInt32(s);
        BlurDelay = ReadInt32(s);
    }
}

}  // namespace mivo
