#pragma once
// The lines a text field shows its text in: a line ends at a line break
// and, with a wrap width, before the character that would pass it (after
// the last space that fits, when the line has one). Laid out once, then
// kept up to date change by change: only the lines from the one before the
// change down to where the old lines take up again are made anew, so typing
// into a long text costs the same as typing into a short one.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "text/edit_buffer.hpp"

namespace mivo {

struct TEditLine {
    size_t start = 0, end = 0;  // the characters shown: [start, end)
    size_t next = 0;            // where the next line starts (after a line break: end + 1)
    int64_t width = 0;          // of the characters shown
};

class TEditLines {
  public:
    // chars and advances are parallel; wrap_width ≤ 0 wraps nowhere; with
    // `breaks` the character TEditBuffer::kLineBreak ends a line.
    void Layout(const std::vector<uint16_t>& chars, const std::vector<int32_t>& advances,
                int64_t wrap_width, bool breaks);
    // After a change of the text (chars and advances already changed); the
    // lines that show something else now, [first, last): to the end when
    // lines came or went, so that those below moved.
    struct Changed {
        size_t first = 0, last = 0;
    };
    Changed Follow(const std::vector<uint16_t>& chars, const std::vector<int32_t>& advances,
                   int64_t wrap_width, bool breaks, const TEditChange& change);

    const std::vector<TEditLine>& Lines() const { return lines_; }
    size_t Count() const { return lines_.size(); }
    const TEditLine& operator[](size_t i) const { return lines_[i]; }
    // The line a caret position is shown on (a position where a wrapped
    // line ends is shown at the start of the next).
    size_t LineOf(size_t pos) const;

  private:
    TEditLine WrapFrom(size_t start) const;
    // Whether the line is followed by another one.
    bool HasNext(const TEditLine& l) const;

    const std::vector<uint16_t>* chars_ = nullptr;
    const std::vector<int32_t>* advances_ = nullptr;
    int64_t wrap_ = 0;
    bool breaks_ = false;
    std::vector<TEditLine> lines_{TEditLine{}};
};

}  // namespace mivo
