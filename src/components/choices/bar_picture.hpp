#pragma once
// A picture of a value control cut into equal cells side by side: the two
// patterns of a bar, the three looks of a thumb (normal, hover, pressed),
// the six of a pair of end buttons. Sliders, scroll bars and gauges take
// theirs from the image cache through it, draw single cells and tiles of a
// cell, and ask its mask whether a point counts as hit.
#include <cstdint>
#include <string>

#include "components/pictures/image_list.hpp"
#include "graphics/rect.hpp"

namespace mivo {

class TCustomDIBX;
class TMivoControl;

class TBarPicture {
  public:
    explicit TBarPicture(int cells) : cells_(cells) {}

    // Takes the picture of a game file from the owner's image cache, with
    // its mask; an empty name or a file the game lacks leaves none.
    void Load(TMivoControl& owner, const std::string& file);
    void Clear() { list_.Clear(); }
    // Around a change of the screen's bit count.
    void DropFrames() { list_.DropFrames(); }
    void Rebuild() { list_.Rebuild(); }

    bool Empty() const;
    // The cell size: the picture's width div the cell count, its height.
    int32_t CellW() const;
    int32_t CellH() const;
    // The whole picture's width and height (0 without one).
    int32_t PictureW() const;

    // Cell i with its top-left corner at (x, y), by a blend value (1..254
    // alpha, 255 opaque, 256..511 added).
    void DrawCell(TCustomDIBX& s, int i, int32_t x, int32_t y, int blend) const;
    // Cell i repeated over r, the copies laid on a grid through (anchor_x,
    // anchor_y); flipped upside down when asked.
    void TileCell(TCustomDIBX& s, int i, const TRect& r, int64_t anchor_x, int64_t anchor_y,
                  int blend, bool flip_v = false) const;
    // Whether the mask of cell i is above 127 at (x, y) inside the cell
    // (points beyond the cell wrap round, as tiles repeat it); true for a
    // picture without a mask.
    bool MaskHit(int i, int64_t x, int64_t y) const;

  private:
    TMivoImageList& List() const { return const_cast<TMivoImageList&>(list_); }
    int cells_;
    TMivoImageList list_;
};

}  // namespace mivo
