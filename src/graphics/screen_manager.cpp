/*
 * Keeps the screen surface the game composes into, the display modes that can show it with one
 * chosen, and sends changed rectangles of that surface to a window. SetModes filters and chooses a
 * mode. Present clips the changed rectangles to the screen, or sends the whole screen once after
 * InvalidateAll, then clears that flag.
 */
#include "graphics/screen_manager.hpp"

namespace mivo {

TScreenManager::TScreenManager(int32_t w, int32_t h, int32_t pw, int32_t ph)
    : width_(w), height_(h), pref_width_(pw), pref_height_(ph), screen_(std::make_unique<TDIBX>(w, h, 32)) {}

void TScreenManager::SetModes(const std::vector<DisplayMode>& modes, int desktop_bits) {
    modes_.clear();
    chosen_mode = -1;
    for (const DisplayMode& m : modes) {
        // Modes smaller than the game or under 16 bits are dropped, so chosen_mode indexes only
        // the kept modes.
        if (m.width < width_ || m.height < height_ || m.bit_count < 16) continue;
        modes_.push_back(m);
        int index = static_cast<int>(modes_.size()) - 1;
        if (chosen_mode < 0) {
            chosen_mode = index;
            continue;
        }
        const DisplayMode& c = modes_[static_cast<size_t>(chosen_mode)];
        bool new_pref = m.width == pref_width_ && m.height == pref_height_;
        bool chosen_pref = c.width == pref_width_ && c.height == pref_height_;
        // A later mode replaces the choice only at the preferred size: at once over a choice of
        // another size, else when it has the desktop's bit count and the choice does not, or both
        // have it and it refreshes slower. E.g. 800×600 at 75 Hz and then 800×600 at 60 Hz, both
        // at desktop bits and with 800×600 preferred: the 60 Hz mode wins.
        if (new_pref && (!chosen_pref || (m.bit_count == desktop_bits &&
                                          (c.bit_count != desktop_bits || m.refresh < c.refresh))))
            chosen_mode = index;
    }
}

bool TScreenManager::GetMode(int index, DisplayMode& out) const {
    if (index < 0 || index >= ModeCount()) return false;
    out = modes_[static_cast<size_t>(index)];
    return true;
}

void TScreenManager::Present(IWindow& window, const std::vector<TRect>& changed) {
    const TRect all{0, 0, width_, height_};
    std::vector<WindowRect> rects;
    if (whole_) {
        rects.push_back({0, 0, width_, height_});
    } else {
        for (const TRect& r : changed) {
            TRect c = Intersect(r, all);
            if (!c.IsEmpty()) rects.push_back({c.left, c.top, c.right, c.bottom});
        }
    }
    // With nothing on screen changed the window is not called and present_count is not counted.
    if (rects.empty()) return;
    ++present_count;
    const TDIBSurface& bmp = screen_->Bitmap();
    window.Present(bmp.Bits(), static_cast<int>(bmp.RowSize()), width_, height_, rects);
    whole_ = false;
}

}  // namespace mivo
