#pragma once
// The look of a glyph: every character, variable and picture glyph refers
// to one shared decoration (colours, border and shadow, size, style, font
// name, ruby text, no-break); glyphs of the same look share one record.
// Negative colours and widths and a size of 0 or an empty font name stand
// for the box's defaults.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mivo {

struct TDecorate {
    int32_t ref_count = 0;  // the glyphs that use it (as a compiled text block stores it)
    int32_t text_color = -1;
    int32_t border_color = -1;
    int32_t font_size = 0;
    uint8_t style = 0;  // 1 bold, 2 italic, 4 underline, 8 strike-out
    bool no_break = false;
    int32_t border_width = -1;
    std::string font_name;
    std::string ruby;
    int32_t shadow_width = -1;
    int32_t shadow_color = -1;

    // Equal in everything but the reference count.
    bool SameLook(const TDecorate& o) const;
};

class TDecorateList {
  public:
    int Count() const { return static_cast<int>(items_.size()); }
    TDecorate& At(int i) { return *items_[static_cast<size_t>(i)]; }
    const TDecorate& At(int i) const { return *items_[static_cast<size_t>(i)]; }
    // A record of that look, made when there is none; one more user.
    TDecorate* Use(const TDecorate& look);
    // Appends a record as it is (a compiled block's records keep their order
    // and counts).
    TDecorate* Append(const TDecorate& d);
    void Clear() { items_.clear(); }
    // Takes over the records of another list (they keep their addresses).
    void Absorb(TDecorateList&& other);
    // The index of a record of this list, or -1.
    int IndexOf(const TDecorate* d) const;

  private:
    std::vector<std::unique_ptr<TDecorate>> items_;
};

}  // namespace mivo
