#pragma once
// The slider: a bar with a thumb that the player drags, two end buttons that
// step the value and repeat while held, and the arrow keys while it has the
// focus. The value lies between a minimum and a maximum; what the player
// changes is reported through OnNotify, the start and end of a drag through
// OnHold and OnRelease. Drawn from three pictures cut into cells (the bar's
// two patterns, the thumb's three looks, the buttons' six). The scroll bar
// (scrollbar.hpp) is the same control with the thumb inside the bar.
#include <array>
#include <string>

#include "components/choices/bar_picture.hpp"
#include "components/world/mivo_control.hpp"

namespace mivo {

class TMivoSlider : public TMivoControl {
  public:
    static constexpr int32_t kRepeatDelay = 300;    // ms from a press to the first repeat
    static constexpr int32_t kRepeatInterval = 50;  // ms between repeats

    // What a left press started.
    enum DragModes : int32_t {
        kIdle = 0,
        kDragThumb = 1,
        kFirstButton = 2,
        kSecondButton = 3,
        kPageToStart = 4,  // scroll bars only
        kPageToEnd = 5,
    };
    // The looks of the thumb and of each button.
    enum PartStates : int32_t { kNormal = 0, kHover = 1, kPressed = 2 };

    explicit TMivoSlider(TMivoBaseList* owner);

    int32_t GetCompoType() const override { return LT_SLIDER; }

    // ---- fields, in the order of the saved record
    std::string Source, ThumbSource, ButtonSource;
    int32_t Min = 0, Max = 0, Value = 0;
    int32_t SmallChange = 1;
    int32_t Alpha = 255;
    bool Paused = false;
    uint8_t Orientation = 0;  // 0 horizontal, 1 vertical
    std::string OnNotify, OnHold, OnRelease, OnIdle;
    bool CaptureMask = false;
    int32_t BarSize = 0;
    // ---- what the pictures and the value make
    int32_t BarW = 0, BarH = 0, ThumbW = 0, ThumbH = 0, ButtonW = 0, ButtonH = 0;
    int32_t ThumbPos = 0;  // the thumb's offset along the bar
    int32_t ThumbState = kNormal;
    std::array<int32_t, 2> ButtonState{};
    int32_t Grab = 0;  // the pointer's offset in the thumb while dragging
    int32_t RepeatCountdown = 0;
    int32_t DragMode = kIdle;
    bool TrackPressed = false;  // scroll bars: the bar pages under the pointer

    // ---- properties
    std::string GetSource() const override { return Source; }
    void SetSource(const std::string& v) override;
    std::string GetThumbSource() const override { return ThumbSource; }
    void SetThumbSource(const std::string& v) override;
    std::string GetButtonSource() const override { return ButtonSource; }
    void SetButtonSource(const std::string& v) override;
    int32_t GetMin() const override { return Min; }
    void SetMin(int32_t v) override;
    int32_t GetMax() const override { return Max; }
    void SetMax(int32_t v) override;
    int32_t GetValue() const override;
    void SetValue(int32_t v) override;
    int32_t GetSmallChange() const override { return SmallChange; }
    void SetSmallChange(int32_t v) override { SmallChange = v; }
    int32_t GetAlpha() const override { return Alpha; }
    void SetAlpha(int32_t v) override;
    bool GetPaused() const override { return Paused; }
    void SetPaused(bool v) override;
    int32_t GetOrientation() const override { return Orientation; }
    void SetOrientation(int32_t v) override;
    bool GetCaptureMask() const override { return CaptureMask; }
    void SetCaptureMask(bool v) override { CaptureMask = v; }
    int32_t GetBarSize() const override { return BarSize; }
    void SetBarSize(int32_t v) override;
    std::string GetOnNotify() const override { return OnNotify; }
    void SetOnNotify(const std::string& v) override { OnNotify = v; }
    std::string GetOnHold() const override { return OnHold; }
    void SetOnHold(const std::string& v) override { OnHold = v; }
    std::string GetOnRelease() const override { return OnRelease; }
    void SetOnRelease(const std::string& v) override { OnRelease = v; }
    std::string GetOnIdle() const override { return OnIdle; }
    void SetOnIdle(const std::string& v) override { OnIdle = v; }
    // The size follows the pictures: a size set from outside is ignored.
    void SetWidth(int32_t v) override { (void)v; }
    void SetHeight(int32_t v) override { (void)v; }

    bool Vertical() const { return Orientation == 1; }
    // A change the player made: stored and reported when it differs from
    // the value read now.
    void SetValueByUser(int64_t v);

    // ---- part rectangles on the base
    virtual TRect BarRect() const;
    virtual TRect ThumbRect() const;
    TRect ButtonRect(int i) const;

    // ---- input
    void LButtonDown() override;
    void LButtonUp() override;
    void MouseMove() override;
    void MouseLeave() override;
    void CapturedMove() override;
    void KeyRepeat() override;
    bool Animating() const override;

    void ReleaseSurfaces() override;
    void RestoreSurfaces() override;
    void Destroying() override;

  protected:
    void DrawSelf(TCustomDIBX& surface) override;
    void SaveOwnFields(TStream& s) const override;
    void LoadOwnFields(TStream& s, int32_t version) override;

    // The distance the thumb travels for the whole range.
    virtual int64_t ThumbTravel() const;
    // Width and height from the parts.
    virtual TPoint PartsSize() const;
    // The value under the pointer while the thumb is dragged.
    virtual int64_t DragValue(int32_t x, int32_t y) const;
    // Where a press on the thumb holds it.
    virtual int32_t GrabAt(int32_t x, int32_t y) const;
    // A press on the bar away from the thumb.
    virtual void PressBar(int32_t x, int32_t y);
    // The key codes that raise and lower the value.
    virtual int IncreaseKey() const { return Vertical() ? 38 : 39; }
    virtual int DecreaseKey() const { return Vertical() ? 40 : 37; }
    // The value step of end button i (times SmallChange): a vertical slider
    // rises toward its top button.
    virtual int ButtonDirection(int i) const;
    virtual void DrawBar(TCustomDIBX& surface, int blend);
    // Where the bar's pattern starts along the vertical: the minimum end.
    virtual int64_t BarAnchorY(const TRect& bar) const { return Vertical() ? bar.bottom : bar.top; }

    // Where a part of size `part` starts, centred across `whole` from
    // `origin`.
    static int32_t Centred(int32_t origin, int32_t whole, int32_t part);
    // The pointer on the base.
    TPoint Pointer() const;
    bool ThumbHit(int32_t x, int32_t y) const;
    bool ButtonHit(int i, int32_t x, int32_t y) const;
    bool BarHit(int32_t x, int32_t y) const;
    // Hover looks from where the pointer is (drag mode idle).
    void UpdateHover();
    void SetPartStates(int32_t thumb, int32_t first, int32_t second);
    // The range holds more than one value.
    bool HasRange() const { return int64_t(Max) - Min > 0; }
    void Step(int64_t delta);
    // Recomputes the bar size, the control's size and the thumb's place.
    void Relayout();
    void PlaceThumb();
    void CaptureLeft();

    TBarPicture bar_{2}, thumb_{3}, buttons_{6};
};

}  // namespace mivo
