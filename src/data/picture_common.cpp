// Shared pieces of the picture codecs: detection, the size guard and the
// conversion to 24 bits.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

#include "core/error.hpp"
#include "data/picture_codecs.hpp"

namespace mivo {

namespace {
// The default is the square of the side cap, so only the side caps bind until SetPictureSizeLimit
// lowers it; being atomic, a limit set on one thread is read whole on another.
std::atomic<uint64_t> g_max_pixels{uint64_t(kMaxSurfaceSide) * kMaxSurfaceSide};
}

void SetPictureSizeLimit(uint64_t max_pixels) { g_max_pixels = max_pixels; }

void CheckPictureSize(int64_t width, int64_t height, const std::string& name) {
    // The side checks run first, so the 64-bit product cannot overflow.
    if (width <= 0 || height <= 0 || width > kMaxSurfaceSide || height > kMaxSurfaceSide ||
        uint64_t(width) * uint64_t(height) > g_max_pixels)
        throw FormatError(name + ": picture size " + std::to_string(width) + "x" + std::to_string(height) +
                          " out of range");
}

// Negative sizes count as 0; width 10 gives 30 bytes, padded to 32, times the height.
void CheckDecodedPictureSize(int64_t width, int64_t height, const std::string& name) {
    // Rows of 24-bit pixels padded to four bytes, as the bitmap keeps them.
    const uint64_t bytes = (uint64_t(std::max<int64_t>(width, 0)) * 3 + 3) / 4 * 4 *
                           uint64_t(std::max<int64_t>(height, 0));
    if (bytes > kMaxSurfaceBytes)
        throw FormatError(name + ": a picture of " + std::to_string(width) + "x" +
                          std::to_string(height) + " takes " + std::to_string(bytes >> 20) +
                          " MiB at 24 bits, more than the " +
                          std::to_string(kMaxSurfaceBytes >> 20) + " MiB of the largest picture");
}

void CheckDataCanFill(uint64_t needed, uint64_t data_size, uint64_t allowance, const std::string& name,
                      const char* what) {
    // Saturates at UINT64_MAX when data_size*kFillRatio+allowance would overflow; 1000 bytes with
    // allowance 1024 can fill 1,033,024.
    const uint64_t can = data_size > (UINT64_MAX - allowance) / kFillRatio ? UINT64_MAX
                                                                            : data_size * kFillRatio + allowance;
    if (needed > can)
        throw FormatError(name + ": " + std::to_string(data_size) + " bytes of picture data cannot fill " +
                          std::to_string(needed) + " " + what + "; the file is damaged");
}

PictureKind DetectPicture(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    // "Vusk" is tried first; the PNG test looks only at bytes 1 to 3.
    if (size >= 4 && std::memcmp(p, "Vusk", 4) == 0) return PictureKind::LayeredImage;
    if (size >= 2 && p[0] == 'B' && p[1] == 'M') return PictureKind::Bmp;
    if (size >= 4 && std::memcmp(p + 1, "PNG", 3) == 0) return PictureKind::Png;
    if (size >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF) return PictureKind::Jpeg;
    return PictureKind::Unknown;
}

TDIBSurface ConvertTo24(const TDIBSurface& src) {
    // A 24-bit source is returned as it is.
    if (src.BitCount() == 24) return src;
    TDIBSurface out(src.Width(), src.Height(), 24);
    const PixelFormat& f = src.Format();
    if (f.IsRgb32()) {
        // The screen's own layout: each pixel's first three bytes as they are.
        for (int32_t y = 0; y < src.Height(); ++y) {
            const uint8_t* s = src.Row(y);
            uint8_t* d = out.Row(y);
            for (int32_t x = 0; x < src.Width(); ++x) std::memcpy(d + 3 * x, s + 4 * x, 3);
        }
        return out;
    }
    for (int32_t y = 0; y < src.Height(); ++y) {
        const uint8_t* s = src.Row(y);
        uint8_t* d = out.Row(y);
        for (int32_t x = 0; x < src.Width(); ++x) {
            // The colour holds red low and blue in bits 16 to 23, so it is reversed here into
            // blue, green, red bytes.
            const uint32_t rgb = uint32_t(PixelToColor(f, LoadPixel(s, x, f.stored_bit_count), src.Palette().data(),
                                                       src.PaletteSize()));
            d[3 * x] = uint8_t(rgb >> 16);
            d[3 * x + 1] = uint8_t(rgb >> 8);
            d[3 * x + 2] = uint8_t(rgb);
        }
    }
    return out;
}

}  // namespace mivo
