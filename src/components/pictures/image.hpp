#pragma once
// A single picture that other components keep for themselves (not created
// by scripts): its own copy of a file's first frame, optionally darkened,
// or a picture handed to it (the snapshot a flip puts in front of the
// screen).
#include "components/pictures/custom_image.hpp"

namespace mivo {

class TMivoImage : public TMivoCustomImage {
public:
    explicit TMivoImage(TMivoBaseList* owner) : TMivoCustomImage(owner) {}

    std::string Source;
    int32_t Brightness = 255;  // 0..255: how much of the picture's light is kept

    std::string GetSource() const override { return Source; }
    // Copies the first frame of the file and lets the cache go.
    void SetSource(const std::string& v) override;
    int32_t GetBrightness() const override { return Brightness; }
    void SetBrightness(int32_t v) override;
    // Takes a copy of a surface as its picture, at its size.
    void CopyPicture(TCustomDIBX& from);

protected:
    void SaveOwnFields(TStream& s) const override;
    void LoadOwnFields(TStream& s, int32_t version) override;

private:
    void Darken();
};

}  // namespace mivo
