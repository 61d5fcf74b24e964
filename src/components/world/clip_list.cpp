#include "components/world/clip_list.hpp"

namespace mivo {

namespace {

bool Near(const TRect& stored, const TRect& r) {
    return !(int64_t(stored.right) + TClipList::kNear < r.left ||
             int64_t(stored.bottom) + TClipList::kNear < r.top ||
             int64_t(r.right) < int64_t(stored.left) - TClipList::kNear ||
             int64_t(r.bottom) < int64_t(stored.top) - TClipList::kNear);
}

bool Inside(const TRect& inner, const TRect& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

}  // namespace

void TClipList::Add(const TRect& rect) {
    TRect r = rect;
    while (true) {
        if (r.IsEmpty()) return;
        bool merged = false;
        for (size_t i = 0; i < rects_.size(); ++i) {
            if (!Near(rects_[i], r)) continue;
            if (Inside(r, rects_[i])) return;
            // The first near rectangle takes the new one in; the union may
            // now be near others, so it is added again from the start.
            r = Union(rects_[i], r);
            rects_.erase(rects_.begin() + static_cast<ptrdiff_t>(i));
            Changed = true;
            merged = true;
            break;
        }
        if (!merged) break;
    }
    rects_.push_back(r);
    Changed = true;
}

void TClipList::Clear() {
    if (!rects_.empty()) Changed = true;
    rects_.clear();
}

}  // namespace mivo
