/*
 * Implements the list box's mechanics on top of the shared control. SetText trims the text, splits
 * it into at most kMaxItems items, and refills both label lists and the check flags in step with
 * the items. Each setter either only redraws or also sets NeedsLayout, and Update later runs
 * Layout to size the box from the labels, frame slices, margins, scroll column and check column. A
 * left press is sorted into a PressMode against ScrollBarGeometry; CapturedMove repeats arrow and
 * track steps by the game clock, and LButtonUp turns a press on an item into a selection.
 * SaveOwnFields and LoadOwnFields move the fields in one fixed order.
 */
#include "components/choices/list_box.hpp"

#include <algorithm>

#include "components/choices/value_range.hpp"
#include "components/world/base_list.hpp"
#include "core/error.hpp"
#include "core/text_encoding.hpp"
#include "core/text_lines.hpp"
#include "data/streams.hpp"

namespace mivo {

namespace {

// The lines of a menu's text, with the characters below the space cut from
// both ends of the whole text first.
std::string TrimControls(const std::string& v) {
    // Scans inward from both ends past bytes below 0x20, such as CR, LF and tab, so blank leading
    // or trailing lines make no empty items. Bytes are read unsigned, so multibyte text above 0x7F
    // is kept. Example: "\r\nA\nB\n" becomes "A\nB"; text made only of control bytes becomes
    // empty.
    size_t b = 0, e = v.size();
    while (b < e && static_cast<uint8_t>(v[b]) < 0x20) ++b;
    while (e > b && static_cast<uint8_t>(v[e - 1]) < 0x20) --e;
    return v.substr(b, e - b);
}

// The slice that each grouped alignment id names: the horizontal ones the
// top, middle and bottom slices, the vertical ones (indexes 3 to 5) the
// left, middle and right slices.
constexpr int kHSlice[3] = {1, 4, 7};

// One row's height for a label list: the font size, the border on both sides and the shadow once,
// with negative widths counted as zero, summed in 64 bits and clamped. Example: size 16, border 2,
// shadow 1 gives 16 + 4 + 1 = 21.
int32_t LabelHeight(const TTpLabelList& l) {
    return Clamp32(int64_t(l.FontSize()) + 2 * int64_t(std::max(0, l.BorderWidth())) +
                   std::max(0, l.ShadowWidth()));
}

}  // namespace

// Both label lists take the host's font manager when there is an owner, and nullptr when there is
// none.
TMivoCustomListBox::TMivoCustomListBox(TMivoBaseList* owner)
    : TMivoControl(owner),
      Labels(owner ? owner->Host().FontManager() : nullptr),
      HoverLabels(owner ? owner->Host().FontManager() : nullptr) {
    Color = -1;  // no fill until a colour is given
}

TMivoCustomListBox::~TMivoCustomListBox() = default;

// Frees the pictures of the nine frame parts, the scroll bar and the check marks; the label lists
// are not touched here.
void TMivoCustomListBox::Destroying() {
    for (TMivoImageList& l : borders_) l.Clear();
    scroll_.Clear();
    check_.Clear();
}

// ---- items ---------------------------------------------------------------------------------

void TMivoCustomListBox::SetText(const std::string& v) {
    Invalidate();
    // Both lists are emptied and refilled below with one label per item, so label i always belongs
    // to items_[i].
    Labels.Clear();
    HoverLabels.Clear();
    Text = TrimControls(v);
    items_ = SplitLines(Text);
    // Lines past kMaxItems are dropped and Text is rejoined from the kept items, so GetText
    // returns only what became items; a trace line reports the count when tracing is on.
    if (items_.size() > size_t(kMaxItems)) {
        if (Owner && Owner->Host().Tracing())
            Owner->Host().Trace("  (" + SjisToUtf8(Name) + ": " + std::to_string(items_.size()) +
                                " items; the first " + std::to_string(kMaxItems) + " are kept)");
        items_.resize(size_t(kMaxItems));
        Text = JoinLines(items_);
    }
    for (const std::string& item : items_) {
        Labels.Add(item);
        HoverLabels.Add(item);
    }
    // One unchecked flag per item; the view returns to the first item and the size is recomputed
    // on the next Update.
    Checked.assign(items_.size(), 0);
    TopIndex = 0;
    NeedsLayout = true;
}

std::string TMivoCustomListBox::GetItemText(int32_t i) const {
    // Any index outside the items, including −1 and the rows ItemAt names past the last item,
    // yields an empty string.
    return i >= 0 && i < GetCount() ? items_[size_t(i)] : std::string();
}

bool TMivoCustomListBox::GetItemChecked(int32_t i) const {
    return i >= 0 && i < GetCount() && Checked[size_t(i)] != 0;
}

void TMivoCustomListBox::SetItemChecked(int32_t i, bool v) {
    // Out-of-range indexes and unchanged states return early, so they cause no redraw.
    if (i < 0 || i >= GetCount() || (Checked[size_t(i)] != 0) == v) return;
    Checked[size_t(i)] = v ? 1 : 0;
    Invalidate();
}

int32_t TMivoCustomListBox::MaxTopIndex() const {
    // Example: 12 items and 5 rows give 7; with fewer items than rows the result is 0.
    return std::max<int32_t>(0, Clamp32(int64_t(GetCount()) - RowCount));
}

void TMivoCustomListBox::SetTopIndex(int32_t v) {
    // Clamps before comparing, so an out-of-range request settles on the nearest valid index and
    // redraws only if that differs.
    v = std::clamp(v, 0, MaxTopIndex());
    if (v == TopIndex) return;
    TopIndex = v;
    Invalidate();
}

// ---- properties ----------------------------------------------------------------------------

void TMivoCustomListBox::Relayout(int32_t& field, int32_t v) {
    // Shared setter for fields that change the size: it does nothing when the value is unchanged,
    // otherwise it stores the value, flags a layout and redraws.
    if (v == field) return;
    field = v;
    NeedsLayout = true;
    Invalidate();
}

void TMivoCustomListBox::Redraw(int32_t& field, int32_t v) {
    // Shared setter for fields that change only the drawing, not the size.
    if (v == field) return;
    field = v;
    Invalidate();
}

void TMivoCustomListBox::SetRowCount(int32_t v) {
    Relayout(RowCount, v);
    // MaxTopIndex depends on RowCount, so the current top is clamped again after the row count
    // changes.
    SetTopIndex(TopIndex);
}

void TMivoCustomListBox::SetWidth(int32_t v) {
    // The base applies the size now, but the flagged layout replaces it on the next Update.
    TMivoControl::SetWidth(v);
    NeedsLayout = true;
}

void TMivoCustomListBox::SetHeight(int32_t v) {
    TMivoControl::SetHeight(v);
    NeedsLayout = true;
}

void TMivoCustomListBox::SetHAlign(int32_t v) {
    // The value is compared after truncation to a byte, so 256 counts as equal to 0.
    const auto a = static_cast<uint8_t>(v);
    if (a == HAlign) return;
    HAlign = a;
    Invalidate();
}

std::string TMivoCustomListBox::GetBorderSource(int i) const {
    return i >= 0 && i < 9 ? BorderSources[size_t(i)] : std::string();
}

void TMivoCustomListBox::SetBorderSource(int i, const std::string& v) {
    // Indexes outside 0..8 and unchanged sources are ignored. Otherwise the picture is loaded, its
    // frame player restarts on the new frames, and PartsChanged remeasures the slices.
    if (i < 0 || i >= 9 || v == BorderSources[size_t(i)]) return;
    Invalidate();
    BorderSources[size_t(i)] = v;
    LoadPicture(borders_[size_t(i)], v);
    border_players_[size_t(i)].Restart(borders_[size_t(i)]);
    PartsChanged();
}

int32_t TMivoCustomListBox::GetBorderHAlign(int i) const {
    // i from 0 to 2 maps through kHSlice to slice 1, 4 or 7 (i = 2 gives 7, the bottom); other
    // slots are never read or written by this pair.
    return i >= 0 && i < 3 ? BorderHAlign[size_t(kHSlice[i])] : 0;
}

void TMivoCustomListBox::SetBorderHAlign(int i, int32_t v) {
    if (i < 0 || i >= 3) return;
    uint8_t& a = BorderHAlign[size_t(kHSlice[i])];
    if (a == uint8_t(v)) return;
    a = uint8_t(v);
    Invalidate();
}

int32_t TMivoCustomListBox::GetBorderVAlign(int i) const {
    // Vertical alignments use the index directly and exist only for 3..5, the left, middle and
    // right slices.
    return i >= 3 && i < 6 ? BorderVAlign[size_t(i)] : 0;
}

void TMivoCustomListBox::SetBorderVAlign(int i, int32_t v) {
    if (i < 3 || i >= 6) return;
    uint8_t& a = BorderVAlign[size_t(i)];
    if (a == uint8_t(v)) return;
    a = uint8_t(v);
    Invalidate();
}

void TMivoCustomListBox::SetScrollSource(const std::string& v) {
    if (v == ScrollSource) return;
    Invalidate();
    ScrollSource = v;
    LoadPicture(scroll_, v);
    PartsChanged();
}

void TMivoCustomListBox::SetCheckSource(const std::string& v) {
    if (v == CheckSource) return;
    Invalidate();
    CheckSource = v;
    LoadPicture(check_, v);
    PartsChanged();
}

void TMivoCustomListBox::LoadPicture(TMivoImageList& list, const std::string& file) {
    // Cleared first, so an empty name, a missing owner or a missing file leaves the part empty
    // instead of keeping the old picture.
    list.Clear();
    if (file.empty() || !Owner) return;
    // A picture the game does not have leaves its part empty, quietly.
    TVuskCollection* cache = Owner->Host().Images();
    if (cache && Owner->Host().GameFileExists(file)) list.Load(*cache, this, file, false);
}

void TMivoCustomListBox::PartsChanged() {
    // The size of a list's first frame, or (0, 0) when the list is empty or that frame has no
    // picture.
    auto size_of = [](TMivoImageList& l) {
        TCustomDIBX* p = l.Empty() ? nullptr : l.At(0).Picture();
        return p ? TPoint{p->GetWidth(), p->GetHeight()} : TPoint{0, 0};
    };
    for (size_t i = 0; i < 9; ++i) slices_[i] = size_of(borders_[i]);
    const TPoint scroll = size_of(scroll_), check = size_of(check_);
    // The scroll picture holds seven parts side by side and the check picture two, so each column
    // is that fraction of the width. Example: a 140×20 scroll picture gives a 20-wide, 20-high
    // column.
    scroll_w_ = scroll.x / 7, scroll_h_ = scroll.y;
    check_w_ = check.x / 2, check_h_ = check.y;
    NeedsLayout = true;
    Invalidate();
}

void TMivoCustomListBox::SetFontName(const std::string& v) {
    // BothLists applies the setting to the normal and hover labels, then flags a layout.
    BothLists([&](TTpLabelList& l) { l.SetFontName(v); });
}
void TMivoCustomListBox::SetFontHeight(int32_t v) {
    BothLists([&](TTpLabelList& l) { l.SetFontSize(v); });
}
void TMivoCustomListBox::SetAntiAlias(bool v) {
    // On maps to antialias level 3, off to 0.
    BothLists([&](TTpLabelList& l) { l.SetAntialiasLevel(v ? 3 : 0); });
}
void TMivoCustomListBox::SetFontStyle(int32_t v) {
    // Style bits outside kFontStyleMask are dropped; a style can change the label widths, so it
    // relayouts, while colours below only redraw.
    Labels.SetStyle(uint8_t(v & kFontStyleMask));
    LabelsChanged();
}
void TMivoCustomListBox::SetFontColor(int32_t v) {
    Labels.SetTextColor(v);
    Invalidate();
}
void TMivoCustomListBox::SetFontBorderColor(int32_t v) {
    Labels.SetBorderColor(v);
    Invalidate();
}
void TMivoCustomListBox::SetFontShadowColor(int32_t v) {
    Labels.SetShadowColor(v);
    Invalidate();
}
void TMivoCustomListBox::SetFontBorder(int32_t v) {
    Labels.SetBorderWidth(v);
    LabelsChanged();
}
void TMivoCustomListBox::SetFontShadow(int32_t v) {
    Labels.SetShadowWidth(v);
    LabelsChanged();
}
void TMivoCustomListBox::SetFontHoverColor(int32_t v) {
    HoverLabels.SetTextColor(v);
    Invalidate();
}
void TMivoCustomListBox::SetFontHoverStyle(int32_t v) {
    HoverLabels.SetStyle(uint8_t(v & kFontStyleMask));
    LabelsChanged();
}
void TMivoCustomListBox::SetFontHoverBorder(int32_t v) {
    HoverLabels.SetBorderWidth(v);
    LabelsChanged();
}
void TMivoCustomListBox::SetFontHoverBorderColor(int32_t v) {
    HoverLabels.SetBorderColor(v);
    Invalidate();
}
void TMivoCustomListBox::SetFontHoverShadow(int32_t v) {
    HoverLabels.SetShadowWidth(v);
    LabelsChanged();
}
void TMivoCustomListBox::SetFontHoverShadowColor(int32_t v) {
    HoverLabels.SetShadowColor(v);
    Invalidate();
}

// ---- geometry ------------------------------------------------------------------------------

int32_t TMivoCustomListBox::LeftW() const {
    // The left column is as wide as the widest of the three left slices, so uneven frame pictures
    // still share one inner edge.
    return std::max({slices_[0].x, slices_[3].x, slices_[6].x});
}
int32_t TMivoCustomListBox::RightW() const {
    return std::max({slices_[2].x, slices_[5].x, slices_[8].x});
}
int32_t TMivoCustomListBox::TopH() const {
    return std::max({slices_[0].y, slices_[1].y, slices_[2].y});
}
int32_t TMivoCustomListBox::BottomH() const {
    return std::max({slices_[6].y, slices_[7].y, slices_[8].y});
}

int32_t TMivoCustomListBox::ItemHeight() const {
    // The taller of the normal and hover label heights, so a row keeps its size when it is
    // hovered.
    return std::max(LabelHeight(Labels), LabelHeight(HoverLabels));
}

void TMivoCustomListBox::Layout() {
    // Cleared first, so that calls made from here cannot start another layout.
    NeedsLayout = false;
    int64_t widest = 0;
    // The widest label of either list sets the text width, so hovering never makes the text wider
    // than the box.
    for (int i = 0; i < GetCount(); ++i)
        widest = std::max<int64_t>({widest, Labels.Width(i), HoverLabels.Width(i)});
    const int64_t bw = BorderWidth;
    // Example: widest 100, border 1, left and right slices 8 each, MarginX 4, scroll column 16,
    // check column 12 give 100 + 2 + 16 + 8 + 16 + 12 = 154.
    const int64_t w = widest + 2 * bw + LeftW() + RightW() + 2 * int64_t(MarginX) +
                      (HasScrollBar() ? ScrollW() : 0) + CheckW();
    // The rows shown; no rows leave no gap between rows either.
    const int64_t r = std::max<int64_t>(0, std::min<int64_t>(RowCount, GetCount()));
    // Example: 3 rows of 20 with LineSpace 4 give 60 + 8, then the border, top and bottom slices
    // and both margins are added.
    const int64_t h = r * ItemHeight() + std::max<int64_t>(r - 1, 0) * LineSpace + 2 * bw + TopH() +
                      BottomH() + 2 * int64_t(MarginY);
    // The item or row count may have changed, so the top is clamped again before the new size is
    // applied.
    SetTopIndex(TopIndex);
    ApplyLayout(Clamp32(w), Clamp32(h));
}

void TMivoCustomListBox::ApplyLayout(int32_t width, int32_t height) {
    // Keeps the position and replaces only the size; a subclass may override this.
    SetBounds(Left, Top, width, height);
}

// x0 starts after the border, left slices, margin and check column; w ends before the right
// slices, margin and the scroll column when there is one.
void TMivoCustomListBox::RowGeometry(int32_t& x0, int32_t& y0, int32_t& w) const {
    // The rows lie inside the border line as the layout's size counts it.
    const int64_t left = GetScreenLeft(), top = GetScreenTop();
    const int64_t x = left + BorderWidth + LeftW() + MarginX + CheckW();
    x0 = Clamp32(x);
    y0 = Clamp32(top + BorderWidth + TopH() + MarginY);
    w = Clamp32(left + Width - BorderWidth - RightW() - MarginX - (HasScrollBar() ? ScrollW() : 0) -
                x);
}

int32_t TMivoCustomListBox::ItemAt(int32_t x, int32_t y) const {
    // With no rows there is no item under any point.
    if (RowCount <= 0) return -1;
    // The hit area reaches half the line gap, capped by MarginY, above the first row and below the
    // last, so the gaps between rows belong to an item.
    const int64_t half = std::min(LineSpace / 2, MarginY);
    const TRect r = TMivoControl::GetScreenRect();
    const int64_t bw = BorderWidth;
    const int64_t left = int64_t(r.left) + LeftW() + bw;
    const int64_t top = int64_t(r.top) + TopH() + MarginY + bw - half;
    const int64_t right = int64_t(r.right) - RightW() - bw - (HasScrollBar() ? ScrollW() : 0);
    const int64_t bottom = int64_t(r.bottom) - BottomH() - MarginY - bw + half;
    if (x < left || x >= right || y < top || y >= bottom) return -1;
    int64_t result = int64_t(TopIndex) - 1;
    // Counts the rows whose top, shifted up by half the gap, lies at or above y. Example: TopIndex
    // 0, pitch 24, y 30 below the area's top: rows start at 0 and 24, so the result is 1.
    int64_t row = top + half - LineSpace / 2;
    const int64_t pitch = int64_t(ItemHeight()) + LineSpace;
    for (int32_t n = 0; n < RowCount && row <= y; ++n) {
        ++result;
        row += pitch;
        // A pitch of zero or less never advances, so the loop stops after one row.
        if (pitch <= 0) break;
    }
    return Clamp32(result);
}

TMivoCustomListBox::Bar TMivoCustomListBox::ScrollBarGeometry() const {
    Bar b;
    const int64_t left = GetScreenLeft(), top = GetScreenTop(), bw = BorderWidth;
    b.x = Clamp32(left + Width - bw - RightW() - ScrollW());
    b.top = Clamp32(top + bw + TopH());
    b.bottom = Clamp32(top + Height - bw - BottomH());
    // The track is the inner height minus three scroll heights: the two arrows and the thumb.
    b.span = Clamp32(int64_t(Height) - 2 * bw - TopH() - BottomH() - 3 * int64_t(ScrollH()));
    const int64_t range = int64_t(GetCount()) - RowCount;
    // The thumb moves in proportion to TopIndex over the scroll range. Example: span 100, range 7,
    // TopIndex 3 give 300 / 7 = 42.
    const int64_t travel = range > 0 ? int64_t(b.span) * TopIndex / range : 0;
    b.thumb = Clamp32(int64_t(b.top) + ScrollH() + travel);
    return b;
}

// ---- choosing ------------------------------------------------------------------------------

void TMivoCustomListBox::SetHover(int32_t h) {
    if (h == Hover) return;
    // Leaving all items queues map-out with the old hover's text and index, unless that event is
    // already waiting.
    if (h < 0 && !OnMapOut.empty() && !EventWaits(PR_ONMAPOUT))
        QueueEvent(PR_ONMAPOUT, OnMapOut, {GetItemText(Hover), std::to_string(Hover)});
    Hover = h;
    // Any change of hover clears the last selection index.
    Index = -1;
    Invalidate();
    if (h >= 0 && !OnMapIn.empty() && !EventWaits(PR_ONMAPIN))
        QueueEvent(PR_ONMAPIN, OnMapIn, {GetItemText(h), std::to_string(h)});
}

void TMivoCustomListBox::ReportSelection(const std::string& text, int32_t index) {
    if (Owner) Owner->Host().SelectionMade(text, index);
}

void TMivoCustomListBox::Select() {
    // The hovered item becomes Index, the host is told, and the select event is queued once.
    Index = Hover;
    const std::string text = GetItemText(Index);
    ReportSelection(text, Index);
    QueueEventOnce(PR_ONSELECT, OnSelect, {text, std::to_string(Index)});
}

// ---- mouse ---------------------------------------------------------------------------------

void TMivoCustomListBox::LButtonDown() {
    TMivoBase* b = GetBase();
    // With no base, or while paused, the press gets only the base behaviour.
    if (!b || Paused) return TMivoControl::LButtonDown();
    b->LeftPress = false;
    // Captures the left button, so moves and the release come here while the button is held.
    b->CaptureFlags |= TMivoBase::kCaptureLeft;
    const int32_t mx = b->MouseX, my = b->MouseY;
    // Items are the default; a press on the shown scroll column overrides it below.
    PressMode = kItems;
    const Bar bar = ScrollBarGeometry();
    if (ScrollBarShown() && ScrollW() > 0 && ScrollH() > 0 && mx >= bar.x &&
        int64_t(mx) < int64_t(bar.x) + ScrollW() && my >= bar.top && my < bar.bottom) {
        if (my >= bar.thumb && int64_t(my) < int64_t(bar.thumb) + ScrollH()) {
            PressMode = kThumb;
            // DragOffset keeps the pointer's distance from the thumb's centre, so dragging keeps
            // that grip.
            DragOffset = my - bar.thumb - ScrollH() / 2;
        } else if (int64_t(my) < int64_t(bar.top) + ScrollH()) {
            PressMode = kUpArrow;
        } else if (int64_t(my) >= int64_t(bar.bottom) - ScrollH()) {
            PressMode = kDownArrow;
        } else {
            // A press on the track pages toward the thumb's side.
            PressMode = my < bar.thumb ? kTrackAbove : kTrackBelow;
        }
    }
    // An arrow or track press steps at once, stamps the game clock and waits kRepeatDelay before
    // repeating.
    if (PressMode >= kUpArrow && PressMode <= kTrackBelow) {
        RepeatTime = Owner ? Owner->Host().GameClock() : 0;
        (PressMode <= kDownArrow ? ArrowPressed : TrackPressed) = true;
        ScrollStep();
        RepeatCountdown = kRepeatDelay;
        Invalidate();
    }
}

void TMivoCustomListBox::ScrollStep() {
    // Arrows move one row, the track a page of RowCount rows; SetTopIndex clamps both.
    switch (PressMode) {
        case kUpArrow:
            return SetTopIndex(TopIndex - 1);
        case kDownArrow:
            return SetTopIndex(TopIndex + 1);
        case kTrackAbove:
            return SetTopIndex(Clamp32(int64_t(TopIndex) - RowCount));
        case kTrackBelow:
            return SetTopIndex(Clamp32(int64_t(TopIndex) + RowCount));
        default:
            return;
    }
}

bool TMivoCustomListBox::PointerOverPressedPart() const {
    TMivoBase* b = GetBase();
    // True only while the pointer is over the very part that was pressed; the track-below area
    // excludes the thumb and the down arrow.
    if (!b || !ScrollBarShown()) return false;
    const Bar bar = ScrollBarGeometry();
    const int64_t mx = b->MouseX, my = b->MouseY, sh = ScrollH();
    if (mx < bar.x || mx >= int64_t(bar.x) + ScrollW()) return false;
    switch (PressMode) {
        case kUpArrow:
            return my >= bar.top && my < bar.top + sh;
        case kDownArrow:
            return my >= bar.bottom - sh && my < bar.bottom;
        case kTrackAbove:
            return my >= bar.top + sh && my < bar.thumb;
        case kTrackBelow:
            return my >= bar.thumb + sh && my < bar.bottom - sh;
        default:
            return false;
    }
}

void TMivoCustomListBox::CapturedMove() {
    // Only arrow and track presses repeat; thumb and item presses do nothing here.
    if (PressMode < kUpArrow || PressMode > kTrackBelow) return;
    const int32_t now = Owner ? Owner->Host().GameClock() : RepeatTime;
    // Game time since the last call, never negative.
    const int32_t elapsed = std::max(0, now - RepeatTime);
    RepeatTime = now;
    const bool over = PointerOverPressedPart();
    bool& look = PressMode <= kDownArrow ? ArrowPressed : TrackPressed;
    // The pressed look follows whether the pointer is still over the part.
    if (look != over) {
        look = over;
        Invalidate();
    }
    // The first repeat comes after kRepeatDelay, the next every kRepeatInterval: a press at 0
    // steps at 0, 300, 350, 400. It steps only while the pointer is over the part.
    RepeatCountdown = Clamp32(int64_t(RepeatCountdown) - elapsed);
    if (RepeatCountdown <= 0) {
        RepeatCountdown += kRepeatInterval;
        if (over) ScrollStep();
    }
}

void TMivoCustomListBox::DragThumb(int32_t y) {
    const Bar bar = ScrollBarGeometry();
    const int64_t range = int64_t(GetCount()) - RowCount;
    if (bar.span <= 0 || range <= 0) return;
    // The thumb centre's offset into the track: y minus the grip, the screen top, border, top
    // slices, up arrow and half a thumb.
    const int64_t along =
        int64_t(y) - DragOffset - GetScreenTop() - BorderWidth - TopH() - ScrollH() - ScrollH() / 2;
    // Maps the offset onto 0..range over the span; the result is clamped again to MaxTopIndex.
    const int64_t t = OffsetToValue(along, 0, Clamp32(range), bar.span);
    SetTopIndex(Clamp32(std::clamp<int64_t>(t, 0, MaxTopIndex())));
}

void TMivoCustomListBox::MouseMove() {
    TMivoBase* b = GetBase();
    if (b && !Paused) {
        // A thumb drag scrolls; with no press or an item press the hover follows the pointer;
        // arrow and track presses leave the hover alone.
        if (PressMode == kThumb)
            DragThumb(b->MouseY);
        else if (PressMode == kItems || PressMode == kIdle)
            SetHover(ItemAt(b->MouseX, b->MouseY));
    }
    TMivoControl::MouseMove();
}

void TMivoCustomListBox::LButtonUp() {
    if (Paused && PressMode == kIdle) return TMivoControl::LButtonUp();
    // Selects only when the press began on the items, an item is hovered and events are not
    // suppressed.
    if (!GetEventsSuppressed() && PressMode == kItems && Hover >= 0) Select();
    PressMode = kIdle;
    ArrowPressed = TrackPressed = false;
    Invalidate();
    // Ends the capture taken at the press.
    if (TMivoBase* b = GetBase()) b->CaptureFlags &= static_cast<uint8_t>(~TMivoBase::kCaptureLeft);
}

void TMivoCustomListBox::MouseLeave() {
    // Leaving the box clears the hover unless the list is paused or ignores all of the mouse.
    if (!Paused && IgnoreMouse != IM_ALL) SetHover(-1);
    TMivoControl::MouseLeave();
}

void TMivoCustomListBox::WheelTurned(bool down) {
    TMivoBase* b = GetBase();
    // The wheel scrolls only when there are more items than rows.
    if (b && !Paused && HasScrollBar()) {
        // One row a notch; the pointer now lies over another item.
        SetTopIndex(TopIndex + (down ? 1 : -1));
        if (PressMode == kIdle) SetHover(ItemAt(b->MouseX, b->MouseY));
    }
    TMivoControl::WheelTurned(down);
}

// ---- keys ----------------------------------------------------------------------------------

void TMivoCustomListBox::MoveByKeys() {
    const int32_t last = GetCount() - 1;
    // No owner or no items means there are no keys to act on.
    if (!Owner || last < 0) return;
    for (int32_t key : std::vector<int32_t>(Owner->KeysRepeat)) {
        int32_t h = Hover;
        // The hover is capped at the last item, so a hover past the last item still moves from a
        // real one.
        const int32_t at = std::min(Hover, last);
        switch (key) {
            case 38:  // up
                // With no hover, up and page up start at the last item and down and page down at
                // the first. Example: hover 3, page down, 5 rows, 10 items gives 8.
                h = Hover < 0 ? last : std::max(0, at - (Hover > 0 ? 1 : 0));
                break;
            case 40:  // down
                h = Hover < 0 ? 0 : std::min(last, at + 1);
                break;
            case 33:  // page up
                h = Hover < 0 ? last : Clamp32(std::max<int64_t>(0, int64_t(at) - RowCount));
                break;
            case 34:  // page down
                h = Hover < 0 ? 0 : Clamp32(std::min<int64_t>(last, int64_t(at) + RowCount));
                break;
            default:
                continue;
        }
        // A key that would not move the cursor changes nothing.
        if (h == Hover) continue;
        SetHover(h);
        // The cursor's item comes into view.
        if (h < TopIndex)
            SetTopIndex(h);
        else if (int64_t(h) > int64_t(TopIndex) + RowCount - 1)
            SetTopIndex(Clamp32(int64_t(h) - RowCount + 1));
    }
}

void TMivoCustomListBox::KeyRepeat() {
    // Paused lists ignore keys but still pass them to the base.
    if (!Paused) MoveByKeys();
    TMivoControl::KeyRepeat();
}

// ---- frame life ----------------------------------------------------------------------------

void TMivoCustomListBox::StepBorderFrames() {
    // Paused animation does not step; the frame time is the host's last frame, or 16 ms without an
    // owner.
    if (GetAniPaused()) return;
    const int32_t ms = Owner ? Owner->Host().LastFrame() : 16;
    bool changed = false;
    for (size_t i = 0; i < 9; ++i) changed |= border_players_[i].Step(borders_[i], ms);
    if (changed) Invalidate();
}

bool TMivoCustomListBox::Update() {
    // When the base reports true, borders do not step and no layout runs this frame.
    if (TMivoControl::Update()) return true;
    StepBorderFrames();
    LayoutIfNeeded();
    return false;
}

bool TMivoCustomListBox::Animating() const {
    // A held arrow or track repeats with no input coming.
    const bool repeating = PressMode >= kUpArrow && PressMode <= kTrackBelow;
    // A pending layout or a held arrow needs frames even when nothing else moves.
    if (TMivoControl::Animating() || NeedsLayout || repeating) return true;
    if (!Visible || GetAniPaused() || IsInCabinet()) return false;
    // Only a frame picture with more than one frame animates.
    return std::any_of(borders_.begin(), borders_.end(),
                       [](const TMivoImageList& l) { return l.Count() > 1; });
}

void TMivoCustomListBox::ReleaseSurfaces() {
    // Drops the frames of every picture part; RestoreSurfaces rebuilds them.
    for (TMivoImageList& l : borders_) l.DropFrames();
    scroll_.DropFrames();
    check_.DropFrames();
    TMivoControl::ReleaseSurfaces();
}

void TMivoCustomListBox::RestoreSurfaces() {
    for (size_t i = 0; i < 9; ++i) {
        borders_[i].Rebuild();
        // A player whose frame index is now past the rebuilt frames starts over.
        if (border_players_[i].Index >= borders_[i].Count())
            border_players_[i].Restart(borders_[i]);
    }
    scroll_.Rebuild();
    check_.Rebuild();
    // The rebuilt pictures may differ in size, so the slices and columns are measured again.
    PartsChanged();
    TMivoControl::RestoreSurfaces();
}

// ---- record --------------------------------------------------------------------------------

void TMivoCustomListBox::SaveOwnFields(TStream& s) const {
    // The order written here is the order LoadOwnFields reads.
    Labels.SaveToStream(s);
    HoverLabels.SaveToStream(s);
    WriteStr(s, Text);
    for (int32_t v : {LineSpace, Alpha, MarginX, MarginY, BorderWidth, BorderColor, RowCount})
        WriteInt32(s, v);
    for (size_t i = 0; i < 9; ++i) {
        WriteStr(s, BorderSources[i]);
        WriteByte(s, BorderHAlign[i]);
        WriteByte(s, BorderVAlign[i]);
    }
    WriteStr(s, ScrollSource);
    WriteStr(s, CheckSource);
    WriteInt32(s, TopIndex);
    WriteByte(s, HAlign);
    // One byte per item; loading relies on SetText having made as many flags.
    for (uint8_t c : Checked) WriteByte(s, c);
    WriteStr(s, OnSelect);
    WriteBool(s, Paused);
    WriteInt32(s, Index);
    WriteInt32(s, Phase);
    WriteStr(s, OnIdle);
    WriteStr(s, OnMapIn);
    WriteStr(s, OnMapOut);
}

void TMivoCustomListBox::LoadOwnFields(TStream& s, int32_t version) {
    Labels.LoadFromStream(s, version);
    HoverLabels.LoadFromStream(s, version);
    const std::string text = ReadStr(s);
    // An oversized record fails with FormatError instead of being cut as SetText would.
    if (SplitLines(TrimControls(text)).size() > size_t(kMaxItems))
        throw FormatError("saved menu " + Name + ": more than " + std::to_string(kMaxItems) +
                          " items");
    // Rebuilds the items and sizes Checked to them, which the flag loop below fills.
    SetText(text);
    for (int32_t* v :
         {&LineSpace, &Alpha, &MarginX, &MarginY, &BorderWidth, &BorderColor, &RowCount})
        *v = ReadInt32(s);
    for (size_t i = 0; i < 9; ++i) {
        std::string source = ReadStr(s);
        // Clears the stored name so the setter does not skip an equal value and really loads the
        // picture.
        BorderSources[i].clear();
        SetBorderSource(int(i), source);
        BorderHAlign[i] = ReadByte(s);
        BorderVAlign[i] = ReadByte(s);
    }
    std::string scroll = ReadStr(s), check = ReadStr(s);
    ScrollSource.clear();
    SetScrollSource(scroll);
    CheckSource.clear();
    SetCheckSource(check);
    const int32_t top = ReadInt32(s);
    // Records older than 104 carry one extra byte here, read and dropped.
    if (version < 104) ReadByte(s);
    HAlign = ReadByte(s);
    for (uint8_t& c : Checked) c = ReadByte(s) != 0 ? 1 : 0;
    OnSelect = ReadStr(s);
    Paused = ReadBool(s);
    Index = ReadInt32(s);
    Phase = ReadInt32(s);
    // OnIdle exists only after version 130, the map events only after 133.
    if (version > 130) OnIdle = ReadStr(s);
    if (version > 133) {
        OnMapIn = ReadStr(s);
        OnMapOut = ReadStr(s);
    }
    // Zeroed, then set through the setter, so the saved top is clamped against the loaded row
    // count.
    TopIndex = 0;
    SetTopIndex(top);
    NeedsLayout = true;
}

}  // namespace mivo
