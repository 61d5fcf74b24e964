// Tracks that show a picture (with its cells), a tiled picture or a caption.
#include <cmath>

#include "components/films/film_tracks.hpp"
#include "components/pictures/image.hpp"
#include "components/pictures/tile.hpp"
#include "components/pictures/vusk_collection.hpp"
#include "components/text/label.hpp"
#include "components/world/base_list.hpp"
#include "graphics/film_interp.hpp"

namespace mivo {

// ---- pictures -----------------------------------------------------------------------------------

TImageFrameList::~TImageFrameList() {
    // Gives the cached picture back to the cache, which holds it on behalf of this track.
    if (item_ && cache_) cache_->Release(item_, this);
}

void TImageFrameList::Prepare() {
    // The cells are the picture's frames, decoded now and never while the
    // film plays.
    if (item_ && cache_) cache_->Release(item_, this);
    // Cleared together with the cells, so a track without a cache or a source ends with none and
    // reports nothing to show.
    item_ = nullptr;
    cells_.clear();
    cache_ = Manager.Images();
    if (!cache_ || Data.Source.empty()) return;
    item_ = cache_->Acquire(this, Manager.ResolveName(Data.Source), false);
    // CycleLength becomes the sum of the cell durations, the length of one pass through the
    // picture's frames.
    CycleLength = 0;
    for (const TVuskItemFrame& fr : item_->Frames) {
        TImageFrame cell;
        cell.Width = fr.Picture ? fr.Picture->GetWidth() : 0;
        cell.Height = fr.Picture ? fr.Picture->GetHeight() : 0;
        // A film frame is 1000/60 ms.
        cell.Duration = std::max(1, FilmRound(static_cast<long double>(fr.Delay) * 60 / 1000));
        // A delay of 100 ms gives 100 * 60 / 1000 = 6 film frames, and a delay of 0 still lasts 1;
        // the sum stops at INT32_MAX instead of overflowing.
        CycleLength = static_cast<int32_t>(
            std::min<int64_t>(int64_t(CycleLength) + cell.Duration, INT32_MAX));
        cells_.push_back(cell);
    }
}

void TImageFrameList::CollectFiles(std::vector<std::string>& files) const {
    if (!Data.Source.empty()) files.push_back(Manager.ResolveName(Data.Source));
}

TVuskItemFrame* TImageFrameList::FrameOf(const TImageFrame& cell) const {
    // The cell's index is its position in cells_, so cell must be an element of this track's
    // cells; the check keeps the result null when the cache's item has fewer frames.
    const size_t index = static_cast<size_t>(&cell - cells_.data());
    // The cache decodes its items again in place around a display change.
    if (!item_ || index >= item_->Frames.size()) return nullptr;
    return &item_->Frames[index];
}

const TImageFrame* TImageFrameList::CellAt(int32_t f) const {
    if (cells_.empty()) return nullptr;
    // With cells lasting 6, 6 and 4 frames (cycle 16), a frame 20 after the start gives t = 4,
    // inside the first cell; 13 after gives 13 - 6 - 6 = 1, inside the third. The last cell is
    // returned when the loop runs out.
    int64_t t = (int64_t(f) - EffectiveStart) % std::max(1, CycleLength);
    for (const TImageFrame& cell : cells_) {
        t -= cell.Duration;
        if (t < 0) return &cell;
    }
    return &cells_.back();
}

void TImageFrameList::LendCell(TMivoControl& c, const TImageFrame& cell) const {
    // Only picture components take a lent picture; other controls are left as they are, and a
    // missing cached frame lends null.
    auto* picture = dynamic_cast<TMivoCustomImage*>(&c);
    if (!picture) return;
    TVuskItemFrame* fr = FrameOf(cell);
    picture->LendPicture(fr ? fr->Picture.get() : nullptr, fr ? fr->Mask.get() : nullptr);
}

TMivoControl* TImageFrameList::MakeComponent(TMivoBaseList& world) {
    return world.Create<TMivoImage>();
}

void TImageFrameList::ApplyToComponent(TMivoControl& c, int32_t f) {
    // CellAt is dereferenced, so this needs at least one cell.
    const TImageFrame& cell = *CellAt(f);
    auto* image = dynamic_cast<TMivoCustomImage*>(&c);
    if (!image) return;
    // A picture at its natural size takes the cell's size at once.
    if (image->ZoomX == 256) image->TMivoControl::SetWidth(cell.Width);
    if (image->ZoomY == 256) image->TMivoControl::SetHeight(cell.Height);
    LendCell(c, cell);
    c.SetZoomX(ZoomXAt(f));
    c.SetZoomY(ZoomYAt(f));
    SetFilmPriority(c, Data.Priority);
    c.SetFlipH(Data.FlipH != 0);
    c.SetFlipV(Data.FlipV != 0);
    c.SetOffsetX(Data.Anchor.X - cell.OffsetX);
    c.SetOffsetY(Data.Anchor.Y - cell.OffsetY);
    c.SetLeft(X(f));
    c.SetTop(Y(f));
    c.SetAngle(AngleAt(f));
    c.SetAlpha(AlphaAt(f));
    c.SetBlurSpan(BlurSpanAt(f));
    c.SetBlurDelay(BlurDelayAt(f));
    SetClip(c, ClipAt(f));
    c.SetCaptureMask(true);
}

void TImageFrameList::ApplyToTarget(TMivoControl& t, int32_t f) {
    const TImageFrame& cell = *CellAt(f);
    const int32_t zx = ZoomXAt(f), zy = ZoomYAt(f);
    LendCell(t, cell);
    // The target's size is the cell's size scaled by zoom: zoom 512 on a 40-pixel cell gives 80.
    t.SetWidth(static_cast<int32_t>(int64_t(zx) * cell.Width / 256));
    t.SetHeight(static_cast<int32_t>(int64_t(zy) * cell.Height / 256));
    // Unlike a component, a target gets its priority through SetMotionPriority and its place
    // through SetMotionX and SetMotionY.
    t.SetMotionPriority(Data.Priority);
    t.SetFlipH(Data.FlipH != 0);
    t.SetFlipV(Data.FlipV != 0);
    t.SetMotionX(X(f));
    t.SetMotionY(Y(f));
    t.SetOffsetX(Data.Anchor.X - cell.OffsetX);
    t.SetOffsetY(Data.Anchor.Y - cell.OffsetY);
    t.SetZoomX(zx);
    t.SetZoomY(zy);
    t.SetAngle(AngleAt(f));
    t.SetAlpha(AlphaAt(f));
    t.SetBlurSpan(BlurSpanAt(f));
    t.SetBlurDelay(BlurDelayAt(f));
    SetClip(t, ClipAt(f));
    if (!t.PlaysOwnFilms()) t.SetCaptureMask(true);
}

// ---- tiled pictures -----------------------------------------------------------------------------

void TTileFrameList::Prepare() {
    TImageFrameList::Prepare();
    if (Cells().empty()) return;
    // Sizes left at 0 are the picture's; a continuing track's start sizes
    // are its predecessor's ends.
    const TImageFrame& first = Cells().front();
    // Only the chain's first track takes the picture's size for a zero start; the end sizes always
    // fall back to it. With a first cell of 64 by 32, a zero EndWidth becomes 64.
    if (!PrevTrack) {
        if (Data.StartWidth == 0) Data.StartWidth = first.Width;
        if (Data.StartHeight == 0) Data.StartHeight = first.Height;
    }
    if (Data.EndWidth == 0) Data.EndWidth = first.Width;
    if (Data.EndHeight == 0) Data.EndHeight = first.Height;
}

void TTileFrameList::ApplyScroll(TMivoControl& c, int32_t f) const {
    c.SetScrollX(Interp(Data.ScrollXType, f, Data.StartScrollX, Data.EndScrollX));
    c.SetScrollY(Interp(Data.ScrollYType, f, Data.StartScrollY, Data.EndScrollY));
}

TMivoControl* TTileFrameList::MakeComponent(TMivoBaseList& world) {
    auto* c = world.CreateByKind(LT_TILE);
    return c ? c->AsControl() : nullptr;
}

void TTileFrameList::ApplyToComponent(TMivoControl& c, int32_t f) {
    const TImageFrame& cell = *CellAt(f);
    // A tiled picture's size comes from the interpolated rectangle, not from the cell, and it also
    // takes spacing and scroll values.
    const TFilmRect r = RectAt(f);
    c.SetWidth(r.Width);
    c.SetHeight(r.Height);
    LendCell(c, cell);
    c.SetZoomX(ZoomXAt(f));
    c.SetZoomY(ZoomYAt(f));
    SetFilmPriority(c, Data.Priority);
    c.SetDistanceX(Data.DistanceX);
    c.SetDistanceY(Data.DistanceY);
    c.SetFlipH(Data.FlipH != 0);
    c.SetFlipV(Data.FlipV != 0);
    c.SetOffsetX(Data.Anchor.X - cell.OffsetX);
    c.SetOffsetY(Data.Anchor.Y - cell.OffsetY);
    c.SetLeft(r.X);
    c.SetTop(r.Y);
    c.SetAlpha(AlphaAt(f));
    c.SetBlurSpan(BlurSpanAt(f));
    c.SetBlurDelay(BlurDelayAt(f));
    ApplyScroll(c, f);
    SetClip(c, ClipAt(f));
}

void TTileFrameList::ApplyToTarget(TMivoControl& t, int32_t f) {
    const TImageFrame& cell = *CellAt(f);
    const TFilmRect r = RectAt(f);
    LendCell(t, cell);
    // In a motion the track's priority is added to the control's own priority, captured when the
    // motion started.
    SetFilmPriority(t, Manager.TargetPriority + Data.Priority);
    t.SetDistanceX(Data.DistanceX);
    t.SetDistanceY(Data.DistanceY);
    t.SetFlipH(Data.FlipH != 0);
    t.SetFlipV(Data.FlipV != 0);
    t.SetMotionX(r.X);
    t.SetMotionY(r.Y);
    t.SetWidth(r.Width);
    t.SetHeight(r.Height);
    t.SetOffsetX(Data.Anchor.X - cell.OffsetX);
    t.SetOffsetY(Data.Anchor.Y - cell.OffsetY);
    t.SetZoomX(ZoomXAt(f));
    t.SetZoomY(ZoomYAt(f));
    t.SetAlpha(AlphaAt(f));
    ApplyScroll(t, f);
    SetClip(t, ClipAt(f));
}

// ---- captions -----------------------------------------------------------------------------------

TMivoControl* TLabelFrameList::MakeComponent(TMivoBaseList& world) {
    auto* c = world.CreateByKind(LT_LABEL);
    return c ? c->AsControl() : nullptr;
}

// Font settings are not interpolated and are set again on every frame the track shows.
void TLabelFrameList::ApplyFont(TMivoControl& c) const {
    c.SetFontName(Data.FontName);
    c.SetFontHeight(Data.FontHeight);
    c.SetLineSpace(Data.LineSpace);
    c.SetFontColor(Data.FontColor);
    c.SetFontStyle(Data.FontStyle);
    c.SetAntiAlias(Data.AntiAlias != 0);
    c.SetHAlign(Data.HAlign);
}

void TLabelFrameList::ApplyLook(TMivoControl& c, int32_t f) const {
    // Caption offsets come straight from the anchor; there is no cell offset to subtract.
    c.SetOffsetX(Data.Anchor.X);
    c.SetOffsetY(Data.Anchor.Y);
    c.SetAlpha(AlphaAt(f));
    c.SetAngle(AngleAt(f));
    c.SetZoomX(ZoomXAt(f));
    c.SetZoomY(ZoomYAt(f));
    SetClip(c, ClipAt(f));
}

void TLabelFrameList::ApplyToComponent(TMivoControl& c, int32_t f) {
    ApplyFont(c);
    c.SetFlipH(Data.FlipH != 0);
    c.SetFlipV(Data.FlipV != 0);
    c.SetText(Data.Text);
    SetFilmPriority(c, Data.Priority);
    c.SetLeft(X(f));
    c.SetTop(Y(f));
    ApplyLook(c, f);
}

// Unlike a caption component, the target gets no flip and takes its place through its motion
// position, with a priority relative to its own.
void TLabelFrameList::ApplyToTarget(TMivoControl& t, int32_t f) {
    ApplyFont(t);
    t.SetText(Data.Text);
    SetFilmPriority(t, Manager.TargetPriority + Data.Priority);
    t.SetMotionX(X(f));
    t.SetMotionY(Y(f));
    ApplyLook(t, f);
}

}  // namespace mivo
