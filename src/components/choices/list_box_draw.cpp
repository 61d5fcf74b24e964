// Drawing a list: the box, the nine frame pictures, the scroll bar, then the
// rows shown with their highlight, labels and check marks. Only pictures
// already decoded and labels already rendered are painted here; a label is
// rendered the first time its row shows.
#include <algorithm>

#include "components/choices/list_box.hpp"
#include "components/pictures/box.hpp"
#include "components/pictures/custom_image.hpp"
#include "components/text/label.hpp"

namespace mivo {

namespace {

int64_t Mod(int64_t a, int64_t m) {
    const int64_t r = a % m;
    return r < 0 ? r + m : r;
}

// The pattern's phase at the slice's edge: where a copy of a picture n wide
// starts in a slice `size` wide, aligned to the start (0), centred (1: the
// leftover split evenly, or the picture centred when it is the larger) or
// aligned to the end (2).
int32_t PhaseOf(uint8_t align, int64_t size, int64_t n) {
    if (n <= 0) return 0;
    int64_t start = 0;
    if (align == 1)
        start = size >= n ? (size % n) / 2 : (size - n) / 2;
    else if (align == 2)
        start = size - n;
    return int32_t(Mod(-start, n));
}

// A rectangle shrunk by d on every side (nothing when d is 0 or less).
TRect Inset(const TRect& r, int32_t d) {
    if (d <= 0) return r;
    return TRect{int32_t(std::min<int64_t>(int64_t(r.left) + d, r.right)),
                 int32_t(std::min<int64_t>(int64_t(r.top) + d, r.bottom)),
                 int32_t(std::max<int64_t>(int64_t(r.right) - d, r.left)),
                 int32_t(std::max<int64_t>(int64_t(r.bottom) - d, r.top))};
}

TRect Box(int64_t x, int64_t y, int64_t w, int64_t h) {
    auto c = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    return TRect{c(x), c(y), c(x + std::max<int64_t>(w, 0)), c(y + std::max<int64_t>(h, 0))};
}

// Part `part` of a picture cut in cells of w × h side by side.
TRect Part(int32_t part, int32_t w, int32_t h) {
    return MakeRect(part * w, 0, w, h);
}

}  // namespace

void TMivoCustomListBox::DrawSelf(TCustomDIBX& s) {
    const TRect r = GetScreenRect();
    const TRect area = Intersect(s.DrawingArea(), r);
    if (area.IsEmpty()) return;
    // Nothing spills out of the list (while a menu rolls its rows are cut).
    const TRect saved = s.ClipRect;
    s.ClipRect = area;
    PaintBox(s, r, BorderWidth, BorderColor, Color, Alpha);
    DrawFrame(s, Inset(r, BorderWidth));
    if (ScrollBarShown()) DrawScrollBar(s);
    DrawRows(s);
    s.ClipRect = saved;
}

void TMivoCustomListBox::DrawFrame(TCustomDIBX& s, const TRect& a) {
    const int blend = std::min(Alpha, 511);
    if (blend <= 0) return;
    const TRect clip = Intersect(s.DrawingArea(), a);
    if (clip.IsEmpty()) return;
    const int64_t w = a.Width(), h = a.Height();
    const int64_t lw = LeftW(), rw = RightW(), th = TopH(), bh = BottomH();
    const int64_t bar = HasScrollBar() ? ScrollW() : 0;
    const auto& sz = slices_;
    const TRect rects[9] = {
        Box(a.left, a.top, sz[0].x, sz[0].y),
        Box(int64_t(a.left) + sz[0].x, a.top, w - sz[0].x - sz[2].x, sz[1].y),
        Box(int64_t(a.right) - sz[2].x, a.top, sz[2].x, sz[2].y),
        Box(a.left, int64_t(a.top) + th, sz[3].x, h - th - bh),
        Box(int64_t(a.left) + lw, int64_t(a.top) + th, w - lw - rw - bar, h - th - bh),
        Box(int64_t(a.right) - sz[5].x, int64_t(a.top) + th, sz[5].x, h - th - bh),
        Box(a.left, int64_t(a.bottom) - sz[6].y, sz[6].x, sz[6].y),
        Box(int64_t(a.left) + sz[6].x, int64_t(a.bottom) - sz[7].y, w - sz[6].x - sz[8].x, sz[7].y),
        Box(int64_t(a.right) - sz[8].x, int64_t(a.bottom) - sz[8].y, sz[8].x, sz[8].y),
    };
    const TRect saved = s.ClipRect;
    s.ClipRect = clip;
    for (size_t i = 0; i < 9; ++i) {
        TMivoImageData* frame = border_players_[i].Current(borders_[i]);
        TCustomDIBX* pic = frame ? frame->Picture() : nullptr;
        const TRect& d = rects[i];
        if (!pic || pic->IsEmpty() || Intersect(d, clip).IsEmpty()) continue;
        TCustomDIBX* mask = frame->Mask();
        if (mask && (mask->GetWidth() != pic->GetWidth() || mask->GetHeight() != pic->GetHeight()))
            mask = nullptr;
        const bool h_phase = i == 1 || i == 4 || i == 7, v_phase = i >= 3 && i <= 5;
        const int32_t ox = h_phase ? PhaseOf(BorderHAlign[i], d.Width(), pic->GetWidth()) : 0;
        const int32_t oy = v_phase ? PhaseOf(BorderVAlign[i], d.Height(), pic->GetHeight()) : 0;
        if (mask)
            s.PatternDrawMask(d, 256, blend, *mask, false, false, oy, ox, *pic, 256);
        else
            s.PatternDraw(d, 256, blend, false, false, pic->TransparentColor != -1, oy, ox, *pic,
                          256);
    }
    s.ClipRect = saved;
}

void TMivoCustomListBox::DrawScrollBar(TCustomDIBX& s) {
    TMivoImageData* frame = scroll_.Empty() ? nullptr : &scroll_.At(0);
    TCustomDIBX* pic = frame ? frame->Picture() : nullptr;
    const int32_t pw = ScrollW(), ph = ScrollH();
    const int blend = std::min(Alpha, 511);
    if (!pic || pw <= 0 || ph <= 0 || blend <= 0) return;
    TCustomDIBX* mask = frame->Mask();
    if (mask && (mask->GetWidth() != pic->GetWidth() || mask->GetHeight() != pic->GetHeight()))
        mask = nullptr;
    const Bar bar = ScrollBarGeometry();
    auto part = [&](int32_t p, int64_t y) {
        DrawBlended(s, bar.x, int32_t(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX)), blend, *pic,
                    mask, Part(p, pw, ph), false, false);
    };
    // A run of track parts from y0 to y1, cut at both ends.
    auto track = [&](int32_t p, int64_t y0, int64_t y1) {
        const TRect saved = s.ClipRect;
        const TRect run = Intersect(s.DrawingArea(), Box(bar.x, y0, pw, y1 - y0));
        if (run.IsEmpty()) return;
        s.ClipRect = run;
        for (int64_t y = y0 + std::max<int64_t>(0, (run.top - y0) / ph) * ph; y < run.bottom;
             y += ph)
            part(p, y);
        s.ClipRect = saved;
    };
    const int64_t t0 = int64_t(bar.top) + ph, t1 = int64_t(bar.bottom) - ph;
    track(4, t0, t1);
    if (TrackPressed && PressMode == kTrackAbove) track(5, t0, bar.thumb);
    if (TrackPressed && PressMode == kTrackBelow) track(5, int64_t(bar.thumb) + ph, t1);
    part(ArrowPressed && PressMode == kUpArrow ? 1 : 0, bar.top);
    part(ArrowPressed && PressMode == kDownArrow ? 3 : 2, t1);
    part(6, bar.thumb);
}

