#pragma once
// The gauge: a bar filled from a minimum to a maximum by its value, drawn by
// tiling the two halves of one picture. A change animates over Delay (the
// time a change across the whole range takes): a loss first shows the lost
// part as a pending segment that waits Duration and then shrinks, a gain
// grows the filled part.
#include <string>

#include "components/choices/bar_picture.hpp"
#include "components/world/mivo_control.hpp"

namespace mivo {

class TMivoGauge : public TMivoControl {
  public:
    enum Phases : int32_t { kIdle = 0, kShrinking = 100, kGrowing = 200 };

    explicit TMivoGauge(TMivoBaseList* owner) : TMivoControl(owner) {}

    int32_t GetCompoType() const override { return LT_GAUGE; }

    // ---- fields, in the order of the saved record
    std::string Source;  // left half: the fill, right half: a pending change
    int32_t Min = 0, Max = 0, Value = 0;
    int32_t Alpha = 255;
    bool Paused = false;
    uint8_t Orientation = 0;  // 0 horizontal, 1 vertical
    int32_t Delay = 0;        // ms a change across the whole range takes
    int32_t Duration = 0;     // ms a loss waits before it shrinks
    bool Reverse = false;     // filled from the right (from the top when upright)
    std::string OnIdle;
    int32_t BarSize = 0;
    // ---- what the picture and the animation make
    int32_t BarW = 0, BarH = 0;
    int32_t Shown = 0;    // the value drawn as filled
    int32_t Pending = 0;  // the length, in value units, of the pending segment
    int32_t Phase = kIdle;
    int32_t Hold = 0;  // ms a loss still waits

    std::string GetSource() const override { return Source; }
    void SetSource(const std::string& v) override;
    int32_t GetMin() const override { return Min; }
    void SetMin(int32_t v) override;
    int32_t GetMax() const override { return Max; }
    void SetMax(int32_t v) override;
    int32_t GetValue() const override;
    void SetValue(int32_t v) override;
    int32_t GetAlpha() const override { return Alpha; }
    void SetAlpha(int32_t v) override;
    bool GetPaused() const override { return Paused; }
    void SetPaused(bool v) override { Paused = v; }
    int32_t GetOrientation() const override { return Orientation; }
    void SetOrientation(int32_t v) override;
    int32_t GetDelay() const override { return Delay; }
    void SetDelay(int32_t v) override { Delay = v; }
    int32_t GetDuration() const override { return Duration; }
    void SetDuration(int32_t v) override { Duration = v; }
    bool GetReverse() const override { return Reverse; }
    void SetReverse(bool v) override;
    std::string GetOnIdle() const override { return OnIdle; }
    void SetOnIdle(const std::string& v) override { OnIdle = v; }
    int32_t GetBarSize() const override { return BarSize; }
    void SetBarSize(int32_t v) override;
    bool GetPlaying() const override { return Phase != kIdle; }
    // The size follows the picture: a size set from outside is ignored.
    void SetWidth(int32_t v) override { (void)v; }
    void SetHeight(int32_t v) override { (void)v; }

    bool Vertical() const { return Orientation == 1; }
    // The pixel lengths of the filled part and of the pending segment.
    int32_t FilledLength() const;
    int32_t PendingLength() const;

    bool Update() override;
    bool Animating() const override;
    void ReleaseSurfaces() override;
    void RestoreSurfaces() override;
    void Destroying() override { picture_.Clear(); }

  protected:
    void DrawSelf(TCustomDIBX& surface) override;
    void SaveOwnFields(TStream& s) const override;
    void LoadOwnFields(TStream& s, int32_t version) override;

  private:
    void Relayout();
    void Animate(int32_t ms);
    void Finish();
    // The value being animated is kept as a fraction over Delay, so that
    // steps of frame times add up exactly.
    void SetExact(int64_t v);
    void KeepExactOverDelay();
    int64_t exact_ = 0;  // the animated value × exact_delay_
    int32_t exact_delay_ = 1;

    TBarPicture picture_{2};
};

}  // namespace mivo
