/*
 * Builds the multi-line edit on top of TMivoEdit: each wrapped line's alignment, keys that move by
 * line or page, and a scroll bar drawn at the right edge. BarRect fixes the bar's strip, and
 * TrackTop and TrackLength leave a square arrow cell at each end of it. ThumbLength and ThumbRect
 * place TopLine on that track, and MouseMove runs the same range backwards to turn a thumb drag
 * into a top line. A press on the thumb sets dragging_thumb_ and grab_, and LButtonUp clears them.
 * Alignment is saved and loaded as one byte.
 */
#include "components/choices/memo.hpp"

#include <algorithm>

#include "components/choices/value_range.hpp"
#include "components/world/base_list.hpp"
#include "data/streams.hpp"
#include "graphics/dibx.hpp"

namespace mivo {

namespace {

// Colours of the drawn bar, converted by ColorToPixel to the surface's pixel format before each
// fill.
constexpr int32_t kTrackColour = 0xF0F0F0;
constexpr int32_t kThumbColour = 0xCDCDCD;
constexpr int32_t kArrowColour = 0x606060;
constexpr int32_t kArrowOffColour = 0xBFBFBF;

// A small triangle pointing up or down, centred in a square.
void Arrow(TCustomDIBX& s, const TRect& box, bool up, uint32_t colour) {
    const int64_t cx = (int64_t(box.left) + box.right) / 2,
                  cy = (int64_t(box.top) + box.bottom) / 2;
    // Four rows with half widths 0 to 3 give widths 1, 3, 5 and 7, spanning cy-2 to cy+1; pointing
    // up puts the 1-wide row on top.
    for (int row = 0; row < 4; ++row) {
        const int64_t half = up ? row : 3 - row;
        const int64_t y = cy - 2 + row;
        s.FillRect(TRect{Clamp32(cx - half), Clamp32(y), Clamp32(cx + half + 1), Clamp32(y + 1)},
                   colour);
    }
}

}  // namespace

TMivoMemo::TMivoMemo(TMivoBaseList* owner) : TMivoEdit(owner, true) {}

void TMivoMemo::SetHAlign(int32_t v) {
    // The value is cut to a byte, so 257 becomes 1; the redraw happens only on a real change.
    const auto a = static_cast<uint8_t>(v);
    if (a == HAlign) return;
    HAlign = a;
    Invalidate();
}

int64_t TMivoMemo::LineOffset(const TEditLine& line) const {
    const int64_t room = TextRect().Width() - line.width;
    if (HAlign == 1) return std::max<int64_t>(0, room);
    if (HAlign == 2) return std::max<int64_t>(0, room / 2);
    return 0;
}

// ---- keys ----------------------------------------------------------------------------------

void TMivoMemo::EditKey(int32_t key, bool shift, bool ctrl) {
    const size_t li = Lines().LineOf(Buffer.Caret());
    // The caret's x is kept so that Up, Down and the page keys land near the same horizontal place
    // on the target line.
    const int32_t x = CaretPoint().x;
    const int64_t page = VisibleLines();
    switch (key) {
        case 0x0D:  // Enter: a new line
            if (!ReadOnly) Apply(Buffer.InsertLineBreak());
            return;
        case 0x26:  // Up
            if (li > 0) MoveCaretTo(PositionOnLine(li - 1, x), shift);
            return;
        case 0x28:  // Down
            if (li + 1 < Lines().Count()) MoveCaretTo(PositionOnLine(li + 1, x), shift);
            return;
        case 0x21:    // Page Up
        case 0x22: {  // Page Down
            const int64_t to = std::clamp<int64_t>(int64_t(li) + (key == 0x21 ? -page : page), 0,
                                                   int64_t(Lines().Count()) - 1);
            SetTopLine(size_t(std::clamp<int64_t>(int64_t(TopLine()) + (key == 0x21 ? -page : page),
                                                  0, int64_t(MaxTopLine()))));
            MoveCaretTo(PositionOnLine(size_t(to), x), shift);
            return;
        }
        default:
            TMivoEdit::EditKey(key, shift, ctrl);
    }
}

// ---- the scroll bar ------------------------------------------------------------------------

TRect TMivoMemo::BarRect() const {
    const TRect r = GetScreenRect();
    // The bar is the rightmost kScrollBarW pixels, but never starts left of the control, so a
    // narrower control gets a narrower bar.
    return TRect{Clamp32(std::max<int64_t>(r.left, int64_t(r.right) - kScrollBarW)), r.top, r.right,
                 r.bottom};
}

int64_t TMivoMemo::TrackTop() const {
    return int64_t(BarRect().top) + kScrollBarW;
}

int64_t TMivoMemo::TrackLength() const {
    // The two arrow squares are taken off, and the result is 0 when the bar is shorter than both.
    return std::max<int64_t>(0, BarRect().Height() - 2 * kScrollBarW);
}

int64_t TMivoMemo::ThumbLength() const {
    const int64_t lines = int64_t(Lines().Count()), shown = VisibleLines();
    if (lines <= shown) return 0;
    // Example: track 200, 10 lines shown of 40 gives 50; the minimum is 8, capped at the whole
    // track; 0 means no thumb.
    return std::min(TrackLength(), std::max<int64_t>(8, TrackLength() * shown / lines));
}

TRect TMivoMemo::ThumbRect() const {
    const int64_t len = ThumbLength();
    if (len <= 0) return TRect{};
    const TRect bar = BarRect();
    // The one range rule of every thumb: the first line shown over the
    // lines that can come first.
    const int64_t at =
        ValueToOffset(int64_t(TopLine()), 0, int32_t(std::min<size_t>(MaxTopLine(), INT32_MAX)),
                      TrackLength() - len);
    return TRect{bar.left, Clamp32(TrackTop() + at), bar.right, Clamp32(TrackTop() + at + len)};
}

void TMivoMemo::DrawScrollBar(TCustomDIBX& s) {
    const TRect bar = BarRect();
    if (bar.IsEmpty()) return;
    s.FillRect(bar, uint32_t(s.ColorToPixel(kTrackColour)));
    const bool scrolls = ThumbLength() > 0;
    const uint32_t arrow =
        uint32_t(s.ColorToPixel(scrolls && !Paused ? kArrowColour : kArrowOffColour));
    Arrow(s, MakeRect(bar.left, bar.top, kScrollBarW, kScrollBarW), true, arrow);
    Arrow(s, MakeRect(bar.left, bar.bottom - kScrollBarW, kScrollBarW, kScrollBarW), false, arrow);
    if (scrolls) {
        const TRect t = ThumbRect();
        s.FillRect(TRect{t.left + 2, t.top, t.right - 2, t.bottom},
                   uint32_t(s.ColorToPixel(kThumbColour)));
    }
}

bool TMivoMemo::PressScrollBar(int32_t x, int32_t y) {
    const TRect bar = BarRect();
    if (x < bar.left || x >= bar.right || y < bar.top || y >= bar.bottom) return false;
    // A page is one line less than what shows, at least 1, so one line stays in view.
    const int64_t page = std::max(1, VisibleLines() - 1);
    const TRect thumb = ThumbRect();
    // Any point inside the bar returns true, even when nothing changes.
    if (y < TrackTop())
        SetTopLine(TopLine() > 0 ? TopLine() - 1 : 0);
    else if (y >= TrackTop() + TrackLength())
        SetTopLine(TopLine() + 1);
    else if (!thumb.IsEmpty() && y >= thumb.top && y < thumb.bottom)
        dragging_thumb_ = true, grab_ = y - thumb.top;
    else if (!thumb.IsEmpty())
        SetTopLine(
            size_t(std::max<int64_t>(0, int64_t(TopLine()) + (y < thumb.top ? -page : page))));
    return true;
}

void TMivoMemo::MouseMove() {
    TMivoBase* b = GetBase();
    if (b && dragging_thumb_) {
        // Taking away grab_ and TrackTop gives the thumb's top as an offset along the track.
        const int64_t v = OffsetToValue(int64_t(b->MouseY) - grab_ - TrackTop(), 0,
                                        int32_t(std::min<size_t>(MaxTopLine(), INT32_MAX)),
                                        TrackLength() - ThumbLength());
        SetTopLine(size_t(std::clamp<int64_t>(v, 0, int64_t(MaxTopLine()))));
        return;
    }
    TMivoEdit::MouseMove();
}

void TMivoMemo::LButtonUp() {
    dragging_thumb_ = false;
    TMivoEdit::LButtonUp();
}

void TMivoMemo::WheelTurned(bool down) {
    // The wheel falls back to TMivoEdit while the native field is hidden or the control is paused.
    if (!NativeShown || Paused) return TMivoEdit::WheelTurned(down);
    const int64_t to = int64_t(TopLine()) + (down ? kWheelLines : -kWheelLines);
    SetTopLine(size_t(std::clamp<int64_t>(to, 0, int64_t(MaxTopLine()))));
}

// ---- record --------------------------------------------------------------------------------

void TMivoMemo::SaveAlignment(TStream& s) const {
    // One byte is written here, so LoadAlignment must read exactly one.
    WriteByte(s, HAlign);
}

void TMivoMemo::LoadAlignment(TStream& s) {
    HAlign = ReadByte(s);
}

}  // namespace mivo
