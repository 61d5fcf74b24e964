/*
 * Keeps a private copy of one picture. SetSource copies the cache's first frame and its mask into
 * owned surfaces and releases the cache item at once. Darken then takes light from that copy, and
 * the size follows the picture and the zoom. Because darkening changes the copy in place,
 * SetBrightness reloads the source rather than adjusting the existing picture.
 */
#include "components/pictures/image.hpp"

#include <algorithm>

#include "components/world/base_list.hpp"
#include "components/pictures/vusk_collection.hpp"
#include "data/streams.hpp"

namespace mivo {

void TMivoImage::SetSource(const std::string& v) {
    if (v == Source) return;
    Source = v;
    Invalidate();
    OwnPicture.reset();
    OwnMask.reset();
    TVuskCollection* cache = Owner ? Owner->Host().Images() : nullptr;
    if (cache && !v.empty()) {
        TVuskItem* item = cache->Acquire(this, v, false);
        // A file without frames leaves no picture, and the size stays as it was.
        if (!item->Frames.empty()) {
            const TVuskItemFrame& f = item->Frames[0];
            OwnPicture = std::make_unique<TDIBX>(f.Picture->GetWidth(), f.Picture->GetHeight(), f.Picture->GetBitCount());
            OwnPicture->Draw(0, 0, false, false, false, TRect{0, 0, f.Picture->GetWidth(), f.Picture->GetHeight()},
                             *f.Picture);
            OwnPicture->TransparentColor = f.Picture->TransparentColor;
            if (f.Mask) {
                OwnMask = std::make_unique<TDIBX>(f.Mask->GetWidth(), f.Mask->GetHeight(), 8);
                OwnMask->Draw(0, 0, false, false, false, TRect{0, 0, f.Mask->GetWidth(), f.Mask->GetHeight()}, *f.Mask);
            }
        }
        cache->Release(item, this);
    }
    Darken();
    // A zoom of 0 counts as 1 here. At ZoomX 128, a 320-pixel-wide picture becomes 160 wide.
    if (OwnPicture)
        SetBounds(Left, Top, int32_t(int64_t(OwnPicture->GetWidth()) * std::max(ZoomX, 1) / 256),
                  int32_t(int64_t(OwnPicture->GetHeight()) * std::max(ZoomY, 1) / 256));
    Invalidate();
}

void TMivoImage::Darken() {
    if (!OwnPicture || Brightness >= 255) return;
    // d goes into each of the three colour bytes: Brightness 200 subtracts 55 from red, green and
    // blue.
    const int32_t d = 255 - Brightness;
    OwnPicture->SubRect(TRect{0, 0, OwnPicture->GetWidth(), OwnPicture->GetHeight()},
                        uint32_t(OwnPicture->ColorToPixel(d * 0x010101)));
}

void TMivoImage::SetBrightness(int32_t v) {
    v = std::clamp(v, 0, 255);
    if (v == Brightness) return;
    Brightness = v;
    // The darkening applies to a fresh copy of the picture.
    std::string source = Source;
    // Source is cleared so that SetSource does not return early on the same name.
    Source.clear();
    if (!source.empty()) SetSource(source);
    Invalidate();
}

void TMivoImage::CopyPicture(TCustomDIBX& from) {
    Invalidate();
    OwnPicture = std::make_unique<TDIBX>(from.GetWidth(), from.GetHeight(), from.GetBitCount());
    OwnPicture->Draw(0, 0, false, false, false, TRect{0, 0, from.GetWidth(), from.GetHeight()}, from);
    // A copied surface has no mask and takes its own size, without zoom.
    OwnMask.reset();
    SetBounds(Left, Top, from.GetWidth(), from.GetHeight());
    Invalidate();
}

void TMivoImage::SaveOwnFields(TStream& s) const {
    TMivoCustomImage::SaveOwnFields(s);
    WriteStr(s, Source);
    WriteInt32(s, Brightness);
}

void TMivoImage::LoadOwnFields(TStream& s, int32_t version) {
    TMivoCustomImage::LoadOwnFields(s, version);
    std::string source = ReadStr(s);
    // Brightness is read before SetSource, so Darken applies it to the reloaded copy.
    Brightness = std::clamp(ReadInt32(s), 0, 255);
    Source.clear();
    SetSource(source);
}

}  // namespace mivo
