#pragma once
// The rectangles of a base that must be redrawn. A new rectangle near a
// stored one (within 20 pixels) is merged into it, so a frame redraws a few
// larger areas instead of many small overlapping ones.
#include <vector>

#include "graphics/rect.hpp"

namespace mivo {

class TClipList {
  public:
    static constexpr int32_t kNear = 20;

    void Add(const TRect& r);
    void Clear();
    bool Empty() const { return rects_.empty(); }
    size_t Count() const { return rects_.size(); }
    const std::vector<TRect>& Rects() const { return rects_; }
    // Set by every change; whoever consumes the list clears it.
    bool Changed = false;

  private:
    std::vector<TRect> rects_;
};

}  // namespace mivo
