/*
 * Lays out and drives the scroll bar form of the slider. The thumb travels inside the bar between
 * the two end buttons, so its travel is the bar length minus the thumb length, and ThumbPos counts
 * down from the top when upright. A press on the bar away from the thumb pages once by LargeChange
 * toward the pointer. CapturedMove then repeats the page on a countdown set from the host's last
 * frame time, but only while the pointer stays on the bar beyond the thumb. TrackPressed records
 * whether the last tick paged, and DrawBar reads it to draw the paged side in the second pattern.
 */
#include "components/choices/scrollbar.hpp"

#include <algorithm>

#include "components/choices/value_range.hpp"
#include "components/world/base_list.hpp"
#include "data/streams.hpp"

namespace mivo {

// No thumb length is added along the axis, since the thumb sits inside the bar: a vertical bar 100
// high with buttons 16 high gives a height of 132.
TPoint TMivoScrollbar::PartsSize() const {
    if (BarW <= 0 || BarH <= 0) return {0, 0};
    if (Vertical())
        return {std::max({BarW, ThumbW, ButtonW}), Clamp32(int64_t(BarH) + 2 * int64_t(ButtonH))};
    return {Clamp32(int64_t(BarW) + 2 * int64_t(ButtonW)), std::max({BarH, ThumbH, ButtonH})};
}

// A bar 100 long with a thumb 20 long travels 80. The result is negative when the thumb is longer
// than the bar: PlaceThumb treats that as 0, and OffsetToValue returns Min for it.
int64_t TMivoScrollbar::ThumbTravel() const {
    return (Vertical() ? int64_t(BarH) : int64_t(BarW)) - ThumbLength();
}

// Starts right after the first button, with no half-thumb inset as in the slider.
TRect TMivoScrollbar::BarRect() const {
    const int32_t x0 = GetScreenLeft(), y0 = GetScreenTop();
    if (Vertical())
        return MakeRect(Centred(x0, Width, BarW), Clamp32(int64_t(y0) + ButtonH), BarW, BarH);
    return MakeRect(Clamp32(int64_t(x0) + ButtonW), Centred(y0, Height, BarH), BarW, BarH);
}

// ThumbPos counts from the bar's start in both orientations, so an upright thumb moves down as the
// value rises.
TRect TMivoScrollbar::ThumbRect() const {
    const int32_t x0 = GetScreenLeft(), y0 = GetScreenTop();
    if (Vertical())
        return MakeRect(Centred(x0, Width, ThumbW), Clamp32(int64_t(y0) + ButtonH + ThumbPos),
                        ThumbW, ThumbH);
    return MakeRect(Clamp32(int64_t(x0) + ButtonW + ThumbPos), Centred(y0, Height, ThumbH), ThumbW,
                    ThumbH);
}

int64_t TMivoScrollbar::ThumbStart() const {
    const TRect t = ThumbRect();
    return Vertical() ? t.top : t.left;
}

// Keeps the grabbed point under the pointer: with the bar starting at 16, Grab 5 and the pointer
// at 61, the offset is 40, which over a travel of 80 and a range of 0..10 gives the value 5. The
// result is not clamped.
int64_t TMivoScrollbar::DragValue(int32_t x, int32_t y) const {
    const TRect bar = BarRect();
    const int64_t start = Vertical() ? bar.top : bar.left;
    return OffsetToValue(Along(x, y) - start - Grab, Min, Max, ThumbTravel());
}

// Measured from the thumb's leading edge rather than its middle, so the thumb does not jump when
// the drag starts.
int32_t TMivoScrollbar::GrabAt(int32_t x, int32_t y) const {
    return Clamp32(Along(x, y) - ThumbStart());
}

// Pages once at once and arms the repeat. Unlike the slider's bar press, this starts no thumb drag
// and queues no OnHold.
void TMivoScrollbar::PressBar(int32_t x, int32_t y) {
    TrackPressed = true;
    RepeatCountdown = kRepeatDelay;
    DragMode = Along(x, y) > ThumbStart() ? kPageToEnd : kPageToStart;
    Step(DragMode == kPageToEnd ? int64_t(LargeChange) : -int64_t(LargeChange));
    Invalidate();
}

// The pointer leaving the bar pauses paging. Toward the start, paging needs the pointer before the
// thumb; toward the end, at or past its far edge. So paging halts once the thumb covers the
// pointer.
bool TMivoScrollbar::PagingGoesOn(int32_t x, int32_t y) const {
    if (!BarHit(x, y)) return false;
    const int64_t p = Along(x, y), start = ThumbStart();
    return DragMode == kPageToStart ? p < start : p >= start + ThumbLength();
}

// Thumb drags and button repeats fall back to the slider's handling.
void TMivoScrollbar::CapturedMove() {
    if (DragMode != kPageToStart && DragMode != kPageToEnd) return TMivoSlider::CapturedMove();
    RepeatCountdown = Clamp32(int64_t(RepeatCountdown) - (Owner ? Owner->Host().LastFrame() : 16));
    if (RepeatCountdown > 0) return;
    // Adding the interval keeps a long frame's overshoot, which shortens the next wait.
    RepeatCountdown += kRepeatInterval;
    const bool was = TrackPressed;
    // Cleared first, so TrackPressed ends true only when this tick paged, and a redraw happens
    // only when that changed.
    TrackPressed = false;
    const TPoint p = Pointer();
    if (PagingGoesOn(p.x, p.y)) {
        Step(DragMode == kPageToEnd ? int64_t(LargeChange) : -int64_t(LargeChange));
        TrackPressed = true;
    }
    if (was != TrackPressed) Invalidate();
}

void TMivoScrollbar::DrawBar(TCustomDIBX& s, int blend) {
    // The track in the first pattern; while it pages, the side it pages
    // toward (from the thumb's middle) in the second.
    const TRect r = BarRect();
    if (r.IsEmpty()) return;
    bar_.TileCell(s, 0, r, r.left, r.top, blend);
    if (!TrackPressed || (DragMode != kPageToStart && DragMode != kPageToEnd)) return;
    // Splits at the thumb's middle, clamped into the bar: with the bar's left at 16, ThumbPos 40
    // and a thumb 20 long, the split is at 66.
    const int64_t start = Vertical() ? r.top : r.left, end = Vertical() ? r.bottom : r.right;
    const int32_t split =
        Clamp32(std::clamp<int64_t>(start + ThumbPos + ThumbLength() / 2, start, end));
    TRect side = r;
    if (Vertical())
        (DragMode == kPageToStart ? side.bottom : side.top) = split;
    else
        (DragMode == kPageToStart ? side.right : side.left) = split;
    bar_.TileCell(s, 1, side, r.left, r.top, blend);
}

// LargeChange follows the slider's fields, and LoadOwnFields reads it back in the same order.
void TMivoScrollbar::SaveOwnFields(TStream& s) const {
    TMivoSlider::SaveOwnFields(s);
    WriteInt32(s, LargeChange);
}

void TMivoScrollbar::LoadOwnFields(TStream& s, int32_t version) {
    TMivoSlider::LoadOwnFields(s, version);
    LargeChange = ReadInt32(s);
}

}  // namespace mivo
