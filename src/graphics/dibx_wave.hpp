/*
 * Declares the wave surface as a TCustomDIBX that holds no pixels. Format queries, palette calls
 * and single-pixel reads and writes go straight to the target with no row offset, while each
 * drawing operation is split into bands by Forward. The waving rectangle (OriginColumn, OriginRow,
 * width and height) limits DrawingArea, AddClip and Fill, while RowOffsets decides which rows the
 * other operations reach. Set the size first and write RowOffsets afterwards, since SetSize zeroes
 * them.
 */
#pragma once
// A surface without pixels of its own that draws onto a target surface with
// every destination row shifted sideways by its own offset (the rippling
// picture of the wave effect). Coordinates are the target's; row
// OriginRow uses RowOffsets[0]; rows without an entry are not drawn.
#include <vector>

#include "graphics/dibx.hpp"

namespace mivo {

class TDIBXWave : public TCustomDIBX {
public:
    // Keeps a pointer to the target, not ownership. The target must outlive the wave, or be
    // replaced through SetTarget before it goes.
    explicit TDIBXWave(TCustomDIBX& target) : target_(&target) {}
    // The surface that holds the pixels (the base's, which can change).
    void SetTarget(TCustomDIBX& target) { target_ = &target; }

    // Horizontal shift in pixels for each row, added to each destination x; a positive value moves
    // that row to the right. Forward walks RowOffsets.size() rather than the height, so resizing
    // the vector by hand changes which rows draw.
    std::vector<int32_t> RowOffsets;
    // Left edge of the waving rectangle in target coordinates. Forward does not use it, so drawing
    // calls are not limited to these columns unless a clip is added.
    int32_t OriginColumn = 0;
    // Also the top edge that DrawingArea, AddClip and Fill use for the waving rectangle.
    int32_t OriginRow = 0;

    // Code that needs the real pixels reaches them through this.
    TCustomDIBX& GetTarget() override { return *target_; }
    int GetBitCount() const override { return target_->GetBitCount(); }
    // Ignored, because the pixel format reported is the target's.
    void SetBitCount(int) override {}
    int GetStoredBitCount() const override { return target_->GetStoredBitCount(); }
    uint32_t GetRedMask() const override { return target_->GetRedMask(); }
    uint32_t GetGreenMask() const override { return target_->GetGreenMask(); }
    uint32_t GetBlueMask() const override { return target_->GetBlueMask(); }
    ptrdiff_t GetPitch() const override { return target_->GetPitch(); }
    // Single pixels are read and written at the given point with no row offset applied.
    uint32_t GetPixel(int32_t x, int32_t y) const override { return target_->GetPixel(x, y); }
    void SetPixel(int32_t x, int32_t y, uint32_t v) override { target_->SetPixel(x, y, v); }
    // The size of the waving area; RowOffsets gets one entry per row.
    void SetSize(int32_t width, int32_t height, int bit_count) override;
    // There is no memory of its own to lock, so this returns nullptr; code that needs raw memory
    // has to go through GetTarget.
    uint8_t* Lock(int32_t, int32_t) override { return nullptr; }
    // Empties RowOffsets through SetSize, after which no drawing operation reaches any row.
    void Clear() override { SetSize(0, 0, 0); }
    const uint32_t* GetPalette() const override { return target_->GetPalette(); }
    void SetPaletteEntries(const uint32_t* e, int first, int count) override { target_->SetPaletteEntries(e, first, count); }
    int32_t ColorToPixel(int32_t colour) const override { return target_->ColorToPixel(colour); }

    // The waving area on the target, within its clip and the target's.
    TRect DrawingArea() const override;
    void ClearClip() override;
    void AddClip(const TRect& r) override;

