/*
 * A base repaints only the areas in its dirty list. DrawDirty clips the chosen surface to each
 * area in turn and runs the full Draw, which fills the base's colour and then draws its children.
 * GetSurface picks the surface: the world's screen while this base is current and no transition
 * runs, its own Surface otherwise. Resize and RestoreSurfaces mark the whole base dirty, so the
 * next DrawDirty repaints all of it.
 */
#include "components/world/base.hpp"

#include <algorithm>

#include "components/world/base_list.hpp"
#include "graphics/dibx.hpp"

namespace mivo {

TMivoBase::TMivoBase(TMivoBaseList* owner) : TMivoControl(owner) {}
TMivoBase::~TMivoBase() = default;

bool TMivoBase::IsCurrent() const {
    return Owner && Owner->CurrentBase() == this;
}

TCustomDIBX* TMivoBase::GetSurface() const {
    if (Owner && IsCurrent() && Owner->TransitionKind == 0) return &Owner->Screen();
    return Surface.get();
}

void TMivoBase::Resize(int32_t width, int32_t height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    // Compared before Width and Height change: a resize from 640×480 to 640×480 keeps the surface
    // untouched but still marks everything dirty.
    bool same_surface = Surface && Surface->GetWidth() == width && Surface->GetHeight() == height;
    Width = width;
    Height = height;
    if (Surface && !same_surface)
        Surface->SetSize(width, height, Owner ? Owner->SurfaceBitCount() : 32);
    InvalidateAll();
}

void TMivoBase::AddDirtyRect(const TRect& r) {
    TRect c = Intersect(r, TRect{0, 0, Width, Height});
    if (!c.IsEmpty()) DirtyList.Add(c);
}

void TMivoBase::Draw(TCustomDIBX& surface) {
    if (Color >= 0) {
        TRect fill = Intersect(GetScreenRect(), surface.DrawingArea());
        TRect clip;
        if (GetClipRect(clip)) fill = Intersect(fill, clip);
        if (!fill.IsEmpty())
            surface.FillRect(fill, static_cast<uint32_t>(surface.ColorToPixel(Color)));
    }
    DrawChildren(surface);
}

void TMivoBase::DrawDirty() {
    if (!Visible || DirtyList.Empty()) return;
    TCustomDIBX* s = GetSurface();
    // After ReleaseSurfaces a base that is not current has no Surface, so it returns here and its
    // dirty list is left as it was.
    if (!s || s->IsEmpty()) return;
    const TRect bounds{0, 0, s->GetWidth(), s->GetHeight()};
    for (const TRect& r : DirtyList.Rects()) {
        TRect c = Intersect(r, bounds);
        if (c.IsEmpty()) continue;
        // The clip limits the full Draw to this one area; it is reset once after the loop.
        s->ClipRect = c;
        Draw(*s);
    }
    s->ClearClip();
}

void TMivoBase::ReleaseSurfaces() {
    Surface.reset();
    TMivoControl::ReleaseSurfaces();
}

void TMivoBase::RestoreSurfaces() {
    int bits = Owner ? Owner->SurfaceBitCount() : 32;
    Surface = std::make_unique<TDIBX>(std::max(Width, 0), std::max(Height, 0), bits);
    TMivoControl::RestoreSurfaces();
    InvalidateAll();
}

}  // namespace mivo
