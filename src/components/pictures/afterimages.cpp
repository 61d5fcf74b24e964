/*
 * Leaves fading copies behind a moving box or picture. Each Leave function uses a TAfterimageTrail
 * to wait BlurSpan ms of frame time and to skip when the watched values match the last copy. It
 * then creates a blur component just behind the source, with its place, look and a starting alpha.
 * Each blur component's Update steps its TAfterimageLife by the last frame time, lowers its alpha,
 * and returns true once BlurDelay has passed.
 */
#include "components/pictures/afterimages.hpp"

#include <cmath>

#include "components/world/base_list.hpp"

namespace mivo {

// The count restarts every span whether or not a copy is made, so a source that holds still makes
// none.
bool TAfterimageTrail::Due(int32_t ms, int32_t span, std::vector<int32_t> now) {
    Elapsed += ms;
    if (Elapsed < span) return false;
    Elapsed = 0;
    if (now == Last) return false;
    Last = std::move(now);
    return true;
}

// Alpha packs a band in multiples of 256 above a fading part: Start 300, Lifetime 500 and Age 250
// give 300 − round(0.5 × 44) = 278, nearing 256 as Age nears Lifetime. Returns false once Lifetime
// is reached.
bool TAfterimageLife::Step(int32_t ms, int32_t& alpha) {
    Age += ms;
    if (Age >= Lifetime) return false;
    // Fades what lies above the blend band: the alpha part, or the amount
    // added for an additive copy.
    alpha = Start - int32_t(std::nearbyint(double(Age) / double(Lifetime) * double(Start % 256)));
    return true;
}

bool TMivoBlurBox::Update() {
    int32_t alpha = Alpha;
    // Without an owner a 16 ms step is taken.
    if (!Life.Step(Owner ? Owner->Host().LastFrame() : 16, alpha)) return true;
    SetAlpha(alpha);
    return false;
}

bool TMivoBlurImage::Update() {
    // The copy goes with its source.
    if (!Owner || !Owner->IsRegistered(Source)) return true;
    int32_t alpha = Alpha;
    if (!Life.Step(Owner->Host().LastFrame(), alpha)) return true;
    SetAlpha(alpha);
    return false;
}

bool TMivoBlurTile::Update() {
    int32_t alpha = Alpha;
    if (!Life.Step(Owner ? Owner->Host().LastFrame() : 16, alpha)) return true;
    SetAlpha(alpha);
    return false;
}

namespace {

// Puts a new afterimage beside its source, just behind it.
template <class T>
T* MakeCopy(TMivoControl& source) {
    T* copy = source.Owner->Create<T>();
    copy->Name = source.Owner->UniqueName(source.Name);
    // One priority below puts the copy behind its source; the copy's name is made unique from the
    // source's.
    copy->Priority = source.Priority - 1;
    copy->IgnoreMouse = IM_ALL;  // a trail is not something to click
    copy->SetParent(source.Parent);
    return copy;
}

void CopyPlace(const TMivoControl& from, TMivoControl& to) {
    to.SetBounds(from.Left, from.Top, from.Width, from.Height);
    to.SetOffsetX(from.OffsetX);
    to.SetOffsetY(from.OffsetY);
    to.SetPlusX(from.PlusX);
    to.SetPlusY(from.PlusY);
    to.PosZoomed = from.PosZoomed;
    to.ClipLeft = from.ClipLeft, to.ClipTop = from.ClipTop;
    to.ClipWidth = from.ClipWidth, to.ClipHeight = from.ClipHeight;
}

}  // namespace

void LeaveBoxAfterimage(TMivoBox& box, TAfterimageTrail& trail) {
    if (box.BlurSpan <= 0 || box.BlurDelay <= 0 || !box.Owner || !box.Parent) return;
    if (!trail.Due(box.Owner->Host().LastFrame(), box.BlurSpan,
                   {box.Left, box.Top, box.Width, box.Height, box.BorderWidth}))
        return;
    auto* copy = MakeCopy<TMivoBlurBox>(box);
    CopyPlace(box, *copy);
    copy->SetColor(box.Color);
    copy->SetBorderWidth(box.BorderWidth);
    copy->SetBorderColor(box.BorderColor);
    // A box copy starts at half the source alpha, e.g. 200 gives 100, which Step fades to 0.
    copy->Life.Start = box.Alpha / 2;
    copy->Life.Lifetime = box.BlurDelay;
    copy->SetAlpha(copy->Life.Start);
}

void LeavePictureAfterimage(TMivoCustomImage& pic, TAfterimageTrail& trail) {
    if (pic.BlurSpan <= 0 || pic.BlurDelay <= 0 || !pic.Owner || !pic.Parent) return;
    if (!trail.Due(pic.Owner->Host().LastFrame(), pic.BlurSpan,
                   {pic.Left, pic.Top, pic.GetIndex(), pic.Angle, pic.ZoomX, pic.ZoomY, pic.GetScrollX(),
                    pic.GetScrollY()}))
        return;
    TCustomDIBX* picture = pic.GetImage();
    if (!picture || picture->IsEmpty()) return;
    TMivoCustomImage* copy = nullptr;
    TAfterimageLife* life = nullptr;
    // A tile copy keeps its scroll and spacing; any other picture gets a TMivoBlurImage tied to
    // its source, which returns true once the source is no longer registered.
    if (auto* tile = dynamic_cast<TMivoTile*>(&pic)) {
        auto* t = MakeCopy<TMivoBlurTile>(pic);
        t->ScrollX = tile->ScrollX, t->ScrollY = tile->ScrollY;
        t->DistanceX = tile->DistanceX, t->DistanceY = tile->DistanceY;
        copy = t, life = &t->Life;
    } else {
        auto* b = MakeCopy<TMivoBlurImage>(pic);
        b->Source = &pic;
        copy = b, life = &b->Life;
    }
    CopyPlace(pic, *copy);
    copy->Angle = pic.Angle;
    copy->ZoomX = pic.ZoomX, copy->ZoomY = pic.ZoomY;
    copy->FlipH = pic.FlipH, copy->FlipV = pic.FlipV;
    // Its own copy of the picture shown now: the source may change or let
    // its picture go while the trail still fades.
    copy->OwnPicture = std::make_unique<TDIBX>(picture->GetWidth(), picture->GetHeight(), picture->GetBitCount());
    copy->OwnPicture->Draw(0, 0, false, false, false, TRect{0, 0, picture->GetWidth(), picture->GetHeight()}, *picture);
    copy->OwnPicture->TransparentColor = picture->TransparentColor;
    if (TCustomDIBX* mask = pic.GetMask()) {
        copy->OwnMask = std::make_unique<TDIBX>(mask->GetWidth(), mask->GetHeight(), 8);
        copy->OwnMask->Draw(0, 0, false, false, false, TRect{0, 0, mask->GetWidth(), mask->GetHeight()}, *mask);
    }
    // The band above 256 is kept and only the part below it is halved: Alpha 700 gives 512 + 94 =
    // 606.
    life->Start = (pic.Alpha / 256) * 256 + (pic.Alpha % 256) / 2;
    life->Lifetime = pic.BlurDelay;
    copy->SetAlpha(life->Start);
    copy->Invalidate();
}

}  // namespace mivo
