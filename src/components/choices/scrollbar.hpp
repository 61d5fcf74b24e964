#pragma once
// The scroll bar: the slider with its thumb moving inside the bar, a bar
// that pages by LargeChange toward the pointer while it is held (stopping
// when the thumb reaches it), and growing downward when upright.
#include "components/choices/slider.hpp"

namespace mivo {

class TMivoScrollbar : public TMivoSlider {
  public:
    explicit TMivoScrollbar(TMivoBaseList* owner) : TMivoSlider(owner) {}

    int32_t GetCompoType() const override { return LT_SCROLLBAR; }

    int32_t LargeChange = 1;
    int32_t GetLargeChange() const override { return LargeChange; }
    void SetLargeChange(int32_t v) override { LargeChange = v; }

    TRect BarRect() const override;
    TRect ThumbRect() const override;
    void CapturedMove() override;

  protected:
    int64_t ThumbTravel() const override;
    TPoint PartsSize() const override;
    int64_t DragValue(int32_t x, int32_t y) const override;
    int32_t GrabAt(int32_t x, int32_t y) const override;
    void PressBar(int32_t x, int32_t y) override;
    int IncreaseKey() const override { return Vertical() ? 40 : 39; }
    int DecreaseKey() const override { return Vertical() ? 38 : 37; }
    int ButtonDirection(int i) const override { return i == 0 ? -1 : 1; }
    void DrawBar(TCustomDIBX& surface, int blend) override;
    int64_t BarAnchorY(const TRect& bar) const override { return bar.top; }
    void SaveOwnFields(TStream& s) const override;
    void LoadOwnFields(TStream& s, int32_t version) override;

  private:
    // The pointer's place along the bar's axis, and the thumb's start and
    // length there.
    int64_t Along(int32_t x, int32_t y) const { return Vertical() ? y : x; }
    int64_t ThumbStart() const;
    int64_t ThumbLength() const { return Vertical() ? ThumbH : ThumbW; }
    // One page toward the pointer while the thumb has not reached it.
    bool PagingGoesOn(int32_t x, int32_t y) const;
};

}  // namespace mivo