void TMivoCustomListBox::DrawRows(TCustomDIBX& s) {
    int32_t x0 = 0, y0 = 0, w = 0;
    RowGeometry(x0, y0, w);
    const TRect area = s.DrawingArea();
    const int64_t item_h = ItemHeight(), pitch = item_h + LineSpace;
    const int64_t half = std::min(LineSpace / 2, MarginY);
    const int32_t hover_colour = GetHoverColor();
    TMivoImageData* check = check_.Empty() ? nullptr : &check_.At(0);
    TCustomDIBX* check_pic = check ? check->Picture() : nullptr;
    TCustomDIBX* check_mask = check ? check->Mask() : nullptr;
    if (check_pic && check_mask &&
        (check_mask->GetWidth() != check_pic->GetWidth() ||
         check_mask->GetHeight() != check_pic->GetHeight()))
        check_mask = nullptr;
    // Rows wholly above the drawing area are passed over without a look.
    int64_t first = 0;
    if (pitch > 0 && area.top > y0 + item_h + half)
        first = (int64_t(area.top) - y0 - item_h - half) / pitch;
    for (int64_t k = first; k < RowCount; ++k) {
        const int64_t i = int64_t(TopIndex) + k;
        if (i >= GetCount()) break;
        const int64_t row_y = y0 + k * pitch;
        if (row_y - half >= area.bottom) break;
        const int item = int(i);
        const bool hovered = item == Hover;
        if (hovered && hover_colour != -1)
            PaintBox(s,
                     Box(int64_t(GetScreenLeft()) + BorderWidth + LeftW() + 1, row_y - half,
                         2 * int64_t(MarginX) + w + CheckW() - 2, item_h + 2 * half),
                     0, -1, hover_colour, Alpha);
        TTpLabelList& labels = hovered ? HoverLabels : Labels;
        const int64_t lw = labels.Width(item);
        const int64_t x = HAlign == HA_CENTER  ? x0 + (w - lw) / 2
                          : HAlign == HA_RIGHT ? x0 + w - lw
                                               : x0;
        labels.Paint(item, s, int32_t(x), int32_t(row_y));
        if (Checked[size_t(item)] && check_pic && CheckW() > 0 && Alpha > 0)
            DrawBlended(s, x0 - CheckW(), int32_t(row_y + (item_h - CheckH()) / 2),
                        std::min(Alpha, 511), *check_pic, check_mask,
                        Part(hovered ? 1 : 0, CheckW(), CheckH()), false, false);
    }
}

}  // namespace mivo
