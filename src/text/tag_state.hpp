#pragma once
// The state of the markup while a text is read: stacks for what FONT, DIV
// and WAIT push and their closing tags pop, and the switches of the other
// tags. Popping an empty stack does nothing; an empty stack reads its
// default.
#include <cstdint>
#include <string>
#include <vector>

#include "text/decorate.hpp"
#include "text/word_glyphs.hpp"

namespace mivo {

template <class T>
class TValueStack {
  public:
    explicit TValueStack(T fallback) : fallback_(std::move(fallback)) {}
    void Push(T v) { items_.push_back(std::move(v)); }
    void Pop() {
        if (!items_.empty()) items_.pop_back();
    }
    const T& Top() const { return items_.empty() ? fallback_ : items_.back(); }

  private:
    T fallback_;
    std::vector<T> items_;
};

using TIntStack = TValueStack<int32_t>;
using TStrStack = TValueStack<std::string>;

class TAlignStack : public TIntStack {
  public:
    TAlignStack() : TIntStack(kAlignLeft) {}
};

struct TTagValList {
    explicit TTagValList(int32_t default_wait) : wait(default_wait) {}

    TIntStack size{0};
    TIntStack color{-1};
    TIntStack border_color{-1};
    TIntStack shadow_color{-1};
    TStrStack font_name{std::string()};
    TAlignStack align;
    TIntStack wait;
    TIntStack border{-1};
    TIntStack shadow{-1};
    uint8_t style = 0;
    bool no_break = false;
    std::string ruby;
    std::string link;

    // The look of a glyph made now.
    TDecorate Look() const {
        TDecorate d;
        d.text_color = color.Top();
        d.border_color = border_color.Top();
        d.shadow_color = shadow_color.Top();
        d.font_size = size.Top();
        d.style = style;
        d.no_break = no_break;
        d.border_width = border.Top();
        d.shadow_width = shadow.Top();
        d.font_name = font_name.Top();
        d.ruby = ruby;
        return d;
    }
};

}  // namespace mivo
