// PNG: decoded through libpng's row interface, every colour type and bit
// depth to 8-bit blue, green, red and alpha, transparency chunks folded into
// the alpha plane; written through its simplified interface.
//
// Samples are taken as they are stored: no gamma or colour-space chunk
// changes them (pictures made on Windows were shown that way), and 16-bit
// samples are scaled to 8 bits with rounding, so that a 16-bit picture
// shows as its 8-bit twin. (The simplified reading interface takes 16-bit
// samples for linear light and brightens them, applies gAMA, and mis-scales
// interlaced 16-bit pictures.)
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/error.hpp"
#include "data/picture_codecs.hpp"

namespace mivo {

namespace {

struct PngImage {
    png_image image{};
    PngImage() {
        image.version = PNG_IMAGE_VERSION;
    }
    ~PngImage() { png_image_free(&image); }
};

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// The bytes the image data must inflate to for the size the header declares
// (at least the pixel rows; interlaced pictures need a little more), against
// what the file's IDAT chunks can inflate to: a header that promises more
// than its data can hold is refused before the picture is allocated.
void CheckPngDataCanFill(const uint8_t* p, size_t size, const std::string& name) {
    if (size < 33 || std::memcmp(p + 12, "IHDR", 4) != 0) return;  // libpng has said what is wrong
    const uint64_t w = Be32(p + 16), h = Be32(p + 20);
    const int depth = p[24], colour = p[25];
    const int channels = colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1;
    const uint64_t rows = h * ((w * uint64_t(channels) * uint64_t(depth) + 7) / 8 + 1);
    uint64_t idat = 0;
    for (size_t at = 8; at + 12 <= size;) {
        const uint64_t len = Be32(p + at);
        if (std::memcmp(p + at + 4, "IDAT", 4) == 0) idat += std::min<uint64_t>(len, size - at - 8);
        if (len > size - at - 12) break;
        at += size_t(len) + 12;
    }
    CheckDataCanFill(rows, idat, 1024, name, "bytes of PNG rows");
}

// libpng reports an error by a long jump back into ReadPng, with its message
// kept here; the file is read from memory.
struct PngReading {
    std::jmp_buf jump;
    char message[256] = {};
    const uint8_t* data = nullptr;
    size_t size = 0, at = 0;
};

void OnPngError(png_structp png, png_const_charp message) {
    auto* r = static_cast<PngReading*>(png_get_error_ptr(png));
    std::snprintf(r->message, sizeof r->message, "%s", message);
    std::longjmp(r->jump, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void ReadPngBytes(png_structp png, png_bytep out, size_t n) {
    auto* r = static_cast<PngReading*>(png_get_io_ptr(png));
    if (n > r->size - r->at) png_error(png, "the file ends early");
    std::memcpy(out, r->data + r->at, n);
    r->at += n;
}

// The picture as rows of 8-bit blue, green, red, alpha (255 where the file
// has no alpha), into `bgra` (`rows` pointing at them). Returns false with
// the reason in `why` (the file's size checks, or libpng's message). What
// has a destructor lives in the caller, where a long jump cannot skip it.
bool ReadPng(PngReading& r, const std::string& name, std::vector<uint8_t>& bgra,
             std::vector<png_bytep>& rows, uint32_t& w, uint32_t& h, bool& alpha,
             std::string& why) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, OnPngError, OnPngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(r.jump)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &r, ReadPngBytes);
    png_read_info(png, info);
    w = png_get_image_width(png, info);
    h = png_get_image_height(png, info);
    try {
        CheckPictureSize(w, h, name);
        CheckPngDataCanFill(r.data, r.size, name);
        CheckDecodedPictureSize(w, h, name);
        bgra.resize(size_t(w) * h * 4);
        rows.resize(h);
    } catch (const std::exception& e) {
        why = e.what();
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    const int colour = png_get_color_type(png, info);
    alpha = (colour & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_set_expand(png);  // palettes, grey below 8 bits and tRNS
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    if (!alpha) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(w) * 4) png_error(png, "unexpected row layout");
    for (uint32_t y = 0; y < h; ++y) rows[y] = bgra.data() + size_t(y) * w * 4;
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

DecodedPicture DecodePng(const void* data, size_t size, const std::string& name) {
    PngReading r;
    r.data = static_cast<const uint8_t*>(data);
    r.size = size;
    std::vector<uint8_t> bgra;
    std::vector<png_bytep> rows;
    uint32_t w = 0, h = 0;
    bool has_alpha = false;
    std::string why;
    if (size < 8 || png_sig_cmp(static_cast<png_const_bytep>(data), 0, 8) != 0)
        throw FormatError(name + ": not a readable PNG file (not a PNG signature)");
    if (!ReadPng(r, name, bgra, rows, w, h, has_alpha, why)) {
        if (!why.empty()) throw FormatError(why);
        throw FormatError(name + ": damaged PNG data (" + r.message + ")");
    }
    DecodedPicture out;
    out.pixels.SetSize(int32_t(w), int32_t(h), 24);
    if (has_alpha) out.alpha.emplace(int32_t(w), int32_t(h), 8);
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* s = bgra.data() + size_t(y) * w * 4;
        uint8_t* d = out.pixels.Row(int32_t(y));
        uint8_t* a = has_alpha ? out.alpha->Row(int32_t(y)) : nullptr;
        for (uint32_t x = 0; x < w; ++x) {
            d[3 * x] = s[4 * x];
            d[3 * x + 1] = s[4 * x + 1];
            d[3 * x + 2] = s[4 * x + 2];
            if (a) a[x] = s[4 * x + 3];
        }
    }
    return out;
}

std::string EncodePng(const TDIBSurface& pixels, const TDIBSurface* alpha) {
    const int32_t w = pixels.Width(), h = pixels.Height();
    const bool grey = pixels.BitCount() == 8 && !alpha;
    const TDIBSurface rgb = grey ? TDIBSurface() : ConvertTo24(pixels);
    const int channels = grey ? 1 : alpha ? 4 : 3;
    std::vector<uint8_t> buf(size_t(w) * h * channels);
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* d = buf.data() + size_t(y) * w * channels;
        if (grey) {
            std::memcpy(d, pixels.Row(y), size_t(w));
            continue;
        }
        const uint8_t* s = rgb.Row(y);
        for (int32_t x = 0; x < w; ++x) {
            std::memcpy(d + size_t(x) * channels, s + 3 * size_t(x), 3);
            if (alpha) d[size_t(x) * channels + 3] = uint8_t(alpha->GetPixel(x, y));
        }
    }
    PngImage png;
    png.image.width = uint32_t(w);
    png.image.height = uint32_t(h);
    png.image.format = grey ? PNG_FORMAT_GRAY : alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&png.image, nullptr, &size, 0, buf.data(), 0, nullptr))
        throw Error(std::string("PNG encoding failed: ") + png.image.message);
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&png.image, out.data(), &size, 0, buf.data(), 0, nullptr))
        throw Error(std::string("PNG encoding failed: ") + png.image.message);
    out.resize(size);
    return out;
}

}  // namespace mivo
