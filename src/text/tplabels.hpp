#pragma once
// One-line labels: the captions of buttons and menus. A TTpLabelList holds
// one TTpLabelDIB per string and one set of settings for all of them (font,
// size, style, colours, border, shadow, smoothing, alpha). A label is
// measured with the glyph metrics of the font manager, rendered once into
// its own colour and alpha surfaces, and painted from them wherever it is
// shown; it is rendered again only when its text or the settings change or
// when it is painted onto a surface of another bit count.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "graphics/dibx.hpp"

namespace mivo {

class TFontPixelManager;
class TStream;

class TTpLabelDIB {
  public:
    const std::string& Text() const { return text_; }
    // Per character: its advance in the label (the last one without the
    // font's trailing space).
    const std::vector<int32_t>& Advances() const { return advances_; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    // The rendered picture: colours at the bit count of the surface it was
    // last painted onto, and 8-bit coverage.
    TDIBX& Colour() { return colour_; }
    TDIBX& Alpha() { return alpha_; }

  private:
    friend class TTpLabelList;
    std::string text_;
    std::vector<uint16_t> codes_;
    std::vector<int32_t> advances_;
    int32_t width_ = 0, height_ = 0;
    uint64_t measured_ = 0;  // the settings serial it was measured with (0: never)
    uint64_t rendered_ = 0;  // likewise for the picture
    TDIBX colour_{0, 0, 32};
    TDIBX alpha_{0, 0, 8};
};

class TTpLabelList {
  public:
    static constexpr size_t kReservedBytes = 212;

    // The fonts may be null: labels then measure 0 × height and draw nothing.
    explicit TTpLabelList(TFontPixelManager* fonts = nullptr);
    ~TTpLabelList();
    TTpLabelList(const TTpLabelList&) = delete;
    TTpLabelList& operator=(const TTpLabelList&) = delete;

    void SetFonts(TFontPixelManager* fonts);

    // ---- settings (shared by every label; a change renders them again)
    int32_t AntialiasLevel() const { return antialias_; }
    void SetAntialiasLevel(int32_t v) { Change(antialias_, v); }
    int32_t BorderWidth() const { return border_width_; }
    void SetBorderWidth(int32_t v) { Change(border_width_, v); }
    int32_t Alpha() const { return alpha_; }
    void SetAlpha(int32_t v) { alpha_ = v; }  // painting only
    int32_t FontSize() const { return font_size_; }
    void SetFontSize(int32_t v) { Change(font_size_, v); }
    const std::string& FontName() const { return font_name_; }
    void SetFontName(const std::string& v);
    int32_t TextColor() const { return text_color_; }
    void SetTextColor(int32_t v) { Change(text_color_, v); }
    int32_t BorderColor() const { return border_color_; }
    void SetBorderColor(int32_t v) { Change(border_color_, v); }
    uint8_t Style() const { return style_; }
    void SetStyle(uint8_t v);
    int32_t ShadowWidth() const { return shadow_width_; }
    void SetShadowWidth(int32_t v) { Change(shadow_width_, v); }
    int32_t ShadowColor() const { return shadow_color_; }
    void SetShadowColor(int32_t v) { Change(shadow_color_, v); }
    // The surface Paint(i, x, y) draws onto; not owned.
    TCustomDIBX* Target() const { return target_; }
    void SetTarget(TCustomDIBX* target) { target_ = target; }

    // ---- labels
    int Count() const { return static_cast<int>(labels_.size()); }
    int Add(const std::string& text);
    void SetText(int i, const std::string& text);
    const std::string& Text(int i) const { return labels_[Index(i)]->text_; }
    void Delete(int i);
    void Clear();
    TTpLabelDIB& Label(int i) { return *labels_[Index(i)]; }

    // Measures every label whose text or settings changed since it was
    // last measured.
    void Layout();
    int32_t Width(int i);
    int32_t Height(int i);
    // Renders the label for a target of that bit count when its picture is
    // out of date.
    void Render(int i, int bit_count);
    // Paints the label with its top-left corner at (x, y), laying it out
    // and rendering it first when needed.
    void Paint(int i, TCustomDIBX& target, int32_t x, int32_t y);
    void Paint(int i, int32_t x, int32_t y) {
        if (target_) Paint(i, *target_, x, y);
    }

    // ---- the settings record of the menus and buttons that own a list (the
    // texts are not part of it); v is the version of the caller's record
    void SaveToStream(TStream& s) const;
    void LoadFromStream(TStream& s, int32_t version);

  private:
    size_t Index(int i) const;
    void Change(int32_t& field, int32_t v) {
        if (field == v) return;
        field = v;
        ++serial_;
    }
    void Measure(TTpLabelDIB& label, std::unordered_map<uint16_t, int32_t>& known);

    TFontPixelManager* fonts_;
    TCustomDIBX* target_ = nullptr;
    std::vector<std::unique_ptr<TTpLabelDIB>> labels_;
    uint64_t serial_ = 1;

    int32_t antialias_ = 3;
    int32_t border_width_ = 0;
    int32_t alpha_ = 255;
    int32_t font_size_ = 12;
    std::string font_name_;
    int32_t text_color_ = 0xFFFFFF;
    int32_t border_color_ = 0;
    uint8_t style_ = 0;
    std::array<uint8_t, kReservedBytes> reserved_{};
    int32_t shadow_width_ = 0;
    int32_t shadow_color_ = 0;
};

}  // namespace mivo
