/*
 * Draws and hit-tests one cell of a picture cut into equal side-by-side cells, taken from the
 * host's image cache into a one-entry image list. Load fills the list, and every other method
 * reads entry 0 only after Empty or a positive cell size has been checked, so a missing picture
 * draws nothing. Cell i is the source rectangle starting at i times the cell width, as tall as the
 * picture. A mask whose size differs from the picture's is ignored when drawing, and the blend
 * value picks the opaque, alpha or additive path.
 */
#include "components/choices/bar_picture.hpp"

#include "components/pictures/custom_image.hpp"
#include "components/world/base_list.hpp"
#include "graphics/dibx.hpp"

namespace mivo {

namespace {

// A remainder in [0, m) for positive m, unlike %, which keeps the sign of a: Mod(-3, 10) is 7, so
// tiles and hit tests wrap correctly left of or above the anchor.
int64_t Mod(int64_t a, int64_t m) {
    const int64_t r = a % m;
    return r < 0 ? r + m : r;
}

}  // namespace

void TBarPicture::Load(TMivoControl& owner, const std::string& file) {
    // Cleared first, so an empty name or a failed load leaves no earlier picture behind.
    list_.Clear();
    if (file.empty() || !owner.Owner) return;
    TWorldHost& host = owner.Owner->Host();
    TVuskCollection* cache = host.Images();
    // A picture the game does not have leaves the part empty, quietly.
    if (cache && host.GameFileExists(file)) list_.Load(*cache, this, file, true);
}

bool TBarPicture::Empty() const {
    // Also empty when the first entry has no picture or an empty one, so callers dereference
    // Picture() only after this returns false.
    return list_.Empty() || !List().At(0).Picture() || List().At(0).Picture()->IsEmpty();
}

int32_t TBarPicture::PictureW() const {
    return Empty() ? 0 : List().At(0).Picture()->GetWidth();
}

int32_t TBarPicture::CellW() const {
    // Integer division: a 100-pixel picture with 3 cells gives 33-pixel cells, and the last pixel
    // column is never drawn.
    return PictureW() / cells_;
}

int32_t TBarPicture::CellH() const {
    return Empty() ? 0 : List().At(0).Picture()->GetHeight();
}

void TBarPicture::DrawCell(TCustomDIBX& s, int i, int32_t x, int32_t y, int blend) const {
    const int32_t w = CellW(), h = CellH();
    // A cell index out of range or a blend of 0 or less draws nothing.
    if (w <= 0 || h <= 0 || blend <= 0 || i < 0 || i >= cells_) return;
    TMivoImageData& f = List().At(0);
    TCustomDIBX* mask = f.Mask();
    TCustomDIBX& pic = *f.Picture();
    // A mask of another size would be read out of step with the picture, so the picture is drawn
    // unmasked instead.
    if (mask && (mask->GetWidth() != pic.GetWidth() || mask->GetHeight() != pic.GetHeight()))
        mask = nullptr;
    // Blends above 511 are held at 511, the top of the added range.
    DrawBlended(s, x, y, std::min(blend, 511), pic, mask, MakeRect(i * w, 0, w, h), false, false);
}

void TBarPicture::TileCell(TCustomDIBX& s, int i, const TRect& r, int64_t anchor_x,
                           int64_t anchor_y, int blend, bool flip_v) const {
    const int32_t w = CellW(), h = CellH();
    if (w <= 0 || h <= 0 || blend <= 0 || i < 0 || i >= cells_ || r.IsEmpty()) return;
    if (Intersect(r, s.DrawingArea()).IsEmpty()) return;
    TMivoImageData& f = List().At(0);
    TCustomDIBX& pic = *f.Picture();
    TCustomDIBX* mask = f.Mask();
    if (mask && (mask->GetWidth() != pic.GetWidth() || mask->GetHeight() != pic.GetHeight()))
        mask = nullptr;
    const TRect src = MakeRect(i * w, 0, w, h);
    // The phase is how far into a copy the rectangle's edge falls.
    const int32_t ox = int32_t(Mod(int64_t(r.left) - anchor_x, w));
    const int32_t oy = int32_t(Mod(int64_t(r.top) - anchor_y, h));
    // A picture with a transparent colour set (not -1) passes true as the colour-key flag to the
    // unmasked tile calls.
    const bool key = pic.TransparentColor != -1;
    blend = std::min(blend, 511);
    // 255 draws opaque, below 255 blends by alpha, and 256..511 adds with blend - 256 as the
    // amount: 300 adds at 44.
    if (blend == 255) {
        if (mask)
            s.TileDrawMask(r, 0, oy, ox, *mask, flip_v, false, src, pic, 0);
        else
            s.TileDraw(r, 0, oy, ox, flip_v, false, key, src, pic, 0);
    } else if (blend < 255) {
        if (mask)
            s.TileDrawMaskAlpha(r, 0, oy, ox, blend, *mask, flip_v, false, src, pic, 0);
        else
            s.TileDrawAlpha(r, 0, oy, ox, blend, flip_v, false, key, src, pic, 0);
    } else if (mask) {
        s.TileDrawMaskAdd(r, 0, oy, ox, blend - 256, *mask, flip_v, false, src, pic, 0);
    } else {
        s.TileDrawAdd(r, 0, oy, ox, blend - 256, flip_v, false, key, src, pic, 0);
    }
}

bool TBarPicture::MaskHit(int i, int64_t x, int64_t y) const {
    const int32_t w = CellW(), h = CellH();
    if (w <= 0 || h <= 0) return false;
    TCustomDIBX* mask = List().At(0).Mask();
    // Without a mask the whole cell counts as hit.
    if (!mask) return true;
    // x and y wrap into the cell, then px moves to cell i's strip of the mask: with 16-pixel
    // cells, i 2 and x -1 read column 47.
    const int64_t px = int64_t(i) * w + Mod(x, w), py = Mod(y, h);
    // A mask smaller than the picture misses at points past its edge.
    if (px >= mask->GetWidth() || py >= mask->GetHeight()) return false;
    return mask->GetPixel(int32_t(px), int32_t(py)) > 127;
}

}  // namespace mivo
