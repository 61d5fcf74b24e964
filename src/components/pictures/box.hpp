#pragma once
// The rectangle: a filled area with an optional frame, drawn opaque,
// translucent or added to what lies beneath. Its source may only be a
// keyframe film, which moves it.
#include "components/world/mivo_control.hpp"
#include "components/pictures/trail.hpp"

namespace mivo {

class TMivoBox : public TMivoControl {
  public:
    explicit TMivoBox(TMivoBaseList* owner) : TMivoControl(owner) {}

    int32_t GetCompoType() const override { return LT_BOX; }

    int32_t GetBorderWidth() const override { return BorderWidth; }
    void SetBorderWidth(int32_t v) override;
    int32_t GetBorderColor() const override { return BorderColor; }
    void SetBorderColor(int32_t v) override;
    int32_t GetAlpha() const override { return Alpha; }
    void SetAlpha(int32_t v) override;
    std::string GetOnIdle() const override { return OnIdle; }
    void SetOnIdle(const std::string& v) override { OnIdle = v; }
    std::string GetSource() const override { return Source; }
    void SetSource(const std::string& v) override;
    bool GetRepeat() const override { return Repeat; }
    void SetRepeat(bool v) override { Repeat = v; }
    bool GetAutoScrap() const override { return AutoScrap; }
    void SetAutoScrap(bool v) override { AutoScrap = v; }
    std::string GetOnPlayEnd() const override { return OnPlayEnd; }
    void SetOnPlayEnd(const std::string& v) override { OnPlayEnd = v; }
    bool GetPaused() const override { return Paused; }
    void SetPaused(bool v) override { Paused = v; }
    int32_t GetBlurSpan() const override { return BlurSpan; }
    void SetBlurSpan(int32_t v) override { BlurSpan = v; }
    int32_t GetBlurDelay() const override { return BlurDelay; }
    void SetBlurDelay(int32_t v) override { BlurDelay = v; }

    int32_t BorderWidth = 0;
    int32_t BorderColor = 0;
    int32_t Alpha = 255;
    std::string OnIdle;
    std::string Source;  // a keyframe film
    bool Repeat = false;
    bool AutoScrap = false;
    std::string OnPlayEnd;
    bool Paused = false;
    int32_t BlurSpan = 0, BlurDelay = 0;  // afterimages: how often, how long they last

    bool Update() override;

  protected:
    void DrawSelf(TCustomDIBX& surface) override;
    TAfterimageTrail trail_;
    void SaveOwnFields(TStream& s) const override;
    void LoadOwnFields(TStream& s, int32_t version) override;
};

// A colour with each channel scaled by amount / 256 (what an additive blend
// of that amount adds).
int32_t ScaleColour(int32_t colour, int32_t amount);

// A rectangle as a box paints it: the frame of border_width in
// border_colour, then the inside in colour (none when below 0), each by the
// blend value alpha (1..254 alpha, 255 opaque, 256..511 additive).
void PaintBox(TCustomDIBX& s, const TRect& r, int32_t border_width, int32_t border_colour,
              int32_t colour, int32_t alpha);

}  // namespace mivo
