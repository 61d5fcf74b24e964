/*
 * Draws a bar whose filled length follows Value clamped to [Min, Max], tiling picture cell 0 for
 * the shown part and cell 1 for a lost part that is still pending. A rise grows Shown toward the
 * value at range ÷ Delay units a millisecond. A fall drops Shown at once and keeps the loss as a
 * pending segment that waits Duration ms (Hold), then shrinks. Update feeds Animate the host's
 * last frame time, and exact_ keeps the animated amount in 1/Delay units so steps below one unit
 * still add up.
 */
#include "components/choices/gauge.hpp"

#include <algorithm>

#include "components/choices/value_range.hpp"
#include "components/world/base_list.hpp"
#include "data/streams.hpp"
#include "graphics/dibx.hpp"

namespace mivo {

// ---- properties ----------------------------------------------------------------------------

void TMivoGauge::SetSource(const std::string& v) {
    // An unchanged source returns before the picture is loaded again.
    if (v == Source) return;
    Source = v;
    Invalidate();
    picture_.Load(*this, v);
    Relayout();
}

void TMivoGauge::Relayout() {
    Invalidate();
    // A cell with no width or no height gives a 0×0 bar; BarSize over 0 replaces only the length
    // along the bar, so a 16×8 cell lying flat with BarSize 100 gives 100×8. The two Invalidate
    // calls redraw both the old and the new rectangle.
    BarW = picture_.CellW(), BarH = picture_.CellH();
    if (BarW <= 0 || BarH <= 0) BarW = BarH = 0;
    if (BarSize > 0) (Vertical() ? BarH : BarW) = BarSize;
    SetBounds(Left, Top, BarW, BarH);
    Invalidate();
}

void TMivoGauge::SetOrientation(int32_t v) {
    const auto o = static_cast<uint8_t>(v);
    if (o == Orientation) return;
    Orientation = o;
    Relayout();
}

void TMivoGauge::SetBarSize(int32_t v) {
    if (v == BarSize) return;
    BarSize = v;
    Relayout();
}

void TMivoGauge::SetAlpha(int32_t v) {
    if (v == Alpha) return;
    Alpha = v;
    Invalidate();
}

void TMivoGauge::SetReverse(bool v) {
    if (v == Reverse) return;
    Reverse = v;
    Invalidate();
}

void TMivoGauge::SetMin(int32_t v) {
    if (v == Min) return;
    // A new bound drops any pending loss and shows the value clamped to the new range.
    Min = v;
    Pending = 0;
    Shown = GetValue();
    Invalidate();
}

void TMivoGauge::SetMax(int32_t v) {
    if (v == Max) return;
    Max = v;
    Pending = 0;
    Shown = GetValue();
    Invalidate();
}

int32_t TMivoGauge::GetValue() const {
    return ClampToRange(Value, Min, Max);
}

void TMivoGauge::SetValue(int32_t v) {
    if (v == Value) return;
    const int32_t old = GetValue();
    Value = v;
    const int32_t now = GetValue();
    // Compares clamped values: with range 0..100, going from 80 to 50 sets Shown 50, Pending 30,
    // exact_ 30·Delay and Hold Duration. A rise instead grows from where Shown already is.
    if (now < old) {
        // The loss shows as a segment of its own that waits, then shrinks.
        Shown = now;
        Pending = Clamp32(int64_t(old) - now);
        SetExact(Pending);
        Hold = Duration;
        Phase = kShrinking;
    } else {
        Pending = 0;
        SetExact(Shown);
        Phase = kGrowing;
    }
    Invalidate();
}

// ---- animation -----------------------------------------------------------------------------

void TMivoGauge::SetExact(int64_t v) {
    // A Delay of 0 or less counts in whole units; Animate then finishes at once.
    exact_delay_ = std::max(Delay, 1);
    exact_ = v * exact_delay_;
}

void TMivoGauge::KeepExactOverDelay() {
    // Delay changed while a change ran: the same value over the new Delay.
    if (Delay <= 0 || Delay == exact_delay_) return;
    // The 128-bit product keeps exact_·Delay from overflowing; 3000 at Delay 100 (value 30)
    // becomes 6000 at Delay 200.
    exact_ = int64_t((__int128(exact_) * Delay) / exact_delay_);
    exact_delay_ = Delay;
}

void TMivoGauge::Finish() {
    Shown = GetValue();
    Pending = 0;
    Phase = kIdle;
    Invalidate();
}

void TMivoGauge::Animate(int32_t ms) {
    if (Phase == kIdle) return;
    const int64_t range = int64_t(Max) - Min;
    // The hold uses up whole frames; the frame that ends it does not shrink the segment as well.
    if (Phase == kShrinking && Hold > 0) {
        Hold = Clamp32(int64_t(Hold) - ms);
        return;
    }
    if (Delay <= 0 || range <= 0) return Finish();
    KeepExactOverDelay();
    // range ÷ Delay value units a millisecond; exact_ counts in 1/Delay.
    const int64_t step = range * ms;
    if (Phase == kShrinking) {
        exact_ -= step;
        Pending = Clamp32(exact_ / exact_delay_);
        // Below one unit the segment is gone and Finish clears it.
        if (Pending < 1) return Finish();
    } else {
        exact_ += step;
        Shown = Clamp32(exact_ / exact_delay_);
        // Finish sets Shown to the value, so an overshooting step is never drawn.
        if (Shown >= GetValue()) return Finish();
    }
    Invalidate();
}

bool TMivoGauge::Update() {
    if (TMivoControl::Update()) return true;
    // Without an owner a 16 ms frame is assumed.
    Animate(Owner ? Owner->Host().LastFrame() : 16);
    return false;
}

bool TMivoGauge::Animating() const {
    // A paused gauge, or one in the cabinet, does not ask for frames even while a change runs.
    return TMivoControl::Animating() || (Phase != kIdle && !Paused && !IsInCabinet());
}

// ---- drawing -------------------------------------------------------------------------------

int32_t TMivoGauge::FilledLength() const {
    // Measured from the minimum, so a range that does not start at 0 fills
    // from its first value.
    const int64_t length = Vertical() ? BarH : BarW;
    const int64_t shown = std::clamp<int64_t>(int64_t(Shown) - Min, 0, int64_t(Max) - Min);
    return Clamp32(
        std::clamp<int64_t>(ValueToOffset(int64_t(Min) + shown, Min, Max, length), 0, length));
}

int32_t TMivoGauge::PendingLength() const {
    const int64_t length = Vertical() ? BarH : BarW;
    const int64_t p = ValueToOffset(int64_t(Min) + std::max(Pending, 0), Min, Max, length);
    // The pending part is cut to the room left after the filled part, so together they never pass
    // the bar's length.
    return Clamp32(std::clamp<int64_t>(p, 0, length - FilledLength()));
}

void TMivoGauge::DrawSelf(TCustomDIBX& s) {
    const TRect r = GetScreenRect();
    if (Width <= 0 || Height <= 0 || picture_.Empty() || Intersect(s.DrawingArea(), r).IsEmpty())
        return;
    // Alpha above 511 is capped, and 0 or less draws nothing.
    const int blend = std::min(Alpha, 511);
    if (blend <= 0) return;
    const int32_t f = FilledLength(), p = PendingLength();
    if (!Vertical()) {
        // Both parts on one grid from the end the bar fills from.
        const int64_t anchor = Reverse ? r.right : r.left;
        const TRect filled = Reverse ? TRect{r.right - f, r.top, r.right, r.bottom}
                                     : TRect{r.left, r.top, r.left + f, r.bottom};
        const TRect pending = Reverse ? TRect{filled.left - p, r.top, filled.left, r.bottom}
                                      : TRect{filled.right, r.top, filled.right + p, r.bottom};
        picture_.TileCell(s, 0, filled, anchor, r.top, blend);
        picture_.TileCell(s, 1, pending, anchor, r.top, blend);
        return;
    }
    // Upright the tiles line up with the top; reversed they hang from it,
    // upside down.
    const TRect filled = Reverse ? TRect{r.left, r.top, r.right, r.top + f}
                                 : TRect{r.left, r.bottom - f, r.right, r.bottom};
    const TRect pending = Reverse ? TRect{r.left, filled.bottom, r.right, filled.bottom + p}
                                  : TRect{r.left, filled.top - p, r.right, filled.top};
    // Upright bars pass Reverse so the tiles are flipped.
    picture_.TileCell(s, 0, filled, r.left, r.top, blend, Reverse);
    picture_.TileCell(s, 1, pending, r.left, r.top, blend, Reverse);
}

void TMivoGauge::ReleaseSurfaces() {
    picture_.DropFrames();
    TMivoControl::ReleaseSurfaces();
}

void TMivoGauge::RestoreSurfaces() {
    picture_.Rebuild();
    // The rebuilt picture may have another cell size, so the bar is laid out again.
    Relayout();
    TMivoControl::RestoreSurfaces();
}

// ---- record --------------------------------------------------------------------------------

void TMivoGauge::SaveOwnFields(TStream& s) const {
    WriteStr(s, Source);
    // The order must match LoadOwnFields field for field.
    for (int32_t v : {Min, Max, Value, Alpha}) WriteInt32(s, v);
    WriteBool(s, Paused);
    WriteByte(s, Orientation);
    WriteInt32(s, Delay);
    WriteInt32(s, Duration);
    WriteBool(s, Reverse);
    WriteStr(s, OnIdle);
    WriteInt32(s, BarSize);
}

void TMivoGauge::LoadOwnFields(TStream& s, int32_t version) {
    const std::string source = ReadStr(s);
    // Clearing Source makes SetSource load the picture even if the name is the same.
    Source.clear();
    SetSource(source);
    for (int32_t* v : {&Min, &Max, &Value, &Alpha}) *v = ReadInt32(s);
    Paused = ReadBool(s);
    Orientation = ReadByte(s);
    Delay = ReadInt32(s);
    Duration = ReadInt32(s);
    Reverse = ReadBool(s);
    // Older records lack OnIdle (to 124) and BarSize (to 127); those fields keep their current
    // values.
    if (version > 124) OnIdle = ReadStr(s);
    if (version > 127) {
        const int32_t bar_size = ReadInt32(s);
        // Zeroing first makes SetBarSize always lay out, even for an equal value.
        BarSize = 0;
        SetBarSize(bar_size);
    }
    // Orientation was read straight into the field, so the size is worked out again here.
    Relayout();
    // A change under way is not kept: the gauge shows its value.
    Shown = GetValue();
    Pending = 0;
    Phase = kIdle;
    Hold = 0;
}

}  // namespace mivo
