/*
 * Implements the slider's layout, input, drawing and saved record. Picture and size changes go
 * through Relayout, which reads cell sizes from the three pictures, resizes the control to
 * PartsSize and places the thumb. Value changes go through PlaceThumb, which maps the clamped
 * value onto ThumbTravel pixels. A left press chooses by hover looks whether to drag the thumb,
 * step a button or press the bar, stores that choice in DragMode and captures the left button.
 * MouseMove, CapturedMove and LButtonUp then act on DragMode until release. Only changes made
 * through SetValueByUser queue OnNotify; SetValue from outside does not.
 */
#include "components/choices/slider.hpp"

#include <algorithm>

#include "components/choices/value_range.hpp"
#include "components/world/base_list.hpp"
#include "data/streams.hpp"
#include "graphics/dibx.hpp"

namespace mivo {

namespace {

// Half-open test: the right and bottom edges lie outside, so a part 10 wide covers exactly 10
// columns.
bool Inside(const TRect& r, int32_t x, int32_t y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

bool Fired(const std::vector<int32_t>& keys, int code) {
    return std::find(keys.begin(), keys.end(), code) != keys.end();
}

}  // namespace

TMivoSlider::TMivoSlider(TMivoBaseList* owner) : TMivoControl(owner) {}

// ---- properties ----------------------------------------------------------------------------

void TMivoSlider::SetSource(const std::string& v) {
    // The same text is a no-op, so LoadOwnFields clears the sources first to force a reload.
    if (v == Source) return;
    Source = v;
    Invalidate();
    // Invalidated before the load and again through Relayout after it, so both the old extent and
    // the new one are redrawn.
    bar_.Load(*this, v);
    Relayout();
}

void TMivoSlider::SetThumbSource(const std::string& v) {
    if (v == ThumbSource) return;
    ThumbSource = v;
    Invalidate();
    thumb_.Load(*this, v);
    Relayout();
}

void TMivoSlider::SetButtonSource(const std::string& v) {
    if (v == ButtonSource) return;
    ButtonSource = v;
    Invalidate();
    buttons_.Load(*this, v);
    Relayout();
}

// Min and Max are not checked against each other; an empty or reversed range makes HasRange false
// and the thumb offset 0.
void TMivoSlider::SetMin(int32_t v) {
    if (v == Min) return;
    Min = v;
    PlaceThumb();
}

void TMivoSlider::SetMax(int32_t v) {
    if (v == Max) return;
    Max = v;
    PlaceThumb();
}

// Value is stored unclamped, so narrowing the range and widening it again brings back the earlier
// value.
int32_t TMivoSlider::GetValue() const {
    return ClampToRange(Value, Min, Max);
}

// Compared with the raw stored value, not GetValue; no OnNotify is queued for a change set from
// outside.
void TMivoSlider::SetValue(int32_t v) {
    if (v == Value) return;
    Value = v;
    PlaceThumb();
}

void TMivoSlider::SetAlpha(int32_t v) {
    if (v == Alpha) return;
    Alpha = v;
    Invalidate();
}

void TMivoSlider::SetPaused(bool v) {
    Paused = v;
}

// Only the low byte is kept: 257 is stored as 1, which is vertical.
void TMivoSlider::SetOrientation(int32_t v) {
    const auto o = static_cast<uint8_t>(v);
    if (o == Orientation) return;
    Orientation = o;
    Relayout();
}

// Zero or less keeps the bar picture's own length; Relayout applies the size along the axis only.
void TMivoSlider::SetBarSize(int32_t v) {
    if (v == BarSize) return;
    BarSize = v;
    Relayout();
}

// Compared with the clamped current value, so a change that reads the same queues nothing. Here
// the value is clamped only to 32 bits, and callers clamp to Min..Max first.
void TMivoSlider::SetValueByUser(int64_t v) {
    if (v == GetValue()) return;
    Value = ClampToRange(v, INT32_MIN, INT32_MAX);
    PlaceThumb();
    // Reports the value as read back, inside Min..Max.
    QueueEvent(PR_ONNOTIFY, OnNotify, {std::to_string(GetValue())});
}

// The sum is made in 64 bits, so a value near INT32_MAX plus SmallChange cannot wrap before it is
// clamped.
void TMivoSlider::Step(int64_t delta) {
    SetValueByUser(ClampToRange(int64_t(GetValue()) + delta, Min, Max));
}

// ---- geometry ------------------------------------------------------------------------------

int32_t TMivoSlider::Centred(int32_t origin, int32_t whole, int32_t part) {
    // Half the spare space, truncated toward zero: a whole of 20 and a part of 7 start at origin +
    // 6. A part wider than the whole starts before the origin.
    return Clamp32(int64_t(origin) + (int64_t(whole) - part) / 2);
}

void TMivoSlider::Relayout() {
    Invalidate();
    BarW = bar_.CellW(), BarH = bar_.CellH();
    // A missing or zero-sized bar picture zeroes both dimensions, which makes PartsSize 0 by 0.
    if (BarW <= 0 || BarH <= 0) BarW = BarH = 0;
    // Sets only the length along the axis. With no bar picture the thickness stays 0, so the
    // control still has no size.
    if (BarSize > 0) (Vertical() ? BarH : BarW) = BarSize;
    ThumbW = thumb_.CellW(), ThumbH = thumb_.CellH();
    ButtonW = buttons_.CellW(), ButtonH = buttons_.CellH();
    const TPoint size = PartsSize();
    // Left and Top keep their place. This is where the size changes, since SetWidth and SetHeight
    // ignore sizes set from outside.
    SetBounds(Left, Top, size.x, size.y);
    PlaceThumb();
    Invalidate();
}

// The bar is inset by half a thumb at each end, so one whole thumb length is added along the axis:
// a horizontal bar 100 long, a thumb 10 wide and buttons 12 wide give a width of 134.
TPoint TMivoSlider::PartsSize() const {
    if (BarW <= 0 || BarH <= 0) return {0, 0};
    if (Vertical())
        return {std::max({BarW, ThumbW, ButtonW}),
                Clamp32(int64_t(BarH) + ThumbH + 2 * int64_t(ButtonH))};
    return {Clamp32(int64_t(BarW) + ThumbW + 2 * int64_t(ButtonW)),
            std::max({BarH, ThumbH, ButtonH})};
}

int64_t TMivoSlider::ThumbTravel() const {
    return Vertical() ? BarH : BarW;
}

void TMivoSlider::PlaceThumb() {
    // A negative travel counts as 0, placing the thumb at the start; GetValue makes the thumb
    // follow the clamped value.
    const int32_t pos = ValueToOffset(GetValue(), Min, Max, std::max<int64_t>(0, ThumbTravel()));
    if (pos == ThumbPos) return;
    ThumbPos = pos;
    Invalidate();
}

// Starts half a thumb past the first button, so the thumb's centre can reach both ends of the bar.
TRect TMivoSlider::BarRect() const {
    const int32_t x0 = GetScreenLeft(), y0 = GetScreenTop();
    if (Vertical())
        return MakeRect(Centred(x0, Width, BarW), Clamp32(int64_t(y0) + ButtonH + ThumbH / 2), BarW,
                        BarH);
    return MakeRect(Clamp32(int64_t(x0) + ButtonW + ThumbW / 2), Centred(y0, Height, BarH), BarW,
                    BarH);
}

// The thumb's centre lands at the bar's left plus ThumbPos, or when upright at the bar's bottom
// minus ThumbPos, so the minimum is at the bottom.
TRect TMivoSlider::ThumbRect() const {
    const int32_t x0 = GetScreenLeft(), y0 = GetScreenTop();
    if (Vertical())
        return MakeRect(Centred(x0, Width, ThumbW),
                        Clamp32(int64_t(y0) + ButtonH + BarH - ThumbPos), ThumbW, ThumbH);
    return MakeRect(Clamp32(int64_t(x0) + ButtonW + ThumbPos), Centred(y0, Height, ThumbH), ThumbW,
                    ThumbH);
}

TRect TMivoSlider::ButtonRect(int i) const {
    const int32_t x0 = GetScreenLeft(), y0 = GetScreenTop();
    if (Vertical())
        return MakeRect(Centred(x0, Width, ButtonW),
                        i == 0 ? y0 : Clamp32(int64_t(y0) + Height - ButtonH), ButtonW, ButtonH);
    // Button 0 sits at the left or top edge of the control and button 1 at the right or bottom
    // edge, each centred across.
    return MakeRect(i == 0 ? x0 : Clamp32(int64_t(x0) + Width - ButtonW),
                    Centred(y0, Height, ButtonH), ButtonW, ButtonH);
}

// ---- hits ----------------------------------------------------------------------------------

TPoint TMivoSlider::Pointer() const {
    TMivoBase* b = GetBase();
    // Without a base, the pointer reads as INT32_MIN on both axes.
    return b ? TPoint{b->MouseX, b->MouseY} : TPoint{INT32_MIN, INT32_MIN};
}

bool TMivoSlider::ThumbHit(int32_t x, int32_t y) const {
    const TRect r = ThumbRect();
    // A part with no picture is never hit. With CaptureMask, the mask of cell 0 decides.
    if (thumb_.Empty() || !Inside(r, x, y)) return false;
    return !CaptureMask || thumb_.MaskHit(0, int64_t(x) - r.left, int64_t(y) - r.top);
}

bool TMivoSlider::ButtonHit(int i, int32_t x, int32_t y) const {
    const TRect r = ButtonRect(i);
    if (buttons_.Empty() || !Inside(r, x, y)) return false;
    // Cell 3 * i is each button's first cell, the one DrawSelf uses for its normal look.
    return !CaptureMask || buttons_.MaskHit(3 * i, int64_t(x) - r.left, int64_t(y) - r.top);
}

bool TMivoSlider::BarHit(int32_t x, int32_t y) const {
    const TRect r = BarRect();
    if (!Inside(r, x, y)) return false;
    // The bar's pattern lies on the grid its drawing starts from.
    return !CaptureMask || bar_.Empty() ||
           bar_.MaskHit(0, int64_t(x) - r.left, int64_t(y) - BarAnchorY(r));
}

void TMivoSlider::SetPartStates(int32_t thumb, int32_t first, int32_t second) {
    // Invalidates only on a real change, since UpdateHover calls this on every idle move.
    if (thumb == ThumbState && first == ButtonState[0] && second == ButtonState[1]) return;
    ThumbState = thumb;
    ButtonState = {first, second};
    Invalidate();
}

void TMivoSlider::UpdateHover() {
    // With no range, when paused, or when all mouse input is ignored, every part shows its normal
    // look.
    if (!HasRange() || Paused || IgnoreMouse == IM_ALL)
        return SetPartStates(kNormal, kNormal, kNormal);
    const TPoint p = Pointer();
    SetPartStates(ThumbHit(p.x, p.y) ? kHover : kNormal, ButtonHit(0, p.x, p.y) ? kHover : kNormal,
                  ButtonHit(1, p.x, p.y) ? kHover : kNormal);
}

// ---- mouse ---------------------------------------------------------------------------------

void TMivoSlider::CaptureLeft() {
    if (TMivoBase* b = GetBase()) b->CaptureFlags |= TMivoBase::kCaptureLeft;
}

int TMivoSlider::ButtonDirection(int i) const {
    const int d = i == 0 ? -1 : 1;
    // Vertical flips the horizontal direction, where button 0 lowers and button 1 raises.
    return Vertical() ? -d : d;
}

int64_t TMivoSlider::DragValue(int32_t x, int32_t y) const {
    const TRect bar = BarRect();
    // Vertical offsets count up from the bar's bottom row. With the bar's top at 20, BarH 100, a
    // range of 0..50, Grab 0 and y at 69, the offset is 50 and the value 25.
    if (Vertical()) return OffsetToValue(int64_t(bar.top) + BarH + Grab - y - 1, Min, Max, BarH);
    return OffsetToValue(int64_t(x) - bar.left - Grab, Min, Max, BarW);
}

int32_t TMivoSlider::GrabAt(int32_t x, int32_t y) const {
    // Held by its middle, so that the thumb's centre follows the pointer.
    const TRect t = ThumbRect();
    return Vertical() ? Clamp32(int64_t(y) - t.top - ThumbH / 2)
                      : Clamp32(int64_t(x) - t.left - ThumbW / 2);
}

void TMivoSlider::PressBar(int32_t x, int32_t y) {
    // The thumb jumps under the pointer and is dragged from there.
    QueueEvent(PR_ONHOLD, OnHold);
    SetPartStates(kPressed, ButtonState[0], ButtonState[1]);
    DragMode = kDragThumb;
    Grab = 0;
    // Clamped here because DragValue is not.
    SetValueByUser(ClampToRange(DragValue(x, y), Min, Max));
}

void TMivoSlider::LButtonDown() {
    TMivoControl::LButtonDown();
    // Left presses are taken only when IgnoreMouse is IM_NONE or IM_RCLICK, no press is already
    // active, the range holds more than one value and a base exists.
    if (Paused || DragMode != kIdle || (IgnoreMouse != IM_NONE && IgnoreMouse != IM_RCLICK) ||
        !HasRange() || !GetBase())
        return;
    // The looks are brought up to where the pointer is now: the press may
    // come in the frame the pointer arrived.
    UpdateHover();
    const TPoint p = Pointer();
    // The thumb wins over the buttons, and the buttons over the bar, where parts overlap.
    if (ThumbState == kHover) {
        QueueEvent(PR_ONHOLD, OnHold);
        Grab = GrabAt(p.x, p.y);
        SetPartStates(kPressed, ButtonState[0], ButtonState[1]);
        DragMode = kDragThumb;
    } else if (ButtonState[0] == kHover || ButtonState[1] == kHover) {
        // When both buttons show hover, the first one wins.
        const int i = ButtonState[0] == kHover ? 0 : 1;
        // Steps once at the press; CapturedMove repeats after kRepeatDelay.
        Step(int64_t(ButtonDirection(i)) * SmallChange);
        SetPartStates(ThumbState, i == 0 ? kPressed : ButtonState[0],
                      i == 1 ? kPressed : ButtonState[1]);
        RepeatCountdown = kRepeatDelay;
        DragMode = kFirstButton + i;
    } else if (BarHit(p.x, p.y)) {
        PressBar(p.x, p.y);
    } else {
        // A press outside every part does not capture the mouse.
        return;
    }
    CaptureLeft();
}

void TMivoSlider::LButtonUp() {
    TMivoControl::LButtonUp();
    // Ends only a press this control started.
    if (DragMode < kDragThumb || DragMode > kPageToEnd) return;
    // OnRelease pairs with OnHold, which only thumb drags queue.
    if (DragMode == kDragThumb) QueueEvent(PR_ONRELEASE, OnRelease);
    DragMode = kIdle;
    // Brings back hover looks at the release point in place of the pressed ones.
    UpdateHover();
    TrackPressed = false;
    Invalidate();
}

void TMivoSlider::MouseMove() {
    if (DragMode == kIdle) {
        // Button and paging modes ignore moves here; CapturedMove checks them on its timer.
        UpdateHover();
    } else if (DragMode == kDragThumb) {
        const TPoint p = Pointer();
        // Clamped because the pointer may leave the bar and DragValue runs past the range.
        SetValueByUser(ClampToRange(DragValue(p.x, p.y), Min, Max));
    }
    TMivoControl::MouseMove();
}

void TMivoSlider::MouseLeave() {
    // During a press, the pressed looks stay while the pointer is outside.
    if (DragMode == kIdle) SetPartStates(kNormal, kNormal, kNormal);
    TMivoControl::MouseLeave();
}

void TMivoSlider::CapturedMove() {
    if (DragMode != kFirstButton && DragMode != kSecondButton) return;
    // With 16 ms frames the first repeat comes after 19 frames, when the countdown reaches -4; the
    // next wait is then 46 ms.
    RepeatCountdown = Clamp32(int64_t(RepeatCountdown) - (Owner ? Owner->Host().LastFrame() : 16));
    if (RepeatCountdown > 0) return;
    RepeatCountdown += kRepeatInterval;
    // The button repeats only while the pointer stays on it.
    const int i = DragMode - kFirstButton;
    const TPoint p = Pointer();
    // A pointer off the button shows the normal look and skips the step, but the mode stays, so
    // moving back on resumes the repeat.
    const int32_t state = ButtonHit(i, p.x, p.y) ? kPressed : kNormal;
    SetPartStates(ThumbState, i == 0 ? state : ButtonState[0], i == 1 ? state : ButtonState[1]);
    if (state == kPressed) Step(int64_t(ButtonDirection(i)) * SmallChange);
}

bool TMivoSlider::Animating() const {
    // A held button or a paging bar repeats with no input coming.
    return TMivoControl::Animating() || (DragMode >= kFirstButton && DragMode <= kPageToEnd);
}

// ---- keys ----------------------------------------------------------------------------------

void TMivoSlider::KeyRepeat() {
    // Without an owner, no key is read.
    if (Owner) {
        const std::vector<int32_t>& keys = Owner->KeysRepeat;
        const int32_t value = GetValue();
        // When both keys repeat in one frame, only the increase applies.
        if (Fired(keys, IncreaseKey()) && value < Max)
            SetValueByUser(ClampToRange(int64_t(value) + SmallChange, Min, Max));
        else if (Fired(keys, DecreaseKey()) && value > Min)
            SetValueByUser(ClampToRange(int64_t(value) - SmallChange, Min, Max));
    }
    TMivoControl::KeyRepeat();
}

// ---- drawing -------------------------------------------------------------------------------

void TMivoSlider::DrawBar(TCustomDIBX& s, int blend) {
    // From the minimum end to the thumb the second pattern, the rest the
    // first, both on one grid from the minimum end (the bottom when upright).
    const TRect r = BarRect();
    // A bar with no picture draws nothing.
    if (r.IsEmpty()) return;
    if (Vertical()) {
        // Splits at ThumbPos up from the bottom, under the thumb's centre: a bottom at 120 and
        // ThumbPos 30 give rows 90 to 120 in the second pattern.
        const int32_t split =
            Clamp32(std::clamp<int64_t>(int64_t(r.bottom) - ThumbPos, r.top, r.bottom));
        bar_.TileCell(s, 1, TRect{r.left, split, r.right, r.bottom}, r.left, BarAnchorY(r), blend);
        bar_.TileCell(s, 0, TRect{r.left, r.top, r.right, split}, r.left, BarAnchorY(r), blend);
    } else {
        const int32_t split =
            Clamp32(std::clamp<int64_t>(int64_t(r.left) + ThumbPos, r.left, r.right));
        bar_.TileCell(s, 1, TRect{r.left, r.top, split, r.bottom}, r.left, r.top, blend);
        bar_.TileCell(s, 0, TRect{split, r.top, r.right, r.bottom}, r.left, r.top, blend);
    }
}

void TMivoSlider::DrawSelf(TCustomDIBX& s) {
    // Skips a control with no size or one outside the surface's drawing area.
    if (Width <= 0 || Height <= 0 || Intersect(s.DrawingArea(), GetScreenRect()).IsEmpty()) return;
    const int blend = std::min(Alpha, 511);
    if (blend <= 0) return;
    DrawBar(s, blend);
    // The thumb is hidden when the range holds one value or none.
    if (ThumbW > 0 && ThumbH > 0 && HasRange()) {
        const TRect t = ThumbRect();
        thumb_.DrawCell(s, std::clamp(ThumbState, 0, 2), t.left, t.top, blend);
    }
    if (ButtonW >= 1 && ButtonH >= 1) {
        const TRect a = ButtonRect(0), b = ButtonRect(1);
        buttons_.DrawCell(s, std::clamp(ButtonState[0], 0, 2), a.left, a.top, blend);
        // Button 1's looks are cells 3 to 5, after button 0's cells 0 to 2; states above 2 are
        // clamped.
        buttons_.DrawCell(s, std::clamp(ButtonState[1], 0, 2) + 3, b.left, b.top, blend);
    }
}

// ---- surfaces and life ---------------------------------------------------------------------

void TMivoSlider::ReleaseSurfaces() {
    bar_.DropFrames();
    thumb_.DropFrames();
    buttons_.DropFrames();
    TMivoControl::ReleaseSurfaces();
}

void TMivoSlider::RestoreSurfaces() {
    // Relayout then reads the cell sizes again from the rebuilt pictures and places the thumb
    // anew.
    bar_.Rebuild();
    thumb_.Rebuild();
    buttons_.Rebuild();
    Relayout();
    TMivoControl::RestoreSurfaces();
}

void TMivoSlider::Destroying() {
    bar_.Clear();
    thumb_.Clear();
    buttons_.Clear();
}

// ---- record --------------------------------------------------------------------------------

void TMivoSlider::SaveOwnFields(TStream& s) const {
    // The write order is the record's order, and LoadOwnFields reads the fields back in the same
    // order.
    WriteStr(s, Source);
    WriteStr(s, ThumbSource);
    WriteStr(s, ButtonSource);
    for (int32_t v : {Min, Max, Value, SmallChange, Alpha}) WriteInt32(s, v);
    WriteBool(s, Paused);
    WriteByte(s, Orientation);
    for (const std::string* v : {&OnNotify, &OnHold, &OnRelease, &OnIdle}) WriteStr(s, *v);
    WriteBool(s, CaptureMask);
    WriteInt32(s, BarSize);
}

void TMivoSlider::LoadOwnFields(TStream& s, int32_t version) {
    const std::string source = ReadStr(s), thumb = ReadStr(s), buttons = ReadStr(s);
    // Clearing the sources first makes each setter reload its picture, even when the text is
    // unchanged.
    Source.clear(), ThumbSource.clear(), ButtonSource.clear();
    SetSource(source);
    SetThumbSource(thumb);
    SetButtonSource(buttons);
    // Assigned directly, without PlaceThumb; the final Relayout places the thumb.
    for (int32_t* v : {&Min, &Max, &Value, &SmallChange, &Alpha}) *v = ReadInt32(s);
    Paused = ReadBool(s);
    Orientation = ReadByte(s);
    for (std::string* v : {&OnNotify, &OnHold, &OnRelease, &OnIdle}) *v = ReadStr(s);
    // Records of version 118 or older carry no CaptureMask, and only records after version 127
    // carry BarSize; fields that are absent keep their current values.
    if (version > 118) CaptureMask = ReadBool(s);
    if (version > 127) {
        const int32_t bar_size = ReadInt32(s);
        // Reset first, so the setter stores the loaded size rather than returning early on an
        // equal one.
        BarSize = 0;
        SetBarSize(bar_size);
    }
    // Any press in progress and its looks are dropped, since the record holds none of them.
    DragMode = kIdle;
    ThumbState = kNormal;
    ButtonState = {};
    TrackPressed = false;
    // Lays out again with the loaded orientation and bar size, since the source setters laid out
    // before those were read.
    Relayout();
}

}  // namespace mivo
