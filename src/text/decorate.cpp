/*
 * Keeps a list of owned TDecorate look records and shares equal looks between users through a
 * reference count. Use returns an existing record whose look matches, or appends a new one.
 */
#include "text/decorate.hpp"

namespace mivo {

// Compares every look field but ignores ref_count, so records with different counts still match.
bool TDecorate::SameLook(const TDecorate& o) const {
    return text_color == o.text_color && border_color == o.border_color &&
           font_size == o.font_size && style == o.style && no_break == o.no_break &&
           border_width == o.border_width && font_name == o.font_name && ruby == o.ruby &&
           shadow_width == o.shadow_width && shadow_color == o.shadow_color;
}

// A match gains one reference. Otherwise a copy is appended with ref_count 1. Records are held by
// unique_ptr, so returned pointers stay valid as the vector grows.
TDecorate* TDecorateList::Use(const TDecorate& look) {
    // The newest records are the likeliest: markup changes the look for a
    // few characters and goes back.
    for (auto it = items_.rbegin(); it != items_.rend(); ++it)
        if ((*it)->SameLook(look)) {
            ++(*it)->ref_count;
            return it->get();
        }
    TDecorate* d = Append(look);
    d->ref_count = 1;
    return d;
}

TDecorate* TDecorateList::Append(const TDecorate& d) {
    items_.push_back(std::make_unique<TDecorate>(d));
    return items_.back().get();
}

// The records move over whole, so pointers into other now point into this list. other is left
// empty.
void TDecorateList::Absorb(TDecorateList&& other) {
    for (auto& d : other.items_) items_.push_back(std::move(d));
    other.items_.clear();
}

// Linear search by address, returning -1 for a record this list does not hold.
int TDecorateList::IndexOf(const TDecorate* d) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == d) return static_cast<int>(i);
    return -1;
}

}  // namespace mivo
