#include "text/edit_lines.hpp"

#include <algorithm>

namespace mivo {

namespace {

bool IsSpace(uint16_t c) {
    return c == 0x20 || c == 0x8140;
}

}  // namespace

TEditLine TEditLines::WrapFrom(size_t start) const {
    const std::vector<uint16_t>& c = *chars_;
    const std::vector<int32_t>& adv = *advances_;
    const size_t n = c.size();
    int64_t x = 0, at_space = 0;
    size_t space_end = 0;
    for (size_t i = start; i < n; ++i) {
        if (breaks_ && c[i] == TEditBuffer::kLineBreak) return {start, i, i + 1, x};
        const int64_t a = adv[i];
        if (wrap_ > 0 && i > start && x + a > wrap_) {
            if (space_end > start) return {start, space_end, space_end, at_space};
            return {start, i, i, x};
        }
        x += a;
        if (IsSpace(c[i])) space_end = i + 1, at_space = x;
    }
    return {start, n, n, x};
}

bool TEditLines::HasNext(const TEditLine& l) const {
    const size_t n = chars_->size();
    // A line that ends at a line break has one after it, even an empty last one.
    return l.next < n || (l.end < n && l.next == n);
}

void TEditLines::Layout(const std::vector<uint16_t>& chars, const std::vector<int32_t>& advances,
                        int64_t wrap_width, bool breaks) {
    chars_ = &chars, advances_ = &advances, wrap_ = wrap_width, breaks_ = breaks;
    lines_.clear();
    size_t pos = 0;
    for (;;) {
        lines_.push_back(WrapFrom(pos));
        if (!HasNext(lines_.back())) break;
        pos = lines_.back().next;
    }
}

TEditLines::Changed TEditLines::Follow(const std::vector<uint16_t>& chars,
                                       const std::vector<int32_t>& advances, int64_t wrap_width,
                                       bool breaks, const TEditChange& change) {
    if (wrap_width != wrap_ || breaks != breaks_ || lines_.empty()) {
        Layout(chars, advances, wrap_width, breaks);
        return {0, lines_.size()};
    }
    chars_ = &chars, advances_ = &advances;
    const int64_t delta = int64_t(change.inserted) - int64_t(change.removed);
    const size_t old_edit_end = change.from + change.removed,
                 new_edit_end = change.from + change.inserted;
    // From the line before the one changed: a shorter word at its start may
    // now fit on the line above.
    size_t first = LineOf(change.from);
    if (first > 0) --first;
    std::vector<TEditLine> made;
    size_t pos = lines_[first].start;
    size_t old = first + 1;  // the old line whose start may meet a new one
    bool joined = false;
    for (;;) {
        made.push_back(WrapFrom(pos));
        const TEditLine& l = made.back();
        if (!HasNext(l)) break;
        pos = l.next;
        if (pos <= new_edit_end) continue;
        // Past the change: where a new line starts where an old one started
        // (moved by the change), the old lines hold from there on.
        while (old < lines_.size() && (lines_[old].start < old_edit_end ||
                                       int64_t(lines_[old].start) + delta < int64_t(pos)))
            ++old;
        if (old < lines_.size() && int64_t(lines_[old].start) + delta == int64_t(pos)) {
            joined = true;
            break;
        }
    }
    const size_t old_count = lines_.size();
    std::vector<TEditLine> out;
    out.reserve(first + made.size() + (joined ? lines_.size() - old : 0));
    out.insert(out.end(), lines_.begin(), lines_.begin() + std::ptrdiff_t(first));
    out.insert(out.end(), made.begin(), made.end());
    if (joined)
        for (size_t i = old; i < lines_.size(); ++i) {
            TEditLine l = lines_[i];
            l.start = size_t(int64_t(l.start) + delta);
            l.end = size_t(int64_t(l.end) + delta);
            l.next = size_t(int64_t(l.next) + delta);
            out.push_back(l);
        }
    lines_.swap(out);
    if (lines_.size() != old_count) return {first, lines_.size()};
    return {first, first + made.size()};
}

size_t TEditLines::LineOf(size_t pos) const {
    // The last line starting at or before pos.
    auto it = std::upper_bound(lines_.begin(), lines_.end(), pos,
                               [](size_t p, const TEditLine& l) { return p < l.start; });
    return it == lines_.begin() ? 0 : size_t(it - lines_.begin()) - 1;
}

}  // namespace mivo
