/*
 * Loads picture files into frame lists and onto display surfaces, and saves surfaces as 24-bit
 * BMP. LoadPictureFrames is the hub: layered images go through the frame list's own loader, while
 * BMP, PNG and JPEG go through a decoder into a single frame. LoadPicture, fed by the stream and
 * file loaders, builds a list and copies one frame onto the surface with CopyFrameToSurface.
 * Saving reads the surface pixel by pixel into a TDIBSurface and writes it as a 24-bit BMP.
 * Loading and saving by path act only on names ending ".bmp" in any case and return false
 * otherwise.
 */
#include "data/pictures.hpp"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/error.hpp"
#include "data/atomic_file.hpp"
#include "data/picture_codecs.hpp"

namespace mivo {

TVuskFrameList LoadPictureFrames(const void* data, size_t size, const std::string& name,
                                 int32_t ident, const VuskLoadOptions& options) {
    TVuskFrameList list(ident);
    DecodedPicture pic;
    // Layered images return straight from their own loader; the name and damage are set here only
    // for decoded pictures, which always give one frame.
    switch (DetectPicture(data, size)) {
        case PictureKind::LayeredImage:
            list.LoadFromBytes(data, size, name, options);
            return list;
        case PictureKind::Bmp:
            pic = DecodeBmp(data, size, name);
            break;
        case PictureKind::Png:
            pic = DecodePng(data, size, name);
            break;
        case PictureKind::Jpeg:
            pic = DecodeJpeg(data, size, name);
            break;
        case PictureKind::Unknown:
            throw FormatError(name + ": not a picture of a known kind");
    }
    list.SetName(name);
    list.SetDamage(pic.damage);
    TVuskFrame& f = list.AddFrame();
    f.picture = std::move(pic.pixels);
    f.alpha = std::move(pic.alpha);
    return list;
}

TVuskFrameList LoadWholePictureFrames(const void* data, size_t size, const std::string& name,
                                      int32_t ident, const VuskLoadOptions& options) {
    TVuskFrameList list = LoadPictureFrames(data, size, name, ident, options);
    // Turns a picture that could still be shown, such as a JPEG whose data ends early, into an
    // error.
    if (!list.Damage().empty()) throw FormatError(list.Damage());
    return list;
}

std::unique_ptr<TVuskFrameList> LoadGamePicture(const GameFileBytes& read, const std::string& name,
                                                int32_t ident) {
    const std::optional<std::string> bytes = read(name);
    // Null only when the reader has no bytes for the name; a damaged file still throws.
    if (!bytes) return nullptr;
    return std::make_unique<TVuskFrameList>(LoadPictureFrames(bytes->data(), bytes->size(), name, ident));
}

void CopyFrameToSurface(const TVuskFrame& frame, TCustomDIBX& surface, TDIBX* alpha) {
    const TDIBSurface& pic = frame.picture;
    const int bits = surface.GetBitCount();
    // A 32-bit surface of our own is written whole below (its rows have no
    // padding): it need not be cleared first.
    auto* own = dynamic_cast<TDIBX*>(&surface);
    const int fs0 = pic.Format().stored_bit_count;
    // Only an own 32-bit surface getting 24- or 32-bit pixels skips clearing, since the row copy
    // below writes every byte.
    if (own && bits == 32 && (fs0 == 24 || fs0 == 32) && !pic.IsEmpty())
        own->SetSizeForOverwrite(pic.Width(), pic.Height(), bits);
    else
        surface.SetSize(pic.Width(), pic.Height(), bits);
    const PixelFormat to = surface.Format();
    const PixelFormat& from = pic.Format();
    // Palette pixels are copied only onto a palette surface of the same bit count, whose palette
    // becomes the picture's; any other palette target throws.
    const bool same = from.bit_count == to.bit_count && to.bit_count <= 8;
    if (to.bit_count <= 8 && !same)
        throw Error("pictures go onto palette surfaces of their own bit count only");
    if (same) surface.SetPaletteEntries(pic.Palette().data(), 0, pic.PaletteSize());
    // The common cases a row at a time: 24 or 32 bits onto 32 (the fourth
    // byte 0), and a format onto itself; any other pixel by pixel.
    const int fs = from.stored_bit_count, ts = surface.GetStoredBitCount();
    // A null Lock means no direct row access, which drops through to the branches below and,
    // failing those, to pixel by pixel.
    if ((fs == 24 || fs == 32) && ts == 32 && surface.Lock(0, 0)) {
        const size_t step = size_t(fs / 8);
        for (int32_t y = 0; y < pic.Height(); ++y) {
            const uint8_t* s = pic.Row(y);
            uint8_t* d = surface.Lock(0, y);
            // Four bytes read per pixel, the fourth dropped; the last pixel of
            // a 24-bit row may end the buffer, so it goes byte by byte.
            const int32_t whole = fs == 32 ? pic.Width() : pic.Width() - 1;
            int32_t x = 0;
            for (; x < whole; ++x, s += step, d += 4) {
                uint32_t v;
                std::memcpy(&v, s, 4);
                v &= 0x00FFFFFF;
                std::memcpy(d, &v, 4);
            }
            for (; x < pic.Width(); ++x, s += step, d += 4)
                d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 0;
        }
        surface.Unlock();
    } else if (fs == ts && from.bit_count == to.bit_count && fs >= 8 && from.bit_count > 8 &&
               surface.Lock(0, 0)) {
        // Identical formats above 8 bits copy width times bytes-a-pixel a row.
        for (int32_t y = 0; y < pic.Height(); ++y)
            std::memcpy(surface.Lock(0, y), pic.Row(y), size_t(pic.Width()) * size_t(fs / 8));
        surface.Unlock();
    } else {
        for (int32_t y = 0; y < pic.Height(); ++y) {
            const uint8_t* s = pic.Row(y);
            for (int32_t x = 0; x < pic.Width(); ++x) {
                const uint32_t v = LoadPixel(s, x, from.stored_bit_count);
                // Same palette format: the index is copied as it is.
                if (same) {
                    surface.SetPixel(x, y, v);
                } else if (from.bit_count >= 24 && to.bit_count >= 24) {
                    // Both at 24 bits or more: the top byte is dropped.
                    surface.SetPixel(x, y, v & 0x00FFFFFF);
                } else {
                    // Anything else goes through a colour value into the surface's format.
                    const int32_t rgb =
                        PixelToColor(from, v, pic.Palette().data(), pic.PaletteSize());
                    surface.SetPixel(x, y, uint32_t(ColorToPixel(to, rgb)));
                }
            }
        }
    }
    if (alpha) {
        if (frame.alpha) {
            // The alpha plane is copied row by row when the frame has one; otherwise the given
            // plane is cleared.
            alpha->SetSize(pic.Width(), pic.Height(), 8);
            for (int32_t y = 0; y < pic.Height(); ++y)
                std::memcpy(alpha->Lock(0, y), frame.alpha->Row(y), size_t(pic.Width()));
        } else {
            alpha->Clear();
        }
    }
    // -1 means no transparent colour; any other colour is turned into the surface's pixel value.
    surface.TransparentColor =
        frame.transparent_rgb == -1 ? -1 : surface.ColorToPixel(frame.transparent_rgb);
    surface.Regions1 = frame.regions1;
    surface.Regions2 = frame.regions2;
}

bool LoadPicture(TCustomDIBX& surface, const void* data, size_t size, const std::string& name,
                 int32_t ident, TDIBX* alpha, int frame) {
    // An unknown kind returns false without throwing; a known but damaged picture throws.
    if (DetectPicture(data, size) == PictureKind::Unknown) return false;
    VuskLoadOptions options;
    // Only frame 0 lets the loader stop after the first frame.
    options.first_frame_only = frame == 0;
    const TVuskFrameList list = LoadPictureFrames(data, size, name, ident, options);
    CopyFrameToSurface(list.GetFrame(frame), surface, alpha);
    return true;
}

bool LoadFromStream(TCustomDIBX& surface, TStream& stream, int32_t ident, TDIBX* alpha) {
    // The bytes from the current position to the end.
    const int64_t size = stream.Size() - stream.Seek(0, SeekOrigin::Current);
    if (size <= 0) return false;
    // Refused before allocating when above one bitmap's cap.
    if (uint64_t(size) > kMaxSurfaceBytes) throw FormatError("picture stream too large");
    std::string bytes(size_t(size), '\0');
    if (stream.Read(bytes.data(), size) != size) throw FormatError("picture stream ended early");
    return LoadPicture(surface, bytes.data(), bytes.size(), "picture stream", ident, alpha);
}

namespace {

bool IsBmpName(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    // Lower-cased so ".BMP" matches as well.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".bmp";
}

}  // namespace

bool LoadFromFile(TCustomDIBX& surface, const std::string& path) {
    // A missing or unreadable file gives false, not an exception.
    if (!IsBmpName(path)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return LoadPicture(surface, bytes.data(), bytes.size(), path);
}

TDIBSurface SurfacePixels(TCustomDIBX& surface) {
    // Copies the palette, then each pixel through GetPixel, whatever the surface's layout.
    TDIBSurface out(surface.GetWidth(), surface.GetHeight(), surface.GetBitCount());
    surface.GetPaletteEntries(out.Palette().data(), 0, out.PaletteSize());
    for (int32_t y = 0; y < out.Height(); ++y)
        for (int32_t x = 0; x < out.Width(); ++x) out.SetPixel(x, y, surface.GetPixel(x, y));
    return out;
}

bool SaveToFile(TCustomDIBX& surface, const std::string& path) {
    if (!IsBmpName(path)) return false;
    // False only for a name not ending ".bmp"; an encoding or write error throws.
    WriteFileAtomically(path, EncodeBmp24(SurfacePixels(surface)));
    return true;
}

}  // namespace mivo
