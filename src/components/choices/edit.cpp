/*
 * Runs a text field or memo drawn into the game's own surface. An edit buffer holds the
 * characters, caret, selection and undo; advances_ keeps each character's width, index for index
 * with the buffer, and feeds the line layout in lines_. Every text change passes through Apply,
 * which patches advances_ and the layout in place and repaints only the changed lines. The field
 * is shown (NativeShown) only when visible, on the current base and topmost at its centre, and
 * only then takes the keyboard through the world's focus. Input-method composition is drawn inline
 * at the caret and enters the buffer only when committed.
 */
#include "components/choices/edit.hpp"

#include <algorithm>

#include "components/choices/value_range.hpp"
#include "components/world/base_list.hpp"
#include "data/streams.hpp"
#include "text/font_aliases.hpp"
#include "text/fontpixels.hpp"

namespace mivo {

namespace {

// Hit-test mask of the placement rule: every control, whatever it lets
// through.
constexpr uint32_t kHitEverything = 0x1F;

}  // namespace

TMivoEdit::TMivoEdit(TMivoBaseList* owner, bool multi_line)
    : TMivoControl(owner), Buffer(multi_line), FontName(kPGothicFace) {
    // A field is made hidden; the creating command shows it. It always
    // takes the keyboard when it has the focus.
    Visible = false;
    HandleKey = true;
    Color = kDefaultColour;
    // Relayout fills the width cache and lays out the lines before any caret or drawing code reads
    // them.
    Relayout();
}

// Null without an owner; Advance then measures every character as 0 wide.
TFontPixelManager* TMivoEdit::Fonts() const {
    return Owner ? Owner->Host().FontManager() : nullptr;
}

std::string TMivoEdit::Face() const {
    // An empty font name falls back to kGothicFace, while the constructor starts with
    // kPGothicFace.
    return FontName.empty() ? std::string(kGothicFace) : FontName;
}

// ---- properties ----------------------------------------------------------------------------

std::string TMivoEdit::GetText() const {
    // The text is rebuilt from the buffer only after Apply has marked it stale, so repeated reads
    // (each key queues one) cost one conversion.
    if (!text_known_) {
        text_ = Buffer.Text();
        text_known_ = true;
    }
    return text_;
}

void TMivoEdit::SetText(const std::string& v) {
    // A pending composition is dropped so it is not drawn over the replaced text.
    Composition.clear();
    Apply(Buffer.SetText(v));
    // An edit's new text comes selected, a memo's caret at its start.
    if (!Buffer.MultiLine()) Buffer.SelectAll();
    // Both scroll positions restart at the top-left; KeepCaretVisible then moves them only as far
    // as the caret needs.
    scroll_x_ = 0;
    top_line_ = 0;
    KeepCaretVisible();
    Invalidate();
}

void TMivoEdit::SetFontName(const std::string& v) {
    if (v == FontName) return;
    FontName = v;
    // Remeasure rebuilds every advance, since another face or size changes every glyph's width.
    Remeasure();
}

void TMivoEdit::SetFontHeight(int32_t v) {
    if (v == FontHeight) return;
    FontHeight = v;
    Remeasure();
}

void TMivoEdit::SetFontStyle(int32_t v) {
    // Only the bits in kFontStyleMask are kept, so values that differ only in other bits count as
    // unchanged.
    const auto style = static_cast<uint8_t>(v & kFontStyleMask);
    if (style == FontStyle) return;
    FontStyle = style;
    Remeasure();
}

void TMivoEdit::SetFontColor(int32_t v) {
    if (v == FontColor) return;
    FontColor = v;
    // A colour moves no glyph, so a repaint is enough.
    Invalidate();
}

void TMivoEdit::SetReadOnly(bool v) {
    ReadOnly = v;
    // Turning read-only on drops a composition, since Typed would no longer commit it; turning it
    // off changes nothing shown.
    if (v && !Composition.empty()) {
        Composition.clear();
        Invalidate();
    }
}

void TMivoEdit::SetPaused(bool v) {
    if (v == Paused) return;
    Paused = v;
    Invalidate();
    // A disabled field lets go of the keyboard; enabled again, a shown one
    // that has the focus takes it back.
    if (v)
        ReleaseInput();
    else if (Owner && Owner->Focus() == this)
        FocusEntered();
}

void TMivoEdit::SetVisible(bool v) {
    if (v == Visible) return;
    TMivoControl::SetVisible(v);
    // Shown or hidden at once; the next update applies the placement rule.
    SetNativeShown(v);
}

void TMivoEdit::SetParent(TMivoControl* parent) {
    TMivoControl::SetParent(parent);
    // A new parent can change whether the field is topmost at its centre, so placement is checked
    // again.
    PlaceNative();
}

void TMivoEdit::BoundsChanged() {
    // Every change of place or size comes here (the parent's too).
    if (width_laid_ != TextRect().Width())
        Relayout();
    else
        KeepCaretVisible();
    // Placement runs after layout, so a field moved under or out from under another control is
    // hidden or shown at once.
    PlaceNative();
    TMivoControl::BoundsChanged();
}

// ---- placement and the keyboard ------------------------------------------------------------

bool TMivoEdit::ShownByPlacement() const {
    // Any missing link hides it: not visible, no parent, a hidden parent or no owner.
    if (!Visible || !Parent || !Parent->GetVisible() || !Owner) return false;
    TMivoBase* base = GetBase();
    if (!base || base != Owner->CurrentBase()) return false;
    const int32_t cx = Clamp32(int64_t(GetScreenLeft()) + Width / 2);
    const int32_t cy = Clamp32(int64_t(GetScreenTop()) + Height / 2);
    // The centre is found in 64 bits and clamped; the field shows only when the topmost hit there
    // is the field itself, so a control over its centre hides it.
    return base->HitTest(cx, cy, kHitEverything) == this;
}

void TMivoEdit::PlaceNative() {
    const bool shown = ShownByPlacement();
    SetNativeShown(shown);
    // Each placement that finds the field shown calls FocusEntered, which pulls the world's focus
    // to this field when it lacks it.
    if (shown) FocusEntered();
}

void TMivoEdit::SetNativeShown(bool v) {
    // Only a change counts; hiding also lets go of the keyboard, so a hidden field never keeps it.
    if (v == NativeShown) return;
    NativeShown = v;
    if (!v) ReleaseInput();
    Invalidate();
}

void TMivoEdit::FocusEntered() {
    // While a saved world loads, its record says which control has the focus.
    if (!NativeShown || Paused || !Owner || Owner->load_depth_ > 0) return;
    // The field takes the keyboard, and with it the world's focus (which
    // comes back here).
    if (Owner->Focus() != this) return Owner->SetFocus(this);
    // TakeInput returns at once when the field already has the keyboard, so repeated placements do
    // nothing more.
    TakeInput();
}

void TMivoEdit::FocusLeft() {
    ReleaseInput();
}

void TMivoEdit::TakeInput() {
    if (HasInput) return;
    HasInput = true;
    // Keys held as the field takes the keyboard are not the game's any more.
    Owner->ClearKeys();
    ResetBlink();
    // The host is told the caret rectangle, one pixel wide and a line tall.
    TellCaret();
    Invalidate();
}

void TMivoEdit::ReleaseInput() {
    // The drag stops even without the keyboard, so a selection cannot stay running after the field
    // lets go.
    drag_selecting_ = false;
    if (!HasInput) return;
    HasInput = false;
    // A composition not committed goes with the keyboard.
    Composition.clear();
    if (Owner) Owner->Host().TextInputStopped();
    Invalidate();
}

void TMivoEdit::TellCaret() {
    if (!HasInput || !Owner) return;
    const TPoint p = CaretPoint();
    Owner->Host().TextInputStarted(MakeRect(p.x, p.y, 1, LineHeight()));
}

void TMivoEdit::ResetBlink() {
    // Restarting the blink shows the caret solid for a full period after each edit or move.
    blink_ms_ = 0;
    CaretOn = true;
}

// ---- typing --------------------------------------------------------------------------------

void TMivoEdit::Typed(const TTypedInput& in) {
    switch (in.kind) {
        case TTypedInput::Key:
            // Every key that goes down, repeats too, with the text as it is.
            QueueEvent(PR_ONNOTIFY, OnNotify, {std::to_string(in.key), GetText()});
            // While it composes, the input method has the keys.
            if (Composition.empty()) EditKey(in.key, in.shift, in.ctrl);
            break;
        case TTypedInput::Text: {
            // What the input method composed gives way to what it commits.
            const bool composed = !Composition.empty();
            Composition.clear();
            // A read-only field still drops the composition but types nothing.
            if (!ReadOnly) Apply(Buffer.Type(in.text));
            const size_t line = lines_.LineOf(Buffer.Caret());
            // Apply repaints typed lines, but in a read-only field it is not called, so the caret
            // line is repainted here for the composition to disappear.
            if (composed) InvalidateLines(line, line + 1);
            break;
        }
        case TTypedInput::Compose:
            if (ReadOnly) break;
            Composition = TEditBuffer::Decode(in.text);
            // A caret from the input method outside 0..size is taken as the end: with 4 composed
            // characters, -1 or 7 gives 4.
            CompositionCaret = in.caret < 0 || size_t(in.caret) > Composition.size()
                                   ? int32_t(Composition.size())
                                   : in.caret;
            ResetBlink();
            // The composed characters before their caret count toward the caret's x, so the view
            // may scroll for them.
            KeepCaretVisible();
            TellCaret();
            InvalidateLines(lines_.LineOf(Buffer.Caret()), lines_.LineOf(Buffer.Caret()) + 1);
            break;
    }
}

void TMivoEdit::MoveCaretTo(size_t pos, bool extend) {
    // The old selection span is taken before the move so its lines are repainted even when the new
    // one lies elsewhere.
    const size_t before = std::min(Buffer.Caret(), Buffer.Anchor());
    const size_t after = std::max(Buffer.Caret(), Buffer.Anchor());
    Buffer.MoveCaret(pos, extend);
    ResetBlink();
    KeepCaretVisible();
    TellCaret();
    // The lines of the old and the new caret and selection.
    const size_t from = std::min({before, Buffer.Caret(), Buffer.Anchor()});
    const size_t to = std::max({after, Buffer.Caret(), Buffer.Anchor()});
    // With the old selection 10..40 and the caret moved to 5, lines from LineOf(5) through
    // LineOf(40) are repainted.
    InvalidateLines(lines_.LineOf(from), lines_.LineOf(to) + 1);
}

void TMivoEdit::EditKey(int32_t key, bool shift, bool ctrl) {
    const size_t caret = Buffer.Caret();
    const bool sel = Buffer.HasSelection();
    // The caret's line supplies the targets of Home and End.
    const TEditLine& line = lines_[lines_.LineOf(caret)];
    switch (key) {
        case 0x08:  // Backspace
            if (!ReadOnly) Apply(Buffer.DeleteBack());
            break;
        case 0x2E:  // Delete; with Shift, cut
            if (shift) Copy();
            if (!ReadOnly) Apply(Buffer.DeleteForward());
            break;
        case 0x25:  // Left
        case 0x26:  // Up (a single line has no other)
            // In a memo Up and Down do nothing here; in a single-line field they act as Left and
            // Right.
            if (key == 0x26 && Buffer.MultiLine()) break;
            if (ctrl)
                MoveCaretTo(Buffer.WordLeft(caret), shift);
            else if (sel && !shift)
                MoveCaretTo(Buffer.SelStart(), false);
            else
                MoveCaretTo(caret > 0 ? caret - 1 : 0, shift);
            break;
        case 0x27:  // Right
        case 0x28:  // Down
            if (key == 0x28 && Buffer.MultiLine()) break;
            if (ctrl)
                MoveCaretTo(Buffer.WordRight(caret), shift);
            else if (sel && !shift)
                MoveCaretTo(Buffer.SelEnd(), false);
            else
                MoveCaretTo(std::min(caret + 1, Buffer.Size()), shift);
            break;
        case 0x24:  // Home
            // Home and End go to the ends of the caret's line, with Ctrl to those of the whole
            // text.
            MoveCaretTo(ctrl ? 0 : line.start, shift);
            break;
        case 0x23:  // End
            MoveCaretTo(ctrl ? Buffer.Size() : line.end, shift);
            break;
        case 0x2D:  // Insert: Ctrl copies, Shift pastes
            if (ctrl) Copy();
            if (shift) Paste();
            break;
        default:
            if (!ctrl) break;
            if (key == 0x41) {  // A
                Buffer.SelectAll();
                // MoveCaretTo then runs the scrolling, blink reset and repaint that SelectAll
                // alone does not.
                MoveCaretTo(Buffer.Size(), true);
            } else if (key == 0x43) {  // C
                Copy();
            } else if (key == 0x58) {  // X
                Copy();
                if (!ReadOnly) Apply(Buffer.DeleteSelection());
            } else if (key == 0x56) {  // V
                Paste();
            } else if (key == 0x5A && !ReadOnly) {  // Z: the caret may come back from afar
                Apply(Buffer.Undo());
                Invalidate();
            }
            break;
    }
}

void TMivoEdit::Copy() {
    // Without a selection the clipboard is left as it was.
    if (Buffer.HasSelection() && Owner) Owner->Host().SetClipboardText(Buffer.SelectedText());
}

void TMivoEdit::Paste() {
    if (ReadOnly || !Owner) return;
    // Pasted text goes through Apply like typing, so widths and layout stay in step.
    Apply(Buffer.Paste(Owner->Host().ClipboardText()));
}

// ---- layout --------------------------------------------------------------------------------

int32_t TMivoEdit::Advance(uint16_t code) const {
    // A memo's line break has no width; in a single-line field it is measured like any other
    // character.
    if (Buffer.MultiLine() && code == TEditBuffer::kLineBreak) return 0;
    TFontPixelManager* fonts = Fonts();
    if (!fonts) return 0;
    const GlyphMetricsInfo m = fonts->GetGlyphMetrics(code, Face(), FontStyle, GetFontHeight());
    // Left bearing, width and trailing space are added in 64 bits and clamped.
    return Clamp32(int64_t(m.left_bearing) + m.width + m.trailing_space);
}

int32_t TMivoEdit::LineHeight() const {
    // At least 1, so VisibleLines and PositionAt never divide by zero.
    return std::max(1, GetFontHeight());
}

TRect TMivoEdit::TextRect() const {
    const int64_t x = GetScreenLeft(), y = GetScreenTop();
    // Margins and the scroll bar are taken off, but right and bottom never fall below the margined
    // left and top, so a tiny control gives an empty rectangle rather than an inverted one.
    const int64_t right = std::max<int64_t>(x + kMarginX, x + Width - kMarginX - ScrollBarWidth());
    const int64_t bottom = std::max<int64_t>(y + kMarginY, y + Height - kMarginY);
    return TRect{Clamp32(x + kMarginX), Clamp32(y + kMarginY), Clamp32(right), Clamp32(bottom)};
}

void TMivoEdit::Remeasure() {
    advances_.clear();
    advances_.reserve(Buffer.Size());
    for (uint16_t c : Buffer.Chars()) advances_.push_back(Advance(c));
    Relayout();
}

void TMivoEdit::Relayout() {
    // The cache is rebuilt only when its length disagrees with the buffer; otherwise widths from
    // Remeasure or Apply are reused.
    if (advances_.size() != Buffer.Size()) {
        advances_.clear();
        for (uint16_t c : Buffer.Chars()) advances_.push_back(Advance(c));
    }
    // Kept so BoundsChanged can tell whether the lines must be wrapped again.
    width_laid_ = TextRect().Width();
    // Only a memo passes its width; a single-line field is laid out with width 0.
    lines_.Layout(Buffer.Chars(), advances_, Buffer.MultiLine() ? width_laid_ : 0,
                  Buffer.MultiLine());
    KeepCaretVisible();
    Invalidate();
}

void TMivoEdit::Apply(const std::optional<TEditChange>& change) {
    if (!change) return;
    text_known_ = false;
    std::vector<int32_t> made;
    made.reserve(change->inserted);
    // New characters are measured first, then the removed slots erased and the new ones inserted
    // at from: replacing 2 characters at 5 with 3 erases indices 5-6 and inserts 3 at 5, keeping
    // advances_ aligned with the buffer.
    for (size_t i = change->from; i < change->from + change->inserted; ++i)
        made.push_back(Advance(Buffer.Chars()[i]));
    advances_.erase(advances_.begin() + std::ptrdiff_t(change->from),
                    advances_.begin() + std::ptrdiff_t(change->from + change->removed));
    advances_.insert(advances_.begin() + std::ptrdiff_t(change->from), made.begin(), made.end());
    // Follow updates the layout around the change and reports the first and last lines it touched.
    const TEditLines::Changed lines =
        lines_.Follow(Buffer.Chars(), advances_, Buffer.MultiLine() ? width_laid_ : 0,
                      Buffer.MultiLine(), *change);
    ResetBlink();
    KeepCaretVisible();
    TellCaret();
    // Only the lines that changed are drawn again (and the caret's, which
    // lies among them), so typing into a long memo costs one line.
    const size_t caret = lines_.LineOf(Buffer.Caret()), anchor = lines_.LineOf(Buffer.Anchor());
    InvalidateLines(std::min({lines.first, caret, anchor}),
                    std::max({lines.last, caret + 1, anchor + 1}));
}

void TMivoEdit::InvalidateLines(size_t first, size_t last) {
    const TRect r = GetScreenRect();
    // A single-line field, or a range reaching past the last line, may change the line count and
    // so the scroll bar.
    if (!Buffer.MultiLine() || last >= lines_.Count()) {
        // The last lines came or went: the scroll bar changes too.
        if (!Buffer.MultiLine() || first <= top_line_) return Invalidate();
        // size_t(-1) marks the range as running to the bottom, which also widens it over the
        // scroll bar.
        last = size_t(-1);
    }
    // Lines above the top visible line are off screen.
    first = std::max(first, top_line_);
    if (last <= first) return;
    const TRect text = TextRect();
    const int64_t h = LineHeight();
    // With top_line_ 3, first 5 and a 14-pixel line, y0 is text.top + 28.
    const int64_t y0 = int64_t(text.top) + int64_t(first - top_line_) * h;
    const int64_t y1 =
        last == size_t(-1) ? int64_t(r.bottom) : int64_t(text.top) + int64_t(last - top_line_) * h;
    const int32_t right =
        last == size_t(-1) ? r.right : Clamp32(int64_t(r.right) - ScrollBarWidth());
    InvalidatePart(TRect{r.left, Clamp32(y0), right, Clamp32(std::min<int64_t>(y1, r.bottom))});
}

void TMivoEdit::InvalidateCaret() {
    const TPoint p = CaretPoint();
    InvalidatePart(MakeRect(p.x, p.y, 1, LineHeight()));
}

int32_t TMivoEdit::VisibleLines() const {
    // Whole lines that fit, at least 1.
    return std::max(1, int32_t(TextRect().Height() / LineHeight()));
}

size_t TMivoEdit::MaxTopLine() const {
    // The highest top line that still fills the view: 30 lines with 10 visible gives 20.
    return lines_.Count() > size_t(VisibleLines()) ? lines_.Count() - size_t(VisibleLines()) : 0;
}

void TMivoEdit::SetTopLine(size_t line) {
    line = std::min(line, MaxTopLine());
    if (line == top_line_) return;
    top_line_ = line;
    TellCaret();
    Invalidate();
}

void TMivoEdit::KeepCaretVisible() {
    const size_t caret = Buffer.Caret();
    const size_t li = lines_.LineOf(caret);
    if (Buffer.MultiLine()) {
        // A top line left past the end after text was removed is pulled back first.
        size_t top = std::min(top_line_, MaxTopLine());
        if (li < top) top = li;
        if (li >= top + size_t(VisibleLines())) top = li - size_t(VisibleLines()) + 1;
        if (top != top_line_) {
            top_line_ = top;
            Invalidate();
        }
        return;
    }
    // The edit scrolls sideways by a quarter of its width when the caret
    // goes out of sight.
    const TEditLine& line = lines_[li];
    // cx is the caret's distance from the line's start, including composed characters before the
    // composition caret; total adds the whole composition.
    int64_t cx = 0, total = line.width;
    for (size_t i = line.start; i < caret && i < advances_.size(); ++i) cx += advances_[i];
    for (size_t i = 0; i < size_t(CompositionCaret) && i < Composition.size(); ++i)
        cx += Advance(Composition[i]);
    for (uint16_t c : Composition) total += Advance(c);
    const int64_t w = std::max<int64_t>(1, TextRect().Width());
    int64_t scroll = scroll_x_;
    if (cx < scroll) scroll = std::max<int64_t>(0, cx - w / 4);
    // With width 200, scroll 0 and the caret at 230: 230 >= 200, so scroll becomes 230 - 200 + 1 +
    // 50 = 81.
    if (cx >= scroll + w) scroll = cx - w + 1 + w / 4;
    // Held so the view never starts before 0 nor scrolls past the text's end plus one pixel for
    // the caret.
    scroll = std::clamp<int64_t>(scroll, 0, std::max<int64_t>(0, total + 1 - w));
    if (scroll != scroll_x_) {
        scroll_x_ = scroll;
        Invalidate();
    }
}

TPoint TMivoEdit::CaretPoint() const {
    const TRect text = TextRect();
    const size_t caret = Buffer.Caret();
    const size_t li = lines_.LineOf(caret);
    const TEditLine& line = lines_[li];
    // x starts at the text's left, less the sideways scroll, plus the line's offset, then adds
    // each advance before the caret and the composed ones before the composition caret.
    int64_t x = int64_t(text.left) - scroll_x_ + LineOffset(line);
    for (size_t i = line.start; i < caret && i < advances_.size(); ++i) x += advances_[i];
    for (size_t i = 0; i < size_t(CompositionCaret) && i < Composition.size(); ++i)
        x += Advance(Composition[i]);
    int64_t y = text.top;
    if (Buffer.MultiLine())
        y += (int64_t(li) - int64_t(top_line_)) * LineHeight();
    else
        y += std::max<int64_t>(0, (text.Height() - LineHeight()) / 2);
    return {Clamp32(x), Clamp32(y)};
}

size_t TMivoEdit::PositionAt(int32_t x, int32_t y) const {
    size_t li = 0;
    if (Buffer.MultiLine()) {
        const TRect text = TextRect();
        const int64_t dy = int64_t(y) - text.top;
        // Points above the text give row -1 and clamp to the top line; points below clamp to the
        // last line.
        const int64_t row = dy >= 0 ? dy / LineHeight() : -1;
        li = size_t(std::clamp<int64_t>(int64_t(top_line_) + row, 0, int64_t(lines_.Count()) - 1));
    }
    return PositionOnLine(li, x);
}

size_t TMivoEdit::PositionOnLine(size_t li, int32_t x) const {
    const TEditLine& line = lines_[std::min(li, lines_.Count() - 1)];
    int64_t cx = int64_t(TextRect().left) - scroll_x_ + LineOffset(line);
    for (size_t i = line.start; i < line.end; ++i) {
        const int64_t a = advances_[i];
        // A click lands before a character when left of its middle: a 10-pixel character starting
        // at 100 takes x 104 before it and x 105 after it.
        if (x < cx + a / 2) return i;
        cx += a;
    }
    // Points right of the last character go to the line's end.
    return line.end;
}

// ---- mouse ---------------------------------------------------------------------------------

void TMivoEdit::LButtonDown() {
    TMivoBase* b = GetBase();
    // A hidden or disabled field leaves the press to the common handling.
    if (!b || !NativeShown || Paused) return TMivoControl::LButtonDown();
    // The base's press is cleared and the left button marked captured before a press on the scroll
    // bar is handed there alone.
    b->LeftPress = false;
    b->CaptureFlags |= TMivoBase::kCaptureLeft;
    if (PressScrollBar(b->MouseX, b->MouseY)) return;
    Composition.clear();
    drag_selecting_ = true;
    // A click drops any composition, places the caret without extending and starts a drag
    // selection.
    MoveCaretTo(PositionAt(b->MouseX, b->MouseY), false);
}

void TMivoEdit::MouseMove() {
    TMivoBase* b = GetBase();
    if (b && drag_selecting_) MoveCaretTo(PositionAt(b->MouseX, b->MouseY), true);
    // Only a field not shown passes moves on to the common handling.
    if (!NativeShown) TMivoControl::MouseMove();
}

void TMivoEdit::LButtonUp() {
    drag_selecting_ = false;
    // Masking with the complement clears the left-capture bit and keeps the others.
    if (TMivoBase* b = GetBase()) b->CaptureFlags &= static_cast<uint8_t>(~TMivoBase::kCaptureLeft);
    if (!NativeShown) TMivoControl::LButtonUp();
}

// ---- frame life ----------------------------------------------------------------------------

bool TMivoEdit::Update() {
    if (TMivoControl::Update()) return true;
    // The tree, the current base or a covering control may have changed.
    if ((IsShown() && ShownByPlacement()) != NativeShown) PlaceNative();
    if (HasInput && NativeShown) {
        // Without an owner a 16 ms frame is counted.
        blink_ms_ += Owner ? Owner->Host().LastFrame() : 16;
        if (blink_ms_ >= kBlinkMs) {
            // The time past the period is kept, so the blink keeps its rhythm after a long frame;
            // a frame spanning several periods toggles once.
            blink_ms_ %= kBlinkMs;
            CaretOn = !CaretOn;
            InvalidateCaret();
        }
    }
    return false;
}

bool TMivoEdit::Animating() const {
    // A field holding the keyboard keeps animating so the caret goes on blinking.
    return TMivoControl::Animating() || (HasInput && NativeShown);
}

void TMivoEdit::Destroying() {
    ReleaseInput();
}

void TMivoEdit::RestoreSurfaces() {
    // Glyph widths are measured again when surfaces are restored, and the lines laid out from
    // them.
    Remeasure();
    TMivoControl::RestoreSurfaces();
}

// ---- drawing -------------------------------------------------------------------------------

int32_t TMivoEdit::TextColour() const {
    return Paused ? kDisabledTextColour : FontColor;
}

void TMivoEdit::DrawSelf(TCustomDIBX& s) {
    if (!NativeShown || Width <= 0 || Height <= 0) return;
    const TRect r = GetScreenRect();
    const TRect area = Intersect(s.DrawingArea(), r);
    if (area.IsEmpty()) return;
    // The clip is saved and restored, since drawing narrows it per line and per run.
    const TRect saved = s.ClipRect;
    s.ClipRect = area;
    // A negative Color means the default background.
    s.FillRect(r, uint32_t(s.ColorToPixel(Color < 0 ? kDefaultColour : Color)));
    const TRect text = TextRect();
    const TRect text_area = Intersect(area, text);
    if (!text_area.IsEmpty()) {
        if (TFontPixelManager* fonts = Fonts()) fonts->SetAntialiasLevel(3);
        if (Buffer.MultiLine()) {
            // One line past the view is drawn so a partly visible last line shows.
            const size_t last = std::min(lines_.Count(), top_line_ + size_t(VisibleLines()) + 1);
            for (size_t i = top_line_; i < last; ++i) DrawLine(s, i, text, text_area);
        } else {
            DrawLine(s, 0, text, text_area);
        }
        // The caret is a one-pixel bar clipped to the text area, so it never covers the margins or
        // scroll bar.
        if (HasInput && CaretOn && !Paused) {
            const TPoint p = CaretPoint();
            s.ClipRect = text_area;
            s.FillRect(MakeRect(p.x, p.y, 1, LineHeight()), uint32_t(s.ColorToPixel(TextColour())));
        }
    }
    s.ClipRect = area;
    DrawScrollBar(s);
    s.ClipRect = saved;
}

void TMivoEdit::DrawLine(TCustomDIBX& s, size_t index, const TRect& text, const TRect& area) {
    const TEditLine& line = lines_[index];
    const int32_t h = LineHeight();
    const int64_t top = Buffer.MultiLine()
                            ? int64_t(text.top) + (int64_t(index) - int64_t(top_line_)) * h
                            : int64_t(text.top) + std::max<int64_t>(0, (text.Height() - h) / 2);
    const TRect row = Intersect(area, TRect{area.left, Clamp32(top), area.right, Clamp32(top + h)});
    if (row.IsEmpty()) return;
    // The characters shown, with the composition where the caret is.
    struct Shown {
        uint16_t code;
        int32_t advance;
        bool selected, composing;
    };
    std::vector<Shown> chars;
    chars.reserve(line.end - line.start + Composition.size());
    const size_t caret = Buffer.Caret();
    const bool show_selection = HasInput && Buffer.HasSelection();
    const size_t s0 = Buffer.SelStart(), s1 = Buffer.SelEnd();
    // The loop runs to line.end inclusive so a composition at the line's end is inserted too.
    for (size_t i = line.start; i <= line.end; ++i) {
        // Only on the caret's own line, so a caret index shared by the end of one line and the
        // start of the next shows the composition once.
        if (i == caret && !Composition.empty() && lines_.LineOf(caret) == index)
            for (uint16_t c : Composition) chars.push_back({c, Advance(c), false, true});
        if (i == line.end) break;
        chars.push_back(
            {Buffer.Chars()[i], advances_[i], show_selection && i >= s0 && i < s1, false});
    }
    // The glyphs into one line's coverage, from a little left of the area
    // so that a glyph cut at the edge still shows its part.
    TFontPixelManager* fonts = Fonts();
    // The strip spans the area plus one line height each side, so glyphs cut at either edge still
    // draw their part.
    const int32_t lw = Clamp32(int64_t(area.Width()) + 2 * int64_t(h));
    const int64_t origin = int64_t(area.left) - h;
    // The strips only grow in width and are remade when the line height changes; the colour strip
    // follows the alpha strip's size.
    if (line_alpha_.GetWidth() < lw || line_alpha_.GetHeight() != h) {
        line_alpha_.SetSize(std::max(lw, line_alpha_.GetWidth()), h, 8);
        line_colour_.SetSize(line_alpha_.GetWidth(), h, 8);
    }
    // Cleared for each line so the previous line's coverage does not show.
    line_alpha_.Fill(0);
    int64_t x = int64_t(text.left) - scroll_x_ + LineOffset(line);
    const uint32_t selection = uint32_t(s.ColorToPixel(kSelectionColour));
    std::vector<std::pair<int64_t, int64_t>> selected_runs, composing_runs;
    for (size_t k = 0; k < chars.size(); ++k) {
        const Shown& c = chars[k];
        const int64_t x1 = x + c.advance;
        auto add_run = [&](std::vector<std::pair<int64_t, int64_t>>& runs) {
            // A character touching the last run extends it, so a selection becomes one rectangle
            // per line.
            if (!runs.empty() && runs.back().second == x)
                runs.back().second = x1;
            else
                runs.emplace_back(x, x1);
        };
        if (c.selected) add_run(selected_runs);
        if (c.composing) add_run(composing_runs);
        // Glyphs wholly outside the strip, and line breaks, are not drawn.
        if (fonts && x1 > origin && x < origin + lw && c.code != TEditBuffer::kLineBreak) {
            TFontPixel& g = fonts->GetGlyph(c.code, Face(), FontStyle, h);
            g.DrawGlyph(line_colour_, line_alpha_, MakeRect(Clamp32(x - origin), 0, c.advance, h),
                        0, 0, 0, 0, 0, k == 0, k + 1 == chars.size());
        }
        x = x1;
        // Past the strip's right edge no later character can show.
        if (x > origin + lw) break;
    }
    const TRect src{0, 0, lw, h};
    const uint32_t ink = uint32_t(s.ColorToPixel(TextColour()));
    const uint32_t on_selection = uint32_t(s.ColorToPixel(kSelectedTextColour));
    const int32_t gx = Clamp32(origin), gy = Clamp32(top);
    // The selection's ground, the text outside it, then the text on it.
    int64_t from = row.left;
    for (const auto& [a, b] : selected_runs) {
        const TRect run = Intersect(row, TRect{Clamp32(a), row.top, Clamp32(b), row.bottom});
        if (!run.IsEmpty()) s.FillRect(run, selection);
        // Unselected text between the previous run and this one is drawn in ink, clipped to that
        // gap.
        s.ClipRect = Intersect(row, TRect{Clamp32(from), row.top, Clamp32(a), row.bottom});
        if (!s.ClipRect.IsEmpty())
            s.DrawColorMask(gx, gy, 255, ink, false, false, src, line_alpha_);
        s.ClipRect = run;
        if (!run.IsEmpty())
            s.DrawColorMask(gx, gy, 255, on_selection, false, false, src, line_alpha_);
        from = std::max<int64_t>(from, b);
    }
    // Then the rest of the row after the last run.
    s.ClipRect = Intersect(row, TRect{Clamp32(from), row.top, row.right, row.bottom});
    if (!s.ClipRect.IsEmpty()) s.DrawColorMask(gx, gy, 255, ink, false, false, src, line_alpha_);
    // The composition underlined, in the text's colour.
    s.ClipRect = row;
    for (const auto& [a, b] : composing_runs)
        s.FillRect(TRect{Clamp32(a), Clamp32(top + h - 1), Clamp32(b), Clamp32(top + h)}, ink);
    s.ClipRect = area;
}

// ---- record --------------------------------------------------------------------------------

void TMivoEdit::SaveOwnFields(TStream& s) const {
    // The order written here must match the order LoadOwnFields reads.
    WriteBool(s, Paused);
    WriteStr(s, GetText());
    WriteStr(s, FontName);
    WriteInt32(s, FontHeight);
    WriteByte(s, FontStyle);
    WriteInt32(s, FontColor);
    WriteInt32(s, Color);
    WriteBool(s, ReadOnly);
    SaveAlignment(s);
    WriteStr(s, OnNotify);
}

void TMivoEdit::LoadOwnFields(TStream& s, int32_t version) {
    (void)version;
    // Every field is read first, in the saved order, then applied through the setters so layout
    // and caret follow.
    const bool paused = ReadBool(s);
    const std::string text = ReadStr(s);
    const std::string font = ReadStr(s);
    const int32_t height = ReadInt32(s);
    const uint8_t style = ReadByte(s);
    const int32_t font_colour = ReadInt32(s);
    const int32_t colour = ReadInt32(s);
    const bool read_only = ReadBool(s);
    LoadAlignment(s);
    OnNotify = ReadStr(s);
    HandleKey = true;
    SetPaused(paused);
    // SetText selects a single-line field's whole text; the font setters that follow remeasure
    // only when the font differs.
    SetText(text);
    SetFontName(font);
    SetFontHeight(height);
    SetFontStyle(style);
    SetFontColor(font_colour);
    SetColor(colour);
    SetReadOnly(read_only);
    // NativeShown is set straight from Visible, skipping SetNativeShown's release and repaint;
    // PlaceNative then corrects it, and FocusEntered does nothing while load_depth_ is above zero.
    NativeShown = Visible;
    PlaceNative();
}

}  // namespace mivo
