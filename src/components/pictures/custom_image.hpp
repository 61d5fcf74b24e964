#pragma once
// The base of every component that shows a picture: the picture and its
// mask (its own, or lent by the image cache), alpha and the blend value,
// zoom, rotation, flips, hit testing through the mask, the size taken from
// the picture, and the afterimage settings.
#include <memory>

#include "components/world/mivo_control.hpp"
#include "components/pictures/trail.hpp"
#include "graphics/dibx.hpp"

namespace mivo {

// A picture at its own size at (x, y), by a blend value (1..254 alpha, 255
// opaque, 256.. additive), through its mask when it has one, else through
// its key colour.
void DrawBlended(TCustomDIBX& s, int32_t x, int32_t y, int blend, TCustomDIBX& pic, TCustomDIBX* mask,
                 const TRect& src, bool flip_v, bool flip_h);

class TMivoCustomImage : public TMivoControl {
public:
    explicit TMivoCustomImage(TMivoBaseList* owner) : TMivoControl(owner) {}

    // ---- the picture: a lent one is drawn when there is one
    std::unique_ptr<TDIBX> OwnPicture, OwnMask;
    TCustomDIBX* ExternalPicture = nullptr;
    TCustomDIBX* ExternalMask = nullptr;
    TCustomDIBX* GetImage() const override { return ExternalPicture ? ExternalPicture : OwnPicture.get(); }
    TCustomDIBX* GetMask() const { return ExternalMask ? ExternalMask : OwnMask.get(); }
    // Lends a picture and its mask (null for none); the size follows.
    void LendPicture(TCustomDIBX* picture, TCustomDIBX* mask);

    // ---- fields
    int32_t Alpha = 255;  // the blend value: 1..254 alpha, 255 opaque, 256.. additive
    int32_t ZoomX = 256, ZoomY = 256;  // 0: the size was set, the picture is stretched to it
    int32_t Angle = 0;                 // 1/256 of a turn
    bool FlipH = false, FlipV = false;
    bool CaptureMask = false;  // hit only where the mask is opaque
    bool NeedsResize = false;
    int32_t BlurSpan = 0, BlurDelay = 0;
    TAfterimageTrail Trail;

    int32_t GetAlpha() const override { return Alpha; }
    void SetAlpha(int32_t v) override;
    int32_t GetZoomX() const override { return ZoomX; }
    void SetZoomX(int32_t v) override { SetZoom(ZoomX, v); }
    int32_t GetZoomY() const override { return ZoomY; }
    void SetZoomY(int32_t v) override { SetZoom(ZoomY, v); }
    int32_t GetAngle() const override { return Angle; }
    void SetAngle(int32_t v) override;
    bool GetFlipH() const override { return FlipH; }
    void SetFlipH(bool v) override { SetFlip(FlipH, v); }
    bool GetFlipV() const override { return FlipV; }
    void SetFlipV(bool v) override { SetFlip(FlipV, v); }
    void SetPosZoomed(bool v) override;
    bool GetCaptureMask() const override { return CaptureMask; }
    void SetCaptureMask(bool v) override { CaptureMask = v; }
    int32_t GetBlurSpan() const override { return BlurSpan; }
    void SetBlurSpan(int32_t v) override { BlurSpan = v; }
    int32_t GetBlurDelay() const override { return BlurDelay; }
    void SetBlurDelay(int32_t v) override { BlurDelay = v; }
    // The picture's own size.
    int32_t GetOrigWidth() const override;
    int32_t GetOrigHeight() const override;
    // A size set explicitly stretches the picture to it (zoom 0).
    void SetWidth(int32_t v) override;
    void SetHeight(int32_t v) override;

    // The area on the base: for a turned picture, the box around it.
    TRect GetScreenRect() const override;
    TMivoControl* HitTest(int32_t x, int32_t y, uint32_t mask) override;
    bool Update() override;

    // Width and height from the picture and the zoom (now), with redraws of
    // the old and new area.
    virtual void ResizeFromPicture();

protected:
    void DrawSelf(TCustomDIBX& surface) override;
    // Between which the picture is drawn: kinds draw under and over it.
    virtual void DrawUnder(TCustomDIBX& surface) { (void)surface; }
    virtual void DrawOver(TCustomDIBX& surface) { (void)surface; }
    void DrawPicture(TCustomDIBX& surface);
    void SaveOwnFields(TStream& s) const override;
    void LoadOwnFields(TStream& s, int32_t version) override;
    // Whether the picture point under a base point is part of the picture.
    bool PictureHit(int32_t x, int32_t y) const;

private:
    void SetZoom(int32_t& field, int32_t v);
    void SetFlip(bool& field, bool v);
};

}  // namespace mivo