    // Each drawing call below is replayed per band with its destination shifted by that band's
    // offset. Source rectangles, masks, tables and blend amounts pass through unchanged.
    void Fill(uint32_t value) override;
    void FillRect(const TRect& r, uint32_t value) override;
    void FillRectAlpha(const TRect& r, uint32_t value, int alpha) override;
    void AddRect(const TRect& r, uint32_t value) override;
    void SubRect(const TRect& r, uint32_t value) override;
    void DrawAll(TCustomDIBX& source) override;
    void Draw(int32_t x, int32_t y, bool flip_v, bool flip_h, bool use_key, const TRect& src_rect,
              TCustomDIBX& source) override;
    void DrawMask(int32_t x, int32_t y, TCustomDIBX& mask, bool flip_v, bool flip_h, const TRect& src_rect,
                  TCustomDIBX& source) override;
    void DrawAlpha(int32_t x, int32_t y, int alpha, bool flip_v, bool flip_h, bool use_key, const TRect& src_rect,
                   TCustomDIBX& source) override;
    void DrawMaskAlpha(int32_t x, int32_t y, int alpha, TCustomDIBX& mask, bool flip_v, bool flip_h,
                       const TRect& src_rect, TCustomDIBX& source) override;
    void DrawAdd(int32_t x, int32_t y, int amount, bool flip_v, bool flip_h, bool use_key, const TRect& src_rect,
                 TCustomDIBX& source) override;
    void DrawMaskAdd(int32_t x, int32_t y, int amount, TCustomDIBX& mask, bool flip_v, bool flip_h,
                     const TRect& src_rect, TCustomDIBX& source) override;
    void DrawColorMask(int32_t x, int32_t y, int alpha, uint32_t colour, bool flip_v, bool flip_h,
                       const TRect& src_rect, TCustomDIBX& mask) override;
    void DrawRotate(int32_t x, int32_t y, int blend, bool flip_v, bool flip_h, bool use_key, int angle,
                    int32_t pivot_y, int32_t pivot_x, const TRect& src_rect, TCustomDIBX& source, int zoom_y,
                    int zoom_x) override;
    void DrawRotateMask(int32_t x, int32_t y, int blend, TCustomDIBX& mask, bool flip_v, bool flip_h, int angle,
                        int32_t pivot_y, int32_t pivot_x, const TRect& src_rect, TCustomDIBX& source, int zoom_y,
                        int zoom_x) override;
    void StretchDraw(const TRect& dest, TCustomDIBX& source, int alpha, bool flip_v, bool flip_h, bool use_key,
                     const TRect& src_rect) override;
    void StretchDrawMask(const TRect& dest, TCustomDIBX& source, int alpha, TCustomDIBX& mask, bool flip_v,
                         bool flip_h, const TRect& src_rect) override;
    void StretchDrawAdd(const TRect& dest, TCustomDIBX& source, int amount, bool flip_v, bool flip_h, bool use_key,
                        const TRect& src_rect) override;
    void StretchDrawMaskAdd(const TRect& dest, TCustomDIBX& source, int amount, TCustomDIBX& mask, bool flip_v,
                            bool flip_h, const TRect& src_rect) override;
    void DrawMono(int32_t x, int32_t y, int factor, int alpha, bool flip_v, bool flip_h, uint32_t colour,
                  const TRect& src_rect, TCustomDIBX& source) override;
    void DrawMonoColors(int32_t x, int32_t y, int factor, int alpha, bool flip_v, bool flip_h,
                        const std::vector<uint32_t>& colours, const TRect& src_rect, TCustomDIBX& source) override;
    void DrawNibbles(int32_t x, int32_t y, const uint32_t* table16, int blend, bool flip_v, bool flip_h,
                     const TRect& src_rect, TCustomDIBX& source) override;
    void DrawIndexedAdd(int32_t x, int32_t y, const uint32_t* table256, int amount, bool flip_v, bool flip_h,
                        const TRect& src_rect, TCustomDIBX& source) override;
    void StretchIndexed(const TRect& dest, TCustomDIBX& source, const uint32_t* table256, int amount, bool flip_v,
                        bool flip_h, const TRect& src_rect) override;
    void PatternCopy(const TRect& dest, TCustomDIBX& source, bool flip_v, bool flip_h, int32_t offset_y,
                     int32_t offset_x) override;
    void PatternDraw(const TRect& dest, int zoom_x, int blend, bool flip_v, bool flip_h, bool use_key,
                     int32_t offset_y, int32_t offset_x, TCustomDIBX& source, int zoom_y) override;
    void PatternDrawMask(const TRect& dest, int zoom_x, int blend, TCustomDIBX& mask, bool flip_v, bool flip_h,
                         int32_t offset_y, int32_t offset_x, TCustomDIBX& source, int zoom_y) override;
    void PatternFrame(const TRect& r, int width, bool flip_v, bool flip_h, int32_t offset_y, int32_t offset_x,
                      const TRect& src_rect, TCustomDIBX& source) override;

private:
    // Calls draw(offset) once per band of consecutive rows with equal
    // offsets, with the target's drawing area narrowed to the band.
    template <class DrawBand>
    void Forward(const DrawBand& draw);

    // Non-owning, and set from a reference by both the constructor and SetTarget, so it is never
    // null.
    TCustomDIBX* target_;
};

}  // namespace mivo
