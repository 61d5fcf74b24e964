#pragma once
// The text engine. A TTpWord turns scenario text (markup, or the compiled
// text block the authoring tool made of it) into a flat list of glyphs, lays
// a range of them out into rows and pages with the Japanese line-breaking
// rules, renders a page's characters once into its own colour and alpha
// surfaces, reveals them one by one (waits, text speed, fade-in, events) and
// paints them onto the screen. A message box owns one; the message history
// keeps more to lay out what it shows.
//
// Positions: a glyph's position is its index in the engine's glyph list; the
// characters a variable shows take the variable's position. Histories keep
// pages of text as ranges of positions.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/dibx.hpp"
#include "text/decorate.hpp"
#include "text/word_glyphs.hpp"
#include "text/word_host.hpp"

namespace mivo {

class TStream;

class TTpWord {
  public:
    explicit TTpWord(TWordHost* host = nullptr);
    ~TTpWord();
    TTpWord(const TTpWord&) = delete;
    TTpWord& operator=(const TTpWord&) = delete;

    void SetHost(TWordHost* host) { host_ = host; }
    TWordHost* Host() const { return host_; }

    // ---- settings: the box's defaults and the reveal (the settings record)
    int32_t DrawX = 0, DrawY = 0;  // where the box lies on the surface painted onto
    int32_t FontSize = 12;
    std::string FontName;  // "ＭＳ ゴシック"
    int32_t TextColor = 0;
    int32_t BoxHeight = 0;  // page height; 0: one page
    int32_t BoxWidth = 0;   // 0: no width limit
    int32_t Antialias = 3;
    int32_t LineSpace = 0;
    bool Paging = true;
    int32_t LinkColor = 0xFF0000;
    int32_t HoverColor = 0x008000;
    int32_t FadeTime = 1;  // milliseconds × 256 per step of alpha (0: at once)
    int32_t BorderColor = 0x808080;
    int32_t GlobalAlpha = 255;  // applied to pictures
    bool Paused = false;
    int32_t CaretX = 0, CaretY = 0, CaretHeight = 0;
    int32_t TextSpeed = 256;  // waits are scaled by it (256: as written)
    bool EventFlag = false;   // event marks are reported
    int32_t ShadowColor = 0;
    int32_t BorderWidth = 0, ShadowWidth = 0;
    bool FontChangeable = true;  // characters take square cells

    // Areas rows keep clear of.
    TWdClipList ClipList;

    // Called with the value of each event mark the reveal passes.
    std::function<void(const std::string&)> OnEvent;

    // ---- the glyph list
    void Clear();
    // Clear, then the glyphs of a marked-up text (lines joined by CR).
    // Raises "<A>タグにHREF値がありません" for a link without target.
    void SetText(std::string_view markup);
    void AppendMarkup(std::string_view markup);
    // Appends the decorations and glyphs of a compiled text block. A damaged
    // block raises a FormatError naming source and leaves the engine as it
    // was.
    void LoadBlock(std::string_view bytes, const std::string& source = "text block");
    // The glyph list as a compiled text block of that version.
    std::string SaveBlock(int32_t version) const;
    // Appends copies of another engine's glyphs at positions first..last
    // (last -1: to the end).
    void CopyGlyphs(const TTpWord& from, int32_t first, int32_t last);
    int32_t GlyphCount() const { return static_cast<int32_t>(glyphs_.size()); }
    TWdGlyph& Glyph(int32_t i) const { return *glyphs_[static_cast<size_t>(i)]; }
    const TDecorateList& Decorations() const { return decos_; }

    // ---- variables: values captured when a page was shown ("text=value"
    // lines, CR in a value written as 0x01)
    void SetValues(const std::string& values) { values_ = values; }
    const std::string& Values() const { return values_; }
    std::string CollectValues(const TWdPage& page) const;

    // ---- layout of positions from..to (to -1: to the end)
    // Works out the variables' values (history variables only when asked)
    // and loads the pictures.
    void Prepare(int32_t from, int32_t to, bool history_vars);
    void Release(int32_t from, int32_t to);
    // Appends the pages of the prepared range.
    void Layout(int32_t from, int32_t to, std::vector<std::unique_ptr<TWdPage>>& pages);
    // The width the last layout gave the box: BoxWidth, or the widest row.
    int32_t LayoutWidth() const { return layout_width_; }

    // ---- drawing
    // The areas of the box that changed since they were last taken.
    std::vector<TRect> TakeChanged();
    void AddChanged(const TRect& r);
    // Rendering of a page into the engine's surfaces (its start does it).
    void RenderPage(TWdPage& page, int bit_count);
    // The page the surfaces hold.
    const TWdPage* RenderedPage() const { return rendered_; }
    void ForgetPage(const TWdPage* page) {
        if (rendered_ == page) rendered_ = nullptr;
    }

    // ---- the settings record (the first part of a saved message box)
    void SaveSettings(TStream& s) const;
    void LoadSettings(TStream& s, int32_t version);

  private:
    friend class TWdPage;
    struct LayoutRun;
    void Append(std::unique_ptr<TWdGlyph> g);
    void Expand(TWdOpeVar& v);
    void Measure(TWdGlyph& g);
    int32_t EmptyRowHeight(const TDecorate* d) const;
    void RenderGlyphs(TWdPage& page);
    TRect RenderRuby(const TWdRow& row, size_t first, size_t end, int32_t scroll);
    void PaintGlyph(TCustomDIBX& target, const TWdPage& page, TWdReal& g, const TRect& box);
    int32_t ColorOfGlyph(const TWdReal& g, const TWdPage& page) const;
    bool Bordered(const TDecorate* d) const;
    int32_t BorderOf(const TDecorate* d) const;
    int32_t ShadowOf(const TDecorate* d) const;
    int32_t SizeOf(const TDecorate* d) const;
    const std::string& FaceOf(const TDecorate* d) const;

    TWordHost* host_;
    std::vector<std::unique_ptr<TWdGlyph>> glyphs_;
    TDecorateList decos_;
    std::string values_;
    int32_t layout_width_ = 0;
    std::vector<TRect> changed_;
    TDIBX colour_{0, 0, 32};
    TDIBX alpha_{0, 0, 8};
    const TWdPage* rendered_ = nullptr;
};

}  // namespace mivo
