/*
 * Fills the tile's whole area with a repeated picture, offset by ScrollX and ScrollY. The copies
 * sit edge to edge, or with gaps set by DistanceX and DistanceY. Frames and source work as for the
 * picture component, through ApplyPictureSource and the shared frame timing. DrawSelf picks a
 * surface routine from the gaps, zoom, mask, key colour and blend value.
 */
#include "components/pictures/tile.hpp"

#include "components/pictures/images.hpp"
#include "data/streams.hpp"
#include "graphics/dibx.hpp"

namespace mivo {

void TMivoTile::Change(int32_t& field, int32_t v) {
    if (v == field) return;
    field = v;
    Invalidate();
}

void TMivoTile::SetScrollX(int32_t v) {
    Change(ScrollX, v);
    BoundsChanged();  // children are placed against the scroll
}

void TMivoTile::SetScrollY(int32_t v) {
    Change(ScrollY, v);
    BoundsChanged();
}

void TMivoTile::SetDistanceX(int32_t v) { Change(DistanceX, v); }
void TMivoTile::SetDistanceY(int32_t v) { Change(DistanceY, v); }

void TMivoTile::SetSource(const std::string& v) {
    if (v == Source) return;
    Source = v;
    ApplyPictureSource(*this, frames_, v);
    Invalidate();
}

void TMivoTile::DrawSelf(TCustomDIBX& s) {
    TCustomDIBX* pic = GetImage();
    if (!pic || pic->IsEmpty() || Alpha <= 0 || Width <= 0 || Height <= 0 || ZoomX <= 0 || ZoomY <= 0) return;
    TCustomDIBX* mask = GetMask();
    // A mask of a different size from the picture is ignored, and the key colour, if there is one,
    // is used instead.
    if (mask && (mask->GetWidth() != pic->GetWidth() || mask->GetHeight() != pic->GetHeight())) mask = nullptr;
    const bool key = pic->TransparentColor != -1;
    // Blend values above 511 are drawn as 511.
    const int blend = std::min(Alpha, 511);
    const TRect dest = MakeRect(GetScreenLeft(), GetScreenTop(), Width, Height);
    const TRect src{0, 0, pic->GetWidth(), pic->GetHeight()};
    if (DistanceX <= 0 && DistanceY <= 0) {
        // The plain pattern copy is used only for an unzoomed, unkeyed, unmasked, opaque picture.
        if (ZoomX == 256 && ZoomY == 256 && !key && !mask && blend == 255)
            s.PatternCopy(dest, *pic, FlipV, FlipH, ScrollY, ScrollX);
        else if (mask)
            s.PatternDrawMask(dest, ZoomX, blend, *mask, FlipV, FlipH, ScrollY, ScrollX, *pic, ZoomY);
        else
            s.PatternDraw(dest, ZoomX, blend, FlipV, FlipH, key, ScrollY, ScrollX, *pic, ZoomY);
        return;
    }
    // Copies with gaps between them.
    const int32_t gap_x = std::max(DistanceX, 0), gap_y = std::max(DistanceY, 0);
    if (ZoomX != 256 || ZoomY != 256) {
        // The tile size follows the zoom: a 64-pixel-wide picture at ZoomX 128 repeats every 32
        // pixels plus the gap. A size that rounds to 0 draws nothing.
        const int32_t tw = int32_t(int64_t(pic->GetWidth()) * ZoomX / 256);
        const int32_t th = int32_t(int64_t(pic->GetHeight()) * ZoomY / 256);
        if (tw <= 0 || th <= 0) return;
        if (mask)
            s.TileStretchMask(dest, gap_x, ScrollY, ScrollX, blend, *mask, FlipV, FlipH, src, *pic, gap_y, tw, th);
        else
            s.TileStretch(dest, gap_x, ScrollY, ScrollX, blend, FlipV, FlipH, key, src, *pic, gap_y, tw, th);
        return;
    }
    // Unzoomed, a blend of 255 draws opaque and a blend below 255 draws with alpha. Above 255, the
    // additive strength is blend - 256, so Alpha 300 adds at 44.
    if (blend == 255) {
        if (mask)
            s.TileDrawMask(dest, gap_x, ScrollY, ScrollX, *mask, FlipV, FlipH, src, *pic, gap_y);
        else
            s.TileDraw(dest, gap_x, ScrollY, ScrollX, FlipV, FlipH, key, src, *pic, gap_y);
    } else if (blend < 255) {
        if (mask)
            s.TileDrawMaskAlpha(dest, gap_x, ScrollY, ScrollX, blend, *mask, FlipV, FlipH, src, *pic, gap_y);
        else
            s.TileDrawAlpha(dest, gap_x, ScrollY, ScrollX, blend, FlipV, FlipH, key, src, *pic, gap_y);
    } else if (mask) {
        s.TileDrawMaskAdd(dest, gap_x, ScrollY, ScrollX, blend - 256, *mask, FlipV, FlipH, src, *pic, gap_y);
    } else {
        s.TileDrawAdd(dest, gap_x, ScrollY, ScrollX, blend - 256, FlipV, FlipH, key, src, *pic, gap_y);
    }
}

void TMivoTile::SaveOwnFields(TStream& s) const {
    TMivoCustomImages::SaveOwnFields(s);
    WriteInt32(s, ScrollX);
    WriteInt32(s, ScrollY);
    WriteStr(s, Source);
    WriteStr(s, OnIdle);
    WriteInt32(s, DistanceX);
    WriteInt32(s, DistanceY);
}

void TMivoTile::LoadOwnFields(TStream& s, int32_t version) {
    TMivoCustomImages::LoadOwnFields(s, version);
    // Setting the source restarts the frames, so the saved frame and countdown are kept aside and
    // restored afterwards.
    const int32_t index = Index, countdown = FrameCountdown;
    ScrollX = ReadInt32(s);
    ScrollY = ReadInt32(s);
    std::string source = ReadStr(s);
    OnIdle = ReadStr(s);
    DistanceX = ReadInt32(s);
    DistanceY = ReadInt32(s);
    // Source is cleared so that SetSource does not return early on the same name.
    Source.clear();
    SetSource(source);
    Index = -1;
    ShowFrame(index);
    FrameCountdown = countdown;
}

}  // namespace mivo
