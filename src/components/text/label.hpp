#pragma once
// The caption: one or more lines of text in one font, size, style and
// colour, rendered once into a colour and a coverage surface and drawn from
// them, zoomed, turned, flipped and translucent like a picture. A keyframe
// film may move it.
#include <string>
#include <vector>

#include "components/world/mivo_control.hpp"
#include "graphics/dibx.hpp"

namespace mivo {

class TFontPixelManager;

// Horizontal alignment of captions and menu rows.
enum HAlignment : uint8_t { HA_LEFT = 0, HA_CENTER = 1, HA_RIGHT = 2 };

class TMivoLabel : public TMivoControl {
  public:
    explicit TMivoLabel(TMivoBaseList* owner);

    int32_t GetCompoType() const override { return LT_LABEL; }

    // ---- fields, in the order of the saved record
    std::vector<std::string> Lines;
    std::string FontName;  // "ＭＳ Ｐゴシック" at creation
    int32_t FontHeight = 12;
    int32_t LineSpace = 0;
    uint8_t FontStyle = 0;
    int32_t Alpha = 255;
    int32_t FontColor = 0;
    uint8_t HAlign = HA_LEFT;
    bool AntiAlias = false;
    bool FlipH = false, FlipV = false;
    int32_t Angle = 0;  // 1/256 of a turn
    int32_t ZoomX = 256, ZoomY = 256;
    std::string OnIdle, Source, OnPlayEnd;
    bool Repeat = false, AutoScrap = false, Paused = false;

    // ---- what rendering made
    int32_t TextWidth = 0, TextHeight = 0;
    TDIBX ColourSurface{0, 0, 32};
    TDIBX AlphaSurface{0, 0, 8};
    // The areas of AlphaSurface that hold glyphs, one per line with ink.
    std::vector<TRect> DrawRects;

    std::string GetText() const override;
    void SetText(const std::string& v) override;
    std::string GetFontName() const override { return FontName; }
    void SetFontName(const std::string& v) override;
    int32_t GetFontHeight() const override { return FontHeight; }
    void SetFontHeight(int32_t v) override { ChangeAndRender(FontHeight, v); }
    int32_t GetLineSpace() const override { return LineSpace; }
    void SetLineSpace(int32_t v) override { ChangeAndRender(LineSpace, v); }
    int32_t GetFontStyle() const override { return FontStyle; }
    void SetFontStyle(int32_t v) override;
    int32_t GetAlpha() const override { return Alpha; }
    void SetAlpha(int32_t v) override { ChangeAndInvalidate(Alpha, v); }
    int32_t GetFontColor() const override { return FontColor; }
    void SetFontColor(int32_t v) override;
    int32_t GetHAlign() const override { return HAlign; }
    void SetHAlign(int32_t v) override;
    bool GetAntiAlias() const override { return AntiAlias; }
    void SetAntiAlias(bool v) override;
    bool GetFlipH() const override { return FlipH; }
    void SetFlipH(bool v) override { ChangeAndInvalidate(FlipH, v); }
    bool GetFlipV() const override { return FlipV; }
    void SetFlipV(bool v) override { ChangeAndInvalidate(FlipV, v); }
    int32_t GetAngle() const override { return Angle; }
    void SetAngle(int32_t v) override { ChangeAndInvalidate(Angle, v); }
    int32_t GetZoomX() const override { return ZoomX; }
    void SetZoomX(int32_t v) override;
    int32_t GetZoomY() const override { return ZoomY; }
    void SetZoomY(int32_t v) override;
    std::string GetOnIdle() const override { return OnIdle; }
    void SetOnIdle(const std::string& v) override { OnIdle = v; }
    std::string GetSource() const override { return Source; }
    void SetSource(const std::string& v) override;
    bool GetRepeat() const override { return Repeat; }
    void SetRepeat(bool v) override;
    bool GetAutoScrap() const override { return AutoScrap; }
    void SetAutoScrap(bool v) override { AutoScrap = v; }
    std::string GetOnPlayEnd() const override { return OnPlayEnd; }
    void SetOnPlayEnd(const std::string& v) override { OnPlayEnd = v; }
    bool GetPaused() const override { return Paused; }
    void SetPaused(bool v) override { Paused = v; }

    // Measures the lines, sizes the caption by its zoom, paints the glyphs
    // into the surfaces and redraws; after every change of the glyphs.
    void Render();

    // Turned: the box around the turned text.
    TRect GetScreenRect() const override;
    TMivoControl* HitTest(int32_t x, int32_t y, uint32_t mask) override;
    void Draw(TCustomDIBX& surface) override;
    void RestoreSurfaces() override;

  protected:
    void SaveOwnFields(TStream& s) const override;
    void LoadOwnFields(TStream& s, int32_t version) override;

  private:
    template <class T>
    void ChangeAndInvalidate(T& field, T v) {
        if (field == v) return;
        field = v;
        Invalidate();
    }
    void ChangeAndRender(int32_t& field, int32_t v) {
        if (field == v) return;
        field = v;
        Render();
    }
    TFontPixelManager* Fonts() const;
    // The glyphs into the surfaces at a bit count (TextWidth and the
    // advances are known).
    void Paint(int bit_count);
    void DrawText(TCustomDIBX& surface);

    // Per line, the advance of each character and the line's width.
    std::vector<std::vector<int32_t>> advances_;
    std::vector<int32_t> line_widths_;
};

}  // namespace mivo
