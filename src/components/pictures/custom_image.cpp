/*
 * Draws, sizes, hit-tests and records picture controls. The zoom, flip and position-zoom setters
 * mark NeedsResize, and Update applies the resize once through ResizeFromPicture before the
 * control's own update and the afterimage trail. While a motion is attached, the size is left to
 * the motion. DrawPicture chooses among straight, stretched and turned drawing, and through the
 * blend value among opaque, alpha and additive modes. It uses a mask only when the mask matches
 * the picture's size. Turned pictures are drawn about the screen reference point and are
 * hit-tested by turning the point back.
 */
#include "components/pictures/custom_image.hpp"

#include <algorithm>
#include <cmath>

#include "components/pictures/afterimages.hpp"
#include "components/world/base_list.hpp"
#include "components/pictures/turning.hpp"
#include "data/streams.hpp"
#include "graphics/dibx.hpp"

namespace mivo {

namespace {

// Under the default rounding mode, nearbyint rounds halves to even: 2.5 gives 2 and 3.5 gives 4.
int64_t RoundEven(double v) { return static_cast<int64_t>(std::nearbyint(v)); }

// The size a zoomed child placed on a picture of the same zoom takes: its
// picture's pixels scaled as the parent shows its own.
std::optional<int32_t> ScaledAsParent(const TMivoCustomImage& c, bool horizontal, int32_t picture_size) {
    const TMivoControl* p = c.Parent;
    // This applies only when the child is position-zoomed, has no motion, and sits on a non-base
    // parent with a picture of the same zoom on that axis; in every other case the caller falls
    // back to plain zoom.
    if (!c.PosZoomed || c.GetMotion() || !p || p->IsBase()) return std::nullopt;
    TCustomDIBX* pi = p->GetImage();
    if (!pi || (horizontal ? p->GetZoomX() != c.ZoomX : p->GetZoomY() != c.ZoomY)) return std::nullopt;
    const int64_t image = horizontal ? pi->GetWidth() : pi->GetHeight();
    if (image <= 0) return std::nullopt;
    // The ratio is a 16.16 fixed-point factor of the parent's shown size over its picture size.
    // Example: a parent 300 wide showing a 200-pixel picture gives 98304, so a 50-pixel child
    // picture becomes 50*98304/65536 = 75.
    const int64_t ratio = RoundEven(double(horizontal ? p->Width : p->Height) * 65536.0 / double(image));
    return static_cast<int32_t>(RoundEven(double(picture_size) * double(ratio) / 65536.0));
}

}  // namespace

void DrawBlended(TCustomDIBX& s, int32_t x, int32_t y, int blend, TCustomDIBX& pic, TCustomDIBX* mask,
                 const TRect& src, bool flip_v, bool flip_h) {
    // A TransparentColor of -1 means no colour key; when a mask is given, the mask is used instead
    // of the key.
    const bool key = pic.TransparentColor != -1;
    // Blend 255 draws opaque, values below 255 draw with alpha, and values above it are added with
    // the amount blend-256.
    if (blend == 255) {
        if (mask)
            s.DrawMask(x, y, *mask, flip_v, flip_h, src, pic);
        else
            s.Draw(x, y, flip_v, flip_h, key, src, pic);
    } else if (blend < 255) {
        if (mask)
            s.DrawMaskAlpha(x, y, blend, *mask, flip_v, flip_h, src, pic);
        else
            s.DrawAlpha(x, y, blend, flip_v, flip_h, key, src, pic);
    } else if (mask) {
        s.DrawMaskAdd(x, y, blend - 256, *mask, flip_v, flip_h, src, pic);
    } else {
        s.DrawAdd(x, y, blend - 256, flip_v, flip_h, key, src, pic);
    }
}

void TMivoCustomImage::LendPicture(TCustomDIBX* picture, TCustomDIBX* mask) {
    if (picture == ExternalPicture && mask == ExternalMask) return;
    Invalidate();
    ExternalPicture = picture;
    ExternalMask = mask;
    Invalidate();
}

void TMivoCustomImage::SetAlpha(int32_t v) {
    if (v == Alpha) return;
    Alpha = v;
    Invalidate();
    // The afterimages' order among themselves follows their alpha.
    if (AfterimageSource() && Parent) Parent->SortChildren();
}

void TMivoCustomImage::SetZoom(int32_t& field, int32_t v) {
    // Zoom set here is at least 1. Zoom 0 comes only from SetWidth and SetHeight, where it means
    // stretched to the set size. Example: -5 is stored as 1.
    v = std::max(v, 1);
    if (v == field) return;
    Invalidate();
    field = v;
    if (!GetMotion()) NeedsResize = true;
    // Children placed in this picture's pixels follow its zoom.
    for (TMivoControl* c : Children)
        if (auto* ci = dynamic_cast<TMivoCustomImage*>(c); ci && ci->PosZoomed) ci->NeedsResize = true;
    Invalidate();
}

void TMivoCustomImage::SetFlip(bool& field, bool v) {
    if (v == field) return;
    Invalidate();
    field = v;
    if (!GetMotion()) NeedsResize = true;
    Invalidate();
}

void TMivoCustomImage::SetPosZoomed(bool v) {
    TMivoControl::SetPosZoomed(v);
    if (!GetMotion()) NeedsResize = true;
}

void TMivoCustomImage::SetAngle(int32_t v) {
    if (v == Angle) return;
    Invalidate();
    Angle = v;
    Invalidate();
}

int32_t TMivoCustomImage::GetOrigWidth() const {
    TCustomDIBX* p = GetImage();
    return p ? p->GetWidth() : 0;
}

int32_t TMivoCustomImage::GetOrigHeight() const {
    TCustomDIBX* p = GetImage();
    return p ? p->GetHeight() : 0;
}

void TMivoCustomImage::SetWidth(int32_t v) {
    // Without a motion, setting a width turns the horizontal zoom to 0, so the picture is
    // stretched to that width and ResizeFromPicture leaves it alone.
    if (!GetMotion()) ZoomX = 0;
    TMivoControl::SetWidth(v);
}

void TMivoCustomImage::SetHeight(int32_t v) {
    if (!GetMotion()) ZoomY = 0;
    TMivoControl::SetHeight(v);
}

void TMivoCustomImage::ResizeFromPicture() {
    TCustomDIBX* p = GetImage();
    if (!p) return;
    int32_t w = Width, h = Height;
    // Each axis with a positive zoom takes the picture size times zoom/256, unless ScaledAsParent
    // supplies a size; an axis with zoom 0 keeps its current size. Example: a 120-pixel picture at
    // zoom 128 gives 60.
    if (ZoomX > 0) w = ScaledAsParent(*this, true, p->GetWidth()).value_or(int32_t(int64_t(p->GetWidth()) * ZoomX / 256));
    if (ZoomY > 0)
        h = ScaledAsParent(*this, false, p->GetHeight()).value_or(int32_t(int64_t(p->GetHeight()) * ZoomY / 256));
    SetBounds(Left, Top, w, h);
}

bool TMivoCustomImage::Update() {
    if (NeedsResize) {
        // The flag is cleared even when a motion causes the resize to be skipped.
        NeedsResize = false;
        if (!GetMotion()) ResizeFromPicture();
    }
    if (TMivoControl::Update()) return true;
    // Reached only when the base update returned false.
    LeavePictureAfterimage(*this, Trail);
    return false;
}

// ---- drawing -------------------------------------------------------------------------------

void TMivoCustomImage::DrawSelf(TCustomDIBX& s) {
    DrawUnder(s);
    DrawPicture(s);
    DrawOver(s);
}

void TMivoCustomImage::DrawPicture(TCustomDIBX& s) {
    TCustomDIBX* pic = GetImage();
    if (!pic || pic->IsEmpty() || Alpha < 1 || Width < 1 || Height < 1) return;
    TCustomDIBX* mask = GetMask();
    // A mask whose size differs from the picture's is ignored.
    if (mask && (mask->GetWidth() != pic->GetWidth() || mask->GetHeight() != pic->GetHeight())) mask = nullptr;
    const bool key = pic->TransparentColor != -1;
    // Alpha above 511 is clamped to 511; values below 1 returned earlier.
    const int blend = std::min(Alpha, 511);
    const int amount = blend - 256;
    const TRect src{0, 0, pic->GetWidth(), pic->GetHeight()};
    if (Angle != 0) {
        // Turned about the reference point; a stretched picture (zoom 0) cannot turn.
        if (ZoomX <= 0 || ZoomY <= 0) return;
        // Flipping mirrors the pivot: on a 100-wide picture with OffsetX 10, a horizontal flip
        // turns it about x 89.
        const int32_t px = FlipH ? pic->GetWidth() - OffsetX - 1 : OffsetX;
        const int32_t py = FlipV ? pic->GetHeight() - OffsetY - 1 : OffsetY;
        const TPoint ref = GetScreenPos();
        if (mask)
            s.DrawRotateMask(ref.x, ref.y, blend, *mask, FlipV, FlipH, Angle, py, px, src, *pic, ZoomY, ZoomX);
        else
            s.DrawRotate(ref.x, ref.y, blend, FlipV, FlipH, key, Angle, py, px, src, *pic, ZoomY, ZoomX);
        return;
    }
    const int32_t x = GetScreenLeft(), y = GetScreenTop();
    // A picture shown at its own size is drawn unstretched through DrawBlended, which handles
    // every blend range.
    if (pic->GetWidth() == Width && pic->GetHeight() == Height) {
        DrawBlended(s, x, y, blend, *pic, mask, src, FlipV, FlipH);
        return;
    }
    const TRect dest = MakeRect(x, y, Width, Height);
    // Stretched drawing uses one call for both opaque and alpha blends.
    if (blend <= 255) {
        if (mask)
            s.StretchDrawMask(dest, *pic, blend, *mask, FlipV, FlipH, src);
        else
            s.StretchDraw(dest, *pic, blend, FlipV, FlipH, key, src);
    } else if (mask) {
        s.StretchDrawMaskAdd(dest, *pic, amount, *mask, FlipV, FlipH, src);
    } else {
        s.StretchDrawAdd(dest, *pic, amount, FlipV, FlipH, key, src);
    }
}

TRect TMivoCustomImage::GetScreenRect() const {
    TCustomDIBX* pic = GetImage();
    // A turned picture's rectangle is the box around the turned picture; an unturned or stretched
    // picture uses the control's rectangle.
    if (Angle == 0 || !pic || ZoomX <= 0 || ZoomY <= 0) return TMivoControl::GetScreenRect();
    TTurn t;
    t.ref = GetScreenPos();
    t.width = pic->GetWidth(), t.height = pic->GetHeight();
    t.pivot_x = FlipH ? pic->GetWidth() - OffsetX - 1 : OffsetX;
    t.pivot_y = FlipV ? pic->GetHeight() - OffsetY - 1 : OffsetY;
    t.zoom_x = ZoomX, t.zoom_y = ZoomY, t.angle = Angle;
    return TurnedBox(t);
}

// ---- hit testing ---------------------------------------------------------------------------

bool TMivoCustomImage::PictureHit(int32_t x, int32_t y) const {
    if (Angle != 0) {
        // The point turned back about the reference point.
        const TPoint p = TurnBack(GetScreenPos(), Angle, x, y);
        x = p.x, y = p.y;
    }
    const int32_t left = GetScreenLeft(), top = GetScreenTop();
    // The right and bottom bounds are compared in 64 bits, so left+Width cannot overflow.
    if (x < left || y < top || int64_t(x) >= int64_t(left) + Width || int64_t(y) >= int64_t(top) + Height) return false;
    TCustomDIBX* pic = GetImage();
    TCustomDIBX* mask = GetMask();
    // Without CaptureMask, a mask or a picture, any point inside the rectangle counts as a hit.
    if (!CaptureMask || !mask || !pic) return true;
    // The picture point: through the zoom, or through the stretch when the
    // size was set (zoom 0).
    auto picture_coord = [](int64_t d, int32_t zoom, int32_t shown, int32_t size) -> int64_t {
        // Example: an offset of 30 at zoom 512 is picture pixel 15; at zoom 0, 30 pixels into a
        // 200-wide showing of a 100-wide picture is also pixel 15.
        if (zoom > 0) return d * 256 / zoom;
        return shown > 0 ? d * size / shown : 0;
    };
    int64_t px = picture_coord(x - left, ZoomX, Width, pic->GetWidth());
    int64_t py = picture_coord(y - top, ZoomY, Height, pic->GetHeight());
    if (FlipH) px = pic->GetWidth() - 1 - px;
    if (FlipV) py = pic->GetHeight() - 1 - py;
    if (px < 0 || py < 0 || px >= mask->GetWidth() || py >= mask->GetHeight()) return false;
    // Mask values above 127 count as solid.
    return mask->GetPixel(int32_t(px), int32_t(py)) > 127;
}

TMivoControl* TMivoCustomImage::HitTest(int32_t x, int32_t y, uint32_t mask) {
    if (!Visible) return nullptr;
    // For a turned picture the first test uses the unturned rectangle, and PictureHit then turns
    // the point back.
    const TRect r = Angle != 0 ? TMivoControl::GetScreenRect() : GetScreenRect();
    if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) return nullptr;
    // Children are tried from last to first, and a child that is hit is returned even when this
    // picture ignores the mouse.
    for (auto it = Children.rbegin(); it != Children.rend(); ++it)
        if (TMivoControl* hit = (*it)->HitTest(x, y, mask)) return hit;
    // IgnoreMouse selects one bit of the caller's mask, and values of 8 and above never accept.
    // Example: IgnoreMouse 2 accepts only when bit 2 (value 4) is set.
    const bool accepts = IgnoreMouse < 8 && ((mask >> IgnoreMouse) & 1);
    return accepts && PictureHit(x, y) ? this : nullptr;
}

// ---- record --------------------------------------------------------------------------------

void TMivoCustomImage::SaveOwnFields(TStream& s) const {
    WriteInt32(s, Alpha);
    WriteInt32(s, ZoomX);
    WriteInt32(s, Angle);
    WriteBool(s, FlipH);
    WriteBool(s, FlipV);
    WriteBool(s, CaptureMask);
    WriteInt32(s, ZoomY);
    WriteInt32(s, BlurSpan);
    WriteInt32(s, BlurDelay);
}

void TMivoCustomImage::LoadOwnFields(TStream& s, int32_t version) {
    Alpha = ReadInt32(s);
    ZoomX = ReadInt32(s);
    Angle = ReadInt32(s);
    FlipH = ReadBool(s);
    FlipV = ReadBool(s);
    CaptureMask = ReadBool(s);
    // Records up to version 103 hold a single zoom, which is used for both axes; the afterimage
    // fields begin at version 140.
    ZoomY = version > 103 ? ReadInt32(s) : ZoomX;
    if (version >= 140) {
        BlurSpan = ReadInt32(s);
        BlurDelay = ReadInt32(s);
    }
}

}  // namespace mivo
