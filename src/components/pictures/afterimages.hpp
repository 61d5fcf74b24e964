#pragma once
// Motion trails: while a rectangle, picture, button or tile has both an
// afterimage span and delay, it leaves a fading copy of itself behind each
// span in which it moved or changed. The copies fade out over the delay and
// go. They are made again by motion, so saved games do not keep them.
#include <vector>

#include "components/pictures/box.hpp"
#include "components/pictures/custom_image.hpp"
#include "components/pictures/tile.hpp"

namespace mivo {

class TMivoBlurBox : public TMivoBox {
  public:
    using TMivoBox::TMivoBox;
    TAfterimageLife Life;
    bool Update() override;
    bool SavedInRecord() const override { return false; }
    bool Animating() const override { return true; }  // it fades
};

class TMivoBlurImage : public TMivoCustomImage {
  public:
    using TMivoCustomImage::TMivoCustomImage;
    const TMivoControl* Source = nullptr;  // not owned; compared, never followed
    TAfterimageLife Life;
    const TMivoControl* AfterimageSource() const override { return Source; }
    bool Update() override;
    void ResizeFromPicture() override {}
    bool SavedInRecord() const override { return false; }
    bool Animating() const override { return true; }  // it fades
};

class TMivoBlurTile : public TMivoTile {
  public:
    using TMivoTile::TMivoTile;
    TAfterimageLife Life;
    bool Update() override;
    bool SavedInRecord() const override { return false; }
    bool Animating() const override { return true; }  // it fades
};

// Leaves an afterimage of a rectangle when one is due.
void LeaveBoxAfterimage(TMivoBox& box, TAfterimageTrail& trail);
// Leaves an afterimage of a picture (images, buttons, tiles) when one is due.
void LeavePictureAfterimage(TMivoCustomImage& picture, TAfterimageTrail& trail);

}  // namespace mivo
