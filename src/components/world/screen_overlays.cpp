// The world's overlays: pictures painted over the finished screen (movies
// that show themselves), kept in step with what is drawn under them.
#include <algorithm>

#include "components/world/base_list.hpp"
#include "components/world/screen_overlay.hpp"

namespace mivo {

void TMivoBaseList::AddOverlay(IScreenOverlay* overlay) {
    for (const OverlayPlace& p : overlays_)
        if (p.overlay == overlay) return;
    overlays_.push_back({overlay, TRect{}});
}

void TMivoBaseList::RemoveOverlay(IScreenOverlay* overlay) {
    for (size_t i = 0; i < overlays_.size(); ++i) {
        if (overlays_[i].overlay != overlay) continue;
        if (TMivoBase* b = CurrentBase(); b && !overlays_[i].painted.IsEmpty())
            b->AddDirtyRect(overlays_[i].painted);
        overlays_.erase(overlays_.begin() + static_cast<ptrdiff_t>(i));
        return;
    }
}

// Before the bases draw: where an overlay was painted and is no more, the
// base shows again.
void TMivoBaseList::UncoverOverlays() {
    TMivoBase* b = CurrentBase();
    if (!b) return;
    for (const OverlayPlace& p : overlays_)
        if (!p.painted.IsEmpty() && !(p.overlay->OverlayArea() == p.painted))
            b->AddDirtyRect(p.painted);
}

// After the bases and the transition: each overlay over the screen, where it
// is new, has a new picture, or had something drawn under it.
void TMivoBaseList::PaintOverlays() {
    overlay_changes_.clear();
    if (overlays_.empty()) return;
    TCustomDIBX& screen = Screen();
    const TRect bounds{0, 0, screen.GetWidth(), screen.GetHeight()};
    const std::vector<TRect> drawn =
        transition_ ? std::vector<TRect>{TransitionRect} : CurrentBase()->DirtyList.Rects();
    for (OverlayPlace& p : overlays_) {
        const bool fresh = p.overlay->TakeNewPicture();
        const TRect area = Intersect(p.overlay->OverlayArea(), bounds);
        if (area.IsEmpty()) {
            p.painted = {};
            continue;
        }
        const bool under = std::any_of(drawn.begin(), drawn.end(), [&](const TRect& r) {
            return !Intersect(r, area).IsEmpty();
        });
        if (area == p.painted && !fresh && !under) continue;
        screen.ClipRect = area;
        p.overlay->PaintOverlay(screen);
        screen.ClearClip();
        p.painted = area;
        overlay_changes_.push_back(area);
    }
}

}  // namespace mivo
