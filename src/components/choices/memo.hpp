#pragma once
// The memo: the edit with several lines. Enter starts a new line (and still
// goes out as OnNotify), long lines wrap at the field's width, the lines
// align left, right or centred, and a vertical scroll bar at the right edge
// and the wheel scroll them.
#include "components/choices/edit.hpp"

namespace mivo {

class TMivoMemo : public TMivoEdit {
  public:
    static constexpr int32_t kScrollBarW = 16;
    static constexpr int32_t kWheelLines = 3;

    explicit TMivoMemo(TMivoBaseList* owner);

    int32_t GetCompoType() const override { return LT_MEMO; }

    uint8_t HAlign = 0;  // 0 left, 1 right, 2 centred
    int32_t GetHAlign() const override { return HAlign; }
    void SetHAlign(int32_t v) override;

    void MouseMove() override;
    void LButtonUp() override;
    void WheelTurned(bool down) override;

    // The scroll bar's thumb on the base (empty when all lines show).
    TRect ThumbRect() const;

  protected:
    int32_t ScrollBarWidth() const override { return kScrollBarW; }
    void DrawScrollBar(TCustomDIBX& surface) override;
    bool PressScrollBar(int32_t x, int32_t y) override;
    int64_t LineOffset(const TEditLine& line) const override;
    void EditKey(int32_t key, bool shift, bool ctrl) override;
    void SaveAlignment(TStream& s) const override;
    void LoadAlignment(TStream& s) override;

  private:
    TRect BarRect() const;
    // The track between the arrows: where the thumb travels.
    int64_t TrackTop() const;
    int64_t TrackLength() const;
    int64_t ThumbLength() const;
    bool dragging_thumb_ = false;
    int32_t grab_ = 0;
};

}  // namespace mivo
