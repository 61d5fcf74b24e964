#include "components/world/base_capture.hpp"

#include "components/world/base.hpp"
#include "data/picture_codecs.hpp"
#include "graphics/dibx.hpp"

namespace mivo {

TDIBSurface CaptureBase(TMivoBase& base, int32_t width, int32_t height) {
    base.DrawDirty();
    const int32_t bw = base.Width, bh = base.Height;
    if (width == 0) width = bw;
    if (height == 0) height = bh;
    TCustomDIBX* source = base.GetSurface();
    if (!source || source->IsEmpty() || bw <= 0 || bh <= 0) return TDIBSurface(width, height, 24);
    TDIBX picture(width, height, source->GetBitCount());
    if (source->GetBitCount() <= 8) picture.SetPaletteEntries(source->GetPalette(), 0, 256);
    // The current base may be drawn on the window's screen, which can be
    // larger than the base: only the base's own area is taken.
    const TRect area{0, 0, bw, bh};
    if (width == bw && height == bh)
        picture.Draw(0, 0, false, false, false, area, *source);
    else
        picture.StretchDraw(TRect{0, 0, width, height}, *source, 255, false, false, false, area);
    return ConvertTo24(picture.Bitmap());
}

}  // namespace mivo
