#pragma once
// Wipes that compose the target as picture A with picture B drawn through an
// 8-bit mask (0 shows A, 255 shows B, values between blend). The mask is as
// wide as the target; rows repeat downwards when it is shorter. A kind only
// says how the mask looks at a level; the target is drawn again only when
// the level changes.
#include <cstdint>
#include <functional>
#include <string>

#include "graphics/wipe_kinds.hpp"

namespace mivo {

class TWipeMask : public TCustomWipe {
  public:
    using TCustomWipe::TCustomWipe;
    // P0 at least 2, P1 at least 1.
    void SetParam(int index, int32_t value) override;

  protected:
    std::string DoPrepare() final;
    void DoRender() final;
    // Redraws the mask for the current progress when its level changed
    // (SetLevel); true when it did.
    virtual bool UpdateMask() = 0;
    virtual int32_t MaskHeight() const { return H(); }
    // The kind's own tables, made after the mask is sized.
    virtual std::string PrepareMask() { return {}; }
    // The mask row of target row y. Kinds whose mask is cheap to make per
    // row make it here, into a row of their own, instead of keeping a plane
    // of the target's size that every render writes and then reads again.
    virtual const uint8_t* MaskRowAt(int32_t y) { return MaskRow(y % MaskH()); }
    // Draws the frame some faster way than through mask rows, where the kind
    // has one here; false to compose through MaskRowAt.
    virtual bool ComposeDirect() { return false; }
    // For ComposeDirect: on 32-bit targets, each row y of the target made by
    // row(out, a, b, y) from the rows of A and B (nothing when a surface
    // cannot be locked); false for other targets.
    using DirectRow =
        std::function<void(uint8_t* out, const uint8_t* a, const uint8_t* b, int32_t y)>;
    bool ComposeRows32(const DirectRow& row);

    // True, and the level kept, when it differs from the last.
    bool SetLevel(int64_t level);
    uint8_t* MaskRow(int32_t y) { return mask_.Bitmap().Row(y); }
    int32_t MaskH() const { return mask_.GetHeight(); }
    void ClearMask(uint8_t value);
    // Fills the part of (left, top, right, bottom) that lies on the mask.
    void FillMask(int64_t left, int64_t top, int64_t right, int64_t bottom, uint8_t value);

    TDIBX mask_{1, 1, 8};

  private:
    int64_t level_ = -1;
};

// Kinds whose order parameters only need to be positive.
class TWipeOrderMask : public TWipeMask {
  public:
    using TWipeMask::TWipeMask;
    void SetParam(int index, int32_t value) override;
};

}  // namespace mivo
